/*
 * Shows one pet's record in read-only boxes bound to a hidden data control, and lets one box, the
 * pet's other data, be edited under conditions. The constructor builds and binds the boxes, then
 * loads the record; the load decides whether that box is unlocked. From then on its read-only flag
 * is the switch that the validation handler and the closing code consult. Closing first tries to
 * store the typed text, and the window stays open while that fails. Query text, messages, the pet
 * name, the access right and the database come from the shared program state.
 */
#include "records/frmshowid.h"

#include "platform/ui/modal.h"

#include "core/agetext.h"
#include "core/changedelsewhere.h"
#include "core/globals.h"
#include "core/shared/deletedelsewhere.h"
#include "core/showerror.h"
#include "platform/db/jeterrors.h"
#include "platform/sys/clipboard.h"
#include "platform/sys/clock.h"
#include "platform/sys/doevents.h"
#include "platform/sys/vbconv.h"
#include "platform/ui/boundcontrols.h"
#include "platform/ui/boxes.h"
#include "platform/ui/datacontrol.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {
// The other-data box takes 210 characters, although its field is a memo.
constexpr int kOtherDataChars = 210;

// Boxes start read-only, so none accepts typing unless the load unlocks it.
QLineEdit* lineBox(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    return e;
}
// Also read-only at first. Tab moves on to the next control here, where a plain text box would
// otherwise insert a tab character into the text.
QPlainTextEdit* multiBox(QWidget* parent, const char* name)
{
    auto* e = new QPlainTextEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    e->setTabChangesFocus(true);
    e->setMaximumHeight(70);
    return e;
}
// Caption, box and optional extra go in columns 0, 1 and 2. The grid already belongs to a group
// box, so that box takes ownership of the new labels.
void addRow(QGridLayout* grid, int row, const QString& caption, QWidget* box, QWidget* extra = nullptr)
{
    grid->addWidget(new QLabel(caption), row, 0);
    grid->addWidget(box, row, 1);
    if (extra) grid->addWidget(extra, row, 2);
}
} // namespace

// The order matters: the boxes must exist before they are bound, and the bindings and signals must
// be in place before Form_Load, which fills the boxes through them.
FrmShowID::FrmShowID(QWidget* parent, std::optional<long> shownPet) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmShowID"));
    setWindowTitle(QStringLiteral(" Identificación de la mascotapaciente - No se permiten modificaciones en esta "
                                  "sección"));
    auto* layout = new QVBoxLayout(this);

    auto* pet = new QGroupBox(QStringLiteral("Mascotas"), this);
    pet->setObjectName(QStringLiteral("FraMainID_0"));
    auto* g = new QGridLayout(pet);
    txtAnimalName = lineBox(pet, "txtAnimalName");
    txtBirthDate = lineBox(pet, "txtBirthDate");
    txtAgeID = lineBox(pet, "txtAgeID");
    txtSexo = lineBox(pet, "txtSexo");
    txtPeso = lineBox(pet, "txtPeso");
    txtEspecie = lineBox(pet, "txtEspecie");
    txtRaza = lineBox(pet, "txtRaza");
    txtColor = lineBox(pet, "txtColor");
    txtObservaciones = multiBox(pet, "txtObservaciones");
    lblAviso = new QLabel(QStringLiteral("Solo este campo es editable -->"), pet);
    lblAviso->setObjectName(QStringLiteral("lblAviso"));
    addRow(g, 0, QStringLiteral("Nombre:"), txtAnimalName);
    addRow(g, 1, QStringLiteral("Nacimiento:"), txtBirthDate);
    addRow(g, 2, QStringLiteral("Edad:"), txtAgeID);
    addRow(g, 3, QStringLiteral("Sexo:"), txtSexo);
    addRow(g, 4, QStringLiteral("Peso: "), txtPeso, new QLabel(QStringLiteral("Kg")));
    addRow(g, 5, QStringLiteral("Especie: "), txtEspecie);
    addRow(g, 6, QStringLiteral("Raza: "), txtRaza);
    addRow(g, 7, QStringLiteral("Color: "), txtColor);
    g->addWidget(new QLabel(QStringLiteral("Otros datos:")), 8, 0);
    g->addWidget(lblAviso, 9, 0);
    // Spans rows 8 and 9 and columns 1 and 2, so its caption and the "editable" hint sit one under
    // the other at its left.
    g->addWidget(txtObservaciones, 8, 1, 2, 2);
    layout->addWidget(pet);

    auto* owner = new QGroupBox(QStringLiteral("Propietario"), this);
    owner->setObjectName(QStringLiteral("FraMainID_1"));
    auto* o = new QGridLayout(owner);
    txtNameID = lineBox(owner, "txtNameID");
    txtTel = multiBox(owner, "txtTel");
    txtDomicilio = multiBox(owner, "txtDomicilio");
    addRow(o, 0, QStringLiteral("Nombre:"), txtNameID);
    addRow(o, 1, QStringLiteral("Teléfonos:"), txtTel);
    addRow(o, 2, QStringLiteral("Domicilio:"), txtDomicilio);
    layout->addWidget(owner);

    auto* buttons = new QHBoxLayout;
    cmdFecha = new QPushButton(QStringLiteral("Fecha"), this);
    cmdFecha->setObjectName(QStringLiteral("cmdFecha"));
    cmdCopy = new QPushButton(QStringLiteral("&Copiar"), this);
    cmdCopy->setObjectName(QStringLiteral("cmdCopy"));
    cmdCopy->setToolTip(
        QStringLiteral("Permite efectuar una copia de los datos mostrados para pegar a un procesador de palabras"));
    cmdExit = new QPushButton(QStringLiteral("Sali&da"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    cmdExit->setToolTip(QStringLiteral("Cierra esta ventana"));
    for (QPushButton* b : {cmdFecha, cmdCopy, cmdExit}) {
        // Push buttons in a QDialog are auto-default, so without this Enter in a line box could
        // press one, for instance stamp the date.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    // The control is only the link between record and boxes, so it stays hidden. txtAgeID is not
    // bound to it: the age is worked out in Form_Load.
    datID = new DataControl(this);
    datID->setObjectName(QStringLiteral("datID"));
    datID->setCaption(QStringLiteral("datShowID"));
    datID->hide();
    datID->bind(txtAnimalName, QStringLiteral("Mascotas"));
    datID->bind(txtBirthDate, QStringLiteral("BirthDate"));
    datID->bind(txtSexo, QStringLiteral("Sexo"));
    datID->bind(txtPeso, QStringLiteral("Peso"));
    datID->bind(txtEspecie, QStringLiteral("Especie"));
    datID->bind(txtRaza, QStringLiteral("Raza"));
    datID->bind(txtColor, QStringLiteral("Color"));
    // QPlainTextEdit has no maximum length of its own, so the limit is set on the binding.
    // cmdFecha_Click checks the same limit itself.
    datID->bind(txtObservaciones, QStringLiteral("Notas"))->setMaxLength(kOtherDataChars);
    datID->bind(txtNameID, QStringLiteral("Propietario"));
    datID->bind(txtTel, QStringLiteral("Tel"));
    datID->bind(txtDomicilio, QStringLiteral("Domicilio"));

    // Nothing is written back from boxes that may not be changed here.
    connect(datID, &DataControl::Validate, this, [this](int&, bool& save) {
        if (txtObservaciones->isReadOnly()) save = false;
    });
    connect(cmdFecha, &QPushButton::clicked, this, &FrmShowID::cmdFecha_Click);
    connect(cmdCopy, &QPushButton::clicked, this, &FrmShowID::SetCopy);
    connect(cmdExit, &QPushButton::clicked, this, &QWidget::close);

    Form_Load(shownPet);
}

FrmShowID::~FrmShowID() = default;

// Opens the record by key or by name and derives the editing rights from the result. With no
// database open no recordset is set, and the window stays read-only.
void FrmShowID::Form_Load(std::optional<long> pet)
{
    ProgramState& p = Prog();
    // The name is passed as a parameter: names with quotes or brackets are found as typed.
    p.CurrentSQL = pet ? QStringLiteral("SELECT * FROM Identificacion WHERE IDPac = ?")
                       : QStringLiteral("SELECT * FROM Identificacion WHERE Mascotas = ? ORDER BY Mascotas");
    // Both queries have a single placeholder, so one value serves either. The key is widened
    // because QVariant has no constructor for long.
    const QVariant wanted = pet ? QVariant(qlonglong(*pet)) : QVariant(p.ShowIDPetName);
    if (p.MainDb) datID->setRecordset(p.MainDb->OpenRecordset(p.CurrentSQL, dao::dbOpenDynaset, 0, {wanted}));
    // Must follow setRecordset: the age is computed from the text the binding has just put in the
    // birth date box.
    txtAgeID->setText(AgeText(txtBirthDate->text()));
    // Only "Otros datos" of a pet that exists may be changed, and only with full access.
    const dao::RecordsetPtr rs = datID->Recordset();
    const bool editable = p.UserFullAccess && rs && rs->HasCurrent();
    txtObservaciones->setReadOnly(!editable);
    cmdFecha->setEnabled(editable);
    lblAviso->setVisible(editable);
}

// Appends today's date and a space, 11 characters, to the end of the text. A text of 199 plain
// characters becomes 210 and is accepted; one of 200 becomes 211 and is refused, leaving the box
// as it was.
void FrmShowID::cmdFecha_Click()
{
    const QString stamped =
        txtObservaciones->toPlainText() + Format(Today(), QStringLiteral("dd/mm/yyyy")) + QStringLiteral(" ");
    // A date cut short would read as another one: it goes in whole or not at all.
    if (bound::StoredLength(stamped) > kOtherDataChars) {
        Prog().MessageText = dao::JetErrorText(jet::FieldTooSmall);
        MsgBox(Prog().MessageText, vb::Critical | vb::OKOnly, QStringLiteral("Mirvo"));
        txtObservaciones->setFocus();
        return;
    }
    txtObservaciones->setPlainText(stamped);
    // setPlainText puts the cursor back at the start; moving it to the end lets typing go on after
    // the date.
    txtObservaciones->moveCursor(QTextCursor::End);
    txtObservaciones->setFocus();
}

// Reads the boxes, not the record, so other data typed but not yet stored is copied too.
QString FrmShowID::CopyText() const
{
    const QString nl = QStringLiteral("\n");
    return QStringLiteral("Identificación:") + nl + QStringLiteral("Nombre: ") + txtAnimalName->text() +
           QStringLiteral("   Sexo: ") + txtSexo->text() + QStringLiteral("   Edad: ") + txtAgeID->text() + nl +
           QStringLiteral("Especie: ") + txtEspecie->text() + nl + QStringLiteral("Raza: ") + txtRaza->text() + nl +
           QStringLiteral("Color: ") + txtColor->text() + nl + QStringLiteral("Peso: ") + txtPeso->text() + nl +
           QStringLiteral("Propietario: ") + txtNameID->text() + nl + QStringLiteral("Domicilio: ") + nl +
           txtDomicilio->toPlainText() + nl + QStringLiteral("Teléfono: ") + txtTel->toPlainText() + nl +
           QStringLiteral("Otros datos: ") + txtObservaciones->toPlainText() + nl;
}

void FrmShowID::SetCopy()
{
    const bool copied = Trapped(QStringLiteral("FrmShowID/SetCopy"), [&] {
        // Built before the clipboard is cleared, so an error while building it leaves the old
        // contents in place.
        const QString text = CopyText();
        Clipboard::Clear();
        DoEvents();
        Clipboard::SetText(text);
    });
    if (!copied) return;
    ProgramState& p = Prog();
    p.MessageText = QStringLiteral("La copia de identificación se encuentra en el PORTAPAPELES,") +
                    QStringLiteral("\r\n") + QStringLiteral("y puede pegarlo en su procesador de palabras.") +
                    QStringLiteral("\r\n") + QStringLiteral("Active su procesador de palabras. Al estar activado su ") +
                    QStringLiteral("\r\n") + QStringLiteral("procesador de palabras use las teclas [Control] [v],") +
                    QStringLiteral("\r\n") + QStringLiteral("o elija [pegar] en el menú [Edición]");
    MsgBox(p.MessageText, vb::Information, QStringLiteral("Mirvo"));
}

// Returns true when the window may close: nothing editable, nothing changed, or the text stored. A
// refusal or an error gives false and leaves the typed text in the box.
bool FrmShowID::storeOtherData()
{
    if (txtObservaciones->isReadOnly() || !datID->DataChanged(txtObservaciones)) return true;
    try {
        // Reaching this line means the box is unlocked, which Form_Load does only with a current
        // record, so the recordset is there to read.
        const QVariant pet = datID->Recordset()->Value(QStringLiteral("IDPac"));
        // Reads the notes afresh by key through a separate snapshot, since the bound box holds the
        // typed text. A pet no longer found gives an empty text.
        const auto storedNow = [&] {
            const dao::RecordsetPtr stored = Prog().MainDb->OpenRecordset(
                QStringLiteral("SELECT Notas FROM Identificacion WHERE IDPac = ?"), dao::dbOpenSnapshot, 0, {pet});
            const QString text = stored->HasCurrent() ? bound::ToWidgetText(stored->Value(0).toString()) : QString();
            stored->Close();
            return text;
        };
        // Refused, the window shows the pet as stored now with the text typed over it: the next
        // "Salida" writes that text over what the user was told is stored.
        const auto kept = [&] {
            return NothingWrittenText() + QStringLiteral("\r\nLos otros datos guardados son:\r\n") + storedNow() +
                   QStringLiteral("\r\n«Salida» guarda su texto en su lugar.");
        };
        const auto store = [&] {
            try {
                datID->UpdateRecord();
            } catch (const VbError& e) {
                // After a conflict the boxes are refreshed from the record. An error in that
                // refresh is ignored, so that the conflict itself is what reaches the caller.
                if (e.number() == jet::DataChanged) IgnoringErrors([&] { datID->UpdateControls(); });
                throw;
            }
        };
        if (StoreKeepingTyping({txtObservaciones}, QStringLiteral("esta mascota"), kept, store)) return true;
    } catch (const VbError& e) {
        // A deleted record is handled apart: other errors are reported and leave the box editable,
        // so closing can be tried again.
        if (e.number() != jet::RecordDeleted) {
            ShowError(QStringLiteral("FrmShowID/Form_Unload"), e.number(), e.description());
            return false;
        }
        // Nowhere to write it: the text stays on screen to be copied, and the window may close.
        Prog().MessageText = PetDeletedElsewhereText() + QStringLiteral("\r\nLos otros datos no se guardaron.");
        MsgBox(Prog().MessageText, vb::Critical, QStringLiteral("Mirvo"));
        // With the box read-only, the next close finds nothing to store and goes through. This
        // attempt still returns false, which gives the user time to copy the text.
        txtObservaciones->setReadOnly(true);
        // Read-only stops typing but not setPlainText, so the date button has to be disabled as
        // well.
        cmdFecha->setEnabled(false);
        return false;
    }
    // Reached when StoreKeepingTyping returned false: the user is put back in the text that was
    // not stored.
    txtObservaciones->setFocus();
    return false;
}

// The exit button and a background click both call close() and arrive here, so neither skips the
// storing. Ignoring the event keeps the window open.
void FrmShowID::closeEvent(QCloseEvent* event)
{
    if (!storeOtherData()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Receives presses on the dialog itself and those its child widgets pass up. It uses close(), so
// typed text is stored first.
void FrmShowID::mousePressEvent(QMouseEvent* event)
{
    // A click on the window's background closes it.
    if (event->button() == Qt::LeftButton) {
        close();
        return;
    }
    QDialog::mousePressEvent(event);
}

// ShowIDPetName must be set before this call, because the constructor already loads the record.
// The window is a local object, destroyed once the modal run ends.
void ShowIdentificationWindow(QWidget* parent)
{
    FrmShowID window(parent);
    ShowModal(&window);
}

// The key takes the place of the name, so ShowIDPetName is not read here.
void ShowIdentificationOf(QWidget* parent, long pet)
{
    FrmShowID window(parent, pet);
    ShowModal(&window);
}
