/*
 * Lets the user pick the mounted volume for a folder backup, checks it, compacts both databases
 * and passes the choice on through the shared ProgramState. The constructor fills the combo box
 * and Form_Load proposes the volume saved in BackUpPath; after that a changed selection goes
 * through Drive2_Change, which decides whether cmdBackup is enabled. The label lblUnidadRespaldo
 * carries the choice, and cmdBackup_Click reads it back and looks the volume up again. CancelFlag
 * and the dialog result record how the window ended.
 */
#include "datastore/frmsetdrives.h"

#include "core/globals.h"
#include "core/showerror.h"
#include "datastore/compact.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/vberror.h"
#include "platform/ui/boxes.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kNotDefined = QStringLiteral("No definida");

QString savedDriveHint()
{
    return QStringLiteral("La ruta para el respaldo ya existe y no es necesario hacer cambios en 'Respaldar a' ") +
           QStringLiteral("a menos que desee respaldar en otro disco. Proceda a efectuar un clic en el botón "
                          "'Respaldar'");
}

QString noDriveHint()
{
    return QStringLiteral("Elija la unidad de disco a la cual desea respaldar. En forma automática se elige el "
                          "nombre de la carpeta. ") +
           QStringLiteral("El programa recuerda en cual unidad de disco se hizo el respaldo.");
}

// The folder the backup goes to: the program folder's path below the mount point.
QString driveChosenHint(const QString& mountPoint)
{
    // The path is joined as text: "/media/usb" with a program folder of "/opt/app" reads
    // "/media/usb/opt/app". For the root mount the prefix is left empty, because "/" before an
    // absolute path would show two slashes.
    const QString folder = (mountPoint == QLatin1String("/") ? QString() : mountPoint) + QDir::cleanPath(AppFolder());
    return QStringLiteral("Solo necesita seleccionar la unidad de discos, en forma automática se elige el nombre "
                          "dela carpeta ") +
           QStringLiteral("(") + folder + QStringLiteral(").  Proceda a efectuar un clic en el botón 'Respaldar'");
}

// A volume mounted read-only (a card with its lock on) takes no backup.
QString readOnlyHint(const QString& mountPoint)
{
    return QStringLiteral("El disco ") + mountPoint +
           QStringLiteral(" es de solo lectura (protegido contra escritura): no puede recibir el respaldo. ") +
           QStringLiteral("Quite la protección del disco o elija otro.");
}

QString failureHint()
{
    return QStringLiteral("No es posible respaldar si existe un error al compactar") + kCrLf +
           QStringLiteral("la base de datos. Si tiene el programa en red ciérrelo y vuelva") + kCrLf +
           QStringLiteral("a intentar respaldar. Si el error persiste use ") + ToolsProgramFile;
}

int messageBox(const QString& text, int style)
{
    Prog().MessageText = text;
    return MsgBox(Prog().MessageText, style, QStringLiteral("Mirvo"));
}

// The saved or chosen volume is ready only while it is mounted: the empty folder an unplugged
// stick leaves behind does not count. Whether it is mounted read-only.
bool requireMounted(const QString& mountPoint)
{
    const BackupVolume* volume = FindMountedVolume(MountedVolumes(), mountPoint);
    if (!volume) RaiseVbError(vberr::DeviceUnavailable);
    return volume->readOnly;
}
} // namespace

FrmSetDrives::FrmSetDrives(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSetDrives"));
    setWindowTitle(QStringLiteral(" Especificar disco de respaldo"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* layout = new QVBoxLayout(this);
    auto* main = new QFrame(this);
    main->setObjectName(QStringLiteral("SSFraMain"));
    main->setFrameShape(QFrame::Panel);
    main->setFrameShadow(QFrame::Raised);
    auto* mainLayout = new QVBoxLayout(main);

    auto* unit = new QGroupBox(QStringLiteral("Unidad de Respaldo Predeterminada"), main);
    unit->setObjectName(QStringLiteral("fraUnityBack"));
    auto* unitLayout = new QVBoxLayout(unit);
    lblUnidadRespaldo = new QLabel(kNotDefined, unit);
    lblUnidadRespaldo->setObjectName(QStringLiteral("lblUnidadRespaldo"));
    lblUnidadRespaldo->setFont(QFont(QStringLiteral("Arial"), 12, QFont::Bold));
    unitLayout->addWidget(lblUnidadRespaldo);
    mainLayout->addWidget(unit);

    auto* info = new QGroupBox(QStringLiteral("Información"), main);
    info->setObjectName(QStringLiteral("SSFraInfo"));
    auto* infoLayout = new QVBoxLayout(info);
    lblInfo = new QLabel(info);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    lblInfo->setMinimumWidth(420);
    infoLayout->addWidget(lblInfo);
    mainLayout->addWidget(info);

    auto* drives = new QGroupBox(QStringLiteral("Respaldar a "), main);
    auto* drivesLayout = new QVBoxLayout(drives);
    Drive2 = new QComboBox(drives);
    Drive2->setObjectName(QStringLiteral("Drive2"));
    drivesLayout->addWidget(Drive2);
    mainLayout->addWidget(drives);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdBackup = new QPushButton(QStringLiteral("&Respaldar"), main);
    cmdBackup->setObjectName(QStringLiteral("cmdBackup"));
    cmdBackup->setEnabled(false);
    btnExit = new QPushButton(QStringLiteral("&Cancelar"), main);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    for (QPushButton* b : {cmdBackup, btnExit}) {
        // Without auto-default, Enter pressed elsewhere in the dialog does not trigger a button,
        // so a backup starts only by a deliberate press.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    mainLayout->addLayout(buttons);
    layout->addWidget(main);

    // The list starts on the program folder's volume, the "current drive".
    m_volumes = MountedVolumes();
    const BackupVolume* own = VolumeHolding(m_volumes, AppFolder());
    // The mount point is copied out here because own points into m_volumes, and the append below
    // may move the list's storage.
    m_programMount = own ? own->mountPoint : QStringLiteral("/");
    if (!FindMountedVolume(m_volumes, m_programMount)) m_volumes.append({m_programMount, QString(), QString()});
    for (const BackupVolume& volume : std::as_const(m_volumes))
        Drive2->addItem(volume.displayText(), volume.mountPoint);
    Drive2->setCurrentIndex(Drive2->findData(m_programMount));

    // Connected only after the list is filled and its first item set, so that building the list
    // does not run Drive2_Change. Form_Load comes after the connections, and a selection it
    // changes does run that handler.
    connect(Drive2, &QComboBox::currentIndexChanged, this, [this] { Drive2_Change(); });
    connect(cmdBackup, &QPushButton::clicked, this, [this] { cmdBackup_Click(); });
    connect(btnExit, &QPushButton::clicked, this, [this] { btnExit_Click(); });
    Form_Load();
}

// An invalid colour, the default, leaves the style sheet alone, so the text keeps the colour of
// the previous hint. The height is compared only while the window is visible, when the label has
// been laid out.
void FrmSetDrives::showHint(const QString& text, const QColor& colour)
{
    lblInfo->setText(text);
    if (colour.isValid()) lblInfo->setStyleSheet(QStringLiteral("color: %1").arg(colour.name()));
    // A longer hint (the chosen volume's folders are in it) makes the window taller, never cut.
    if (isVisible() && lblInfo->height() < lblInfo->heightForWidth(lblInfo->width())) adjustSize();
}

// When this moves the selection, currentIndexChanged fires at once and Drive2_Change runs inside
// the call; when the program volume is already current, nothing is signalled.
void FrmSetDrives::selectProgramVolume() { Drive2->setCurrentIndex(Drive2->findData(m_programMount)); }

// Settles the opening state in one of four ways: nothing saved, saved volume not mounted, mounted
// read-only, or ready. Only the last enables cmdBackup; the other ways out, errors included,
// disable it.
void FrmSetDrives::Form_Load()
{
    SetDefaultPointer();
    const QString saved = Prog().BackUpPath;
    try {
        if (saved.isEmpty()) {
            selectProgramVolume();
            showHint(noDriveHint());
            cmdBackup->setEnabled(false);
            return;
        }
        lblUnidadRespaldo->setText(saved);
        bool readOnly = false;
        try {
            readOnly = requireMounted(saved);
        } catch (const VbError& e) {
            // Only a missing device is an expected outcome here; any other number is rethrown to
            // the outer handler, which reports it.
            if (e.number() != vberr::DeviceUnavailable) throw;
            // A saved volume no longer mounted: no message, nothing chosen.
            selectProgramVolume();
            lblUnidadRespaldo->setText(kNotDefined);
            showHint(noDriveHint());
            cmdBackup->setEnabled(false);
            return;
        }
        // If this changes the selection, Drive2_Change runs first and writes its own label, hint
        // and button state. The lines that follow must come after it, so that the saved volume's
        // hint and state are what remains.
        Drive2->setCurrentIndex(Drive2->findData(CleanMountPoint(saved)));
        if (readOnly) {
            lblUnidadRespaldo->setText(saved);
            showHint(readOnlyHint(saved), QColor(255, 0, 0));
            cmdBackup->setEnabled(false);
            return;
        }
        showHint(savedDriveHint(), QColor(0, 0, 255));
        cmdBackup->setEnabled(true);
    } catch (...) {
        ShowCaughtError(QStringLiteral("frmSetDrives/Form_Load"), std::current_exception());
        cmdBackup->setEnabled(false);
    }
}

void FrmSetDrives::Drive2_Change()
{
    const QString root = Drive2->currentData().toString();
    try {
        lblUnidadRespaldo->setText(root);
        if (requireMounted(root)) {
            showHint(readOnlyHint(root), QColor(255, 0, 0));
            cmdBackup->setEnabled(false);
            return;
        }
        showHint(driveChosenHint(root), QColor(0, 0, 0));
        cmdBackup->setEnabled(true);
        return;
    } catch (const VbError& e) {
        if (e.number() == vberr::DeviceUnavailable) {
            messageBox(QStringLiteral("Unidad de disco ") + Drive2->currentText().toUpper() +
                           QStringLiteral(" no disponible."),
                       vb::OKOnly);
            // If falling back changes the selection, this handler runs again, nested, for the
            // program volume and may enable cmdBackup. The outer call then goes on to the final
            // line and disables it, which leaves the user to make a new choice.
            selectProgramVolume();
        } else {
            ShowError(QStringLiteral("frmSetDrives/Drive2_Change"), e.number(), e.description());
        }
    } catch (...) {
        ShowCaughtError(QStringLiteral("frmSetDrives/Drive2_Change"), std::current_exception());
    }
    cmdBackup->setEnabled(false);
}

void SetBackupSourceAndTarget(const QString& source, const QString& mountPoint)
{
    ProgramState& p = Prog();
    p.BackupSource = source;
    p.BackupTarget = mountPoint;
    // The device is looked up at this moment, so the volume has to be mounted already;
    // cmdBackup_Click calls this only after FindMountedVolume has found it.
    p.BackupTargetDevice = DeviceOf(mountPoint);
}

void FrmSetDrives::cmdBackup_Click()
{
    Trapped(QStringLiteral("frmSetDrives/cmdBackup"), [&] {
        ProgramState& p = Prog();
        p.BackupSource = AppFolder();
        p.BackupTarget = lblUnidadRespaldo->text();
        // A new list is read because the volume may have been unplugged or remounted since it was
        // chosen. It is held in a local because target and own point into it.
        const QList<BackupVolume> volumes = MountedVolumes();
        const BackupVolume* target = FindMountedVolume(volumes, p.BackupTarget);
        if (!target) RaiseVbError(vberr::DeviceUnavailable);
        SetBackupSourceAndTarget(AppFolder(), target->mountPoint);
        const BackupVolume* own = VolumeHolding(volumes, p.BackupSource);
        CopyPlace place = CopyPlaceOf(p.BackupSource, target->mountPoint);
        // Paths alone can look apart while both lie on one volume, so a match by SameVolume
        // overrides the result of CopyPlaceOf and the copy is refused.
        if (own && SameVolume(*own, *target)) place = CopyPlace::OntoItself;
        if (place != CopyPlace::Apart) {
            Beep();
            messageBox(CopyPlaceRefusal(place), vb::Information);
            return;
        }
        if (target->readOnly) {
            Beep();
            showHint(readOnlyHint(target->mountPoint), QColor(255, 0, 0));
            cmdBackup->setEnabled(false);
            return;
        }
        messageBox(QStringLiteral("Las bases de datos se compactarán antes de") + kCrLf +
                       QStringLiteral("efectuar el respaldo. Por favor espere..."),
                   vb::Information);
        showHint(QStringLiteral("Compactando bases de datos. Por favor espere..."));
        // Besides blocking a second start, this disables btnExit, which closeEvent tests, so a
        // close request during the compaction is ignored.
        DisableControls();
        // Both compactions run, also when the first one failed.
        CompactRepairDbase(p.MainDbPath, false);
        // CancelFlag is the only result read from a compaction, and both calls share it. It is
        // saved here before the second call can overwrite it: if the first fails and the second
        // succeeds, bothCompacted is still false.
        const bool mainCompacted = !p.CancelFlag;
        CompactRepairDbase(p.FarmacosDbPath, false);
        const bool bothCompacted = mainCompacted && !p.CancelFlag;
        EnableControls();
        if (!bothCompacted) {
            // Set explicitly, because after a failure of the first database alone the second call
            // may have left the flag false. The window stays open for another try.
            p.CancelFlag = true;
            messageBox(QStringLiteral("No es posible respaldar si existe un error") + kCrLf +
                           QStringLiteral("al compactar la base de datos."),
                       vb::Information);
            showHint(failureHint());
            return;
        }
        // The choice is remembered only once both compactions have succeeded; Form_Load reads it
        // when the window is next built.
        p.BackUpPath = p.BackupTarget;
        messageBox(QStringLiteral("Bases de datos compactadas."), vb::Information);
        p.CancelFlag = false;
        // Has to precede accept, since closeEvent turns away a close while m_leaving is false.
        m_leaving = true;
        accept();
    });
}

void FrmSetDrives::btnExit_Click()
{
    Prog().CancelFlag = true;
    m_leaving = true;
    reject();
}

void FrmSetDrives::DisableControls()
{
    // The casts give the braced list a single element type, which the loop could not deduce from
    // two different pointer classes.
    for (QWidget* w : {static_cast<QWidget*>(Drive2), static_cast<QWidget*>(cmdBackup), static_cast<QWidget*>(btnExit)})
        w->setEnabled(false);
}

void FrmSetDrives::EnableControls()
{
    for (QWidget* w : {static_cast<QWidget*>(Drive2), static_cast<QWidget*>(cmdBackup), static_cast<QWidget*>(btnExit)})
        w->setEnabled(true);
}

// The close box is "&Cancelar" (not while the databases are compacted).
void FrmSetDrives::closeEvent(QCloseEvent* event)
{
    if (m_leaving) return;
    event->ignore();
    if (btnExit->isEnabled()) btnExit_Click();
}

void FrmSetDrives::keyPressEvent(QKeyEvent* event)
{
    // QDialog answers Escape with reject; dropping the key keeps btnExit_Click, which also sets
    // CancelFlag, as the way to cancel.
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}
