// The pet record commands: new, save, update, cancel, delete; the photo (file, clipboard,
// JPEG, delete, display); the pet boxes' rules; the alert, age, other-data and
// identification commands.
#include "records/frmage.h"
#include "records/frmalert.h"
#include "records/frmhistoria.h"
#include "records/frmshowid.h"
#include "records/typedkeys.h"
#include "recordstore/petstore.h"
#include "records/changedelsewhere_tell.h"

#include "core/agetext.h"
#include "core/globals.h"
#include "core/notefiles.h"
#include "core/options.h"
#include "core/shared/deletedelsewhere.h"
#include "core/showerror.h"
#include "core/texttools.h"
#include "core/windowutils.h"
#include "platform/db/dao.h"
#include "platform/db/jeterrors.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/clipboard.h"
#include "platform/sys/clock.h"
#include "platform/sys/cp1252.h"
#include "platform/sys/doevents.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/vbconv.h"
#include "platform/sys/vberror.h"
#include "platform/ui/boundcontrols.h"
#include "platform/ui/boxes.h"
#include "platform/ui/datacombo.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/modal.h"
#include "platform/ui/picturebox.h"
#include "platform/ui/statushints.h"
#include "reports/noteimages.h"
#include "reports/petphoto.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFocusEvent>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QTimer>
#include <optional>
#include <utility>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kTitle = QStringLiteral("Mirvo");

std::function<void()>& deleteHook()
{
    static std::function<void()> hook;
    return hook;
}

QString noPermissionText()
{
    return QStringLiteral("No tiene permiso para modificar datos en la identificación. ") +
           QStringLiteral("Informe al administrador del programa.");
}

// True when rs stands on a pet this user may change; otherwise a beep (no pet) or the
// no-permission message, and false.
bool mayChangeCurrentPet(const dao::RecordsetPtr& rs)
{
    if (!rs || !rs->HasCurrent()) {
        Beep();
        return false;
    }
    ProgramState& p = Prog();
    if (!p.UserFullAccess) {
        p.MessageText = noPermissionText();
        MsgBox(p.MessageText, vb::Critical | vb::OKOnly, kTitle);
        return false;
    }
    return true;
}

QString lockedText()
{
    return QStringLiteral("Otro usuario está revisando estos registros, espere un minuto e inténtelo de nuevo.");
}

void setLocked(QWidget* box, bool locked)
{
    if (auto* line = qobject_cast<QLineEdit*>(box))
        line->setReadOnly(locked);
    else if (auto* multi = qobject_cast<QPlainTextEdit*>(box))
        multi->setReadOnly(locked);
}

// The texts of the boxes that hold unsaved changes, to put back after a failed write was
// undone.
struct PendingEdits {
    QList<QPair<QWidget*, QString>> boxes;
    explicit PendingEdits(const DataControl* view)
    {
        for (BoundControl* b : view->bindings()) {
            if (!b->dataChanged()) continue;
            if (auto* line = qobject_cast<QLineEdit*>(b->widget()))
                boxes.append({line, line->text()});
            else if (auto* multi = qobject_cast<QPlainTextEdit*>(b->widget()))
                boxes.append({multi, multi->toPlainText()});
        }
    }
    void restore() const
    {
        for (const auto& [box, text] : boxes) {
            if (auto* line = qobject_cast<QLineEdit*>(box))
                line->setText(text);
            else if (auto* multi = qobject_cast<QPlainTextEdit*>(box))
                multi->setPlainText(text);
        }
    }
};

// The number and text of the error being handled.
std::pair<int, QString> currentError()
{
    const VbError error = CaughtError(std::current_exception());
    return {error.number(), UserErrorText(error.number(), error.description())};
}

// The photo file of a stored photo name, inside the photo folder; empty for a name that
// would point elsewhere (a path stored by an older installation).
QString photoPath(const QString& folder, const QString& name)
{
    if (name.isEmpty() || SafeOwnerName(name) != name) return QString();
    return folder + name;
}
} // namespace

// ---- The pet boxes' rules: focus colour, keys, leaving a box ----

class FrmHistoria::PetBoxRules : public QObject {
public:
    explicit PetBoxRules(FrmHistoria* window) : QObject(window), w(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QWidget*>(watched);
        const int number = w->petBoxes().indexOf(box) + 1;
        if (!box || number < 1) return false;
        switch (event->type()) {
        case QEvent::FocusIn:
            // Back from the quick-locate list: the row chosen there keeps its text.
            if (box == w->txtAnimalName &&
                static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
                const dao::RecordsetPtr rs = w->datID->Recordset();
                if (rs && rs->HasCurrent() && !w->txtAnimalName->text().isEmpty())
                    w->dbcboIDShowNames->setText(w->txtAnimalName->text());
            }
            break;
        case QEvent::FocusOut: {
            if (busy) break; // focus moved by a rule that is running
            // Another window or a menu taking the focus is no leaving of the box.
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) break;
            if (box == w->txtAnimalName) {
                const bool wasAdding = w->AddingPet;
                run([&] { w->txtAnimalName_LostFocus(); });
                // A click that left a taken name ended the addition on the pet of that name:
                // the click itself must not act on that pet (save, delete its photo...).
                if (wasAdding && !w->AddingPet && reason == Qt::MouseFocusReason) swallowClick();
            } else if (box == w->txtBirthDate) {
                run([&] { w->txtBirthDate_LostFocus(); });
            } else {
                w->LastIDField = number;
            }
            break;
        }
        case QEvent::KeyPress: return keyPress(box, static_cast<QKeyEvent*>(event));
        case QEvent::InputMethod:
            if (box != w->txtBirthDate)
                petrules::FilterCommittedText(static_cast<QInputMethodEvent*>(event),
                                              [&](const QString& ch) { return typed(box, ch); });
            break;
        default: break;
        }
        return false;
    }

private:
    // Eats the mouse press being delivered and its release, then nothing more: it ends once
    // the event loop runs again, so that it never eats a later click.
    class ClickEater : public QObject {
    public:
        explicit ClickEater(QObject* parent) : QObject(parent)
        {
            QTimer::singleShot(0, this, [this] { finish(); });
        }
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (done) return false;
            switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick: return true;
            case QEvent::MouseButtonRelease: finish(); return true;
            default: return false;
            }
        }

    private:
        void finish()
        {
            done = true;
            deleteLater();
        }
        bool done = false;
    };
    void swallowClick() { qApp->installEventFilter(new ClickEater(w)); }

    template <class F> void run(F&& rule)
    {
        busy = true;
        Trapped(QStringLiteral("frmHistoria/LostFocus"), rule);
        busy = false;
    }

    bool keyPress(QWidget* box, QKeyEvent* key)
    {
        if (box == w->txtBirthDate) {
            if (key->key() == Qt::Key_Down &&
                !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
                Trapped(QStringLiteral("frmHistoria/cmdCalculateAge_Click"), [&] { w->cmdCalculateAge_Click(); });
                return true;
            }
            return false;
        }
        // Tab and Shift+Tab move the focus: no rule sees them.
        const QString ch = petrules::KeyCharacter(key);
        if (ch.isEmpty()) return false;
        return !typed(box, ch);
    }

    // A character typed into a box (a key, or one of a composed text) through the box's rule:
    // its message, the sex box's new text; false when the character does not reach the box.
    bool typed(QWidget* box, const QString& ch)
    {
        petrules::KeyOutcome outcome;
        if (box == w->txtSexo)
            outcome = petrules::SexKey(ch);
        else if (box == w->txtPeso)
            outcome = petrules::WeightKey(ch);
        else
            outcome = petrules::GeneralKey(ch, w->RefusedKeys);
        petrules::ShowOutcomeMessage(outcome);
        if (outcome.setText) {
            if (auto* line = qobject_cast<QLineEdit*>(box)) line->setText(outcome.text);
        }
        return outcome.pass;
    }

    FrmHistoria* w;

public:
    bool busy = false;
};

void FrmHistoria::SetPetDeleteHookForTests(std::function<void()> hook) { deleteHook() = std::move(hook); }

void FrmHistoria::setUpPetEditing()
{
    auto trap = [this](const char* location, void (FrmHistoria::*command)()) {
        return [this, location, command] { Trapped(QString::fromLatin1(location), [&] { (this->*command)(); }); };
    };
    connect(cmdNewID, &QPushButton::clicked, this, [this] { cmdNewID_Click(); });
    connect(cmdSaveID, &QPushButton::clicked, this, [this] {
        if (AddingPet) cmdSaveID_Click();
    });
    connect(cmdEditID, &QPushButton::clicked, this, [this] { cmdEditID_Click(); });
    connect(cmdCancelID, &QPushButton::clicked, this, [this] {
        if (AddingPet) cmdCancelID_Click();
    });
    connect(cmdDeleteID, &QPushButton::clicked, this, [this] { cmdDeleteID_Click(); });
    connect(cmdDelPhoto, &QPushButton::clicked, this, [this] { cmdDelPhoto_Click(); });
    connect(cmdInsertFileFoto, &QPushButton::clicked, this, [this] { cmdInsertFileFoto_Click(); });
    connect(cmdInsertFileClipB, &QPushButton::clicked, this, [this] { cmdInsertFileClipB_Click(); });
    connect(cmdIDAviso, &QPushButton::clicked, this,
            trap("frmHistoria/cmdIDAviso_Click", &FrmHistoria::cmdIDAviso_Click));
    connect(cmdSaveText, &QPushButton::clicked, this,
            trap("frmHistoria/cmdSaveText_Click", &FrmHistoria::cmdSaveText_Click));
    connect(cmdCalculateAge, &QPushButton::clicked, this,
            trap("frmHistoria/cmdCalculateAge_Click", &FrmHistoria::cmdCalculateAge_Click));
    connect(cmdShowID, &QPushButton::clicked, this, trap("frmHistoria/cmdShowID_Click", &FrmHistoria::cmdShowID_Click));
    connect(dbcboIDShowNames, &DataCombo::DblClick, this, &FrmHistoria::dbcboIDShowNames_DblClick);
    connect(datID, &DataControl::Reposition, this,
            [this] { Trapped(QStringLiteral("frmHistoria/datID_Reposition"), [&] { datID_Reposition(); }); });
    // A new pet is never written by the window's closing: the unload asks about it.
    connect(datID, &DataControl::Validate, this, [this](int& action, bool& save) {
        if (action == DataControl::Unload && AddingPet) save = false;
        // A shown pet whose name was emptied cannot be written: the user is told and stays on it.
        const bool move = (action >= DataControl::MoveFirst && action <= DataControl::MoveLast) ||
                          action == DataControl::Find || action == DataControl::Bookmark;
        if (save && move && !AddingPet && !UpdatingRecord && txtAnimalName->text().trimmed().isEmpty()) {
            Prog().MessageText = petstore::NoNameText();
            MsgBox(Prog().MessageText, vb::Critical | vb::OKOnly, kTitle);
            action = DataControl::Cancel;
            txtAnimalName->setFocus();
        }
    });
    // A change that the view itself could not write is reported, and the pet stays shown.
    connect(datID, &DataControl::Error, this, [this](int number, int& response) {
        if (ReportIDWriteError(number, QString())) response = DataControl::ErrContinue;
    });
    // The name box's text follows into the quick-locate combo.
    connect(txtAnimalName, &QLineEdit::textChanged, this,
            [this](const QString& text) { dbcboIDShowNames->setText(text); });

    // The other-data box takes 210 characters, although its field is a memo.
    if (BoundControl* notes = datID->binding(txtObservaciones)) notes->setMaxLength(210);

    m_petRules = new PetBoxRules(this);
    for (QWidget* box : petBoxes()) {
        box->installEventFilter(m_petRules);
        m_focusColour->watch(box);
    }

    hints()->add({
        {"txtAnimalName", "Nombre de la mascota, use la tecla de tabulación para moverse al siguiente campo (edad)."},
        {"txtBirthDate", "Fecha de nacimiento. Ejemplo: 24/12/2005 (día/mes/año). Presione flecha hacia abajo para "
                         "seleccionar la fecha en un calendario."},
        {"txtSexo", "Escriba (M) para macho y (H) para hembra."},
        {"txtObservaciones",
         "Anote aquí otros datos de identificación relacionados con la mascota (máximo 210 caracteres)."},
        {"txtNameID", "Nombre del propietario de la mascota."},
        {"txtDomicilio", "Domicilio completo del ppropietario de la mascota."},
        {"txtTel", "Para anotar los teléfonos del propietario de la mascota"},
        {"txtProxCitaID", "La cita otorgada a través de la Agenda. Se puede editar la cita directamente en este "
                          "cuadro de texto."},
    });
}

QString FrmHistoria::photosFolder() const
{
    return PhotosFolder.isEmpty() ? AppFolder() + QStringLiteral("Fotos/") : PhotosFolder;
}

bool FrmHistoria::ReportIDWriteError(int number, const QString& description)
{
    QString text;
    switch (number) {
    case 3022: text = petstore::DuplicateNameText(); break;
    case 3186:
    case 3260: text = lockedText(); break;
    case 3314:
    case 3315:
        if (txtAnimalName->text().trimmed().isEmpty()) {
            text = petstore::NoNameText();
            break;
        }
        [[fallthrough]];
    case 3163:
    case 3421: text = description.isEmpty() ? dao::JetErrorText(number) : description; break;
    case 3197: return TellIfChangedElsewhere(number, QStringLiteral("esta mascota"));
    default: return false;
    }
    Prog().MessageText = text;
    MsgBox(text, vb::Critical | vb::OKOnly, kTitle);
    return true;
}

// ---- New, save, update, cancel ----

void FrmHistoria::cmdNewID_Click()
{
    PointerGuard pointer;
    try {
        if (!SettlePending()) return;
        SetHourglass();
        AddingPet = true;
        SetPanelsVisibleFalse();
        fraIDSaveCancel->show();
        cmdSaveID->setFocusPolicy(Qt::StrongFocus);
        cmdSearchName->setEnabled(false);
        dbcboIDShowNames->setEnabled(false);
        DisableAllExits();
        const dao::RecordsetPtr rs = datID->Recordset();
        if (rs->HasCurrent()) {
            LastIDBookmark = rs->Bookmark();
        } else {
            for (QWidget* box : petBoxes())
                setLocked(box, false);
            cmdInsertFileFoto->setEnabled(true);
            cmdInsertFileClipB->setEnabled(true);
        }
        datID->UpdateControls();
        rs->AddNew();
        // The empty table's placeholder widened the name box: a name takes 21 characters.
        txtAnimalName->setMaxLength(21);
        Picture2->clearPicture();
        m_photoInserted = false;
        txtAnimalName->setFocus();
    } catch (...) {
        const auto [number, description] = currentError();
        SetDefaultPointer();
        MsgBox(description, vb::Critical, kTitle);
        txtAnimalName->setFocus();
    }
}

QString FrmHistoria::writePhotoForSave(bool adding)
{
    // The photo is converted beside its final name and takes that name only once the row is
    // stored; a failed conversion leaves the photo name out of the row.
    const QString name = txtFotoFilename->text().trimmed();
    if (name.isEmpty()) return QString();
    // The photo on disk is converted again only when another one was inserted: each
    // conversion loses quality.
    if (!adding && !m_photoInserted) return QString();
    if (!Picture2->hasPicture()) {
        Beep();
        return QString();
    }
    // A name of this save's own: another workstation may be saving a photo of the same name
    // (both adding a pet of one owner under the number shown to both).
    const QString pending = MakePendingPhoto(photosFolder() + name);
    if (pending.isEmpty()) {
        if (adding) txtFotoFilename->clear();
        return QString();
    }
    if (ConvBMP2JPG(pending, 80) && PendingPhotoWritten(pending)) return pending;
    DropPendingPhoto(pending);
    // Without a JPEG the row keeps no name for it (an update keeps the name of a photo
    // already on disk).
    if (adding || !QFile::exists(photosFolder() + name)) txtFotoFilename->clear();
    return QString();
}

void FrmHistoria::commitPhoto(const QString& pending)
{
    if (!pending.isEmpty()) CommitPendingPhoto(pending, FinalPhotoPath(pending));
}

void FrmHistoria::cmdSaveID_Click() { SaveNewID(); }

bool FrmHistoria::SaveNewID()
{
    ProgramState& p = Prog();
    p.CurrentPetName = txtAnimalName->text();
    if (!PetReadyToStore()) return false;
    QString pending;
    const QList<BoundControl*> changed = [&] {
        QList<BoundControl*> list;
        for (BoundControl* b : datID->bindings())
            if (b->dataChanged()) list.append(b);
        return list;
    }();
    try {
        const QString shownNumber = PetKeyText(ShownPet);
        pending = writePhotoForSave(true);
        const dao::RecordsetPtr rs = datID->Recordset();
        rs->SetValue(QStringLiteral("NoDepurable"), true);
        ImageChangeStep(QStringLiteral("antes de guardar"));
        rs->Update();
        ImageChangeStep(QStringLiteral("después de guardar"));
        rs->SetBookmark(rs->LastModified());
        if (!pending.isEmpty()) {
            // The photo is named by the number the row got (another workstation may have taken
            // the one shown), and the row names only a photo that was written.
            const QString stored = rs->Value(QStringLiteral("Foto")).toString();
            const QString number = rs->Value(QStringLiteral("IDPac")).toString();
            const QString shownTail = QStringLiteral("@") + shownNumber + QStringLiteral(".jpg");
            QString name = stored;
            if (number != shownNumber && name.endsWith(shownTail))
                name = name.chopped(shownTail.size()) + QStringLiteral("@") + number + QStringLiteral(".jpg");
            bool written = false;
            IgnoringErrors([&] {
                CommitPendingPhoto(pending, photosFolder() + name);
                written = true;
            });
            pending.clear();
            if (!written) name.clear();
            if (name != stored) {
                IgnoringErrors([&] {
                    rs->Edit();
                    rs->SetValue(QStringLiteral("Foto"), name);
                    rs->Update();
                });
            }
        }
        AddingPet = false;
        cmdSearchName->setEnabled(true);
        dbcboIDShowNames->setEnabled(true);
        SetButtons(1);
        SetAllFromID();
        SetFocusLastIDField();
        Picture2->clearPicture();
        m_photoInserted = false;
        return true;
    } catch (...) {
        const auto [number, description] = currentError();
        SetDefaultPointer();
        DropPendingPhoto(pending);
        if (AddingPet) {
            // The addition stays open with everything typed, to be corrected and saved again.
            for (BoundControl* b : changed)
                b->setDataChanged(true);
            if (!ReportIDWriteError(number, description)) MsgBox(description, vb::Critical, kTitle);
        } else {
            ShowError(QStringLiteral("frmHistoria/cmdSaveID_Click"), number, description);
        }
        txtAnimalName->setFocus();
        return false;
    }
}

void FrmHistoria::cmdEditID_Click() { SaveIDChanges(); }

bool FrmHistoria::SaveIDChanges()
{
    ProgramState& p = Prog();
    const dao::RecordsetPtr rs = datID->Recordset();
    if (!rs || !rs->HasCurrent()) {
        cmdDeleteID->hide();
        cmdEditID->hide();
        p.MessageText =
            QStringLiteral("No hay ningún registro activo.") + kCrLf +
            (cmdShowAllID->isEnabled() ? QStringLiteral("Efectúe un clic en [Todos los nombres].")
                                       : QStringLiteral("Para agregar una mascota efectúe un clic en [Nuevo]."));
        MsgBox(p.MessageText, vb::Critical, kTitle);
        SetFocusLastIDField();
        return false;
    }
    if (!p.UserFullAccess) {
        p.MessageText = noPermissionText();
        MsgBox(p.MessageText, vb::Critical | vb::OKOnly, kTitle);
        datID->UpdateControls();
        return false;
    }
    if (!PetReadyToStore()) return false;
    UpdatingRecord = true;
    RefreshIDCombo = true;
    QString pending;
    const PendingEdits edits(datID);
    try {
        pending = writePhotoForSave(false);
        if (SaveFromValidate) {
            datID->UpdateRecord();
        } else {
            rs->Edit();
            ImageChangeStep(QStringLiteral("antes de guardar"));
            rs->Update();
        }
        ImageChangeStep(QStringLiteral("después de guardar"));
        IgnoringErrors([&] { commitPhoto(pending); });
        pending.clear();
        dbcboIDShowNames->ReFill();
        datID->UpdateControls();
        datID_Reposition();
        UpdatingRecord = false;
        RefreshIDCombo = false;
        Picture2->clearPicture();
        m_photoInserted = false;
        SetFocusLastIDField();
        return true;
    } catch (...) {
        const auto [number, description] = currentError();
        SetDefaultPointer();
        DropPendingPhoto(pending);
        if (number == jet::RecordDeleted) {
            leaveDeletedPet();
        } else {
            // The failed write is undone; the boxes keep what the user typed.
            IgnoringErrors([&] {
                if (rs->EditMode() != dao::dbEditNone) {
                    rs->CancelUpdate();
                    edits.restore();
                }
            });
            if (!ReportIDWriteError(number, description)) MsgBox(description, vb::Critical, kTitle);
            // While the window closes there is nothing left to correct: the changes are
            // dropped, so that closing does not ask about them again.
            if (m_unloading) IgnoringErrors([&] { datID->UpdateControls(); });
        }
        UpdatingRecord = false;
        RefreshIDCombo = false;
        txtAnimalName->setFocus();
        return false;
    }
}

bool FrmHistoria::ValidateSaveYes()
{
    SaveFromValidate = true;
    const bool saved = SaveIDChanges();
    SaveFromValidate = false;
    return saved;
}

void FrmHistoria::cmdCancelID_Click()
{
    Trapped(QStringLiteral("frmHistoria/cmdCancelID_Click"), [&] {
        AddingPet = false;
        cmdSearchName->setEnabled(true);
        dbcboIDShowNames->setEnabled(true);
        SetButtons(1);
        datID->UpdateControls();
        const dao::RecordsetPtr rs = datID->Recordset();
        if (rs->HasCurrent() && LastIDBookmark.isValid()) rs->SetBookmark(LastIDBookmark.toByteArray());
        datID_Reposition();
        CountIDs();
        SetFocusLastIDField();
    });
}

// ---- Record events, quick locate, deletion ----

void FrmHistoria::datID_Reposition()
{
    ShownPet.reset();
    IgnoringErrors([&] { ShownPet = PetKeyOfRow(datID->Recordset()); });
    if (RefreshIDCombo) {
        dbcboIDShowNames->ReFill();
        RefreshIDCombo = false;
    }
    auto showText = [this](const QString& text) {
        picFoto->clear();
        picFoto->setStyleSheet(QString());
        picFoto->setText(text);
    };
    Picture2->clearPicture();
    m_photoInserted = false;
    const QString name = txtFotoFilename->text().trimmed();
    const QString file = photoPath(photosFolder(), name);
    ShownPhotoName = txtFotoFilename->text();
    ShownPhotoStamp = ShownImageNow({name, {}}, photosFolder()).stamp;
    if (name.isEmpty()) {
        showText(QStringLiteral("Foto"));
    } else if (QFileInfo(file).isFile()) {
        const QImage photo = ReadPictureForBox(file, picFoto->size());
        if (photo.isNull()) {
            showText(QStringLiteral("La foto no se puede") + QLatin1Char('\n') + QStringLiteral("mostrar"));
            return;
        }
        picFoto->setStyleSheet(QStringLiteral("background-color: black;"));
        Picture2->setPictureFile(file);
        StretchPicture(photo, picFoto);
    } else {
        showText(QStringLiteral("La foto no está") + QLatin1Char('\n') + QStringLiteral("en la carpeta"));
    }
}

void FrmHistoria::dbcboIDShowNames_DblClick(int area)
{
    Q_UNUSED(area);
    if (locateChosenPet(dbcboIDShowNames, QStringLiteral("frmHistoria/dbcboIDShowNames_DblClick() ")) &&
        Prog().UserFullAccess)
        Toolbar_ButtonClick(QStringLiteral("Hist"));
}

void FrmHistoria::cmdDeleteID_Click()
{
    ProgramState& p = Prog();
    if (!p.UserFullAccess) {
        p.MessageText = noPermissionText();
        MsgBox(p.MessageText, vb::Critical | vb::OKOnly, kTitle);
        return;
    }
    // The pet deleted is the one stored, whatever its name box holds now.
    QString storedName;
    try {
        const dao::RecordsetPtr shown = datID->Recordset();
        if (shown && shown->HasCurrent()) storedName = shown->Value(QStringLiteral("Mascotas")).toString();
    } catch (const VbError& e) {
        if (e.number() != jet::RecordDeleted) throw;
        leaveDeletedPet();
        return;
    }
    p.MessageText = QStringLiteral("¿Está seguro que desea eliminar esta mascota?") + kCrLf + storedName + kCrLf +
                    QStringLiteral("No podrá recuperar los datos borrados.") + kCrLf +
                    QStringLiteral("También se eliminan todas sus notas de consulta.");
    p.LastAnswer = MsgBox(p.MessageText, vb::OKCancel | vb::Critical | vb::DefaultButton2, kTitle);
    if (p.LastAnswer == vb::Cancel) {
        txtAnimalName->setFocus();
        return;
    }
    PointerGuard pointer;
    SetHourglass();
    bool leftView = false;
    QVariant deleted;
    try {
        const dao::RecordsetPtr rs = datID->Recordset();
        if (!rs->HasCurrent()) {
            txtAnimalName->setFocus();
            return;
        }
        deleted = rs->Value(QStringLiteral("IDPac"));
        // The note images stay on disk; the photo goes with the row, set aside until it is gone.
        QString photoAside;
        IgnoringErrors([&] { photoAside = SetPhotoAside(photoPath(photosFolder(), txtFotoFilename->text().trimmed())); });
        try {
            petstore::DeletePetWithNotes(p.MainDb, deleted, [&] {
                UpdatingRecord = true;
                if (deleteHook()) deleteHook()();
                rs->Delete();
                leftView = true;
            });
        } catch (...) {
            PutPhotoBack(photoAside);
            throw;
        }
        DropAsidePhoto(photoAside);
        UpdatingRecord = false;
        IgnoringErrors([&] {
            if (datHist->Recordset()) datHist->Refresh();
        });
        dbcboIDShowNames->ReFill();

        // The neighbour to show: the previous pet where there is one.
        if (!rs->IsBOF() && !rs->IsEOF()) {
            rs->MovePrevious();
            if (rs->RecordCount() > 0) {
                if (rs->IsBOF())
                    rs->MoveFirst();
                else if (rs->IsEOF())
                    rs->MoveLast();
            }
        }
        // All pets again, also after the last pet a search found: the view is then no
        // search result any more.
        SetDefaultPointer();
        SetAllFromID();
        if (!datID->Recordset()->HasCurrent()) {
            p.MessageText = QStringLiteral("No hay registros, proceda a agregar una mascota, y guárdela.");
            MsgBox(p.MessageText, vb::Critical, kTitle);
            cmdNewID_Click();
        }
        DoEvents();
        dao::Idle(dao::dbFreeLocks);
        SetDefaultPointer();
        if (!AddingPet) txtAnimalName->setFocus();
    } catch (...) {
        const auto [number, description] = currentError();
        SetDefaultPointer();
        UpdatingRecord = false;
        if (leftView) {
            // The commit was refused after the row left the view: the pets are read again
            // and the pet, still stored, is shown, counted and listed.
            IgnoringErrors([&] {
                datID->Refresh();
                datID->Recordset()->FindFirst(QStringLiteral("IDPac = ?"), {deleted});
                CountIDs();
                dbcboIDShowNames->ReFill();
            });
        }
        if (number == jet::RecordDeleted) {
            leaveDeletedPet();
        } else if (number == 3186 || number == 3260) {
            p.MessageText = lockedText();
            MsgBox(p.MessageText, vb::Critical, kTitle);
        } else {
            ShowError(QStringLiteral("frmHistoria/cmdDeleteID_Click"), number, description);
        }
        txtAnimalName->setFocus();
    }
}

void FrmHistoria::leaveDeletedPet()
{
    Prog().MessageText = PetDeletedElsewhereText();
    MsgBox(Prog().MessageText, vb::Critical, kTitle);
    IgnoringErrors([&] {
        datID->UpdateControls();
        const dao::RecordsetPtr rs = datID->Recordset();
        if (rs && rs->RecordCount() > 0) {
            if (rs->IsBOF())
                rs->MoveFirst();
            else if (rs->IsEOF())
                rs->MoveLast();
            else
                rs->MovePrevious();
        }
    });
    SetAllFromID();
    IgnoringErrors([&] {
        if (m_frontGroup != 1) {
            SearchView = false;
            // The gone pet's notes leave the view with it.
            showNoNote();
            ShowIDGroup();
        }
        dbcboIDShowNames->ReFill();
        dbcboIDShowNames->setText(txtAnimalName->text());
    });
}

bool FrmHistoria::trappedOnShownPet(const QString& location, const std::function<void()>& body)
{
    try {
        body();
        return true;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (CaughtError(error).number() == jet::RecordDeleted) {
            IgnoringErrors([&] { leaveDeletedPet(); });
            return true;
        }
        IgnoringErrors([&] { ShowCaughtError(location, error); });
        return false;
    }
}

void FrmHistoria::cmdDelPhoto_Click()
{
    ProgramState& p = Prog();
    const dao::RecordsetPtr rs = datID->Recordset();
    const bool adding = rs && rs->EditMode() != dao::dbEditNone;
    if (!adding && !AddingPet && !mayChangeCurrentPet(rs)) return;
    const QString name = txtFotoFilename->text().trimmed();
    const QString file = photoPath(photosFolder(), name);
    if (adding || AddingPet) {
        txtFotoFilename->clear();
        if (!file.isEmpty() && QFileInfo(file).isFile() && !QFile::remove(file))
            ShowError(QStringLiteral("frmHistoria/cmdDelPhoto_Click"), 75,
                      QStringLiteral("Error de acceso a la ruta o el archivo"));
    } else {
        // The row first: a refused write keeps the photo and its name, and says why. Only the
        // photo name is written, and only over the photo shown; the other boxes keep their
        // unsaved changes.
        QString aside;
        try {
            const bool fileAsShown = ShownImageNow({name, {}}, photosFolder()).stamp == ShownPhotoStamp;
            // The photo is set aside while its name is taken out of the row, and goes once that
            // is stored.
            if (fileAsShown) aside = SetPhotoAside(file);
            if (!fileAsShown || !petstore::ClearPhotoName(p.MainDb, qlonglong(ShownPet.value_or(0)), ShownPhotoName)) {
                PutPhotoBack(aside);
                TellChangedElsewhere(QStringLiteral("la foto de esta mascota"),
                                     QStringLiteral("No se borró la foto: se conserva la que guardó la otra estación.") +
                                         kCrLf + QStringLiteral("«Refrescar datos» muestra lo guardado."));
                return;
            }
        } catch (...) {
            PutPhotoBack(aside);
            const auto [number, description] = currentError();
            if (number == jet::RecordDeleted)
                leaveDeletedPet();
            else if (!ReportIDWriteError(number, description))
                ShowError(QStringLiteral("frmHistoria/cmdDelPhoto_Click"), number, description);
            return;
        }
        DropAsidePhoto(aside);
        ShownPhotoName.clear();
        ShownPhotoStamp = {};
        if (BoundControl* b = datID->binding(txtFotoFilename)) b->load(QString());
    }
    Picture2->clearPicture();
    m_photoInserted = false;
    picFoto->clear();
    picFoto->setStyleSheet(QString());
    picFoto->setText(QStringLiteral("Foto"));
}

// ---- Leaving the name and birth date boxes ----

void FrmHistoria::txtAnimalName_LostFocus()
{
    const QString name = petstore::StoredName(txtAnimalName->text());
    if (name != txtAnimalName->text()) txtAnimalName->setText(name);
    // The names are read again: a pet renamed or deleted since (here or at another
    // workstation) leaves its name free.
    if (AddingPet && !name.isEmpty() && petstore::NameTaken(Prog().MainDb, name)) showTakenPet(name);
    LastIDField = 1;
}

void FrmHistoria::showTakenPet(const QString& name)
{
    ProgramState& p = Prog();
    dbcboIDShowNames->setEnabled(true);
    dbcboIDShowNames->setText(name);
    DoEvents();
    p.MessageText = petstore::TakenNameText(name);
    MsgBox(p.MessageText, vb::Critical | vb::OKOnly, kTitle);
    cmdCancelID_Click();
    DoEvents();
    // The name is a parameter: quotes, brackets and wildcards are compared as typed.
    const QString criteria = QStringLiteral("Mascotas = ?");
    datID->Recordset()->FindFirst(criteria, {name});
    if (datID->Recordset()->NoMatch()) {
        // Stored since the list was read (or outside a search result shown): all pets are read
        // again to show it.
        SetAllFromID();
        datID->Recordset()->FindFirst(criteria, {name});
    }
    dbcboIDShowNames->setText(name);
    txtAnimalName->setFocus();
}

void FrmHistoria::keepOneLineBoxesOneLine()
{
    for (BoundControl* binding : datID->bindings()) {
        auto* box = qobject_cast<QLineEdit*>(binding->widget());
        if (!box || !petstore::IsOneLineField(binding->dataField())) continue;
        const QString text = OneLineText(box->text());
        if (text != box->text()) box->setText(text);
    }
}

bool FrmHistoria::PetReadyToStore()
{
    ProgramState& p = Prog();
    keepOneLineBoxesOneLine();
    const QString name = petstore::StoredName(txtAnimalName->text());
    if (name != txtAnimalName->text()) txtAnimalName->setText(name);
    // The shown pet's number as the view loaded it: its row may have been deleted since.
    const QVariant key = AddingPet || !ShownPet ? QVariant() : QVariant(qlonglong(*ShownPet));
    std::optional<petstore::PetCheck> checked;
    try {
        checked = petstore::CheckPet(p.MainDb, {name, txtBirthDate->text(), key});
    } catch (...) { // the file it reads was changed by another program meanwhile
        const auto [number, description] = currentError();
        if (!ReportIDWriteError(number, description)) MsgBox(description, vb::Critical, kTitle);
        return false;
    }
    const petstore::PetCheck& check = *checked;
    if (check.ok()) return true;
    p.MessageText = check.message;
    // A new pet without a name is told with the information icon, as its save command does.
    const bool newWithoutName = check.fault == petstore::PetFault::NoName && AddingPet;
    MsgBox(p.MessageText, (newWithoutName ? vb::Information : vb::Critical) | vb::OKOnly, kTitle);
    (check.fault == petstore::PetFault::BirthDate ? txtBirthDate : txtAnimalName)->setFocus();
    return false;
}

void FrmHistoria::txtBirthDate_LostFocus()
{
    const QString text = txtBirthDate->text();
    if (IsDate(text)) {
        txtAgeID->setText(AgeText(text));
        lblAgeHist->setText(txtAgeID->text());
    } else if (!text.trimmed().isEmpty()) {
        Prog().MessageText = QStringLiteral("La fecha de nacimiento no es válida. Ejemplo: 24/12/2005 (día/mes/año)");
        MsgBox(Prog().MessageText, vb::Critical | vb::OKOnly, kTitle);
        if (BadBirthDateCount >= 2) {
            txtBirthDate->setText(Format(Today(), QStringLiteral("dd/mm/yyyy")));
            BadBirthDateCount = 0;
        }
        ++BadBirthDateCount;
        txtBirthDate->setFocus();
        return;
    }
    LastIDField = 2;
}

// ---- Alert, other data, age, identification ----

void FrmHistoria::cmdIDAviso_Click()
{
    ProgramState& p = Prog();
    const dao::RecordsetPtr rs = datID->Recordset();
    if (!mayChangeCurrentPet(rs)) return;
    const QVariant pet = rs->Value(QStringLiteral("IDPac"));
    QVariant shown = rs->Value(QStringLiteral("Aviso"));
    const auto widgetText = [](const QVariant& alert) {
        return dao::IsNull(alert) ? QString() : bound::ToWidgetText(alert.toString());
    };
    p.AlertText = widgetText(shown);
    for (;;) {
        {
            FrmIDAviso editor(this);
            ShowModal(&editor);
        }
        if (p.AlertText.isEmpty() && p.CancelFlag) break;
        // Only the alert is written: the pet boxes keep their own pending changes.
        QVariant storedNow;
        try {
            if (petstore::StoreAlert(p.MainDb, pet, shown, p.AlertText.trimmed(), &storedNow)) break;
        } catch (const VbError& e) {
            if (e.number() != jet::RecordDeleted) throw;
            p.MessageText = PetDeletedElsewhereText();
            MsgBox(p.MessageText, vb::Critical, kTitle);
            break;
        }
        // Changed at another workstation since the editor showed it: the stored alert is told,
        // and the editor opens again on the text typed here, to be applied over it or dropped.
        TellChangedElsewhere(QStringLiteral("la alerta de esta mascota"),
                             QStringLiteral("No se guardó su alerta; la alerta guardada es:") + kCrLf +
                                 widgetText(storedNow) + kCrLf +
                                 QStringLiteral("Su texto vuelve al editor de alertas: «Aplicar» lo guarda en su "
                                                "lugar, «Cancelar» conserva la guardada."));
        shown = storedNow;
    }
    p.CancelFlag = false;
}

void FrmHistoria::ShowPetAlert()
{
    ProgramState& p = Prog();
    p.AlertText.clear();
    const dao::RecordsetPtr rs = datID->Recordset();
    if (rs && rs->HasCurrent()) {
        const QVariant alert = rs->Value(QStringLiteral("Aviso"));
        if (!dao::IsNull(alert)) p.AlertText = bound::ToWidgetText(alert.toString());
    }
    ShowAlertaIfAny();
}

void FrmHistoria::cmdSaveText_Click() { SaveTextFile(txtObservaciones, AppFolder() + kOtherDataFile); }

void FrmHistoria::cmdCalculateAge_Click()
{
    ProgramState& p = Prog();
    p.AgeBirthDate = IsDate(txtBirthDate->text()) ? CDate(txtBirthDate->text()).date() : Today();
    {
        FrmAge age(this);
        ShowModal(&age);
    }
    if (!p.CancelFlag) {
        txtBirthDate->setText(Format(p.AgeBirthDate, QStringLiteral("dd/mm/yyyy")));
        txtAgeID->setText(AgeText(p.AgeBirthDate));
        lblAgeHist->setText(txtAgeID->text());
    }
}

void FrmHistoria::cmdShowID_Click()
{
    if (ShownPet) ShowIdentificationOf(this, *ShownPet);
    // Its other-data text may have changed: show it, unless the pet boxes hold edits or a
    // new record is being entered.
    if (!addingRecord() && !datID->anyDataChanged()) datID->UpdateControls();
}

// ---- The photo ----

void FrmHistoria::cmdInsertFileFoto_Click()
{
    ProgramState& p = Prog();
    try {
        FileDialogParamsBlock& params = p.FileDialogParams;
        params.FileDialogTitle = QStringLiteral("¿En dónde están las Fotografías?");
        params.FileDialogFileName.clear();
        params.FileDialogFilter = PictureFileFilter();
        params.FileDialogFilterIndex = 2;
        params.FileDialogAction = 1;
        GetWorkDirs();
        FileDialogRequest request;
        request.action = FileDialogRequest::Open;
        request.title = params.FileDialogTitle;
        request.filter = params.FileDialogFilter;
        request.filterIndex = params.FileDialogFilterIndex;
        request.initialDir = p.FotoWorkDir;
        request.fileMustExist = true;
        const bool chosen = ShowFileDialog(request);
        if (chosen) {
            p.FilePath = request.fileName;
            params.FileDialogFileName = request.fileName;
            params.FileDialogDir = QFileInfo(request.fileName).absolutePath();
        }
        if (!params.FileDialogDir.isEmpty()) p.FotoWorkDir = params.FileDialogDir;
        WriteWorkDirs();
        if (!chosen) return;
        const QImage photo = ReadPicture(p.FilePath);
        if (photo.isNull()) RaiseVbError(481, QStringLiteral("Imagen no válida"));
        Picture2->setPicture(photo);
        m_photoInserted = true;
        StretchPicture(photo, picFoto);
        txtFotoFilename->setText(PetPhotoFileName(txtNameID->text(), PetKeyText(ShownPet)));
    } catch (...) {
        const auto [number, description] = currentError();
        SetDefaultPointer();
        p.MessageText = QStringLiteral("Existe un error al insertar la imagen desde archivo, ") + kCrLf +
                        ErrorNumberLine(number, description);
        MsgBox(p.MessageText, vb::Critical, kTitle);
    }
}

void FrmHistoria::cmdInsertFileClipB_Click()
{
    Trapped(QStringLiteral("frmHistoria/cmdInsertFileClipB_Click"), [&] {
        if (!Clipboard::HasImage()) {
            Prog().MessageText = QStringLiteral("El portapapeles no parece tener una imagen, ") + kCrLf +
                                 QStringLiteral("revisa que solo copies una imagen.");
            MsgBox(Prog().MessageText, vb::Critical, kTitle);
            return;
        }
        Picture2->setPicture(Clipboard::GetImage());
        m_photoInserted = true;
        StretchPicture(Picture2, picFoto);
        txtFotoFilename->clear();
        txtFotoFilename->setText(PetPhotoFileName(txtNameID->text(), PetKeyText(ShownPet)));
    });
}

bool FrmHistoria::ConvBMP2JPG(const QString& strFNameDestination, int intQuality)
{
    ProgramState& p = Prog();
    PointerGuard pointer;
    SetHourglass();
    try {
        const int result = BMPToJPG(Picture2->picture(), strFNameDestination, intQuality);
        if (result != 0) {
            SetDefaultPointer();
            p.MessageText = QStringLiteral("Existe un error en la conversión de la imagen.") + kCrLf +
                            QStringLiteral("Es probable que la imagen capturada no sea válida.");
            MsgBox(p.MessageText, vb::Critical, kTitle);
            return false;
        }
        return true;
    } catch (...) {
        SetDefaultPointer();
        p.MessageText = QStringLiteral("Existe un error al convertir la imagen.") + kCrLf +
                        QStringLiteral("La causa probable es la falta de un archivo.") + kCrLf +
                        QStringLiteral("Si el error persiste  necesitará reinstalar ") + kTitle + QStringLiteral(".");
        MsgBox(p.MessageText, vb::Critical, kTitle);
        return false;
    }
}
