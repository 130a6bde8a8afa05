// The prescription panel: the pet name and date of the header, the prescription text with the
// drugs and doses picked from the catalogue, a separator line, the owner's address, the next
// appointment (typed or booked in the agenda), and "Volver a historiales", which hands the
// prescription back to the note.
#include "pharmacy/frmfarmacos.h"

#include "core/editcommands.h"
#include "core/globals.h"
#include "core/showerror.h"
#include "core/windowutils.h"
#include "pharmacy/frmoptions02.h"
#include "pharmacy/frmoptions03.h"
#include "pharmacy/recipesettings.h"
#include "platform/db/dao.h"
#include "platform/sys/clock.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/twips.h"
#include "platform/sys/vbconv.h"
#include "platform/ui/boxes.h"
#include "platform/ui/datacombo.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/focuscolour.h"
#include "platform/ui/nopickonfocus.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/statushints.h"

#include <QCheckBox>
#include <QCursor>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextCursor>

namespace {
// Line break of the prescription as plain text. The presentations are split on this exact pair, so
// a lone line feed does not start a new row there.
const QString kCrLf = QStringLiteral("\r\n");
const QString kTitle = QStringLiteral("Mirvo");
// A separator too wide for no line at all: the narrowest body line less 3.
constexpr int kNarrowSeparator = 20;

// Names and positions a control in one step and returns it with its own type, so that the result
// can be assigned straight to the member. The rectangle is left, top, width and height in twips
// (1440 to the inch); at 96 pixels per inch a width of 4200 is 280 pixels.
template <class W> W* placed(W* widget, const char* name, const QRect& twips)
{
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(TwipsToPixels(twips));
    return widget;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QRect& twips)
{
    return placed(new QPushButton(caption, parent), name, twips);
}

// Plain captions get no object name, since no hint or other code looks them up.
QLabel* label(QWidget* parent, const QString& caption, const QRect& twips)
{
    auto* l = new QLabel(caption, parent);
    l->setGeometry(TwipsToPixels(twips));
    return l;
}

QGroupBox* group(QWidget* parent, const char* name, const QString& caption, const QRect& twips)
{
    return placed(new QGroupBox(caption, parent), name, twips);
}

// Replacing the whole text does not leave the caret where the user goes on typing, so the callers
// that append a drug or a dose finish with this.
void caretToEnd(RichTextBox* box)
{
    box->SetSelStart(box->TextLength());
    box->setFocus();
}

} // namespace

// The panel's focus, key and mouse events: leaving the name, date and appointment boxes commits
// their text; Ctrl+V, X and Z in the prescription go to the paste, cut and undo messages; its
// right button opens the Edit menu; Enter on a presentation passes it on.
class FrmFarmacos::RecipeEvents : public QObject {
public:
    // The window is the QObject parent and deletes the filter; w only points back to it.
    explicit RecipeEvents(FrmFarmacos* window) : QObject(window), w(window) {}

    // Returning true stops the event before the control sees it, and false lets the control handle
    // it as usual. Only the handled shortcuts and Enter in the name, date and presentation
    // controls are stopped; focus and mouse events are acted on and then passed along.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::FocusOut: committed(watched); break;
        case QEvent::KeyPress:
            if (watched == w->txtRecipe) return recipeKey(static_cast<QKeyEvent*>(event));
            if (watched == w->txtRecipeName || watched == w->txtRecipeDate)
                return isEnter(static_cast<QKeyEvent*>(event));
            // Enter on a presentation passes it to the prescription, as a click does.
            if (watched == w->ListPresentacion && isEnter(static_cast<QKeyEvent*>(event))) {
                w->ListPresentacion_Click();
                return true;
            }
            break;
        case QEvent::MouseButtonPress:
            // A text edit receives mouse presses through its viewport, not through the box itself,
            // which is why connectRecipe installs the filter on both: the box for keys, the
            // viewport for the mouse.
            if (watched == w->txtRecipe->viewport()) recipeMouseDown(static_cast<QMouseEvent*>(event));
            break;
        default: break;
        }
        return false;
    }

private:
    // Copies the text of the box just left into the program state. The prescription and the
    // presentation list also pass through here, but match no branch: the prescription is read from
    // its box when a command needs it. An edited pet name replaces CurrentPetName itself, not a
    // copy kept by this window.
    void committed(QObject* box)
    {
        ProgramState& p = Prog();
        Trapped(QStringLiteral("frmFarmacos/LostFocus"), [&] {
            if (box == w->txtRecipeName)
                p.CurrentPetName = w->txtRecipeName->Text();
            else if (box == w->txtRecipeDate)
                p.RecipeDate = w->txtRecipeDate->Text();
            else if (box == w->txtProxC)
                p.RecipeNextAppointment = w->txtProxC->text();
        });
    }

    // The header's name and date are one line each: Enter adds no line to them.
    static bool isEnter(const QKeyEvent* key) { return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter; }

    // Only with Ctrl alone: Ctrl+Shift+V and the like keep their own meaning.
    bool recipeKey(QKeyEvent* key)
    {
        // The mask leaves out the keypad flag, so it does not affect the comparison. With
        // Ctrl+Shift the masked value differs from plain Ctrl and the key goes on to the box.
        if ((key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) !=
            Qt::ControlModifier)
            return false;
        // Stays null only until the switch: the default case returns, so send points to a function
        // whenever it is called below.
        void (*send)(QWidget*) = nullptr;
        switch (key->key()) {
        case Qt::Key_V: send = SendPaste; break;
        case Qt::Key_X: send = SendCut; break;
        case Qt::Key_Z: send = SendUndo; break;
        default: return false;
        }
        Trapped(QStringLiteral("frmFarmacos/txtRecipe_KeyDown"), [&] { send(w->txtRecipe); });
        // The key is consumed even when the command failed, otherwise the box would carry out its
        // own paste, cut or undo as well.
        return true;
    }

    // popup() returns at once without waiting for a choice, so the focus reaches the prescription
    // while the menu is still open. Any button sets the focus; the right one also opens the menu.
    void recipeMouseDown(QMouseEvent* mouse)
    {
        Trapped(QStringLiteral("frmFarmacos/txtRecipe_MouseDown"), [&] {
            if (mouse->button() == Qt::RightButton) w->mnuEdit->popup(QCursor::pos());
            w->txtRecipe->setFocus();
        });
    }

    FrmFarmacos* w;
};

// Creates the prescription panel and its controls, without signals or content: connectRecipe wires
// them and loadPrescription fills them. The panel stack must exist already. The right column spans
// 5880 to 8760 twips, and the bottom row of buttons ends at the same edge (6720 + 2040 = 8760), so
// widening one control means shifting its neighbours.
void FrmFarmacos::buildRecipe()
{
    fraRecipe = placed(new QFrame, "fraRecipe", {});
    // The frame is created without a parent; adding it to the stack gives it one, and with it an
    // owner.
    panels->addWidget(fraRecipe);
    QFrame* p = fraRecipe;

    txtRecipeName = placed(new RichTextBox(p), "txtRecipeName", {120, 120, 4200, 375});
    txtRecipeName->setToolTip(QStringLiteral("Nombre de la mascota"));
    label(p, QStringLiteral("Fecha:"), {4440, 180, 700, 255});
    txtRecipeDate = placed(new RichTextBox(p), "txtRecipeDate", {5160, 120, 1800, 375});
    // These boxes can hold several lines by nature, so wrapping and both scroll bars are turned
    // off to make them look and act like single-line fields. The event filter completes this by
    // swallowing Enter.
    for (RichTextBox* line : {txtRecipeName, txtRecipeDate}) {
        line->setLineWrapMode(QTextEdit::NoWrap);
        line->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        line->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    txtRecipe = placed(new RichTextBox(p), "txtRecipe", {120, 600, 5640, 5280});
    // Tab goes on to the next control from all three boxes, as from any other.
    for (RichTextBox* box : {txtRecipeName, txtRecipeDate, txtRecipe})
        box->setTabChangesFocus(true);
    // With a fixed-pitch font every character takes the same width, so a separator of 52 dashes
    // covers exactly 52 columns. The address block also takes its font from this box.
    QFont fixedPitch(QStringLiteral("Courier New"));
    fixedPitch.setPointSizeF(9.75);
    txtRecipe->setFont(fixedPitch);

    label(p, QStringLiteral("Lista de Fármacos"), {5880, 600, 2880, 255});
    DBComboFarmaRecipe = placed(new DataCombo(p), "DBComboFarmaRecipe", {5880, 855, 2880, 345});
    DBComboFarmaRecipe->setToolTip(QStringLiteral("Clic para pasar el medicamento a la receta"));
    label(p, QStringLiteral("Lista de Presentaciones"), {5880, 1320, 2880, 255});
    ListPresentacion = placed(new NoPickOnFocus<QListWidget>(p), "ListPresentacion", {5880, 1575, 2880, 1545});

    fraProxCita = group(p, "fraProxCita", QStringLiteral("Próxima cita"), {5880, 3240, 2880, 1140});
    txtProxC = placed(new QLineEdit(fraProxCita), "txtProxC", {120, 300, 2640, 345});
    cmdAgenda = button(fraProxCita, "cmdAgenda", QStringLiteral("Agenda"), {120, 690, 1200, 380});
    SSCheckDom = placed(new QCheckBox(QStringLiteral("Anotar domicilio"), p), "SSCheckDom", {5880, 4500, 2880, 300});
    fraSep = group(p, "fraSep", QStringLiteral("Separador"), {5880, 4860, 1380, 1020});
    cmdSeparator = button(fraSep, "cmdSeparator", QStringLiteral("Aplicar"), {120, 360, 1140, 420});
    // This frame starts 120 twips after the separator's frame ends (5880 + 1380 = 7260), and its
    // bottom, at 5880, lines up with that of the prescription text.
    fraEncabezado = group(p, "fraEncabezado", QStringLiteral("Imprimir"), {7380, 4860, 1380, 1020});
    // The keys fill the frame: "Encabezado" needs all of its width.
    cmdHeaderOptions = button(fraEncabezado, "cmdHeaderOptions", QStringLiteral("Encabezado"), {45, 240, 1290, 340});
    cmdRecipe = button(fraEncabezado, "cmdRecipe", QStringLiteral("Receta"), {45, 620, 1290, 340});

    cmdToFarmacos = button(p, "cmdToFarmacos", QStringLiteral("Fármacos"), {120, 6000, 1320, 420});
    cmdPreview = button(p, "cmdPreview", QStringLiteral("Vista previa"), {1500, 6000, 1320, 420});
    cmdPrintRecipe = button(p, "cmdPrintRecipe", QStringLiteral("Imprimir"), {2880, 6000, 1200, 420});
    cmdRecipeCopy = button(p, "cmdRecipeCopy", QStringLiteral("Copiar"), {4140, 6000, 1200, 420});
    cmdRecipeToWord = button(p, "cmdRecipeToWord", QStringLiteral("MS Word"), {5400, 6000, 1200, 420});
    cmdBackToHist = button(p, "cmdBackToHist", QStringLiteral("Volver a historiales"), {6720, 6000, 2040, 420});
    cmdBackToHist->setToolTip(QStringLiteral("Cierra esta ventana"));
}

// Joins the prescription and preview controls to their commands, the catalogue data, the event
// filter and the hints. Every control used here must have been built, including cmdExitPreview and
// cmdPrint2 from the preview panel, and datFarma and hints must exist too.
void FrmFarmacos::connectRecipe()
{
    // The inner lambda drops the checked flag that clicked() carries, because the commands take no
    // arguments.
    auto on = [this](QPushButton* b, void (FrmFarmacos::*run)()) {
        connect(b, &QPushButton::clicked, this, [this, run] { (this->*run)(); });
    };
    on(cmdSeparator, &FrmFarmacos::cmdSeparator_Click);
    on(cmdAgenda, &FrmFarmacos::cmdAgenda_Click);
    on(cmdHeaderOptions, &FrmFarmacos::cmdHeaderOptions_Click);
    on(cmdRecipe, &FrmFarmacos::cmdRecipe_Click);
    on(cmdBackToHist, &FrmFarmacos::cmdBackToHist_Click);
    on(cmdPreview, &FrmFarmacos::cmdPreview_Click);
    on(cmdExitPreview, &FrmFarmacos::cmdExitPreview_Click);
    on(cmdPrintRecipe, &FrmFarmacos::cmdPrintRecipe_Click);
    on(cmdPrint2, &FrmFarmacos::cmdPrintRecipe_Click);
    on(cmdRecipeCopy, &FrmFarmacos::cmdRecipeCopy_Click);
    on(cmdRecipeToWord, &FrmFarmacos::RecipeToWord);
    // clicked comes from the user's action and not from setChecked(), so ticking the box in code
    // would not write the address.
    connect(SSCheckDom, &QCheckBox::clicked, this, [this] { SSCheckDom_Click(); });
    connect(ListPresentacion, &QListWidget::itemClicked, this, [this] { ListPresentacion_Click(); });
    // The list shows trade names from the catalogue's own data control, so a selected item can
    // serve as a bookmark in that recordset.
    DBComboFarmaRecipe->setRowSource(datFarma, QStringLiteral("NombreComercial"));
    connect(DBComboFarmaRecipe, &DataCombo::Click, this, [this](int area) { DBComboFarmaRecipe_Click(area); });

    auto* events = new RecipeEvents(this);
    // The casts give the list one element type, which the loop needs because the controls are of
    // different classes. A control left out of this list gets none of the filter's behaviour, even
    // if the filter has a branch for it.
    for (QObject* watched : {static_cast<QObject*>(txtRecipeName), static_cast<QObject*>(txtRecipeDate),
                             static_cast<QObject*>(txtProxC), static_cast<QObject*>(txtRecipe),
                             static_cast<QObject*>(ListPresentacion), static_cast<QObject*>(txtRecipe->viewport())})
        watched->installEventFilter(events);
    auto* colours = new FocusColour(this);
    for (RichTextBox* box : {txtRecipeName, txtRecipeDate, txtRecipe})
        colours->watch(box);

    // The first string of each pair is a control's name as set when it was built.
    hints->add({
        {"txtRecipe", "Muestra la receta, y permite la edición de la misma."},
        {"DBComboFarmaRecipe", "Localización rápida: escriba las primeras letras. Clic para seleccionar."},
        {"txtProxC", "Espacio para modificar la próxima cita."},
        {"cmdAgenda", "Abre la agenda para dar la próxima cita."},
        {"cmdHeaderOptions", "Modifica el modo de imprimir el encabezado de la receta."},
        {"cmdRecipe", "Modifica el modo de imprimir el cuerpo de la receta."},
        {"SSCheckDom", "Escribe al principio de la receta el domicilio de la mascota."},
        {"cmdSeparator", "Escribe una línea, para separar las indicaciones."},
        {"cmdBackToHist",
         "Regresa al historial y permite actualizar los cambios de esta receta en el tratamiento."},
        {"cmdBackToRecipe", "Para volver al área de elaboración de la receta."},
        {"fraEncabezado", "Botones para modificar el modo de imprimir el encabezado y cuerpo de la receta"},
        {"fraProxCita", ""},
        {"fraSep", ""},
        {"cmdPreview", "Muestra como se verá la impresión en la receta."},
        {"cmdPrintRecipe", "Imprime la receta."},
        {"cmdPrint2", "Imprime la receta."},
        {"cmdRecipeCopy", "COPIA la Receta para que lo pueda PEGAR en su procesador de palabras."},
        {"cmdRecipeToWord", "Trasfiere la receta a MS Word para que lo pueda editar e imprimir."},
        {"cmdExitPreview", "Cierra esta ventana y regresa a la receta."},
    });
}

// Fills the panel when a prescription is opened. The print settings are read first, then the boxes
// are filled from the program state. RecipeTreatmentText is left untouched and serves as the
// baseline: on the way back, cmdBackToHist_Click compares the box with it to tell whether the
// prescription was edited.
void FrmFarmacos::loadPrescription()
{
    ProgramState& p = Prog();
    GetRecipeHeaderOptions();
    GetRecipeHeaderFont();
    GetRecipeOptions();
    GetRecipeFont();
    txtRecipeName->SetText(p.CurrentPetName);
    // The prescription starts with today's date, whatever RecipeDate held before; the user can
    // overwrite it in the box.
    p.RecipeDate = Format(Today(), QStringLiteral("dd/mmm/yyyy"));
    txtRecipeDate->SetText(p.RecipeDate);
    // The draft starts equal to the treatment and is refreshed from the box when the body options
    // are opened.
    p.RecipeDraftText = p.RecipeTreatmentText;
    txtRecipe->SetText(p.RecipeTreatmentText);
    txtProxC->setText(p.RecipeNextAppointment);
}

// ---- Drugs and doses ----

void FrmFarmacos::DBComboFarmaRecipe_Click(int area)
{
    // Clicks outside the list part, such as on the arrow, must not add a drug, and neither must an
    // empty choice.
    if (area != DataCombo::ListArea || DBComboFarmaRecipe->Text().isEmpty()) return;
    Trapped(QStringLiteral("frmFarmacos/DBComboFarmaRecipe_Click"), [&] {
        // The record must move first, because FillPresentacionesCombo reads the presentations of
        // the current record. This also changes the drug the catalogue panel stands on.
        datFarma->Recordset()->SetBookmark(DBComboFarmaRecipe->SelectedItem());
        FillPresentacionesCombo();
        // The drug is added at the end of the text, wherever the caret was, followed by a space
        // instead of a line break so that the dose lands on the same line. Picking "Amoxil" and
        // then the presentation "500 mg" gives "Amoxil 500 mg" and a line break.
        txtRecipe->SetText(txtRecipe->Text() + DBComboFarmaRecipe->Text() + QLatin1Char(' '));
        caretToEnd(txtRecipe);
        ListPresentacion->setToolTip(QStringLiteral("Clic para pasar la presentación o dosis a la receta"));
    });
}

// Lists the current drug's presentations, one row per line of the stored text. The caller must
// have placed the recordset on the drug beforehand.
void FrmFarmacos::FillPresentacionesCombo()
{
    PointerGuard pointer;
    Trapped(QStringLiteral("frmFarmacos/FillPresentacionesCombo"), [&] {
        SetHourglass();
        // Cleared before reading, so if the read fails the list is empty instead of showing the
        // previous drug's doses.
        ListPresentacion->clear();
        const QVariant stored = datFarma->Recordset()->Value(QStringLiteral("Presentacion"));
        // A null column yields the single row "No recabadas". An empty string is not null and
        // yields no rows at all.
        QString presentations = dao::IsNull(stored) ? QStringLiteral("No recabadas") + kCrLf : stored.toString();
        if (!presentations.endsWith(kCrLf)) presentations += kCrLf;
        // Splitting text that ends in a line break leaves an empty last piece, which the test
        // drops along with blank lines in between. Two stored lines, "Tabletas" and "Jarabe",
        // split into three pieces and give two rows.
        for (const QString& line : presentations.split(kCrLf))
            if (!line.isEmpty()) ListPresentacion->addItem(line);
    });
}

// Completes the line begun by the drug list: the presentation goes at the end of the text and the
// line break closes it, so the next drug starts on a new line. It runs on a click and on Enter.
void FrmFarmacos::ListPresentacion_Click()
{
    Trapped(QStringLiteral("frmFarmacos/ListPresentacion_Click"), [&] {
        const QListWidgetItem* chosen = ListPresentacion->currentItem();
        // Enter can arrive while no row is current, for instance in an empty list.
        if (!chosen || chosen->text().isEmpty()) return;
        txtRecipe->SetText(txtRecipe->Text() + chosen->text() + kCrLf);
        caretToEnd(txtRecipe);
    });
}

// ---- Separator and address ----

void FrmFarmacos::cmdSeparator_Click()
{
    Trapped(QStringLiteral("frmFarmacos/cmdSeparator_Click"), [&] {
        const RecipeOptionsGroup& body = Prog().RecipeOptions;
        // The dashes fill the printable part of a body line less three characters. With a line
        // length of 60 and a left margin of 5 that is 60 - 5 - 3 = 52 dashes.
        int width = body.RecipeLenOfLine - body.RecipeLeftMargin - 3;
        // A margin nearly as wide as the line would give zero or a negative count: 20 - 17 - 3 =
        // 0, for example, becomes 20 dashes.
        if (width < 1) width = kNarrowSeparator;
        // Unlike drugs and doses, the separator goes in through the selection and not at the end,
        // so it can be placed between existing lines.
        txtRecipe->SetSelText(QString(width, QLatin1Char('-')) + kCrLf);
        txtRecipe->setFocus();
    });
}

// The address goes above the prescription, whose content keeps its formatting.
void FrmFarmacos::SSCheckDom_Click()
{
    // Only ticking writes the address. Unticking leaves the text as it is, since the block is
    // ordinary text by then.
    if (!SSCheckDom->isChecked()) return;
    Trapped(QStringLiteral("frmFarmacos/SSCheckDom_Click"), [&] {
        const QString block =
            QStringLiteral("Domicilio: ") + kCrLf + Prog().RecipeOwnerAddress + kCrLf + kCrLf;
        // A new cursor on a document stands at its start, so the block lands on top without moving
        // through the box's own selection. Going through the cursor, rather than setting the whole
        // text again, is what spares the formatting below.
        QTextCursor top(txtRecipe->document());
        // An explicit format keeps the block from picking up that of the text it is inserted next
        // to, such as bold in the first line.
        QTextCharFormat plain;
        plain.setFont(txtRecipe->font());
        // The block is built with two-character line breaks, which the document does not use
        // internally, so they are converted before insertion.
        top.insertText(CrLfPositions::fromCrLf(block), plain);
        txtRecipe->setFocus();
    });
}

// ---- Next appointment ----

void FrmFarmacos::cmdAgenda_Click()
{
    Trapped(QStringLiteral("frmFarmacos/cmdAgenda_Click"), [&] {
        // The agenda is modal, so the next line runs after it has closed and reads whatever
        // appointment the program state then holds.
        ShowAgendaModal(this);
        txtProxC->setText(Prog().RecipeNextAppointment);
    });
    // Outside the trapped block, so the pointer is reset after a failure as well.
    SetDefaultPointer();
}

// ---- Print options ----

void FrmFarmacos::cmdHeaderOptions_Click()
{
    Trapped(QStringLiteral("frmFarmacos/ErrorcmdHeaderOptions"), [&] {
        ShowRecipeHeaderOptions(this);
        txtRecipe->setFocus();
    });
}

// The body options window previews the prescription as it stands now.
void FrmFarmacos::cmdRecipe_Click()
{
    Trapped(QStringLiteral("frmFarmacos/cmdRecipe_Click"), [&] {
        // Only the draft is updated. Writing to RecipeTreatmentText here would make the edited
        // text look unchanged when returning to the note.
        Prog().RecipeDraftText = txtRecipe->Text();
        ShowRecipeBodyOptions(this);
        txtRecipe->setFocus();
    });
}

// ---- Hand-back ----

void FrmFarmacos::cmdBackToHist_Click()
{
    ProgramState& p = Prog();
    // Cancel at either question, or a failure, keeps the window open with nothing changed.
    bool close = false;
    // A return inside this block leaves only the block, not the method. The close flag is
    // therefore raised on its last line, and every early exit or failure leaves it false.
    Trapped(QStringLiteral("frmFarmacos/cmdBackToHist_Click"), [&] {
        const QString recipe = txtRecipe->Text();
        // An unchanged prescription, an empty one or a lone line break goes straight to closing
        // without a question, so clearing the box does not erase the note's treatment.
        if (recipe != p.RecipeTreatmentText && !recipe.isEmpty() && recipe != kCrLf) {
            p.MessageText = QStringLiteral("¿Desea que los cambios de esta receta pasen al tratamiento de la nota "
                                           "de consulta de la mascota?.");
            p.LastAnswer = MsgBox(p.MessageText, vb::YesNoCancel | vb::Information, kTitle);
            if (p.LastAnswer == vb::Cancel) return;
            if (p.LastAnswer == vb::Yes) {
                p.MessageText = QStringLiteral("¿Desea que esta receta reemplace el tratamiento en la nota de "
                                               "consulta?") +
                                kCrLf + QStringLiteral("Responda [No] para que esta receta se agregue al tratamiento.");
                p.LastAnswer = MsgBox(p.MessageText, vb::YesNoCancel | vb::Information, kTitle);
                if (p.LastAnswer == vb::Cancel) return;
                // With the treatment "Reposo" and the prescription "Dieta blanda", Yes leaves only
                // "Dieta blanda", while No leaves "Reposo" and "Dieta blanda" on separate lines.
                // The treatment is written only here, after both answers are in.
                p.RecipeTreatmentText =
                    p.LastAnswer == vb::Yes ? recipe : p.RecipeTreatmentText + kCrLf + recipe;
                // Set for both replacing and adding, since the treatment has new text in either
                // case.
                p.RecipeChanged = true;
            } else {
                // Answering No to the first question still closes the window, but the treatment
                // keeps its text.
                p.RecipeChanged = false;
            }
        }
        close = true;
    });
    if (!close) return;
    // The flag marks this as one of the window's own exits, so it has to be set before reject() is
    // called.
    FarmaCanClose = true;
    reject();
}
