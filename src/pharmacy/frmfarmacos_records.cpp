// The catalogue panel: six boxes bound to the current drug, the record commands, navigation in
// trade-name order and the three boxes that can be enlarged.
#include "pharmacy/frmfarmacos.h"

#include "core/changedelsewhere.h"
#include "core/globals.h"
#include "core/pictures.h"
#include "core/showerror.h"
#include "platform/db/jeterrors.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/twips.h"
#include "platform/sys/vberror.h"
#include "platform/ui/boxes.h"
#include "platform/ui/datacombo.h"
#include "platform/ui/datacontrol.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kTitle = QStringLiteral("Mirvo");
// Pale yellow background that marks the box with the focus; eventFilter sets and removes it.
const QColor kFocusedBox(255, 255, 192);
const QString kSaveQuestion = QStringLiteral("¿Desea guardar los cambios efectuados a este fármaco?");
// Box heights in twips. Enlarged boxes share one bottom edge: 1080 + 5655 = 6735 for the long ones
// and 3840 + 2895 = 6735 for the presentations. At normal size they end at 3495 and 5025, just
// above the label at 3570 and the command row at 5160, so changing a top or a height means
// checking these sums.
constexpr int NormalLongBox = 2415;
constexpr int EnlargedLongBox = 5655;
constexpr int NormalPresentation = 1185;
constexpr int EnlargedPresentation = 2895;

// The rectangle is in twips and relative to the parent, so a button inside a frame starts from the
// frame's corner.
QPushButton* button(const QString& caption, const char* name, QWidget* parent, const QRect& twips)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(TwipsToPixels(twips));
    return b;
}

QFrame* frame(const char* name, QWidget* parent, const QRect& twips)
{
    auto* f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    f->setGeometry(TwipsToPixels(twips));
    return f;
}

QLabel* label(const QString& caption, QWidget* parent, const QRect& twips)
{
    auto* l = new QLabel(caption, parent);
    l->setGeometry(TwipsToPixels(twips));
    return l;
}

// Only the height changes; the width stays as it is in pixels, so repeated enlarging and restoring
// cannot make it drift through rounding.
void setHeightTwips(QWidget* box, int twips) { box->resize(box->width(), TwipsToPixelsY(twips)); }
} // namespace

// Builds the page, then binds its boxes to datFarma, so datFarma and panels must exist already. It
// has to run before buildSearch, which gives DBComboFarmaFastSearch its rows, and before
// connectCommands, which uses the buttons made here.
void FrmFarmacos::buildCatalogue()
{
    fraFarmacos = new QFrame;
    fraFarmacos->setObjectName(QStringLiteral("fraFarmacos"));
    panels->addWidget(fraFarmacos);
    QFrame* p = fraFarmacos;

    label(QStringLiteral("Nombre Comercial"), p, {120, 90, 4200, 255});
    txtNombreComercial = new QLineEdit(p);
    txtNombreComercial->setGeometry(TwipsToPixels(QRect(120, 360, 4200, 330)));
    label(QStringLiteral("Nombre Genérico"), p, {4500, 90, 4200, 255});
    txtNombreGenerico = new QLineEdit(p);
    txtNombreGenerico->setGeometry(TwipsToPixels(QRect(4500, 360, 4260, 330)));

    label(QStringLiteral("Descripción e indicaciones"), p, {120, 780, 3600, 255});
    txtDescripcion = new QPlainTextEdit(p);
    txtDescripcion->setGeometry(TwipsToPixels(QRect(120, 1080, 4200, NormalLongBox)));
    {
        // Longer than its place beside the enlarge button: shortened with "…", whole as a tip.
        const QString caption = QStringLiteral("Contraindicaciones, efectos secundarios e interacciones");
        QLabel* l = label(caption, p, {4500, 780, 3900, 255});
        // The available width is the label's own, so this works only after label() has set the
        // geometry.
        l->setText(l->fontMetrics().elidedText(caption, Qt::ElideRight, l->width()));
        l->setToolTip(caption);
    }
    txtContraindicaciones = new QPlainTextEdit(p);
    txtContraindicaciones->setGeometry(TwipsToPixels(QRect(4500, 1080, 4260, NormalLongBox)));
    label(QStringLiteral("Presentaciones y dosis"), p, {120, 3570, 3600, 255});
    txtPresentacion = new QPlainTextEdit(p);
    txtPresentacion->setGeometry(TwipsToPixels(QRect(120, 3840, 5400, NormalPresentation)));
    txtPresentacion->setToolTip(QStringLiteral("Escriba la presentación y presione [Enter], escriba la dosis y "
                                               "presione [Enter]. Revise la ayuda."));

    fraLab = frame("fraLab", p, {5700, 3780, 3060, 660});
    fraLab->setFrameShape(QFrame::StyledPanel);
    label(QStringLiteral("Laboratorio"), fraLab, {90, 30, 2800, 255});
    txtLaboratorio = new QLineEdit(fraLab);
    txtLaboratorio->setGeometry(TwipsToPixels(QRect(90, 285, 2880, 330)));

    // The enlarge and restore buttons sit on the right end of each box's label line.
    cmdShowMoreDescripcion = button(QStringLiteral("+"), "cmdShowMoreDescripcion", p, {4020, 765, 300, 285});
    // Each restore button has the same rectangle as its enlarge button; enlarge and
    // SetNormalSizeFarma show one and hide the other.
    cmdShowNormalDescripcion = button(QStringLiteral("−"), "cmdShowNormalDescripcion", p, {4020, 765, 300, 285});
    cmdShowMoreContraindicaciones =
        button(QStringLiteral("+"), "cmdShowMoreContraindicaciones", p, {8460, 765, 300, 285});
    cmdShowNormalContraindicaciones =
        button(QStringLiteral("−"), "cmdShowNormalContraindicaciones", p, {8460, 765, 300, 285});
    cmdShowMoreDosis = button(QStringLiteral("+"), "cmdShowMoreDosis", p, {5220, 3555, 300, 285});
    cmdShowNormalDosis = button(QStringLiteral("−"), "cmdShowNormalDosis", p, {5220, 3555, 300, 285});
    for (QPushButton* b : {cmdShowNormalDescripcion, cmdShowNormalContraindicaciones, cmdShowNormalDosis})
        b->hide();

    fraFarmaEdit = frame("fraFarmaEdit", p, {120, 5160, 5400, 480});
    cmdNewFarma = button(QStringLiteral("&Nuevo fármaco"), "cmdNewFarma", fraFarmaEdit, {360, 30, 1680, 420});
    cmdEditFarma = button(QStringLiteral("A&ctualizar"), "cmdEditFarma", fraFarmaEdit, {2100, 30, 1500, 420});
    cmdDeleteFarma = button(QStringLiteral("E&liminar"), "cmdDeleteFarma", fraFarmaEdit, {3660, 30, 1500, 420});
    imgPointLFarma = label(QString(), fraFarmaEdit, {0, 30, 340, 420});
    imgPointLFarma->setObjectName(QStringLiteral("imgPointLFarma"));
    imgPointLFarma->setPixmap(PicturePixmap(QStringLiteral("hand"), imgPointLFarma->size()));
    imgPointLFarma->hide();
    // Occupies the same place as fraFarmaEdit. cmdNewFarma_Click brings this one up and
    // showBrowsingCommands the other, so the two rows must stay the same size.
    fraFarmaSaveCancel = frame("fraFarmaSaveCancel", p, {120, 5160, 5400, 480});
    cmdSaveFarma = button(QStringLiteral("&Guardar"), "cmdSaveFarma", fraFarmaSaveCancel, {360, 30, 1680, 420});
    cmdCancelFarma = button(QStringLiteral("&Cancelar"), "cmdCancelFarma", fraFarmaSaveCancel, {2100, 30, 1500, 420});
    // Tab skips the button while browsing; cmdNewFarma_Click gives it StrongFocus for the time a
    // new drug is being entered.
    cmdSaveFarma->setFocusPolicy(Qt::ClickFocus);

    fraFarmaDat = frame("fraFarmaDat", p, {5700, 4560, 3060, 480});
    cmdFirstFarma = button(QStringLiteral("&Primero"), "cmdFirstFarma", fraFarmaDat, {0, 30, 750, 420});
    cmdPreviousFarma = button(QStringLiteral("Pre&vio"), "cmdPreviousFarma", fraFarmaDat, {765, 30, 750, 420});
    cmdNextFarma = button(QStringLiteral("&Siguiente"), "cmdNextFarma", fraFarmaDat, {1530, 30, 765, 420});
    cmdLastFarma = button(QStringLiteral("&Ultimo"), "cmdLastFarma", fraFarmaDat, {2310, 30, 750, 420});
    // The navigation keys show their pictures; their captions, too long beside a picture at
    // that width, become tips, and their access keys stay.
    for (auto [key, picture] : {std::pair{cmdFirstFarma, "navfirst"}, std::pair{cmdPreviousFarma, "navprevious"},
                                std::pair{cmdNextFarma, "navnext"}, std::pair{cmdLastFarma, "navlast"}}) {
        // The caption is kept first because setText also resets the shortcut from the new text,
        // and an empty text has none. For that reason setShortcut comes after it: "Pre&vio" ends
        // with the tip "Previo" and the shortcut Alt+V.
        const QString caption = key->text();
        key->setText(QString());
        key->setIcon(PictureIcon(QLatin1String(picture)));
        key->setToolTip(QString(caption).remove(QLatin1Char('&')));
        key->setShortcut(QKeySequence::mnemonic(caption));
    }

    cmdFarmaFastSearch = button(QStringLiteral("Búsqueda rápida"), "cmdFarmaFastSearch", p, {120, 5880, 1920, 420});
    // Lies over the quick-search button, from 5820 to 6300 twips, and ends at 4320, before
    // "Buscar" at 4500. The button and this frame take turns in that place.
    picFarmaFastSearch = frame("picFarmaFastSearch", p, {120, 5820, 4200, 480});
    DBComboFarmaFastSearch = new DataCombo(picFarmaFastSearch);
    DBComboFarmaFastSearch->setObjectName(QStringLiteral("DBComboFarmaFastSearch"));
    DBComboFarmaFastSearch->setGeometry(TwipsToPixels(QRect(0, 60, 4200, 360)));
    picFarmaFastSearch->hide();
    cmdSearchFarma = button(QStringLiteral("Buscar"), "cmdSearchFarma", p, {4500, 5880, 1020, 420});
    cmdAllFarma = button(QStringLiteral("&Muestra Todo"), "cmdAllFarma", p, {5580, 5880, 1500, 420});
    cmdBackTofrmHistoria = button(QStringLiteral("Historiales"), "cmdBackTofrmHistoria", p, {7260, 5880, 1500, 420});
    // Shares its rectangle with cmdBackTofrmHistoria, so only one of the two can be seen at a
    // time.
    cmdBackToRecipe = button(QStringLiteral("Recetas"), "cmdBackToRecipe", p, {7260, 5880, 1500, 420});
    // Tab goes from the six boxes straight to the record commands; the enlarge buttons come last.
    QWidget* previous = cmdBackToRecipe;
    for (QWidget* b : {cmdShowMoreDescripcion, cmdShowNormalDescripcion, cmdShowMoreContraindicaciones,
                       cmdShowNormalContraindicaciones, cmdShowMoreDosis, cmdShowNormalDosis}) {
        QWidget::setTabOrder(previous, b);
        previous = b;
    }

    // Each box is paired with its column in Farmacos. The column also gives the object name:
    // "Descripcion" becomes "txtDescripcion".
    const QList<std::pair<QWidget*, const char*>> bound = {
        {txtNombreComercial, "NombreComercial"}, {txtNombreGenerico, "NombreGenerico"},
        {txtDescripcion, "Descripcion"},         {txtContraindicaciones, "Contraindicaciones"},
        {txtPresentacion, "Presentacion"},       {txtLaboratorio, "Laboratorio"}};
    for (const auto& [box, field] : bound) {
        box->setObjectName(QStringLiteral("txt") + QLatin1String(field));
        box->installEventFilter(this);
        BoundControl* binding = nullptr;
        // The list holds only line edits and plain-text edits, so what is not a QLineEdit can be
        // cast statically to QPlainTextEdit. A box of another class would need its own branch
        // here.
        if (auto* line = qobject_cast<QLineEdit*>(box))
            binding = datFarma->bind(line, QLatin1String(field));
        else
            binding = datFarma->bind(static_cast<QPlainTextEdit*>(box), QLatin1String(field));
        // An emptied trade name is no name at all: the database refuses it as a missing key.
        binding->setEmptyIsNull(box == txtNombreComercial);
    }
    // Tab leaves a long box for the next one; Enter starts a new line in it.
    for (QPlainTextEdit* memo : {txtDescripcion, txtContraindicaciones, txtPresentacion}) {
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setTabChangesFocus(true);
    }
    // The panel itself is watched too, so that a click on its bare surface reaches eventFilter.
    fraFarmacos->installEventFilter(this);
    connect(datFarma, &DataControl::Validate, this,
            [this](int& action, bool& save) { datFarma_Validate(action, save); });
    // The record view's own errors show nothing; the commands report theirs.
    connect(datFarma, &DataControl::Error, this, [](int, int& response) { response = DataControl::ErrContinue; });
}

// ---- Boxes ----

bool FrmFarmacos::eventFilter(QObject* watched, QEvent* event)
{
    // A click beside the boxes puts away the enlarged box and the quick search and returns to the
    // box used last. False lets the frame still receive the press.
    if (watched == fraFarmacos && event->type() == QEvent::MouseButtonPress) {
        cmdFarmaFastSearch->show();
        SetNormalSizeFarma();
        SetFocusLastFarmaField();
        return false;
    }
    auto* box = qobject_cast<QWidget*>(watched);
    // Only the boxes listed by farmaBoxes() get the treatment below; other objects go to the
    // dialog's own filter.
    if (!box || !farmaBoxes().contains(box)) return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Returning true swallows the key, so neither character can be typed into these boxes.
        // Pasted text does not arrive as such a key press and can still contain them.
        if (text == QLatin1String("'") || text == QLatin1String("|")) return true;
        break;
    }
    case QEvent::FocusIn:
        // When the window becomes active again the box still has its colour, because the FocusOut
        // branch leaves it alone on deactivation.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason) {
            QPalette palette = box->palette();
            palette.setColor(QPalette::Base, kFocusedBox);
            box->setPalette(palette);
        }
        break;
    case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // A box keeps its focus while a box or dialog is in front of the window.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) break;
        // An empty palette drops the box's own colour, so it takes its parent's and the style's
        // again; no normal colour has to be remembered.
        box->setPalette(QPalette());
        boxLostFocus(box);
        break;
    }
    default: break;
    }
    return QDialog::eventFilter(watched, event);
}

// Runs when a box really gives up the focus, not when the window or a popup takes it for a while.
// Remembers the box and tidies its text before the user goes on.
void FrmFarmacos::boxLostFocus(QWidget* box)
{
    // Counted from 1: the third box of farmaBoxes() is stored as 3. SetFocusLastFarmaField
    // subtracts the 1 again, so both depend on the same order of that list.
    LastFarmaField = int(farmaBoxes().indexOf(box)) + 1;
    if (box == txtNombreComercial) {
        const QString trimmed = txtNombreComercial->text().trimmed();
        // Written back only when trimming changed something, so passing through the box does not
        // alter a bound control.
        if (trimmed != txtNombreComercial->text()) txtNombreComercial->setText(trimmed);
    } else if (box == txtPresentacion && !txtPresentacion->isReadOnly()) {
        // Every presentation line ends with a line break, the last one too.
        const QString text = txtPresentacion->toPlainText();
        // "500 mg" becomes "500 mg" with a break after it, while text that already ends with one
        // stays untouched, so repeated visits do not pile up empty lines. The read-only check
        // above keeps a locked box unchanged.
        if (!text.endsWith(QLatin1Char('\n'))) txtPresentacion->setPlainText(text + QLatin1Char('\n'));
    }
}

void FrmFarmacos::SetFocusLastFarmaField()
{
    const QList<QWidget*> boxes = farmaBoxes();
    // Values outside 1 to 6, such as 0, lead to the trade name, so boxes.at() is not asked for an
    // index that does not exist.
    QWidget* box = LastFarmaField >= 1 && LastFarmaField <= 6 ? boxes.at(LastFarmaField - 1) : txtNombreComercial;
    box->setFocus();
}

// Read-only rather than disabled: the text can still be selected and copied, and the boxes can
// still take the focus that other methods give them.
void FrmFarmacos::lockBoxes(bool locked)
{
    for (QLineEdit* line : {txtNombreComercial, txtNombreGenerico})
        line->setReadOnly(locked);
    for (QPlainTextEdit* memo : {txtDescripcion, txtContraindicaciones, txtPresentacion})
        memo->setReadOnly(locked);
}

// ---- Enlarging ----

void FrmFarmacos::enlarge(QPlainTextEdit* box, int heightTwips, QPushButton* more, QPushButton* normal)
{
    setHeightTwips(box, heightTwips);
    // The box keeps its top and grows downwards over the controls below it, so it has to come in
    // front of them. SetNormalSizeFarma undoes this with lower().
    box->raise();
    more->hide();
    normal->show();
    normal->raise();
    picFarmaFastSearch->hide();
    box->setFocus();
}

// Restores the three boxes whichever was enlarged, so callers need not know; with none enlarged
// the sizes stay the same. It also hides the quick-search frame, so a caller that wants to show
// that frame must do so afterwards.
void FrmFarmacos::SetNormalSizeFarma()
{
    const std::tuple<QPlainTextEdit*, int, QPushButton*, QPushButton*> boxes[] = {
        {txtDescripcion, NormalLongBox, cmdShowMoreDescripcion, cmdShowNormalDescripcion},
        {txtContraindicaciones, NormalLongBox, cmdShowMoreContraindicaciones, cmdShowNormalContraindicaciones},
        {txtPresentacion, NormalPresentation, cmdShowMoreDosis, cmdShowNormalDosis}};
    for (const auto& [box, height, more, normal] : boxes) {
        setHeightTwips(box, height);
        more->show();
        normal->hide();
        picFarmaFastSearch->hide();
        box->lower();
    }
}

// ---- Reopening and saving ----

void FrmFarmacos::showEmptyCatalogue(bool empty)
{
    // The flag is read again by SetAllFarma, before looking for the remembered drug, and by
    // cmdSearchFarma_Click, which starts a new drug when there is nothing to search.
    FarmaTableEmpty = empty;
    cmdEditFarma->setVisible(!empty);
    cmdDeleteFarma->setVisible(!empty);
    // An empty table locks the boxes, since there is no record to type into. A false argument does
    // not unlock them; cmdNewFarma_Click does that when it starts the first drug.
    if (empty) lockBoxes(true);
}

// Reopens the whole catalogue in trade-name order and drops any search result. With keepDrug the
// current drug is looked up again by name, because a bookmark belongs to the recordset it was
// taken from and would not serve in the new one.
void FrmFarmacos::SetAllFarma(bool keepDrug)
{
    Trapped(QStringLiteral("frmFarmacos/SetAllFarma"), [&] {
        PointerGuard pointer;
        SetHourglass();
        dao::RecordsetPtr rs = datFarma->Recordset();
        const bool remembered = keepDrug && rs && rs->HasCurrent();
        // Read before the record source changes; after Refresh the old position is gone.
        const QString name = remembered ? rs->Value(QStringLiteral("NombreComercial")).toString() : QString();
        Prog().CurrentSQL = QStringLiteral("SELECT * FROM Farmacos ORDER BY NombreComercial");
        datFarma->setRecordSource(Prog().CurrentSQL);
        datFarma->Refresh();
        // Fetched again after Refresh, so that the checks below look at the reopened recordset and
        // not at the one held before.
        rs = datFarma->Recordset();
        showEmptyCatalogue(!rs->HasCurrent());
        // The name is bound: a pasted apostrophe is just a character of it.
        if (!FarmaTableEmpty && remembered) rs->FindFirst(QStringLiteral("NombreComercial = ?"), {name});
        // With the whole catalogue open these commands have nothing to add. runSearch enables them
        // when a search narrows the list.
        cmdAllFarma->setEnabled(false);
        cmdShowAllFarma->setEnabled(false);
    });
}

// Called before leaving the current drug. True means the caller may go on: nothing was changed,
// the changes were written, or the user dropped them. False means writing failed and the edits are
// still in the boxes, so callers must stop at once.
bool FrmFarmacos::AskSaveFarma()
{
    HideComboFarmaFastSearch();
    // With an empty trade name no question is asked either, as a drug without one cannot be saved.
    if (!datFarma->anyDataChanged() || txtNombreComercial->text().isEmpty()) return true;
    try {
        Prog().LastAnswer = MsgBox(kSaveQuestion + QStringLiteral(".+"), vb::YesNo | vb::Information, kTitle);
        // "No" fills the boxes again from the stored record; any other answer writes them.
        if (Prog().LastAnswer == vb::No)
            datFarma->UpdateControls();
        else
            datFarma->UpdateRecord();
    } catch (const VbError& e) {
        SetDefaultPointer();
        if (!tellIfChangedElsewhere(e))
            MsgBox(e.description() + kCrLf + QStringLiteral("Existen problemas en su disco o en la base de datos."),
                   vb::Critical, kTitle);
        return false;
    }
    return true;
}

// Handles the two errors caused by another user's work on the same drug and returns true once the
// user has been told. For any other error it returns false without showing anything or moving the
// focus, so the caller must report it.
bool FrmFarmacos::tellIfChangedElsewhere(const VbError& error)
{
    if (error.number() == jet::DataChanged) {
        TellChangedElsewhere(QStringLiteral("este fármaco"),
                             NothingWrittenText() + kCrLf +
                                 QStringLiteral("Para ver lo guardado, pase a otro fármaco y responda «No» a "
                                                "guardar los cambios."));
    } else if (error.number() == jet::RecordDeleted) {
        MsgBox(error.description(), vb::Critical, kTitle);
    } else {
        return false;
    }
    txtNombreComercial->setFocus();
    return true;
}

// Asks before datFarma saves the boxes on its own account, as in a move to another record. It
// stays silent when there is nothing to save or no trade name, and while AddingFarma or
// UpdatingFarma is set, since the user has then already chosen to write.
void FrmFarmacos::datFarma_Validate(int& /*action*/, bool& save)
{
    if (txtNombreComercial->text().isEmpty() || AddingFarma || UpdatingFarma || !save) return;
    Prog().LastAnswer = MsgBox(kSaveQuestion + QStringLiteral("*."), vb::YesNo | vb::Information, kTitle);
    // Reloading the boxes from the record drops the edits.
    if (Prog().LastAnswer == vb::No) datFarma->UpdateControls();
}

// Common end of the failed writes. A change made elsewhere is dealt with first; then a repeated
// trade name and an empty one get their own wording, and other errors show their description. The
// focus goes to the trade name, where the two commonest corrections are made.
void FrmFarmacos::reportWriteError(const VbError& error)
{
    SetDefaultPointer();
    if (tellIfChangedElsewhere(error)) return;
    QString text = error.description();
    if (error.number() == 3022)
        text = QStringLiteral("El nombre de este fármaco ya existe.") + kCrLf +
               QStringLiteral("No se admiten duplicados.");
    else if (error.number() == 3058)
        text = QStringLiteral("Para guardar este fármaco el Nombre Comercial no debe estar vacío.");
    MsgBox(text, vb::Critical, kTitle);
    txtNombreComercial->setFocus();
}

// ---- Record commands ----

void FrmFarmacos::showBrowsingCommands()
{
    // Undoes the screen changes of cmdNewFarma_Click; saving and cancelling both end here. A
    // control that method hides or disables has to be brought back here or by its two callers.
    AddingFarma = false;
    cmdFarmaFastSearch->show();
    fraFarmaEdit->show();
    fraFarmaDat->show();
    fraFarmaSaveCancel->hide();
    cmdSaveFarma->setFocusPolicy(Qt::ClickFocus);
    cmdSearchFarma->setEnabled(true);
}

void FrmFarmacos::cmdNewFarma_Click()
{
    // Edits to the drug on screen are settled first. If they could not be written, no new drug is
    // started and they stay visible.
    if (!AskSaveFarma()) return;
    Trapped(QStringLiteral("frmFarmacos/cmdNewFarma_Click"), [&] {
        dao::RecordsetPtr rs = datFarma->Recordset();
        // Error 91 is Visual Basic's "object variable not set"; raised here, it is reported by the
        // surrounding Trapped like any other failure.
        if (!rs) RaiseVbError(91, VbErrorText(91));
        PointerGuard pointer;
        SetHourglass();
        // Set before the recordset is touched, so that datFarma_Validate does not ask about saving
        // while the new record is being opened.
        AddingFarma = true;
        cmdFarmaFastSearch->hide();
        fraFarmaEdit->hide();
        fraFarmaDat->hide();
        fraFarmaSaveCancel->show();
        cmdSaveFarma->setFocusPolicy(Qt::StrongFocus);
        cmdSearchFarma->setEnabled(false);
        cmdAllFarma->setEnabled(false);
        // Cleared first because cmdCancelFarma_Click reads an empty bookmark as "there was no drug
        // to go back to". A value left from an earlier use would send it to the wrong record.
        SavedFarmaBookmark.clear();
        if (rs->HasCurrent())
            SavedFarmaBookmark = rs->Bookmark();
        else
            lockBoxes(false);
        // Done while the old record is still current, so the boxes hold its stored values when
        // AddNew leaves it.
        datFarma->UpdateControls();
        rs->AddNew();
        // The exits stay closed until the new drug is saved or cancelled; both of those paths call
        // EnableFarmaExits. A failed save does not, because the new drug is still open.
        DisableFarmaExits();
        cmdBackToRecipe->hide();
        txtNombreComercial->setFocus();
    });
}

void FrmFarmacos::cmdSaveFarma_Click()
{
    {
        // The inner block ends the guard's life before the focus is moved and the exits are
        // opened.
        PointerGuard pointer;
        SetHourglass();
        try {
            // Filled in before Update, so the text is stored with the new drug.
            if (txtPresentacion->toPlainText().isEmpty())
                txtPresentacion->setPlainText(QStringLiteral("No recabadas\n"));
            dao::RecordsetPtr rs = datFarma->Recordset();
            rs->Update();
            // In DAO, rows added to a dynaset go to its end whatever its order, so the last record
            // is the new drug. SetAllFarma then reopens the list, where the drug takes its
            // alphabetical place.
            rs->MoveLast();
        } catch (const VbError& e) {
            // The new drug stays open for correction.
            reportWriteError(e);
            return;
        }
        // Reached only after a successful write: the catch above returns, leaving AddingFarma set
        // and the save and cancel buttons in place for another try.
        showBrowsingCommands();
        imgPointLFarma->hide();
        // They are hidden while the table is empty, and the drug just saved may be the first.
        cmdEditFarma->show();
        cmdDeleteFarma->show();
        cmdAllFarma->setEnabled(false);
        SetAllFarma();
    }
    SetFocusLastFarmaField();
    EnableFarmaExits();
}

void FrmFarmacos::cmdCancelFarma_Click()
{
    // Comes before the recordset is moved, so the browsing buttons are back even if what follows
    // fails.
    showBrowsingCommands();
    Trapped(QStringLiteral("frmFarmacos/cmdCancelFarma_Click"), [&] {
        // With a bookmark the drug shown before "Nuevo" comes back. Without one the table was
        // empty: there is nothing to update or delete, and Refresh reopens the empty list.
        if (!SavedFarmaBookmark.isEmpty()) {
            datFarma->UpdateControls();
            datFarma->Recordset()->SetBookmark(SavedFarmaBookmark);
        } else {
            cmdDeleteFarma->hide();
            cmdEditFarma->hide();
            datFarma->Refresh();
        }
    });
    // Whatever failed above, the new drug is abandoned: the way out opens again.
    EnableFarmaExits();
    SetFocusLastFarmaField();
}

void FrmFarmacos::cmdEditFarma_Click()
{
    HideComboFarmaFastSearch();
    dao::RecordsetPtr rs = datFarma->Recordset();
    if (rs && rs->HasCurrent()) {
        // The user asked for this write by pressing the button, so the flag keeps
        // datFarma_Validate from asking again.
        UpdatingFarma = true;
        try {
            rs->Edit();
            rs->Update();
        } catch (const VbError& e) {
            // Cleared on the failure path as well as on success; left set, it would silence the
            // save question for later edits.
            UpdatingFarma = false;
            reportWriteError(e);
            return;
        }
        UpdatingFarma = false;
    } else {
        cmdDeleteFarma->hide();
        cmdEditFarma->hide();
        MsgBox(QStringLiteral("No hay fármaco por actualizar."), vb::Critical, kTitle);
    }
    SetFocusLastFarmaField();
}

void FrmFarmacos::cmdDeleteFarma_Click()
{
    HideComboFarmaFastSearch();
    dao::RecordsetPtr rs = datFarma->Recordset();
    // Without a current drug the command does nothing, not even show a message.
    if (!rs || !rs->HasCurrent()) return;
    // DefaultButton2 makes "Cancelar" the default, so pressing Enter by reflex does not delete the
    // drug.
    Prog().LastAnswer = MsgBox(QStringLiteral("¿Está seguro que desea eliminar este fármaco?") + kCrLf +
                                   txtNombreComercial->text() + kCrLf + QStringLiteral(" Ya que no podrá recuperarlo."),
                               vb::OKCancel | vb::DefaultButton2 | vb::Critical, kTitle);
    if (Prog().LastAnswer != vb::OK) return;
    try {
        rs->Delete();
    } catch (const VbError& e) {
        // Still there (another workstation holds it, or the engine refused): say so and stay.
        SetDefaultPointer();
        MsgBox(e.description(), vb::Critical, kTitle);
        return;
    }
    // Moves off the deleted record before the list is reopened. Deleting C from A, B, C makes
    // MoveNext reach the end, and MoveLast goes back to B. After the only drug is deleted there is
    // nothing to move to; that error is ignored, and SetAllFarma shows the empty catalogue.
    IgnoringErrors([&] {
        rs->MoveNext();
        if (rs->IsEOF()) rs->MoveLast();
    });
    SetAllFarma();
}

void FrmFarmacos::navigate(int action)
{
    dao::RecordsetPtr rs = datFarma->Recordset();
    if (!rs || !rs->HasCurrent()) return;
    // Comes before the move, so a failed save leaves the user on the same drug.
    if (!AskSaveFarma()) return;
    try {
        switch (action) {
        case DataControl::MoveFirst: rs->MoveFirst(); break;
        case DataControl::MoveLast: rs->MoveLast(); break;
        case DataControl::MoveNext:
            // Stepping past the last drug would leave no current record, so the position is
            // brought back: on drug 5 of 5, "Siguiente" stays on 5. "Previo" does the same at the
            // first drug.
            rs->MoveNext();
            if (rs->IsEOF()) rs->MoveLast();
            break;
        case DataControl::MovePrevious:
            rs->MovePrevious();
            if (rs->IsBOF()) rs->MoveFirst();
            break;
        default: break;
        }
    } catch (const VbError& e) {
        // The edits could not be written: the drug stays shown with them.
        reportWriteError(e);
        return;
    }
    txtNombreComercial->setFocus();
}

// Needs the controls of the panels to exist, since it connects their pointers as they are at the
// time of the call; it has to follow the build methods.
void FrmFarmacos::connectCommands()
{
    // The window is the context object, so the connections end with it. The handlers take no
    // argument, and Qt drops the checked flag of clicked.
    auto on = [this](QPushButton* b, auto run) { connect(b, &QPushButton::clicked, this, run); };
    on(cmdNewFarma, [this] { cmdNewFarma_Click(); });
    on(cmdSaveFarma, [this] { cmdSaveFarma_Click(); });
    on(cmdCancelFarma, [this] { cmdCancelFarma_Click(); });
    on(cmdEditFarma, [this] { cmdEditFarma_Click(); });
    on(cmdDeleteFarma, [this] { cmdDeleteFarma_Click(); });
    on(cmdFirstFarma, [this] { navigate(DataControl::MoveFirst); });
    on(cmdPreviousFarma, [this] { navigate(DataControl::MovePrevious); });
    on(cmdNextFarma, [this] { navigate(DataControl::MoveNext); });
    on(cmdLastFarma, [this] { navigate(DataControl::MoveLast); });
    on(cmdShowMoreDescripcion,
       [this] { enlarge(txtDescripcion, EnlargedLongBox, cmdShowMoreDescripcion, cmdShowNormalDescripcion); });
    on(cmdShowMoreContraindicaciones, [this] {
        enlarge(txtContraindicaciones, EnlargedLongBox, cmdShowMoreContraindicaciones, cmdShowNormalContraindicaciones);
    });
    on(cmdShowMoreDosis,
       [this] { enlarge(txtPresentacion, EnlargedPresentation, cmdShowMoreDosis, cmdShowNormalDosis); });
    for (auto [normal, box] : {std::pair<QPushButton*, QWidget*>{cmdShowNormalDescripcion, txtDescripcion},
                               {cmdShowNormalContraindicaciones, txtContraindicaciones},
                               {cmdShowNormalDosis, txtPresentacion}})
        on(normal, [this, box] {
            SetNormalSizeFarma();
            box->setFocus();
        });
    on(cmdBackTofrmHistoria, [this] { reject(); });
    on(cmdBackToRecipe, [this] { cmdBackToRecipe_Click(); });
    on(cmdToFarmacos, [this] { cmdToFarmacos_Click(); });
    on(cmdFarmaFastSearch, [this] { cmdFarmaFastSearch_Click(); });
    on(cmdSearchFarma, [this] { cmdSearchFarma_Click(); });
    on(cmdAllFarma, [this] { cmdAllFarma_Click(); });
    on(cmdSpecialSearchFarma, [this] { cmdSpecialSearchFarma_Click(); });
    on(cmdShowAllFarma, [this] { cmdShowAllFarma_Click(); });
    on(cmdCancelSearchFarma, [this] { cmdCancelSearchFarma_Click(); });
    connect(DBComboFarmaFastSearch, &DataCombo::Click, this, [this](int area) { DBComboFarmaFastSearch_Click(area); });
    connect(DBComboFarma, &DataCombo::Click, this, [this](int area) { DBComboFarma_Click(area); });
}
