// The main window's load, exit question and unload.
#include "records/autoresize.h"
#include "records/frmhistoria.h"
#include "records/programrun.h"

#include "core/globals.h"
#include "core/filehelpers.h"
#include "core/options.h"
#include "core/shared/invaliddatabase.h"
#include "core/showerror.h"
#include "core/systemchecks.h"
#include "core/windowutils.h"
#include "datastore/backup.h"
#include "datastore/compact.h"
#include "datastore/migrations.h"
#include "datastore/schema.h"
#include "platform/db/jeterrors.h"
#include "recordstore/loadedfile.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/clock.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/settingsbackend.h"
#include "platform/sys/vberror.h"
#include "platform/ui/boundcontrols.h"
#include "platform/ui/boxes.h"
#include "platform/ui/datacombo.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/richtextbox.h"
#include "reports/noteimages.h"
#include "reports/petphoto.h"
#include "spelling/auxdic.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>

namespace {
// Takes the main window from its design layout to normal use, and back down again at exit.
// Form_Load runs numbered steps that open the two databases, hand their recordsets to the record
// views and show the window; a failure either sends it back to an earlier step after one repair or
// ends in endFailedLoad. The databases live in the shared program state, the recordsets in the
// window, and the views must be given the database before a recordset. The NormalExit flag, set
// late in the load and cleared by a failed one, decides whether closing asks first and whether
// unloading saves and releases everything. closeEvent joins the exit question to the unload and
// lets a window that never finished loading close at once.
const QString kCrLf = QStringLiteral("\r\n");
// The maker, as the program's version information names it.
const QString kMaker = QStringLiteral("Ventoral");
} // namespace

// Makes the three record views and ties boxes and labels to field names only; no database is read
// here, since openPetRecordsets and openNoteRecordset supply the rows during the load. A field may
// feed several controls: Mascotas, Propietario and ProxCita each appear both on the pet page and
// on a notes page control. datHistDiag gets no controls here, though it later receives the same
// recordset as datHist.
void FrmHistoria::bindRecordViews()
{
    // The canvas is the Qt parent of the views, so it owns them and they are not deleted by hand.
    datID = new DataControl(m_canvas);
    datID->setObjectName(QStringLiteral("datID"));
    datHist = new DataControl(m_canvas);
    datHist->setObjectName(QStringLiteral("datHist"));
    datHistDiag = new DataControl(m_canvas);
    datHistDiag->setObjectName(QStringLiteral("datHistDiag"));
    // A note number may come back after its note is deleted: a note is its number and its pet.
    for (DataControl* notes : {datHist, datHistDiag})
        notes->setKeyFields({QStringLiteral("IDPac")});
    for (DataControl* view : {datID, datHist, datHistDiag}) {
        view->setProperty(AutoResize::TagProperty, QStringLiteral("NO"));
        view->hide();
    }
    datID->bind(txtAnimalName, QStringLiteral("Mascotas"));
    datID->bind(txtBirthDate, QStringLiteral("BirthDate"));
    datID->bind(txtSexo, QStringLiteral("Sexo"));
    datID->bind(txtEspecie, QStringLiteral("Especie"));
    datID->bind(txtRaza, QStringLiteral("Raza"));
    datID->bind(txtColor, QStringLiteral("Color"));
    datID->bind(txtPeso, QStringLiteral("Peso"));
    datID->bind(txtNameID, QStringLiteral("Propietario"));
    datID->bind(txtDomicilio, QStringLiteral("Domicilio"));
    datID->bind(txtTel, QStringLiteral("Tel"));
    datID->bind(txtObservaciones, QStringLiteral("Notas"));
    datID->bind(txtProxCitaID, QStringLiteral("ProxCita"));
    datID->bind(txtFotoFilename, QStringLiteral("Foto"));
    // The cast is not checked at run time: the labels bound this way must have been created as
    // BoundLabel, or the binding works on an object of the wrong type.
    datID->bind(static_cast<BoundLabel*>(lblIDPacID), QStringLiteral("IDPac"));
    datID->bind(static_cast<BoundLabel*>(lblNameHist), QStringLiteral("Mascotas"));
    datID->bind(static_cast<BoundLabel*>(lblHistNumID), QStringLiteral("Propietario"));
    datID->bind(txtProxCitaHist, QStringLiteral("ProxCita"));

    datHist->bind(txtHistory, QStringLiteral("Historia"));
    datHist->bind(txtDx, QStringLiteral("Diagnostico"));
    datHist->bind(txtTTO, QStringLiteral("Tratamiento"));
    datHist->bind(txtFechaDeLaHistoria, QStringLiteral("FechaDeLaHistoria"));
    datHist->bind(txtHoraDeLaHistoria, QStringLiteral("HoraDeLaHistoria"));
    datHist->bind(checkPrimeraVez, QStringLiteral("PrimeraVez"));
    datHist->bind(checkNoDepurable, QStringLiteral("NoDepurable"));
    datHist->bind(static_cast<BoundLabel*>(lblIDHistoria), QStringLiteral("IDHistoria"));
    datHist->bind(static_cast<BoundLabel*>(lblIDPacHistImg), QStringLiteral("IDHistoria"));

    // Both name lists take their rows from datID, so they follow the pets view and need no query
    // of their own.
    dbcboIDShowNames->setRowSource(datID, QStringLiteral("Mascotas"));
    DBComboIDNames->setRowSource(datID, QStringLiteral("Mascotas"));
}

namespace {
// Keeps the hook in a function-local static, made on first use, so it does not depend on the order
// in which global objects are built. An empty hook tests as false and is skipped by Form_Load.
std::function<void(int)>& loadStepHook()
{
    static std::function<void(int)> hook;
    return hook;
}
} // namespace

void FrmHistoria::SetLoadStepHookForTests(std::function<void(int step)> hook) { loadStepHook() = std::move(hook); }

// The image and photo folders given here are what the last load step settles, so they must be set
// before Form_Load. CopyFileName does not outlast the load: makeMonthlyCopy replaces it for each
// database.
void FrmHistoria::setProgramFiles(const QString& copyFile, const QString& imagesFolder, const QString& photosFolder)
{
    CopyFileName = copyFile;
    ImagesFolder = imagesFolder;
    PhotosFolder = photosFolder;
}

// With LockEdits off, DAO locks optimistically: a row is locked while Update writes it, not from
// the moment editing starts. Either recordset may still be empty, as before the load or after an
// unload, and is then passed over.
void FrmHistoria::lockRowsOnlyWhileWriting()
{
    if (IDRecordset) IDRecordset->SetLockEdits(false);
    if (WorkRecordset) WorkRecordset->SetLockEdits(false);
}

namespace {
const QString kMainDbFile = QStringLiteral("MIRVODAT.MDB");
const QString kFarmacosDbFile = QStringLiteral("FARMACOS.MDB");

// The load's steps in their order; the test hook gets their numbers.
enum LoadStep {
    // Numbering starts at 1 and follows the running order, so OpenMainDb is 5, OpenFarmacosDb 9
    // and FinishLoad 21. Form_Load counts through these values and repairDamagedFile compares them
    // with < and >, so a new step must stand at the place where it is to run.
    StartLoading = 1,
    ClearReadOnlyFlags,
    WorkOnMainDb,
    CopyMainDbMonthly,
    OpenMainDb,
    UpdateMainDbFields,
    WorkOnFarmacosDb,
    CopyFarmacosDbMonthly,
    OpenFarmacosDb,
    OpenPetRecordsets,
    OpenNoteRecordset,
    InitialiseControls,
    ShowWindow,
    ShowPetsView,
    EnterNormalUse,
    UndoItemShortcut,
    SetCaption,
    PhotoToFront,
    CalendarToToday,
    RecordLoadHeight,
    FinishLoad,
    LastLoadStep = FinishLoad
};

// Older files get the fields and indexes of the current ones, and keep their notes' numbers as
// given and their Yes/No fields filled (quietly, and only into a file found sound: a damaged file,
// or one that cannot be written now, is settled at a later load).
void bringMainDbUpToDate()
{
    // An error thrown by these four calls reaches Form_Load, where a damaged file leads to the
    // repair; only the settling after them is allowed to fail unnoticed.
    CheckIDFields();
    CheckHistFields();
    RepairColorField();
    EnsureNoteLookupIndex();
    IgnoringErrors([] { SettleLoadedFile(Prog().MainDb); });
}

// Chooses the message for a load that cannot go on. Error 429 means a component could not be
// created, hence the advice to reinstall; 3051 is Jet being refused access to a file, which on
// Vista and Windows 7 is answered with running as administrator. On other systems 3051 falls
// through to the general text.
QString loadFailureText(const VbError& error)
{
    // Starts with its own line break, so it can follow a sentence directly; in the administrator
    // message, which already ends in a break, it leaves a blank line before the error number.
    const QString errorLine = kCrLf + ErrorNumberLine(error.number(), error.description());
    if (error.number() == 429)
        return QStringLiteral("Existe un error al cargar Mirvo, es probable que algo eliminó archivos "
                              "necesariospara que el programa funcione. Necesita reinstalar el programa.") +
               errorLine;
    if (error.number() == 3051 && (IsWinVista() || IsWin7()))
        return QStringLiteral("Para que este programa funcione adecuadamente en Windows Vista") + kCrLf +
               QStringLiteral("debe de ejecutarlo con privilegios de administrador.") + kCrLf +
               QStringLiteral("Efectúe un clic con el botón derecho sobre el ícono de ") + kCrLf +
               QStringLiteral("Mirvo y elija la opción de ejecutar como administrador.") + kCrLf + errorLine;
    return StartFailureText(error);
}
} // namespace

// Returns true with the window in normal use, or false after endFailedLoad has told the user and
// announced the program's end. Each step runs inside one try block; an error is either answered by
// a repair and a return to an earlier or the same step, or it ends the load.
bool FrmHistoria::Form_Load()
{
    ProgramState& p = Prog();
    // The database file a damaged-file error names and repairs.
    QString workFile;
    // One repair is allowed per load, whichever file needed it. A second 3049, even from the other
    // database, ends the load instead of looping.
    bool retried = false;
    // Declared outside the loops so that it still holds the failed step when the catch block runs;
    // the outer loop then resumes from there or from the step repairDamagedFile returns.
    int step = StartLoading;
    // Until the last step is done, closeEvent accepts a close without a question and without
    // Form_Unload.
    m_loaded = false;
    // The design layout, recorded afresh at every load; from then on the window may be sized
    // freely and AutoResize places the controls.
    m_resize->CaptureLayout();
    m_canvas->setMinimumSize(0, 0);
    m_canvas->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    for (;;) {
        try {
            for (; step <= LastLoadStep; ++step) {
                // Runs before its step and inside the try block, so a hook that throws is handled
                // exactly as if the step itself had failed.
                if (loadStepHook()) loadStepHook()(step);
                switch (LoadStep(step)) {
                case StartLoading:
                    Loading = true;
                    HeightRatio = 1;
                    break;
                case ClearReadOnlyFlags:
                    ClearReadOnly(p.MainDbPath);
                    ClearReadOnly(p.FarmacosDbPath);
                    break;
                // Set before the copy and the open, so that a failure in either one already names
                // the right file. The drugs file does the same at its own step.
                case WorkOnMainDb: workFile = kMainDbFile; break;
                case CopyMainDbMonthly: makeMonthlyCopy(QStringLiteral("MIRVODAT.CPY"), p.MainDbPath); break;
                case OpenMainDb: p.MainDb = dao::OpenDatabase(p.MainDbPath); break;
                case UpdateMainDbFields: bringMainDbUpToDate(); break;
                case WorkOnFarmacosDb: workFile = kFarmacosDbFile; break;
                case CopyFarmacosDbMonthly: makeMonthlyCopy(QStringLiteral("FARMACOS.CPY"), p.FarmacosDbPath); break;
                case OpenFarmacosDb: p.FarmacosDb = dao::OpenDatabase(p.FarmacosDbPath); break;
                case OpenPetRecordsets: openPetRecordsets(); break;
                case OpenNoteRecordset: openNoteRecordset(); break;
                case InitialiseControls: InitControls(); break;
                case ShowWindow: placeAndShow(); break;
                case ShowPetsView:
                    ShowIDGroup();
                    CountIDs();
                    break;
                case EnterNormalUse: enterNormalUse(); break;
                case UndoItemShortcut:
                    mnuEditUndo->setText(QStringLiteral("&Deshacer") + QLatin1Char('\t') + QStringLiteral("Ctrl+Z"));
                    break;
                case SetCaption:
                    setWindowTitle(p.UserName.isEmpty() ? QStringLiteral("Mirvo programada por ") + kMaker
                                                        : QStringLiteral("Mirvo para ") + p.UserName);
                    break;
                case PhotoToFront: picFoto->raise(); break;
                case CalendarToToday: p.CalendarDate = Today(); break;
                case RecordLoadHeight:
                    LoadHeight = height();
                    Loading = false;
                    // Comes out as 1 at this point, since LoadHeight has just been taken from the
                    // same height; the test avoids dividing by zero.
                    HeightRatio = LoadHeight > 0 ? double(height()) / LoadHeight : 1;
                    break;
                case FinishLoad:
                    // What a killed program left of its pictures' changes is finished or undone;
                    // pictures no stored note claims are kept aside and named.
                    IgnoringErrors([&] {
                        // Errors in settling the pictures are swallowed, so they cannot stop a
                        // load that is otherwise complete. The early return leaves only this
                        // lambda: the pointer and the idle timer after it are still dealt with.
                        const QStringList kept = SettleImagesFolder(p.MainDb, ImagesFolder);
                        SettlePetPhotos(p.MainDb, PhotosFolder);
                        if (kept.isEmpty()) return;
                        p.MessageText = QStringLiteral("Se encontraron imágenes de un trabajo interrumpido que "
                                                       "ninguna nota guardada nombra. Se conservan en la carpeta:") +
                                        kCrLf + QDir::toNativeSeparators(QDir::cleanPath(ImagesFolder + KeptPicturesFolder())) +
                                        kCrLf + kCrLf + kept.join(kCrLf);
                        MsgBox(p.MessageText, vb::Exclamation | vb::OKOnly, QStringLiteral("Mirvo"));
                    });
                    SetDefaultPointer();
                    // Started as the last act of the load, so the timer cannot fire while
                    // databases and views are half set up.
                    tmrIDLE->start();
                    break;
                }
            }
            m_loaded = true;
            return true;
        } catch (...) {
            // Restored before any message box, so the user does not answer it under an hourglass.
            SetDefaultPointer();
            const VbError error = CaughtError(std::current_exception());
            // A file that is not the program's is not repaired here: nothing of it may run.
            if (error.number() == jet::UnrecognizedFormat) {
                endFailedLoad(InvalidDatabaseText(workFile));
                return false;
            }
            // 3049 is Jet's error for a database it cannot open, typically because it is damaged.
            if (error.number() == 3049 && !retried) {
                step = repairDamagedFile(step, workFile);
                retried = true;
                continue;
            }
            endFailedLoad(loadFailureText(error));
            return false;
        }
    }
}

// Leaves CopyFileName at the last copy handled, which after a full load is the one of the drugs
// file.
void FrmHistoria::makeMonthlyCopy(const QString& copyName, const QString& databasePath)
{
    CopyFileName = AppFolder() + copyName;
    MonthlyCopy(CopyFileName, databasePath);
}

// Opens the pets sorted by name and gives all three views the database, the notes views included;
// this is why it must run before openNoteRecordset, which only hands over rows.
void FrmHistoria::openPetRecordsets()
{
    const ProgramState& p = Prog();
    IDRecordset =
        p.MainDb->OpenRecordset(QStringLiteral("SELECT * FROM Identificacion ORDER BY Mascotas"), dao::dbOpenDynaset);
    for (DataControl* view : {datID, datHist, datHistDiag}) {
        view->setDatabaseName(p.MainDbPath);
        view->setDatabase(p.MainDb);
    }
    datID->setRecordset(IDRecordset);
}

// Both notes views are handed the same recordset, and the statement behind it is kept in
// CurrentSQL.
void FrmHistoria::openNoteRecordset()
{
    ProgramState& p = Prog();
    p.CurrentSQL = QStringLiteral("SELECT * FROM Historias");
    WorkRecordset = p.MainDb->OpenRecordset(p.CurrentSQL, dao::dbOpenDynaset);
    datHist->setRecordset(WorkRecordset);
    datHistDiag->setRecordset(WorkRecordset);
}

void FrmHistoria::placeAndShow()
{
    // Centres once per window object; a later load shows the window where the user left it.
    if (!m_placed) {
        // The first time, centred on the screen.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect area = screen->availableGeometry();
            const QSize size = frameGeometry().size();
            // The lower bound of 0 keeps the top left corner on screen when the window is larger
            // than the area. With 1920 wide, a frame of 1000 starts at 460, while one of 2000
            // would give -40 and starts at 0.
            move(area.x() + qMax(0, (area.width() - size.width()) / 2),
                 area.y() + qMax(0, (area.height() - size.height()) / 2));
        }
        m_placed = true;
    }
    show();
    UnloadProgressWindow();
}

void FrmHistoria::enterNormalUse()
{
    ProgramState& p = Prog();
    // From here on closing asks the user, and Form_Unload saves pending work and releases the
    // data.
    p.NormalExit = true;
    AddingPet = false;
    AddingNote = false;
    SearchView = false;
    p.UcaseNoAccents = false;
    p.BeepOnMisspelling = false;
    RefusedKeys = QStringLiteral("|");
}

// Closes the damaged file, compacts it and returns the step to resume from; workFile may be
// changed for the caller. For example, damage met at step 10 (OpenPetRecordsets) is put down to
// MIRVODAT.MDB, so both databases are closed and the load resumes at 5, passing through the drugs
// file's steps again. If the open itself failed, there is nothing to close and the step comes back
// unchanged.
int FrmHistoria::repairDamagedFile(int step, QString& workFile)
{
    ProgramState& p = Prog();
    // The record views read MIRVODAT.MDB: a damaged page found there is its fault, not the
    // drugs file's.
    if (step == OpenPetRecordsets || step == OpenNoteRecordset) {
        workFile = kMainDbFile;
        // The window's recordsets are let go before their database is closed further down. The
        // drugs file is closed as well, because the resumed load opens it again at its own step.
        IDRecordset.reset();
        WorkRecordset.reset();
        IgnoringErrors([&] {
            if (p.FarmacosDb) p.FarmacosDb->Close();
        });
        p.FarmacosDb.reset();
    }
    p.MessageText = QStringLiteral("La Base de Datos [") + workFile +
                    QStringLiteral("] tiene errores. Se intentará repararla. En caso de falla en la "
                                   "reparación, use el programa [") +
                    ToolsProgramFile + QStringLiteral("] que se encuentra en el mismo directorio que Mirvo.");
    MsgBox(p.MessageText, vb::Information, QStringLiteral("Mirvo"));
    // An open file cannot be compacted: a failure after the open goes back to it.
    if (workFile == kMainDbFile && p.MainDb) {
        IgnoringErrors([&] { p.MainDb->Close(); });
        p.MainDb.reset();
        // Resuming at the open rather than at the start means the monthly copy is not attempted a
        // second time.
        step = OpenMainDb;
    } else if (workFile == kFarmacosDbFile && step > OpenFarmacosDb && p.FarmacosDb) {
        IgnoringErrors([&] { p.FarmacosDb->Close(); });
        p.FarmacosDb.reset();
        step = OpenFarmacosDb;
    }
    // A failed repair is not reported here: the resumed step then meets the damage again, and
    // Form_Load, having used its one retry, ends with the error.
    IgnoringErrors([&] { CompactRepairDbase(AppPath(workFile), false); });
    return step;
}

// The message comes first, while the window still exists. Clearing NormalExit makes any later
// unload skip the question, the saving and the release of data, which is done here instead.
void FrmHistoria::endFailedLoad(const QString& message)
{
    ProgramState& p = Prog();
    p.MessageText = message;
    MsgBox(p.MessageText, vb::Critical, QStringLiteral("Mirvo"));
    p.NormalExit = false;
    CloseAllDAO();
    UnloadProgressWindow();
    UnloadAllForms();
    hide();
    emit programEnds();
}

// Returns true when the window may close. Outside normal use it agrees without asking; otherwise
// the user must answer Yes and SettlePending must succeed.
bool FrmHistoria::Form_QueryUnload()
{
    ProgramState& p = Prog();
    if (!p.NormalExit) return true;
    p.MessageText = QStringLiteral("¿Desea salir del programa?");
    p.LastAnswer = MsgBox(p.MessageText, vb::Question | vb::YesNo, QStringLiteral("Mirvo"));
    // Anything but Yes, including a closed message box, keeps the program open.
    if (p.LastAnswer != vb::Yes) return false;
    // A changed or new pet or note is settled first: a refused save keeps the window open on it.
    const QScopedValueRollback closing(m_closing, true);
    return SettlePending();
}

// Saves the word list and options in every case, but settles records and closes the databases only
// in normal use, since endFailedLoad has already closed them after a failed load.
void FrmHistoria::Form_Unload()
{
    ProgramState& p = Prog();
    // Timers stop first, so that no tick reaches the views while their recordsets are being taken
    // away.
    tmrIDLE->stop();
    TimerConsulta->stop();
    SaveAuxDicIfChanged();
    // The options in one write of the settings file, and none when they did not change.
    Trapped(QStringLiteral("frmHistoria/Form_Unload"), [] {
        settings::WriteBatch batch;
        WriteOptions();
        WriteReportOptions();
        WriteHistoriaFont();
        batch.finish();
    });
    if (p.NormalExit) {
        IgnoringErrors([] {
            const QString picture = AppFolder() + QStringLiteral("picture.bmp");
            if (QFile::exists(picture)) QFile::remove(picture);
        });
        // The hint in the name box stands for an empty pets table, where there is no record to
        // settle. The result of SettlePending is not used: a refusal could still stop the close in
        // Form_QueryUnload, but no longer here.
        if (txtAnimalName->text() != kNoPetsHint) {
            SettlePending();
        }
        // Order matters: the views let go of the rows, then the window drops its own references,
        // and only then are the databases closed.
        datID->setRecordset(nullptr);
        datHist->setRecordset(nullptr);
        datHistDiag->setRecordset(nullptr);
        IDRecordset.reset();
        WorkRecordset.reset();
        CloseAllDAO();
        UnloadAllForms();
    }
    // The next close is accepted directly, until another Form_Load has completed.
    m_loaded = false;
}

// Asks, unloads and accepts, in that order; a refused question leaves the window untouched.
void FrmHistoria::closeEvent(QCloseEvent* event)
{
    // m_unloading covers a close event that arrives while Form_Unload is closing the forms: it is
    // accepted without starting a second unload.
    if (m_unloading || !m_loaded) {
        event->accept();
        return;
    }
    if (!Form_QueryUnload()) {
        event->ignore();
        return;
    }
    // Read before Form_Unload, so the signal below depends on the state in which the close was
    // decided, whatever the unload does to the flag.
    const bool normalExit = Prog().NormalExit;
    m_unloading = true;
    Form_Unload();
    m_unloading = false;
    event->accept();
    // The program ends when the window is left in normal use; the maintenance cycle shows it again.
    if (normalExit) emit programEnds();
}
