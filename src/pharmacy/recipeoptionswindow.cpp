/*
 * Turns edits in the number boxes and choices in the font dialog into a preview drawn with one
 * remembered character format, and wraps the load, the range check and the sample print around it.
 * Any change of a box's text goes through numberChanged to the derived class's RefreshPreview; a
 * spinner takes the same path, because its Change writes into the box. A derived window has to
 * make the preview and info frames before it calls arrange, which looks them up by object name.
 * runLoad ends with keepGroups, whose copies reject puts back.
 */
#include "pharmacy/recipeoptionswindow.h"

#include "core/globals.h"
#include "core/showerror.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/vbconv.h"
#include "platform/sys/vberror.h"
#include "platform/ui/boxes.h"
#include "platform/ui/focuscolour.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/statushints.h"
#include "pharmacy/enterkey.h"
#include "pharmacy/recipeprint.h"
#include "pharmacy/recipesettings.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {
const QString kTitle = QStringLiteral("Mirvo");
} // namespace

// ---- Spinner ----

Spinner::Spinner(int min, int max, QWidget* parent) : QScrollBar(Qt::Vertical, parent)
{
    // Held negated, so that the upper arrow (a step towards the scroll bar's minimum) raises
    // the value and the top end is the highest one.
    setRange(-max, -min);
    setSingleStep(1);
    // A click in the track moves by pageStep, so it too changes the value by one.
    setPageStep(1);
    // With 35 to 180 the bar runs from -180 to -35 and starts at -180, which reads as 180. The
    // signal is connected only afterwards, so this first placement emits no Change.
    setValue(-max);
    connect(this, &QScrollBar::valueChanged, this, [this](int held) { emit Change(-held); });
}

// Setting the value already held emits nothing, since a scroll bar signals real changes only; the
// box then keeps whatever text it has.
void Spinner::SetValue(int value)
{
    if (value < Min() || value > Max()) RaiseVbError(vberr::InvalidPropertyValue);
    setValue(-value);
}

// ---- Number boxes ----

NumberBoxEdit::NumberBoxEdit(int typingLimit, QWidget* parent) : QLineEdit(parent), m_typingLimit(typingLimit)
{
    setMaxLength(typingLimit);
    // A text the program wrote longer than the limit may be shortened by typing, never cut.
    connect(this, &QLineEdit::textEdited, this, &NumberBoxEdit::keepWholeText);
}

void NumberBoxEdit::SetText(const QString& text)
{
    // QLineEdit cuts a text to maxLength when it is set, so the room is widened first: with a
    // typing limit of 2, "180" raises maxLength to 3 and stays whole.
    if (text.size() > maxLength()) setMaxLength(int(text.size()));
    setText(text);
    // setText emits no textEdited, so the connection made in the constructor does not cover this
    // path.
    keepWholeText();
}

void NumberBoxEdit::keepWholeText()
{
    // The limit follows the text down, but never below m_typingLimit. With a limit of 2 and "180"
    // in the box, deleting one digit lowers maxLength from 3 to 2, and a third can no longer be
    // typed.
    const int limit = std::max(m_typingLimit, int(text().size()));
    if (limit != maxLength()) setMaxLength(limit);
}

std::optional<int> NumberOption::value() const
{
    const double number = RoundHalfEven(Val(box->text()));
    // Tested after rounding: 32767.4 gives 32767, while 32767.5 becomes 32768 and so nullopt.
    // Written as a negated test so that a NaN is refused too; the conversion to int is then within
    // range.
    if (!(number >= -32768 && number <= 32767)) return std::nullopt;
    return int(number);
}

// A value that does not fit counts as out of range. The limits are the spinner's own and the
// rounded number is compared, so with 35 to 180 a typed "34.6" passes as 35 and "34.4" fails as
// 34.
bool NumberOption::inRange() const
{
    const std::optional<int> number = value();
    return number && *number >= spinner->Min() && *number <= spinner->Max();
}

void NumberOption::load(int number) const
{
    // The box comes first, so it already shows the refused number when the spinner throws, and an
    // accepted number's Change only writes the same digits again. The new text refreshes the
    // preview at once, while options loaded later still hold their old text.
    box->SetText(QString::number(number));
    spinner->SetValue(number);
}

// ---- The window ----

RecipeOptionsWindow::RecipeOptionsWindow(const QString& formName, const QString& caption, QWidget* parent)
    : QDialog(parent), m_formName(formName)
{
    setObjectName(formName);
    setWindowTitle(caption);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    hints = new StatusHints(this, StatusBar);
    m_boxColours = new FocusColour(this);
    cmdChangeFont = makeButton(QStringLiteral("Cam&biar"), "cmdChangeFont", this);
    cmdSaveOptions = makeButton(QStringLiteral("&Aplicar"), "cmdSaveOptions", this);
    cmdCancel = makeButton(QStringLiteral("&Cancelar"), "cmdCancel", this);
    // QDialog::reject is virtual, so the click runs this class's override and the groups are put
    // back here too.
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QPushButton* RecipeOptionsWindow::makeButton(const QString& caption, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // Buttons in a QDialog are auto-default otherwise, and Enter would click one of them; here
    // Enter is left to TakeEnterKey.
    button->setAutoDefault(false);
    return button;
}

NumberOption RecipeOptionsWindow::addNumberOption(QGridLayout* grid, int row, const char* labelName,
                                                  const QString& caption, const char* boxName,
                                                  const char* spinnerName, int typingLimit, int min, int max)
{
    // The grid must already be set on its frame: a layout without a widget gives null here.
    QWidget* frame = grid->parentWidget();
    NumberOption option;
    option.label = new QLabel(caption, frame);
    option.label->setObjectName(QString::fromUtf8(labelName));
    option.box = new NumberBoxEdit(typingLimit, frame);
    option.box->setObjectName(QString::fromUtf8(boxName));
    option.box->setFixedWidth(option.box->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
    option.box->setAlignment(Qt::AlignRight);
    option.spinner = new Spinner(min, max, frame);
    option.spinner->setObjectName(QString::fromUtf8(spinnerName));
    option.spinner->setFixedHeight(option.box->sizeHint().height() + 8);
    option.label->setBuddy(option.box);
    m_boxColours->watch(option.box);
    grid->addWidget(option.label, row, 0);
    grid->addWidget(option.box, row, 1);
    grid->addWidget(option.spinner, row, 2);
    NumberBoxEdit* box = option.box;
    // The lambda captures the box pointer, not the local NumberOption, which is gone after the
    // return. With the box as context, the connection ends when the box is destroyed.
    connect(option.spinner, &Spinner::Change, box, [box](int value) { box->SetText(QString::number(value)); });
    // textChanged, unlike textEdited, also fires for texts set by the program, so typing, arrow
    // clicks and loads all refresh the preview.
    connect(box, &QLineEdit::textChanged, this, &RecipeOptionsWindow::numberChanged);
    return option;
}

QWidget* RecipeOptionsWindow::makePreviewFrame(const char* boxName, const QString& caption)
{
    auto* frame = new QGroupBox(caption, this);
    frame->setObjectName(QStringLiteral("fraVistaPrevia"));
    m_preview = new RichTextBox(frame);
    m_preview->setObjectName(QLatin1String(boxName));
    m_preview->SetLocked(true);
    // The text arrives with its own line breaks at the chosen line length; wrapping by the widget
    // would show breaks that the printout does not have.
    m_preview->setLineWrapMode(QTextEdit::NoWrap);
    m_preview->setMinimumSize(460, 300);
    m_previewFormat = m_preview->currentCharFormat();
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(m_preview);
    return frame;
}

QWidget* RecipeOptionsWindow::makeInfoFrame(const QString& text)
{
    auto* frame = new QGroupBox(QStringLiteral("Información"), this);
    frame->setObjectName(QStringLiteral("fraInfo"));
    lblInfo = new QLabel(text, frame);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(lblInfo);
    return frame;
}

void RecipeOptionsWindow::arrange(QWidget* options, QWidget* printFrame)
{
    auto* keys = new QGroupBox(this);
    keys->setObjectName(QStringLiteral("fraButtons"));
    auto* keysLayout = new QHBoxLayout(keys);
    keysLayout->addStretch(1);
    keysLayout->addWidget(cmdSaveOptions);
    keysLayout->addWidget(cmdCancel);

    auto* right = new QVBoxLayout;
    // Found by the name makePreviewFrame gives it, as fraInfo is by makeInfoFrame's; findChild
    // returns null when the frame has not been made yet. The stretch gives this frame the spare
    // height.
    right->addWidget(findChild<QWidget*>(QStringLiteral("fraVistaPrevia")), 1);
    auto* below = new QHBoxLayout;
    below->addWidget(printFrame);
    below->addWidget(findChild<QWidget*>(QStringLiteral("fraInfo")), 1);
    right->addLayout(below);
    right->addWidget(keys);

    auto* body = new QHBoxLayout;
    body->addWidget(options);
    body->addLayout(right, 1);
    auto* window = new QVBoxLayout(this);
    window->addLayout(body, 1);
    window->addWidget(StatusBar);
}

void RecipeOptionsWindow::setTabOrder(std::initializer_list<QWidget*> controls)
{
    QWidget* previous = nullptr;
    for (QWidget* control : controls) {
        // Qualified, because this method hides QWidget's static one. The order is chained in
        // pairs: A, B, C sets A before B, then B before C.
        if (previous) QWidget::setTabOrder(previous, control);
        previous = control;
    }
    if (controls.size() > 0) (*controls.begin())->setFocus();
}

void RecipeOptionsWindow::setPreviewText(const QString& text)
{
    // Set before the text, so the new text does not take on the format at the caret, such as the
    // bold that SetBoldProxAppointment leaves at the end.
    m_preview->setCurrentCharFormat(m_previewFormat);
    m_preview->SetText(text);
}

void RecipeOptionsWindow::setPreviewFont(const FontOptionsRef& font)
{
    QFont chosen = m_preview->font();
    chosen.setFamily(font.name);
    chosen.setPointSizeF(font.size);
    chosen.setBold(font.bold);
    chosen.setItalic(font.italic);
    m_preview->setFont(chosen);
    // FontPropertiesAll makes the format carry every font property, so a bold or italic that is
    // off also replaces one that was on. The colour is no part of a QFont and is set apart.
    m_previewFormat.setFont(chosen, QTextCharFormat::FontPropertiesAll);
    m_previewFormat.setForeground(RecipeColorToQColor(font.color));
    // The text shown takes it whole.
    const int caret = m_preview->SelStart();
    // With everything selected the format goes onto all existing runs, a bold appointment line
    // included. Selecting moves the caret, hence the saved position.
    m_preview->selectAll();
    m_preview->setCurrentCharFormat(m_previewFormat);
    m_preview->SetSelStart(caret);
}

void RecipeOptionsWindow::numberChanged()
{
    RefreshPreview();
    // A refresh that marks the appointment line in bold leaves the caret at the end of the text.
    m_preview->SetSelStart(0);
}

void RecipeOptionsWindow::runLoad(const std::function<void()>& steps, const QString& limitsMessage,
                                  const std::function<void()>& setDefaults)
{
    try {
        steps();
    } catch (const VbError& e) {
        // Any step's InvalidPropertyValue is taken as a stored value beyond its limits. The throw
        // has ended the steps at that point, so later ones have not run when setDefaults is
        // called.
        if (e.number() == vberr::InvalidPropertyValue) {
            Prog().MessageText = limitsMessage;
            MsgBox(Prog().MessageText, vb::Critical, kTitle);
            Trapped(m_formName + QStringLiteral("/ErrorForm_Load"), setDefaults);
        } else {
            ShowError(m_formName + QStringLiteral("/ErrorForm_Load"), e.number(), e.description());
        }
    } catch (...) {
        ShowCaughtError(m_formName + QStringLiteral("/ErrorForm_Load"), std::current_exception());
    }
    // Comes after the defaults reset, so cancelling returns to the values as loaded or reset, not
    // to those before the load.
    keepGroups();
}

bool RecipeOptionsWindow::Fonts(const FontOptionsRef& font)
{
    try {
        // The dialog works on a copy. Cancelling throws CancelError out of ShowFontDialog before
        // the group is touched, so the method returns false without a message and the preview
        // stays as it was.
        FontDialogRequest request;
        request.name = font.name;
        request.size = font.size;
        request.bold = font.bold;
        request.italic = font.italic;
        request.color = RecipeColorToQColor(font.color);
        request.effects = true;
        request.minSize = 8;
        request.maxSize = 24;
        ShowFontDialog(request, true);
        font.name = request.name;
        // The group holds whole sizes, halves to even: 10.5 is stored as 10 and 11.5 as 12. The
        // preview is then set from the group, so it shows the stored size.
        font.size = int(RoundHalfEven(request.size));
        font.bold = request.bold;
        font.italic = request.italic;
        if (request.color.isValid()) font.color = RecipeColorFromQColor(request.color);
        setPreviewFont(font);
        return true;
    } catch (const VbError& e) {
        if (e.number() != vberr::CancelError) ShowError(m_formName + QStringLiteral("/ErrorFonts"), e.number(), e.description());
    } catch (...) {
        ShowCaughtError(m_formName + QStringLiteral("/ErrorFonts"), std::current_exception());
    }
    return false;
}

bool RecipeOptionsWindow::refuseOutOfRange(std::initializer_list<const NumberOption*> options)
{
    for (const NumberOption* option : options) {
        // Options are checked in the order given and the first bad one ends the check, so one
        // message appears at a time. Its text is left selected for overtyping.
        if (option->inRange()) continue;
        MsgBox(QStringLiteral("El valor de \"%1\" debe estar entre %2 y %3.")
                   .arg(option->label->text())
                   .arg(option->spinner->Min())
                   .arg(option->spinner->Max()),
               vb::Critical, kTitle);
        option->box->setFocus();
        option->box->selectAll();
        return true;
    }
    return false;
}

// Only a value beyond 16 bits stops the sample, not one merely outside its spinner's range: with
// 35 to 180, "200" is still printed, while "9e9" brings up the range message.
void RecipeOptionsWindow::printSample(QPushButton* key, std::initializer_list<const NumberOption*> options,
                                      const std::function<void(VbPrinter&)>& printBody)
{
    PointerGuard pointer;
    SetHourglass();
    if (m_preview->TextLength() <= 3) {
        MsgBox(QStringLiteral("No hay nada que imprimir."), vb::Critical, kTitle);
        return;
    }
    // A number that does not fit gives no layout to print.
    for (const NumberOption* option : options)
        if (!option->value() && refuseOutOfRange({option})) return;
    // Keeps a second click from starting another job while this one runs. PrintRecipePage handles
    // VbError and std::exception itself, so the key is enabled again after such a failure.
    key->setEnabled(false);
    PrintRecipePage(printBody);
    key->setEnabled(true);
}

void RecipeOptionsWindow::reject()
{
    // Empty until keepForCancel has filled it, and calling an empty std::function would throw. The
    // groups are restored before the dialog closes, so code waiting for it finds the old values.
    if (m_putBackGroups) m_putBackGroups();
    QDialog::reject();
}

// Escape is "&Cancelar" (the dialog's reject).
void RecipeOptionsWindow::keyPressEvent(QKeyEvent* event)
{
    // Keys that TakeEnterKey does not take must reach QDialog, or Escape would no longer close the
    // window.
    if (!TakeEnterKey(this, event)) QDialog::keyPressEvent(event);
}

void SetBoldProxAppointment(RichTextBox* box, int from)
{
    const int at = box->Find(QStringLiteral("Próxima cita:"), from, -1, RichTextBox::rtfNoHighlight);
    // A match at position 0 is passed over together with a miss.
    if (at <= 0) return;
    const int end = box->TextLength();
    // The start is set before the length, which counts from it: in a text of 120 characters with
    // the match at 90, the last 30 turn bold.
    box->SetSelStart(at);
    box->SetSelLength(end - at);
    box->SetSelBold(true);
    box->SetSelStart(end);
}
