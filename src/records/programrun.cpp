/*
 * Drives one run of the program from start to exit. RunMirvoProgram calls FormInitialize, enters
 * the event loop only when that returns Running, and calls FormTerminate after every result except
 * Ended. The steps pass their state through Prog(): the paths set at the start are the ones
 * compacted and copied at the end, and NetworkStart decides whether that happens at all. The main
 * window lives in one function-local pointer that the window openers read when they are used.
 */
#include "records/programrun.h"

#include "records/frmhistoria.h"
#include "records/frmshowid.h"
#include "records/searchdialogs.h"

#include "access/frmwellcome.h"
#include "agenda/frmagenda.h"
#include "core/filehelpers.h"
#include "core/globals.h"
#include "core/options.h"
#include "core/showerror.h"
#include "core/systemchecks.h"
#include "core/windowutils.h"
#include "datastore/backup.h"
#include "datastore/compact.h"
#include "pharmacy/frmfarmacos.h"
#include "datastore/schema.h"
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/copynames.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/vberror.h"
#include "platform/ui/boxes.h"
#include "platform/ui/appsetup.h"
#include "platform/ui/datacontrol.h"
#include "core/pictures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QPointer>
#include <zlib.h>

namespace {
const QString kCrLf = QStringLiteral("\r\n");

// A QPointer turns null by itself when the window is deleted elsewhere, so MainWindow() then
// returns nullptr and not a dangling pointer.
QPointer<FrmHistoria>& mainWindow()
{
    static QPointer<FrmHistoria> window;
    return window;
}

std::function<bool(const QString&)>& libraryCheck()
{
    static std::function<bool(const QString&)> check;
    return check;
}

// Every window that another subsystem opens through core/windowutils.h, registered in one place.
void registerWindows()
{
    RegisterFindDataWindow();
    // The lambda asks for MainWindow() when the drug window is opened, not now: registration runs
    // before FormInitialize creates the main window.
    SetFarmacosWindowFactory([] { return new FrmFarmacos(MainWindow()); });
    // The prescription's "Agenda" books on the main window's pet record.
    SetAgendaWindowOpener([](QWidget* parent) {
        // Without a main window there is no pet to book for, so the request does nothing.
        if (FrmHistoria* main = MainWindow())
            ShowAgenda(main->shownPet(), main->petRecordView(), ShowIdentificationWindow, parent);
    });
}

// Creates a subfolder of the program folder unless it exists. mkdir also returns false for a
// folder that is already there, hence the second look before error 75 is raised.
void makeFolder(const QString& name)
{
    if (SubfolderExists(name, AppFolder())) return;
    // Another workstation starting at the same moment may have just made it.
    if (!QDir(AppFolder()).mkdir(name) && !SubfolderExists(name, AppFolder()))
        RaiseVbError(75, QStringLiteral("Error de acceso a la ruta o el archivo"));
}
} // namespace

void SetLibraryCheckForTests(std::function<bool(const QString&)> check) { libraryCheck() = std::move(check); }

// A replaced check answers for every name. Otherwise a name other than "zlib" and "jpeg" counts as
// absent.
bool LibraryPresent(const QString& name)
{
    if (libraryCheck()) return libraryCheck()(name);
    if (name == QLatin1String("zlib")) return zlibVersion() != nullptr;
    // Qt can take image formats from plugins, so JPEG writing is looked up at run time.
    if (name == QLatin1String("jpeg")) return QImageWriter::supportedImageFormats().contains("jpeg");
    return false;
}

FrmHistoria* MainWindow() { return mainWindow(); }

void DestroyMainWindow()
{
    // Deleting a null pointer does nothing, so this may be called with no window. The next
    // FormInitialize finds the pointer null and creates a new one.
    delete mainWindow().data();
    mainWindow() = nullptr;
}

StartResult FormInitialize()
{
    ProgramState& p = Prog();
    PointerGuard pointer;
    KeepRunningWithoutWindows();
    registerWindows();
    if (!mainWindow()) mainWindow() = new FrmHistoria;
    FrmHistoria* window = mainWindow();

    // 1. The program folder becomes the current folder; paths never rely on it afterwards.
    window->startLoading();
    // FormTerminate reads NetworkStart: while it is set, the exit compaction and the exit copy are
    // skipped.
    if (!QDir::setCurrent(AppFolder())) p.NetworkStart = true;

    try {
        // 3-4. The libraries that later parts need: zlib (the dictionaries) and the JPEG
        // writer (the pictures).
        if (!LibraryPresent(QStringLiteral("zlib"))) {
            p.MessageText = QStringLiteral("Falta un archivo necesario para la corrección ortográfica.") + kCrLf +
                            QStringLiteral("Debe de reinstalar el programa.");
            // A missing library is only reported; the start-up goes on.
            MsgBox(p.MessageText, vb::Critical | vb::OKOnly, QStringLiteral("Mirvo"));
        }
        if (!LibraryPresent(QStringLiteral("jpeg"))) {
            p.MessageText = QStringLiteral("Falta un archivo necesario para el manejo de imágenes.") + kCrLf +
                            QStringLiteral("Debe de reinstalar el programa.");
            MsgBox(p.MessageText, vb::Critical | vb::OKOnly, QStringLiteral("Mirvo"));
        }
        // 5. Paths.
        p.MainDbPath = AppFolder() + QStringLiteral("MIRVODAT.MDB");
        // File names are appended directly, so AppFolder() has to end with a separator.
        p.FarmacosDbPath = AppFolder() + QStringLiteral("FARMACOS.MDB");
        window->setProgramFiles(AppFolder() + QStringLiteral("MIRVODAT.CPY"), AppFolder() + QStringLiteral("Imagenes/"),
                                AppFolder() + QStringLiteral("Fotos/"));
        SetHelpFile(AppFolder() + QStringLiteral("Mirvo.chm"));
        // 6-7. Folders.
        makeFolder(QStringLiteral("Imagenes"));
        makeFolder(QStringLiteral("Fotos"));
        // Unlike makeFolder, this ignores the result: neither an existing folder nor a failed
        // creation stops the start-up.
        QDir(AppFolder()).mkdir(QStringLiteral("Respaldo QZ"));
        // 8-10. Options and the short-date format.
        GetOptions();
        GetReportOptions();
        GetHistoriaFont();
        p.ScreenResolution = QStringLiteral("0x0");
        FixShortDate();
        // 11. The login, with no database open; not logging in ends the program there.
        SetHourglass();
        if (!ShowLoginWindow()) return StartResult::Ended;
        // 12. The progress window while the databases are prepared.
        SetHourglass();
        p.HideProgressBar = true;
        p.ProgressText = QStringLiteral("Inicializando...");
        ShowProgressWindow();
        // The event loop does not run until RunMirvoProgram calls exec, so the progress window
        // gets its chance to paint here, before the database work blocks.
        QCoreApplication::processEvents();
        // 13-14. Databases, then the main window's load.
        EnsureDatabases();
        // This path shows no message of its own; only exceptions reach the general message below.
        if (!window->Form_Load()) return StartResult::Failed;
        // 15. The start-up's recordsets lock rows only while a write runs.
        window->lockRowsOnlyWhileWriting();
        return StartResult::Running;
    } catch (...) {
        // The hourglass set above would otherwise stay over the message box.
        SetDefaultPointer();
        p.MessageText = StartFailureText(CaughtError(std::current_exception()));
        MsgBox(p.MessageText, vb::Critical | vb::OKOnly, QStringLiteral("Mirvo"));
        p.NormalExit = false;
        // FormTerminate still runs after Failed and compacts the main database, so the connections
        // are closed first.
        CloseAllDAO();
        UnloadProgressWindow();
        UnloadAllForms();
        return StartResult::Failed;
    }
}

QString StartFailureText(const VbError& error)
{
    // Error 75, for example, gives the general text, a line break, and then the line built from 75
    // and its description.
    return QStringLiteral("Existe un error al cargar Mirvo, es probable que sea debido a la falta de memoria o de "
                          "recursos del sistema de Windows. Cierre otras aplicaciones que tenga abiertas e inténtelo "
                          "de nuevo. Si esto no funciona, necesitará reinstalar el programa.") +
           kCrLf + ErrorNumberLine(error.number(), error.description());
}

void FormTerminate()
{
    ProgramState& p = Prog();
    if (!p.NetworkStart) {
        bool ask = false;
        // Compaction comes before the copy, so the copy is taken from the compacted file. With
        // CancelFlag set no copy is made and those of earlier exits stay as they are.
        CompactRepairDbase(p.MainDbPath, ask);
        // Respaldo QZ keeps the database of the last exit and, as BK4, the one before.
        if (!p.CancelFlag) ExitCopy(p.MainDbPath, AppFolder() + QStringLiteral("Respaldo QZ"));
    }
    p.MessageText = QStringLiteral("Siempre que cierre el programa, espere a que") + kCrLf +
                    QStringLiteral("aparezca este mensaje antes de cerrar la tapa") + kCrLf +
                    QStringLiteral("del portátil o antes de apagar el equipo.");
    // Shown after the work on the database, because the user is told to wait for it before
    // switching off.
    MsgBox(p.MessageText, vb::Critical | vb::OKOnly, QStringLiteral("Ventoral"));
    SetNoGPFaultBox();
}

void ConfigureProgramApplication()
{
    SetUpSpanishApplication();
    OpenHelpOnF1();
    // The program's emblem: the windows' icon and the progress window's picture.
    QApplication::setWindowIcon(PictureIcon(QStringLiteral("progress")));
    SetDefaultBoxTitle(QStringLiteral("Mirvo"));
}

int RunMirvoProgram()
{
    const StartResult result = FormInitialize();
    if (result == StartResult::Ended) return 0;
    if (result == StartResult::Running) {
        // The queued connection runs quit from the event loop, after the code that emitted
        // programEnds has returned, so the window is not left in the middle of its own closing.
        QObject::connect(
            MainWindow(), &FrmHistoria::programEnds, qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
        QApplication::exec();
    }
    // Reached after Running and Failed alike; the exit code is 0 in both cases.
    FormTerminate();
    return 0;
}
