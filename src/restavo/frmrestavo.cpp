/*
 * Builds the tools window and turns each click on an operation button into one guarded call:
 * addButton connects the button to runOperation, which drops the click while m_busy is set and
 * otherwise calls the handler. The handlers are thin; they pass a file name or a skip flag to
 * shared repair, backup and restore methods, which leave the file work to functions such as
 * CompactRepairDbase. State is shared both ways: Tools() holds the paths and the cancel flag, and
 * the RestavoWindow() hooks let code outside the window move the bar and enable the force buttons.
 * load has to run before the first repair, because it sets the path FixAutonumber opens.
 */
#include "restavo/frmrestavo.h"

#include "core/shared/fileattributes.h"
#include "core/shared/windowsversion.h"
#include "platform/db/dao.h"
#include "platform/db/keymarks.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/endprogram.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/vbconv.h"
#include "platform/ui/boxes.h"
#include "restavo/engine.h"
#include "restavo/integrity.h"
#include "restavo/repairbyimport.h"
#include "restavo/toolsstate.h"

#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSvgRenderer>
#include <QVBoxLayout>

// Q_INIT_RESOURCE declares an external function, so it cannot be used inside a namespace; this
// wrapper stays at global scope and picture() calls it before reading an embedded SVG.
static void initRestavoResources() { Q_INIT_RESOURCE(restavo); }

namespace restavo {
namespace {
const QString MainDbName = QStringLiteral("MIRVODAT.MDB");
const QString DrugDbName = QStringLiteral("FARMACOS.MDB");
const QString ToolsTitle = QStringLiteral("Herramientas de Mirvo");
const QString CrLf = QStringLiteral("\r\n");

// The text is stored in Tools().MessageText and shown from there, so the last message stays
// readable after the box closes. The result is the button chosen, which restore compares with
// vb::Cancel.
int showBox(const QString& text, int style, const QString& title = ToolsTitle)
{
    Tools().MessageText = text;
    return MsgBox(Tools().MessageText, style, title);
}

void notFoundBox(const QString& name)
{
    showBox(QStringLiteral("No se encuentra la base de datos. Verifique que las bases de datos [") + name +
                QStringLiteral("] se encuentre en el mismo folder que el programa Mirvo y este programa."),
            vb::Exclamation | vb::OKOnly);
}

QGroupBox* frame(const char* name, const QString& caption, QWidget* parent)
{
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// Draws the named SVG resource into a 48 by 48 pixmap and puts it in a label of the same fixed
// size, so the layout neither stretches nor squeezes it.
QLabel* picture(const QString& name, QWidget* parent)
{
    initRestavoResources();
    QPixmap pixmap(48, 48);
    // A new QPixmap has undefined contents; without this fill, the parts the SVG leaves unpainted
    // could show garbage.
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/restavo/pictures/%1.svg").arg(name));
    QPainter painter(&pixmap);
    renderer.render(&painter);
    // Painting must be finished before the pixmap is handed to the label.
    painter.end();
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("img_") + name);
    label->setPixmap(pixmap);
    label->setFixedSize(48, 48);
    return label;
}

// The restore warnings of the two databases differ only in their first line.
const QString MainRestoreFirstLine = QStringLiteral("Activando esta opción puede perder los datos últimas mascotas ");
const QString DrugRestoreFirstLine = QStringLiteral("Activando esta opción puede perder  los datos últimas mascotas ");
} // namespace

FrmRestavo::FrmRestavo(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmTools"));
    setWindowTitle(QStringLiteral(" Herramientas para Mirvo"));

    auto* database = frame("fraFixAndCompact", QStringLiteral("Base de datos"), this);

    auto* repair = frame("fraHistoriales", QStringLiteral("Reparar y compactar"), database);
    auto* hist = frame("fraHist", QStringLiteral("Identificaciones e historiales"), repair);
    auto* histLayout = new QVBoxLayout(hist);
    histLayout->addWidget(addButton("cmdRepairConsulta", QStringLiteral("Reparar y compactar"), hist, true,
                                    &FrmRestavo::cmdRepairConsulta_Click));
    // Starts disabled, as does m_forceDrugs; both are enabled together by the enableForceButtons
    // hook set at the end of this constructor.
    m_forceMain = addButton("cmdForzarIDRepair", QStringLiteral("Forzar reparación y compactación"), hist, false,
                            &FrmRestavo::cmdForzarIDRepair_Click);
    histLayout->addWidget(m_forceMain);
    // Stays disabled until cmdRepairConsulta_Click has gone through an ordinary repair.
    m_importingRepair = addButton("cmdImportingRepair", QStringLiteral("Reparar por importación"), hist, false,
                                  &FrmRestavo::cmdImportingRepair_Click);
    histLayout->addWidget(m_importingRepair);
    auto* farma = frame("fraFarma", QStringLiteral("Fármacos"), repair);
    auto* farmaLayout = new QVBoxLayout(farma);
    farmaLayout->addWidget(addButton("cmdRepairFarma", QStringLiteral("Reparar y compactar"), farma, true,
                                     &FrmRestavo::cmdRepairFarma_Click));
    m_forceDrugs = addButton("cmdForzarFarmaRepair", QStringLiteral("Forzar reparación y compactación"), farma, false,
                             &FrmRestavo::cmdForzarFarmaRepair_Click);
    farmaLayout->addWidget(m_forceDrugs);
    farmaLayout->addStretch();
    auto* repairLayout = new QHBoxLayout(repair);
    repairLayout->addWidget(picture(QStringLiteral("database"), repair), 0, Qt::AlignTop);
    repairLayout->addWidget(hist);
    repairLayout->addWidget(farma);

    auto* backups = frame("fraInnnerRespaldar", QStringLiteral("Respaldar"), database);
    auto* frame1 = frame("Frame1", QStringLiteral("Identificaciones e historiales"), backups);
    auto* frame1Layout = new QVBoxLayout(frame1);
    frame1Layout->addWidget(addButton("cmdBackupConsulta", QStringLiteral("Respaldar"), frame1, true,
                                      &FrmRestavo::cmdBackupConsulta_Click));
    frame1Layout->addWidget(addButton("cmdRestoreConsulta", QStringLiteral("Recuperar"), frame1, true,
                                      &FrmRestavo::cmdRestoreConsulta_Click));
    auto* frame2 = frame("Frame2", QStringLiteral("Fármacos"), backups);
    auto* frame2Layout = new QVBoxLayout(frame2);
    frame2Layout->addWidget(addButton("cmdBakupFarma", QStringLiteral("Respaldar"), frame2, true,
                                      &FrmRestavo::cmdBakupFarma_Click));
    frame2Layout->addWidget(addButton("cmdRestoreFarma", QStringLiteral("Recuperar"), frame2, true,
                                      &FrmRestavo::cmdRestoreFarma_Click));
    m_progress = new QProgressBar(backups);
    m_progress->setObjectName(QStringLiteral("ProgressBar"));
    // The range matches the percentages given to the showProgress hook, which are set as they
    // come.
    m_progress->setRange(0, 100);
    auto* backupRow = new QHBoxLayout;
    backupRow->addWidget(picture(QStringLiteral("backup"), backups), 0, Qt::AlignTop);
    backupRow->addWidget(frame1);
    backupRow->addWidget(frame2);
    auto* backupsLayout = new QVBoxLayout(backups);
    backupsLayout->addLayout(backupRow);
    // Not made with addButton: runOperation ignores clicks while an operation runs, which is just
    // when this button is needed. Its click only sets a flag, so a running step has to ask
    // cancelRequested() and must let window events run for the click to arrive.
    m_cancel = new QPushButton(QStringLiteral("&Cancelar"), backups);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cancel->hide();
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_cancelRequested = true; });
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(m_progress, 1);
    progressRow->addWidget(m_cancel);
    backupsLayout->addLayout(progressRow);

    m_version = new QLabel(QStringLiteral("Versión"), database);
    m_version->setObjectName(QStringLiteral("lblVersion"));
    auto* exitButton = new QPushButton(QStringLiteral("&Salida"), database);
    exitButton->setObjectName(QStringLiteral("cmdExit"));
    connect(exitButton, &QPushButton::clicked, this, [this] { cmdExit_Click(); });
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_version, 1);
    bottom->addWidget(exitButton);

    auto* databaseLayout = new QVBoxLayout(database);
    databaseLayout->addWidget(repair);
    databaseLayout->addWidget(backups);
    databaseLayout->addLayout(bottom);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(database);
    // The window always takes the size its contents ask for and cannot be resized by the user; it
    // also follows when the bar or the cancel button is shown or hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Both hooks capture this, so they must not outlive the window; the destructor clears them.
    // There is one set of hooks, so a second window would take them over from the first.
    RestavoWindow().enableForceButtons = [this] {
        m_forceMain->setEnabled(true);
        m_forceDrugs->setEnabled(true);
    };
    RestavoWindow().showProgress = [this](int percent) { m_progress->setValue(percent); };
}

// Puts empty hooks back, so that no lambda with a pointer to the destroyed window remains to be
// called.
FrmRestavo::~FrmRestavo() { RestavoWindow() = RestavoWindowHooks(); }

// Operation buttons are made here so that their clicks go through runOperation. The handler is a
// member pointer without arguments, which is why each database and each forced variant has its own
// small click method.
QPushButton* FrmRestavo::addButton(const char* name, const QString& caption, QWidget* parent, bool enabled,
                                 void (FrmRestavo::*handler)())
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setEnabled(enabled);
    // Room for the caption whatever the style's margins: nothing clipped.
    button->setMinimumWidth(button->fontMetrics().horizontalAdvance(caption) + 24);
    connect(button, &QPushButton::clicked, this, [this, handler] { runOperation(handler); });
    return button;
}

// Clears any earlier request both when showing and when hiding the button, so a click meant for
// one step cannot stop the next. A step must therefore read cancelRequested() before it calls
// offerCancel(false).
void FrmRestavo::offerCancel(bool offered)
{
    m_cancelRequested = false;
    m_cancel->setVisible(offered);
    if (offered) m_cancel->setFocus();
}

void FrmRestavo::runOperation(void (FrmRestavo::*handler)())
{
    // The click is dropped, not queued: nothing starts later when the running operation ends.
    if (m_busy) return;
    m_busy = true;
    // Clears m_busy on every way out of the handler, exceptions included; otherwise one failure
    // would leave all the operation buttons dead. It holds a reference to the member, so the
    // window must still exist when the handler returns.
    struct Done {
        bool& busy;
        ~Done() { busy = false; }
    } done{m_busy};
    (this->*handler)();
}

void FrmRestavo::load()
{
    // The size has to be settled first, because the centring below uses width() and height().
    adjustSize();
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->geometry();
        // The screen's own origin is added so that the window lands on the right monitor: for one
        // starting at x = 1920 and 1920 wide, a window 600 wide goes to 1920 + (1920 - 600) / 2 =
        // 2580.
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    // From here on a step that fails is skipped.
    QDir::setCurrent(AppFolder());
    // Folder and name are joined with nothing between them, so AppFolder() has to end in a
    // separator.
    Tools().MainDbPath = AppFolder() + MainDbName;
    Tools().FarmacosDbPath = AppFolder() + DrugDbName;
    m_progress->setValue(0);
    m_progress->hide();
    ClearReadOnly(Tools().MainDbPath);
    ClearReadOnly(Tools().FarmacosDbPath);
    removeLeftoversOfEndedImport();
    if (IsWinVista())
        showBox(QStringLiteral("Para que este programa funcione adecuadamente en Windows Vista") + CrLf +
                    QStringLiteral("debe de ejecutarlo con privilegios de administrador.") + CrLf +
                    QStringLiteral("Efectúe un clic con el botón derecho sobre el ícono de ") + CrLf +
                    QStringLiteral("Mirvo y elija la opción de ejecutar como administrador."),
                vb::Exclamation | vb::OKOnly);
    m_version->setText(QStringLiteral("Versión de la base de datos: ") + GetDbVersion(Tools().MainDbPath));
    SetDefaultPointer();
}

// An import ended midway leaves its temporary files; they go once the database can be held
// (not while Mirvo or another operation has it).
void FrmRestavo::removeLeftoversOfEndedImport()
{
    // A VbError from the hold or from the removal is swallowed: the window still opens, and the
    // next load tries again.
    try {
        // The named variable keeps the hold until the removal has ended; a temporary would release
        // it before the files go.
        dao::FileHoldPtr hold = dao::HoldFile(Tools().MainDbPath);
        RemoveImportLeftovers();
    } catch (const VbError&) {
    }
}

// skip is true for the forced repair. It is passed on to CompactRepairDbase and also leaves out
// the renewal of the pet counter; the integrity check is run either way.
void FrmRestavo::repairMainDatabase(bool skip)
{
    // The flag is shared by all operations, so one left set by an earlier run would end this one
    // before its integrity check.
    Tools().CancelFlag = false;
    if (!FileExists(MainDbName)) {
        notFoundBox(MainDbName);
    } else {
        const CompactionOutcome compaction = CompactRepairDbase(MainDbName, true, skip);
        // Nothing is written into a file whose compaction failed or was refused: it may be
        // damaged, or Mirvo may have it open.
        if (compaction == CompactionOutcome::Failed) return;
        if (compaction == CompactionOutcome::Done && !skip) FixAutonumber();
    }
    // A flag raised since the start ends the repair here, before the integrity check.
    if (Tools().CancelFlag) return;
    if (!FileExists(MainDbName))
        notFoundBox(MainDbName);
    else
        CheckClinicalIntegrity(true);
}

void FrmRestavo::cmdRepairConsulta_Click()
{
    repairMainDatabase(false);
    // Reached whenever the repair returns, also after a failed or cancelled one, so the import is
    // on offer when the ordinary repair did not help.
    m_importingRepair->setEnabled(true);
}

void FrmRestavo::cmdForzarIDRepair_Click() { repairMainDatabase(true); }

void FrmRestavo::cmdImportingRepair_Click() { RepairByImport(*this); }

// Only compaction here: this file gets neither the counter renewal nor the clinical integrity
// check of the main database, so the outcome needs no further handling.
void FrmRestavo::repairDrugDatabase(bool skip)
{
    Tools().CancelFlag = false;
    if (!FileExists(DrugDbName))
        notFoundBox(DrugDbName);
    else
        CompactRepairDbase(DrugDbName, true, skip);
}

void FrmRestavo::cmdRepairFarma_Click() { repairDrugDatabase(false); }

void FrmRestavo::cmdForzarFarmaRepair_Click() { repairDrugDatabase(true); }

// A silent compaction first; the backup only when it went through.
void FrmRestavo::backup(const QString& name)
{
    // Cleared first so that the test after the compaction sees only what this run did.
    Tools().CancelFlag = false;
    CompactRepairDbase(name, false, false);
    if (!Tools().CancelFlag) BackupDbase(name, true);
}

void FrmRestavo::cmdBackupConsulta_Click() { backup(MainDbName); }

void FrmRestavo::cmdBakupFarma_Click() { backup(DrugDbName); }

void FrmRestavo::restore(const QString& name, const QString& firstLine)
{
    const int answer = showBox(firstLine + CrLf + QStringLiteral("anotados en el mes.") + CrLf +
                                   QStringLiteral("Solo use esta característica, si no puede recuperar su base de "
                                                  "datos."),
                               vb::Critical | vb::OKCancel, QStringLiteral("AVISO IMPORTANTE"));
    // Nothing is touched before the answer; Cancel is the one result that stops the restore.
    if (answer != vb::Cancel) RestoreDbase(name, true);
}

void FrmRestavo::cmdRestoreConsulta_Click() { restore(MainDbName, MainRestoreFirstLine); }

void FrmRestavo::cmdRestoreFarma_Click() { restore(DrugDbName, DrugRestoreFirstLine); }

void FrmRestavo::cmdExit_Click() { EndProgramNow(); }

// Makes the next pet's key one above the largest there is, and never one given before (a
// deleted pet's number stays given); 1 for a file that never had pets. 3259 (the table is in
// use) is not reported.
void FrmRestavo::FixAutonumber()
{
    // Declared outside the try so that the handler can still close a database that was opened
    // before the failure.
    dao::DatabasePtr db;
    try {
        db = dao::OpenDatabase(Tools().MainDbPath, false, false);
        // Kept in 64 bits so that a key past the 32-bit limit can be seen: after 2147483647 comes
        // 2147483648, which is refused below instead of wrapping to a negative number.
        const qint64 next = dao::NextKey(db, QStringLiteral("Identificacion"), QStringLiteral("IDPac"));
        if (next > std::numeric_limits<qint32>::max()) RaiseVbError(vberr::Overflow);
        // Seed and step of the counter: if 120 is the highest key given, next is 121 and the
        // column becomes COUNTER (121,1).
        db->Execute(QStringLiteral("ALTER TABLE Identificacion ALTER COLUMN IDPac COUNTER (%1,1)").arg(next),
                    dao::dbFailOnError);
        db->Close();
    } catch (...) {
        // The exception is thrown again inside the handler to sort it by type. One that is not a
        // VbError leaves the number at 0, so it is reported like the others.
        int number = 0;
        try {
            throw;
        } catch (const VbError& e) {
            number = e.number();
        } catch (...) {
        }
        // db is null when opening itself failed. A second error while closing is ignored, so the
        // message still depends on the first one.
        if (db) {
            try {
                db->Close();
            } catch (...) {
            }
        }
        // Other failures, the overflow above included, give a message but are not passed on, so
        // the caller goes on to the integrity check.
        if (number != jet::InvalidFieldType)
            showBox(QStringLiteral("Existe error al reparar el contador automático de la base de datos."),
                    vb::Information | vb::OKOnly);
    }
}

} // namespace restavo
