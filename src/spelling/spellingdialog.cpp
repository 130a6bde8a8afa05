/*
 * Asks the user about one questioned word and carries out the answer. The constructor builds and
 * connects the controls, then Form_Load shows Spell().OriginalWord and searches suggestions for
 * Spell().CurrentWord, so both words and the case flags must be set before the dialog is created.
 * The keys answer through shared state: a replacement goes into CurrentWord and the box, a
 * remembered word into the word memory, a new word into the personal dictionary, a stop into
 * Prog().StopSpelling. The result code of the dialog carries nothing, and its position is kept in
 * Spell() for the next word.
 */
#include "spelling/spellingdialog.h"

#include "core/globals.h"
#include "core/showerror.h"
#include "platform/sys/doevents.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/twips.h"
#include "platform/sys/vbconv.h"
#include "platform/ui/boxes.h"
#include "platform/ui/modal.h"
#include "platform/ui/simplecombo.h"
#include "spelling/spellcheck.h"
#include "spelling/spellengine.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QWindow>
#include <algorithm>
#include <memory>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QFont kArial(QStringLiteral("Liberation Sans"), 8);
const QFont kCourier(QStringLiteral("Liberation Mono"), 10);
// The dialog's inside, in twips.
const QSize kClientSize(6615, 2280);

// The font is set here, before PlaceCaption asks for a size hint that depends on it.
template <class W> W* Place(W* control, const char* name, const QFont& font, const QRect& twips)
{
    control->setObjectName(QLatin1String(name));
    control->setFont(font);
    control->setGeometry(TwipsToPixels(twips));
    return control;
}

// A caption label that its text overflows grows to the left, keeping its right edge by the box.
QLabel* PlaceCaption(const QString& text, const char* name, const QRect& twips, QWidget* parent)
{
    QLabel* label = Place(new QLabel(text, parent), name, kArial, twips);
    const int missing = label->sizeHint().width() - label->width();
    // The growth stops at the dialog's left edge. A label at x 8 and 61 pixels wide that needs 70
    // lacks 9, but gets only 8: it ends at x 0 with width 69, and the right edge has not moved.
    if (missing > 0) label->setGeometry(label->geometry().adjusted(-std::min(missing, label->x()), 0, 0, 0));
    return label;
}
} // namespace

// The controls must exist before they are connected and filled. Form_Load comes last and already
// runs the suggestion search, so creating the dialog takes as long as that search.
SpellingDialog::SpellingDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmChMain"));
    setWindowTitle(QStringLiteral(" Corrector de Notas"));
    setModal(true);
    buildControls();
    connectControls();
    setFixedSize(TwipsToPixels(kClientSize));
    Form_Load();
}

void SpellingDialog::buildControls()
{
    // Created first so that the later controls lie above it. Its left and top edges fall outside
    // the dialog, which leaves the bottom edge, at 465 twips, as a line under the questioned word.
    Shape1 = Place(new QFrame(this), "Shape1", kArial, {-60, -30, 6675, 495});
    Shape1->setFrameShape(QFrame::Box);
    lblNoEncontre = PlaceCaption(QStringLiteral("No encontré:"), "lblNoEncontre", {225, 90, 1065, 210}, this);
    LblOriginalWord = Place(new QLabel(this), "LblOriginalWord", kCourier, {1350, 60, 4095, 315});
    LblOriginalWord->setToolTip(QStringLiteral(
        "Esta palabra no se encuentra en el diccionario. Clic para pasarla a 'Cambiar por'"));
    LblOriginalWord->setCursor(Qt::PointingHandCursor);
    lblCambiarPor = PlaceCaption(QStringLiteral("Cambiar por:"), "lblCambiarPor", {120, 570, 915, 210}, this);
    lblCambiarPor->setToolTip(QStringLiteral(
        "Esta es la mejor sugerencia. Si no hay sugerencia será igual a la que no se encontró."));
    lblSugerencias = PlaceCaption(QStringLiteral("Sugerencias:"), "lblSugerencias", {60, 870, 960, 210}, this);
    ComboInter = Place(new SimpleCombo(this), "ComboInter", kCourier, {1050, 540, 3225, 1650});
    ComboInter->setToolTip(QStringLiteral("Click sobre una de las palabras para seleccionarla"));
    auto button = [this](const char* name, const char* caption, const QRect& twips) {
        auto* b = Place(new QPushButton(QString::fromUtf8(caption), this), name, kArial, twips);
        // Push buttons in a QDialog are auto-default, so without this Enter in the edit line would
        // press one of them.
        b->setAutoDefault(false);
        return b;
    };
    cmdAdd = button("cmdAdd", "&Añadir", {5550, 60, 975, 315});
    cmdSearch = button("cmdSearch", "&Buscar", {4410, 540, 825, 315});
    cmdIgnore = button("cmdIgnore", "&Ignorar", {4380, 930, 825, 315});
    cmdIgnoreAll = button("cmdIgnoreAll", "Ignorar &todo", {5370, 930, 1185, 315});
    cmdChange = button("cmdChange", "&Cambiar", {4380, 1320, 825, 315});
    cmdChangeAll = button("cmdChangeAll", "Cambia&r todo", {5370, 1320, 1185, 315});
    cmdExit = button("cmdExit", "&Parar", {5580, 1770, 975, 315});
    cmdExit->setToolTip(QStringLiteral("Suspende la corrección del documento"));
    setTabOrder(ComboInter, cmdChange);
    setTabOrder(cmdChange, cmdChangeAll);
    setTabOrder(cmdChangeAll, cmdIgnore);
    setTabOrder(cmdIgnore, cmdIgnoreAll);
    setTabOrder(cmdIgnoreAll, cmdSearch);
    setTabOrder(cmdSearch, cmdAdd);
    setTabOrder(cmdAdd, cmdExit);
}

void SpellingDialog::connectControls()
{
    connect(cmdExit, &QPushButton::clicked, this, &SpellingDialog::cmdExit_Click);
    connect(cmdIgnore, &QPushButton::clicked, this, &SpellingDialog::cmdIgnore_Click);
    connect(cmdIgnoreAll, &QPushButton::clicked, this, &SpellingDialog::cmdIgnoreAll_Click);
    connect(cmdChange, &QPushButton::clicked, this, &SpellingDialog::cmdChange_Click);
    connect(cmdChangeAll, &QPushButton::clicked, this, &SpellingDialog::cmdChangeAll_Click);
    connect(cmdSearch, &QPushButton::clicked, this, &SpellingDialog::cmdSearch_Click);
    connect(cmdAdd, &QPushButton::clicked, this, &SpellingDialog::cmdAdd_Click);
    // Typing and picking from the list both lead to SetChangeButtons, which sets the keys by
    // comparing the edit line with the questioned word.
    connect(ComboInter->textPart(), &QLineEdit::textChanged, this, &SpellingDialog::SetChangeButtons);
    connect(ComboInter, &SimpleCombo::Click, this, &SpellingDialog::SetChangeButtons);
    // A label has no clicked signal, so the press is caught in eventFilter. The controls in the
    // list below are filtered for their tooltips.
    LblOriginalWord->installEventFilter(this);
    for (QWidget* control : {static_cast<QWidget*>(cmdSearch), static_cast<QWidget*>(cmdIgnore),
                             static_cast<QWidget*>(cmdIgnoreAll), static_cast<QWidget*>(cmdChange),
                             static_cast<QWidget*>(cmdChangeAll), static_cast<QWidget*>(cmdAdd),
                             static_cast<QWidget*>(lblSugerencias)})
        control->installEventFilter(this);
}

void SpellingDialog::Form_Load()
{
    SpellState& s = Spell();
    ComboInter->Clear();
    // The leading blank belongs to the caption. shownWord() cuts exactly one character, so the two
    // must change together.
    LblOriginalWord->setText(QStringLiteral(" ") + s.OriginalWord);
    DoEvents();
    // Kept apart because Search overwrites CurrentWord, while Change all still has to compare with
    // the word the dialog opened with.
    m_dialogWord = s.CurrentWord;
    fillSuggestions(true);
    // The check runs under the hourglass, so the normal pointer comes back once the search is done
    // and the user has to answer.
    SetDefaultPointer();
}

// Runs SearchSuggestions inside Trapped and shows its view. With applyKeys false the keys are left
// to the caller, as cmdSearch_Click needs.
bool SpellingDialog::fillSuggestions(bool applyKeys)
{
    SuggestionView view;
    const bool searched = Trapped(QStringLiteral("frmChMain/SearchSuggestions"), [&] { view = SearchSuggestions(); });
    if (!searched) {
        // The word stays to be left, remembered or added.
        view = SuggestionView();
        // After a failed search the box offers the questioned word itself, and the list is emptied
        // of what a broken search may have gathered.
        view.boxText = shownWord();
        view.search = view.ignore = view.ignoreAll = view.add = true;
    }
    // Filling changes the edit line, which would call SetChangeButtons and overwrite the key
    // states chosen by the search. The flag mutes it until the new text stands.
    m_filling = true;
    ComboInter->Clear();
    for (const QString& item : view.items)
        ComboInter->AddItem(item);
    ComboInter->setText(view.boxText);
    // With the text selected, the first letter typed replaces the suggestion.
    ComboInter->textPart()->selectAll();
    m_filling = false;
    if (applyKeys) setKeys(view.search, view.ignore, view.ignoreAll, view.change, view.changeAll, view.add);
    return searched;
}

void SpellingDialog::setKeys(bool search, bool ignore, bool ignoreAll, bool change, bool changeAll, bool add)
{
    cmdSearch->setEnabled(search);
    cmdIgnore->setEnabled(ignore);
    cmdIgnoreAll->setEnabled(ignoreAll);
    cmdChange->setEnabled(change);
    cmdChangeAll->setEnabled(changeAll);
    cmdAdd->setEnabled(add);
}

QString SpellingDialog::shownWord() const { return LblOriginalWord->text().mid(1); }

QString SpellingDialog::editText() const { return ComboInter->Text(); }

// Three cases. Text with a blank inside, such as "a ver", can only be put in the place of the word
// or left. Text equal to the questioned word, capitals included, has nothing to change. Anything
// else enables all the keys, an empty line too, which takeReplacement() then refuses.
void SpellingDialog::SetChangeButtons()
{
    if (m_filling) return;
    const QString t = Trim(editText());
    m_hasSpace = t.contains(u' ');
    if (m_hasSpace)
        setKeys(false, true, false, true, true, false);
    else if (t == shownWord())
        setKeys(true, true, true, false, false, true);
    else
        setKeys(true, true, true, true, true, true);
}

bool SpellingDialog::takeReplacement()
{
    m_replacementText = Trim(editText());
    return !m_replacementText.isEmpty();
}

// The flag is what reports the stop; accept() merely closes, as it does for the other answers.
void SpellingDialog::cmdExit_Click()
{
    Prog().StopSpelling = true;
    accept();
}

// Closes without touching the text, the memory or the dictionary.
void SpellingDialog::cmdIgnore_Click() { accept(); }

void SpellingDialog::cmdIgnoreAll_Click()
{
    // The memory takes OriginalWord, so a CurrentWord changed by Search in the meantime does not
    // matter.
    StoreInMemory(false);
    accept();
}

void SpellingDialog::cmdChange_Click()
{
    if (!takeReplacement()) return;
    // Edit_text writes CurrentWord, so the replacement has to be stored there first. With recheck
    // true the scan passes over the new text again, and a misspelt replacement is questioned in
    // its turn.
    Spell().CurrentWord = m_replacementText;
    // A replacement the box cannot take leaves the word asked.
    if (!Edit_text(true)) return;
    accept();
}

void SpellingDialog::cmdChangeAll_Click()
{
    if (!takeReplacement()) return;
    Spell().CurrentWord = m_replacementText;
    // Equal to the lower-case word the dialog opened with, the replacement is neither written nor
    // remembered.
    if (m_replacementText != m_dialogWord) {
        if (!Edit_text(true)) return;
        // Remembered only after the box took the replacement; a refused one returns above and
        // leaves the memory as it was.
        StoreInMemory(true);
    }
    accept();
}

void SpellingDialog::cmdSearch_Click()
{
    // Lookups expect lower case. The case flags still describe the questioned word, so looking up
    // "casa" while "Caza" is asked lists "Casa".
    const QString word = LowerCase1252(Trim(editText()));
    if (word.isEmpty()) return;
    Spell().CurrentWord = word;
    {
        PointerGuard pointer;
        SetHourglass();
        fillSuggestions(false);
    }
    // The list now belongs to this word, so Search stays off until the edit line changes and
    // SetChangeButtons enables it again.
    setKeys(false, true, true, true, true, true);
}

void SpellingDialog::cmdAdd_Click()
{
    SpellState& s = Spell();
    const QString caption = LblOriginalWord->text();
    // The word added is the questioned one, not the edit line. It must be in CurrentWord before
    // ExistAccent() looks at it and AddToAuxDic() stores it.
    s.CurrentWord = Trim(caption);
    if ((!s.AllCapitals && !s.FirstCapital) || ExistAccent()) {
        AddToAuxDic();
        accept();
        return;
    }
    ProgramState& p = Prog();
    p.MessageText = QStringLiteral("Palabra con vocales en mayúsculas:  ") + caption + kCrLf +
                    QStringLiteral("Se agrega al diccionario así: ") + LowerCase1252(caption) + kCrLf +
                    QStringLiteral("Agreguela sólo si no lleva acento en una vocal mayúscula") + kCrLf +
                    QStringLiteral("Marque [Sí] para agregarla o [Cancelar] para volver a editarla");
    // Asked for a capitalised word that ExistAccent() does not pass. The message shows the
    // lower-case form, "arbol" for "ARBOL", and the preselected button is No, so a hasty Enter
    // adds nothing.
    p.LastAnswer = MsgBox(p.MessageText, vb::YesNoCancel | vb::DefaultButton2 | vb::Information, QStringLiteral("Mirvo"));
    if (p.LastAnswer == vb::Yes) {
        AddToAuxDic();
        accept();
    } else if (p.LastAnswer == vb::No) {
        // No closes without adding. Cancel matches neither branch and keeps the dialog open.
        accept();
    }
}

void SpellingDialog::LblOriginalWord_Click()
{
    ComboInter->setText(Trim(LblOriginalWord->text()));
    // QLineEdit reports only real changes, so the keys are set here as well for a line that
    // already held the word. This is the same state SetChangeButtons gives for equal text.
    setKeys(true, true, true, false, false, true);
}

// Accepting, rejecting and closing the window all pass through here, so the position is recorded
// whichever way the dialog ends. It is read before the base class hides the window.
void SpellingDialog::done(int result)
{
    SpellState& s = Spell();
    s.DialogTop = PixelsToTwipsY(pos().y());
    s.DialogLeft = PixelsToTwipsX(pos().x());
    QDialog::done(result);
}

void SpellingDialog::showEvent(QShowEvent* event)
{
    const SpellState& s = Spell();
    const QPoint place = TwipsToPixels(QPoint(s.DialogLeft, s.DialogTop));
    if (pos() != place) move(place);
    QDialog::showEvent(event);
}

void SpellingDialog::keyPressEvent(QKeyEvent* event)
{
    // Esc stops the check; closing the dialog any other way leaves the word.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Returning here keeps Esc from QDialog, which would reject the dialog without setting
        // StopSpelling.
        cmdExit_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The dialog is dragged by its body.
void SpellingDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QDialog::mousePressEvent(event);
    // The window system takes over the drag where it can. Otherwise the dialog moves itself:
    // pressed at (510, 320) with the window at (500, 300), the offset is (10, 20), and each move
    // keeps that point under the pointer.
    if (windowHandle() && windowHandle()->startSystemMove()) return;
    m_dragging = true;
    m_dragOffset = event->globalPosition().toPoint() - pos();
}

void SpellingDialog::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging) move(event->globalPosition().toPoint() - m_dragOffset);
    QDialog::mouseMoveEvent(event);
}

void SpellingDialog::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}

bool SpellingDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == LblOriginalWord && event->type() == QEvent::MouseButtonPress) {
        LblOriginalWord_Click();
        // The press is consumed; passed on, it would reach the dialog's own mousePressEvent and
        // start a drag.
        return true;
    }
    // The tips quote the edit line, so they are rebuilt when the pointer enters and again just
    // before a tip shows.
    if (event->type() == QEvent::Enter || event->type() == QEvent::ToolTip) updateTooltip(watched);
    return QDialog::eventFilter(watched, event);
}

// A control outside this chain, such as LblOriginalWord, returns early and keeps the fixed tip
// from buildControls.
void SpellingDialog::updateTooltip(QObject* control)
{
    const QString caption = LblOriginalWord->text();
    const QString text = editText();
    QString tip;
    if (control == cmdSearch)
        tip = QStringLiteral("Busca la palabra ") + text;
    else if (control == cmdIgnore)
        tip = QStringLiteral(" Ignora la palabra ") + caption;
    else if (control == cmdIgnoreAll)
        tip = QStringLiteral(" Ignora la palabra ") + caption + QStringLiteral(" y la memoriza.");
    else if (control == cmdChange)
        tip = QStringLiteral(" Reemplaza ") + caption + QStringLiteral(" con ") + text;
    else if (control == cmdChangeAll)
        tip = QStringLiteral(" Reemplaza ") + caption + QStringLiteral(" con ") + text + QStringLiteral(" y la memoriza.");
    else if (control == cmdAdd)
        tip = QStringLiteral(" Añade ") + caption + QStringLiteral(" al diccionario");
    else if (control == lblSugerencias)
        tip = QStringLiteral("Click sobre una de las palabras de la derecha para cambiar por ") + caption;
    else
        return;
    static_cast<QWidget*>(control)->setToolTip(tip);
}

// The dialog is destroyed on return; the caller finds the answer in Spell() and Prog().
void RunSpellingDialog(QWidget* window)
{
    auto dialog = std::make_unique<SpellingDialog>(window);
    ShowModal(dialog.get());
}
