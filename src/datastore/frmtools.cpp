/*
 * Builds the maintenance window and routes its buttons to compaction, integrity check, backup,
 * restore, purge and the clock window. The constructor nests the frames, names the widgets, feeds
 * the status bar hints and connects the clicks. Repairs, the purge and the clock window run
 * through withButtonsDisabled, which raises m_working; while that is set, done and closeEvent
 * refuse to leave. Prog().CancelFlag links the steps of a sequence: it is cleared before a
 * compaction and read afterwards to decide whether the next step may start.
 */
#include "datastore/frmtools.h"

#include "core/filehelpers.h"
#include "core/globals.h"
#include "core/showerror.h"
#include "datastore/backup.h"
#include "datastore/compact.h"
#include "datastore/frmdatetime.h"
#include "datastore/integrity.h"
#include "datastore/purge.h"
#include "platform/sys/mousepointer.h"
#include "platform/ui/boxes.h"
#include "platform/ui/statushints.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {
const QString kCrLf = QStringLiteral("\r\n");

// The name is decoded as UTF-8 because "fraDepuración" holds a non-ASCII letter; button() can use
// Latin-1 since its names are plain ASCII. The same names appear in the hint table, so renaming a
// widget means changing its hint entry too.
QGroupBox* frame(QWidget* parent, const char* name, const QString& caption)
{
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(QString::fromUtf8(name));
    return box;
}

// A button in its frame, the buttons of one frame side by side; the frame goes into outer
// with its first button.
QPushButton* button(QBoxLayout* outer, QGroupBox* frame, const char* name, const QString& caption)
{
    // The frame's own layout tells whether this is its first button. For "fraHist" the backup
    // button finds none, creates the row and places the frame in outer; the restore button then
    // finds that row and lands to its right. Pass only frames without a layout or with a row made
    // here, since another layout type would fail the cast and block the new one.
    auto* row = qobject_cast<QHBoxLayout*>(frame->layout());
    if (!row) {
        row = new QHBoxLayout(frame);
        outer->addWidget(frame);
    }
    auto* b = new QPushButton(caption, frame);
    b->setObjectName(QString::fromLatin1(name));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter would then press one.
    // Turning it off keeps a stray Enter from starting a repair or a restore.
    b->setAutoDefault(false);
    row->addWidget(b);
    return b;
}

// The window reports only a database file it cannot find.
void databaseNotFound(const QString& path)
{
    // Only the file name goes into the message, not the folder, because the text asks the user to
    // look in the program's own folder.
    Prog().MessageText = QStringLiteral("No se encuentra la base de datos. Verifique que las bases de datos [") +
                         QFileInfo(path).fileName() + QStringLiteral("] se encuentre en el mismo folder que ") +
                         QStringLiteral("Mirvo");
    MsgBox(Prog().MessageText, vb::Exclamation, QStringLiteral("Mirvo"));
}
} // namespace

// The busy pointer set first stays until the last line of the constructor. Child widgets belong to
// their Qt parents, so nothing here is deleted by hand.
FrmTools::FrmTools(QWidget* parent) : QDialog(parent)
{
    SetHourglass();
    setObjectName(QStringLiteral("frmTools"));
    setWindowTitle(QStringLiteral(" Herramientas de Mirvo"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QFrame(this);
    group->setObjectName(QStringLiteral("Group"));
    group->setFrameShape(QFrame::StyledPanel);
    auto* groupLayout = new QVBoxLayout(group);

    auto* databases = frame(group, "fraBaseDatos", QStringLiteral("Base de datos"));
    auto* databasesLayout = new QHBoxLayout(databases);
    const QString hist = QStringLiteral("Identificaciones e historiales");
    const QString farma = QStringLiteral("Fármacos");
    const QString repairCaption = QStringLiteral("Reparar y compactar");
    const QString backupCaption = QStringLiteral("Respaldar");
    const QString restoreCaption = QStringLiteral("Recuperar");
    auto* repair = frame(databases, "fraFixAndCompact", repairCaption);
    auto* repairLayout = new QVBoxLayout(repair);
    // A new frame is passed for each repair button, so the two stand one above the other in
    // repairLayout, each with its own caption.
    cmdRepairConsulta = button(repairLayout, frame(repair, "fraFixHist", hist), "cmdRepairConsulta", repairCaption);
    cmdRepairFarma = button(repairLayout, frame(repair, "fraFixFarma", farma), "cmdRepairFarma", repairCaption);
    auto* backups = frame(databases, "fraBackup", backupCaption);
    auto* backupsLayout = new QVBoxLayout(backups);
    auto* backupHist = frame(backups, "fraHist", hist);
    // Backup and restore of one database share a frame, which puts them side by side; the second
    // call must receive the same frame pointer as the first.
    cmdBackupConsulta = button(backupsLayout, backupHist, "cmdBackupConsulta", backupCaption);
    cmdRestoreConsulta = button(backupsLayout, backupHist, "cmdRestoreConsulta", restoreCaption);
    auto* backupFarma = frame(backups, "fraFarma", farma);
    cmdBackupFarma = button(backupsLayout, backupFarma, "cmdBackupFarma", backupCaption);
    cmdRestoreFarma = button(backupsLayout, backupFarma, "cmdRestoreFarma", restoreCaption);
    databasesLayout->addWidget(repair);
    databasesLayout->addWidget(backups);
    groupLayout->addWidget(databases);

    auto* lower = new QHBoxLayout;
    // The row has no parent yet, but its frames are already children of group; addLayout below
    // hands the row itself over to groupLayout.
    cmdGlobalDelete = button(lower, frame(group, "fraDepuración", QStringLiteral("Depuración Global")),
                             "cmdGlobalDelete", QStringLiteral("Proceder"));
    cmdDateTime = button(lower, frame(group, "fraDateTime", QStringLiteral("Fecha y hora del sistema")),
                         "cmdDateTime", QStringLiteral("Ajustar"));
    // The stretch takes the spare width and pushes the exit button to the right edge.
    lower->addStretch(1);
    cmdExitTools = new QPushButton(QStringLiteral("Salida"), group);
    cmdExitTools->setObjectName(QStringLiteral("cmdExitTools"));
    cmdExitTools->setAutoDefault(false);
    lower->addWidget(cmdExitTools, 0, Qt::AlignBottom);
    groupLayout->addLayout(lower);
    layout->addWidget(group);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    layout->addWidget(StatusBar);

    // Needs the finished status bar, so it comes after StatusBar is created.
    m_hints = new StatusHints(this, StatusBar);
    m_hints->add({
        {"Group", " Presione la tecla F1 para obtener ayuda."},
        {"cmdRepairConsulta", " Le permite reparar la base de datos de los historiales."},
        {"cmdRepairFarma", " Le permite reparar la base de datos de los Fármacos."},
        {"cmdBackupConsulta", " Le permite respaldar las bases de datos de Identificación e Historiales."},
        {"cmdBackupFarma", " Le permite respaldar las bases de datos de Fármacos."},
        {"cmdRestoreConsulta", " Le permite recuperar las bases de datos de Identificación e Historiales. Úsese "
                               "solo como último recurso."},
        {"cmdRestoreFarma", " Le permite recuperar las bases de datos de Fármacos. Úsese solo como último recurso."},
        {"cmdGlobalDelete", " Le permite eliminar todas los historiales que NO tengan la marca  No depurable."},
        {"cmdDateTime", " Le permite ajustar la Fecha y la Hora de su computadora."},
        {"cmdExitTools", " Esta opción le permite regresar a el área principal de Mirvo"},
        {"fraFixAndCompact", ""},
        {"fraHist", ""},
        {"fraFarma", ""},
        {"fraDepuración", ""},
    });

    connect(cmdRepairConsulta, &QPushButton::clicked, this, &FrmTools::cmdRepairConsulta_Click);
    connect(cmdRepairFarma, &QPushButton::clicked, this, &FrmTools::cmdRepairFarma_Click);
    // The path is read from Prog() at the click, not when connecting, so a path changed while the
    // window is open is honoured.
    connect(cmdBackupConsulta, &QPushButton::clicked, this, [this] { backup(Prog().MainDbPath); });
    connect(cmdBackupFarma, &QPushButton::clicked, this, [this] { backup(Prog().FarmacosDbPath); });
    connect(cmdRestoreConsulta, &QPushButton::clicked, this, [this] {
        restore(Prog().MainDbPath, QStringLiteral("Activando esta opción puede perder los datos de las últimas") + kCrLf +
                                  QStringLiteral("mascotas anotadas en el mes.") + kCrLf +
                                  QStringLiteral("Solo use esta característica, si no puede recuperar su base de "
                                                 "datos."));
    });
    connect(cmdRestoreFarma, &QPushButton::clicked, this, [this] {
        restore(Prog().FarmacosDbPath,
                QStringLiteral("Activando esta opción puede perder los últimos fármacos ") + kCrLf +
                    QStringLiteral("anotados en el mes.") + kCrLf +
                    QStringLiteral("Solo use esta característica, si no puede recuperar su base de datos."));
    });
    connect(cmdGlobalDelete, &QPushButton::clicked, this,
            [this] { withButtonsDisabled(QStringLiteral("frmTools/cmdGlobalDelete_Click"), [] { PurgeDbase(); }); });
    connect(cmdDateTime, &QPushButton::clicked, this,
            [this] { withButtonsDisabled(QStringLiteral("frmTools/cmdDateTime_Click"), [] { ShowDateTimeWindow(); }); });
    connect(cmdExitTools, &QPushButton::clicked, this, [this] { close(); });

    // Loading.
    StatusBar->clearMessage();
    SetDefaultPointer();
}

// The one list that DisableButtons and EnableButtons walk. A button added to the window must be
// added here too, or it stays clickable during an operation; the exit button is included for that
// reason.
QList<QPushButton*> FrmTools::buttons() const
{
    return {cmdRepairConsulta, cmdRepairFarma,  cmdBackupConsulta, cmdRestoreConsulta, cmdBackupFarma,
            cmdRestoreFarma,   cmdDateTime,     cmdGlobalDelete,   cmdExitTools};
}

void FrmTools::DisableButtons()
{
    for (QPushButton* b : buttons())
        b->setEnabled(false);
}

// Enables all listed buttons whatever their state was before; a button meant to stay disabled
// would need its own handling.
void FrmTools::EnableButtons()
{
    for (QPushButton* b : buttons())
        b->setEnabled(true);
}

// Raises m_working for the length of the operation so that the window cannot be left. Resetting
// the flag and the buttons depends on Trapped returning after an error instead of passing it on.
// Calls must not be nested: the inner one would clear the flag and enable the buttons while the
// outer still runs.
void FrmTools::withButtonsDisabled(const QString& location, const std::function<void()>& operation)
{
    DisableButtons();
    m_working = true;
    Trapped(location, operation);
    m_working = false;
    EnableButtons();
}

void FrmTools::cmdRepairConsulta_Click()
{
    withButtonsDisabled(QStringLiteral("frmTools/cmdRepairConsulta_Click"), [] {
        ProgramState& p = Prog();
        // Clears what an earlier operation may have left, so that the test below reflects this
        // compaction alone.
        p.CancelFlag = false;
        if (FileExists(p.MainDbPath))
            CompactRepairDbase(p.MainDbPath, true);
        else
            databaseNotFound(p.MainDbPath);
        // The integrity pass works on the compacted file, so it is skipped when the compaction set
        // CancelFlag.
        if (!p.CancelFlag) {
            if (FileExists(p.MainDbPath))
                CheckDbIntegrity(true);
            else
                databaseNotFound(p.MainDbPath);
        }
    });
    SetDefaultPointer();
}

// No integrity pass follows here: CheckDbIntegrity opens MainDbPath and knows only the clinical
// tables.
void FrmTools::cmdRepairFarma_Click()
{
    withButtonsDisabled(QStringLiteral("frmTools/cmdRepairFarma_Click"), [] {
        const QString& path = Prog().FarmacosDbPath;
        if (FileExists(path))
            CompactRepairDbase(path, true);
        else
            databaseNotFound(path);
    });
}

void FrmTools::backup(const QString& path)
{
    Trapped(QStringLiteral("frmTools/Backup_Click"), [&] {
        Prog().CancelFlag = false;
        // A compaction without questions first; a failed one already said why.
        CompactRepairDbase(path, false);
        // A set flag means the compaction did not succeed, and the existing backup is then left as
        // it is.
        if (!Prog().CancelFlag) BackupDbase(path, true);
    });
}

// Nothing is touched unless the user answers OK; the caller supplies the warning because the data
// at risk differ between the two databases.
void FrmTools::restore(const QString& path, const QString& warning)
{
    Trapped(QStringLiteral("frmTools/Restore_Click"), [&] {
        if (MsgBox(warning, vb::Critical | vb::OKCancel, QStringLiteral("AVISO IMPORTANTE")) == vb::OK)
            RestoreDbase(path, true);
    });
}

// QDialog's accept and reject, and with them the Esc key, end in this method, so the one test
// covers those ways out.
void FrmTools::done(int result)
{
    // No leaving while an operation runs; leaving shows the busy pointer, which the main
    // window's load clears.
    if (m_working) return;
    SetHourglass();
    QDialog::done(result);
}

// The title bar's close button and close() arrive here. Ignoring the event keeps the window open
// during an operation; otherwise QDialog's handler rejects the dialog, which leads to done and its
// busy pointer.
void FrmTools::closeEvent(QCloseEvent* event)
{
    if (m_working) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
