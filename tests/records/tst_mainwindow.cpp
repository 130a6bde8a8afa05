// The program's start-up, the main window's pets view and the shut-down, end to end under
// the offscreen platform with the box and window seams answering.
#include "tst_petfixture.h"

#include "records/autoresize.h"
#include "records/frmhistoria.h"
#include "records/programrun.h"

#include "core/desktopprograms.h"
#include "core/globals.h"
#include "core/options.h"
#include "datastore/schema.h"
#include "platform/db/dao.h"
#include "platform/db/jeterrors.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/clock.h"
#include "platform/sys/dbfiles.h"
#include "platform/sys/endprogram.h"
#include "platform/sys/vberror.h"
#include "platform/ui/datacombo.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/richtextbox.h"
#include "support/craftedschema.h"
#include "support/dbrows.h"
#include "support/faults.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <sqlite3.h>

namespace {
// Shown by a start that finds no pets; startWith expects it when its list is empty.
const QString kEmptyTable = QStringLiteral("No hay registros, proceda a agregar a una mascota, y guárdela. \r\n"
                                           "Para agregar la mascota debe hacer clic en botón [Nuevo].\r\n"
                                           "Observe hacia donde apunta la mano.");
// Asked by the toolbar's Exit and by File/Exit while the window is still open. The closing message
// below comes later, from FormTerminate.
const QString kExitQuestion = QStringLiteral("¿Desea salir del programa?");
const QString kClosing = QStringLiteral("Siempre que cierre el programa, espere a que\r\naparezca este mensaje antes "
                                        "de cerrar la tapa\r\ndel portátil o antes de apagar el equipo.");

// The welcome window (no master password set): Continuar admits with full access.
void expectWelcome(bool cancel = false)
{
    // The handler is queued before the start, since it has to act while the login waits for its
    // answer. It runs after this function has returned, which is why cancel is captured by value.
    mirvotest::windows().expect(QStringLiteral("frmWellcome"), [cancel](QDialog* dialog) {
        auto* button = dialog->findChild<QPushButton*>(cancel ? QStringLiteral("cmdCancel") : QStringLiteral("cmdCP"));
        QVERIFY(button);
        // The start-up's hourglass gives way to the normal pointer while the login waits.
        QVERIFY(!QApplication::overrideCursor());
        QTest::mouseClick(button, Qt::LeftButton);
    });
}

// Both databases made ahead of the start, with these pets (and their monthly copies current).
void makeDatabasesWithPets(const QStringList& pets)
{
    // EnsureDatabases takes no arguments, so both paths are put in the program state before it is
    // called.
    Prog().MainDbPath = AppFolder() + QStringLiteral("MIRVODAT.MDB");
    Prog().FarmacosDbPath = AppFolder() + QStringLiteral("FARMACOS.MDB");
    EnsureDatabases();
    {
        // The block drops the database pointer before CloseAllDAO, and the files are copied only
        // once nothing holds them open.
        dao::DatabasePtr db = dao::OpenDatabase(Prog().MainDbPath);
        // The pets go in in the order given, which lets a test tell the view's name order from the
        // order of entry. The names are bound as parameters, so the quote in O'Malley needs no
        // escaping.
        for (const QString& name : pets)
            db->Execute(
                QStringLiteral("INSERT INTO Identificacion (Mascotas, Propietario, BirthDate) VALUES (?, ?, ?)"), 0,
                {name, QStringLiteral("Dueño de ") + name, QDate(2020, 1, 15)});
        db->Close();
    }
    CloseAllDAO();
    QFile::copy(Prog().MainDbPath, AppFolder() + QStringLiteral("MIRVODAT.CPY"));
    QFile::copy(Prog().FarmacosDbPath, AppFolder() + QStringLiteral("FARMACOS.CPY"));
    // Clears what was set above, so that the start under test finds its own paths and state as a
    // fresh program would.
    ResetProgramState();
}

QStringList settingsKeys(const QString& section)
{
    // Gives only the names of the stored options, without their values. A section where nothing
    // was stored gives an empty list, which is how the tests show that an option was left
    // unwritten.
    QStringList keys;
    for (const auto& pair : GetAllSettings(section))
        keys << pair.first;
    return keys;
}
} // namespace

// Runs the program through its real entry points: startWith goes through FormInitialize,
// exitAndTerminate through the toolbar and FormTerminate. Login and message boxes are answered by
// expectations, which must be queued before the call that raises them; the boxes are queued in the
// order they appear.
class MainWindowTest : public notefixture::MainWindowFixture {
    Q_OBJECT

    FrmHistoria* window() const { return MainWindow(); }
    // Reads the name box, not the database. When there are no pets the box holds the prompt to
    // click [Nuevo], so a non-empty result does not prove that a pet is shown.
    QString shownPet() const { return Inside(window())->txtAnimalName->text(); }
    bool keyEnabled(const char* key) const { return Inside(window()).toolbarButton(QLatin1String(key))->isEnabled(); }

    // Starts with the pets given (none: a first start on an empty folder).
    void startWith(const QStringList& pets)
    {
        // With no names nothing is made ahead, and ResetProgramState is not called either: the
        // start has to create the databases itself, and state set by the test before this call is
        // kept.
        if (!pets.isEmpty()) makeDatabasesWithPets(pets);
        expectWelcome();
        if (pets.isEmpty()) mirvotest::boxes().expectMessage(kEmptyTable);
        // A failed check in a helper returns from the helper alone; the calling test goes on from
        // there, already marked as failed.
        QCOMPARE(FormInitialize(), StartResult::Running);
        QVERIFY(window()->isVisible());
    }

    // Leaves through the toolbar's Exit, answering the exit question, and ends the program.
    void exitAndTerminate()
    {
        // The two boxes belong to two stages. The question is answered Yes while the window is
        // open and hides it; the closing message is queued only afterwards, for FormTerminate. A
        // test that starts the program again must still destroy the window and reset the state.
        mirvotest::boxes().expectMessage(kExitQuestion, vb::Yes);
        window()->Toolbar_ButtonClick(QStringLiteral("Exit"));
        QVERIFY(!window()->isVisible());
        mirvotest::boxes().expectMessage(kClosing);
        FormTerminate();
    }

private slots:
    // These hooks are global and would reach into the next test. The load step hook in particular
    // captures a test's local list by reference, so it must not stay set once that test is over.
    void cleanup()
    {
        MainWindowFixture::cleanup();
        SetLibraryCheckForTests(nullptr);
        FrmHistoria::SetLoadStepHookForTests(nullptr);
        SetCalculatorCandidates({});
    }

    // An empty list leaves the folder without databases, so whatever is found there afterwards was
    // made by the start itself.
    void firstStartCreatesEverythingAndShowsTheEmptyTable()
    {
        startWith({});
        const QString home = AppFolder();
        for (const char* name : {"MIRVODAT.MDB", "FARMACOS.MDB", "MIRVODAT.CPY", "FARMACOS.CPY"})
            QVERIFY2(QFile::exists(home + QLatin1String(name)), name);
        for (const char* folder : {"Imagenes", "Fotos", "Respaldo QZ"})
            QVERIFY2(QDir(home + QLatin1String(folder)).exists(), folder);
        FrmHistoria* w = window();
        QCOMPARE(w->windowTitle(), QStringLiteral("Mirvo programada por Ventoral"));
        // Group 1 in front and state 1 go together as the pets view.
        QCOMPARE(Inside(w).frontGroup(), 1);
        QCOMPARE(Prog().HistoriaState, 1);
        // Without a record the name box serves as a prompt, the other fields are locked, and the
        // panels and buttons that act on a record are hidden.
        QCOMPARE(shownPet(), QStringLiteral("Clic en el botón [Nuevo]"));
        QCOMPARE(Inside(w)->lblNumPac->text(), QStringLiteral("0"));
        QVERIFY(Inside(w)->txtNameID->isReadOnly());
        QVERIFY(Inside(w)->fraIDDat->isHidden());
        QVERIFY(Inside(w)->cmdEditID->isHidden());
        QVERIFY(Inside(w)->cmdDeleteID->isHidden());
        QVERIFY(Inside(w)->dbcboIDShowNames->isHidden());
        // Only Calculator and Exit make sense without a pet, so the other seven keys are off.
        for (const char* key : {"ID", "Hist", "Farmacos", "Report", "Agenda", "Tools", "BackUp"})
            QVERIFY2(!keyEnabled(key), key);
        QVERIFY(keyEnabled("Calculator"));
        QVERIFY(keyEnabled("Exit"));
        QCOMPARE(Inside(w)->mnuEditUndo->text(), QStringLiteral("&Deshacer\tCtrl+Z"));
        QVERIFY(Prog().NormalExit);
        // The progress window came and went.
        QVERIFY(mirvotest::windows().shown().contains(QStringLiteral("frmSowProcess")));
        // The hand blinks at the New button every second tick.
        Inside(w).TimerConsulta_Timer();
        // The handler is called directly instead of waiting for the timer, and no events run
        // between the two calls. The second result is compared with the first, so the phase in
        // which the blinking begins does not matter.
        const bool first = Inside(w)->imgPointerLID->isVisible();
        Inside(w).TimerConsulta_Timer();
        QCOMPARE(Inside(w)->imgPointerLID->isVisible(), !first);
        // The date label is a clock: date and time.
        SetClockForTests(QDateTime(QDate(2026, 3, 5), QTime(9, 7, 30)));
        // The wait runs the event loop, letting the window's own timer tick. The label drops the
        // seconds: 09:07:30 shows as 09:07.
        QVERIFY(
            QTest::qWaitFor([&] { return Inside(w)->lblDate->text() == QStringLiteral("05/03/2026 09:07"); }, 3000));
        SetClockForTests(QDateTime());

        exitAndTerminate();
        // Options nobody changed are not stored: their built-in values stand.
        QVERIFY(settingsKeys(QStringLiteral("HistFont")).isEmpty());
        // The exit copies the database into the folder; the start is only checked for having made
        // the folder.
        QVERIFY(QFile::exists(AppFolder() + QStringLiteral("Respaldo QZ/MIRVODAT.MDB")));
    }

    void secondStartShowsTheFirstPetAndNavigates()
    {
        // Entered out of order on purpose. The view sorts by name, giving Bruno, Luna, O'Malley,
        // Zeus, and the steps below count on that order. The quote in O'Malley also exercises the
        // lookups by name.
        startWith(
            {QStringLiteral("Zeus"), QStringLiteral("Bruno"), QStringLiteral("O'Malley"), QStringLiteral("Luna")});
        FrmHistoria* w = window();
        QCOMPARE(shownPet(), QStringLiteral("Bruno"));
        QCOMPARE(Inside(w)->lblNumPac->text(), QStringLiteral("4"));
        QCOMPARE(Inside(w)->txtNameID->text(), QStringLiteral("Dueño de Bruno"));
        QVERIFY(Inside(w)->fraIDDat->isVisible());
        QVERIFY(!Inside(w)->txtNameID->isReadOnly());
        // The ID key leads to the pets view, so it is off while that view is the one shown.
        QVERIFY(!keyEnabled("ID"));
        QVERIFY(keyEnabled("Exit"));
        // The age is worked out from the birth date against the current day, so only its presence
        // is checked here, not its value.
        QVERIFY(!Inside(w)->txtAgeID->text().isEmpty());

        // The position carries over from one row to the next, so the rows cannot be reordered.
        // From Bruno, Previous stays, two Next reach O'Malley, Last gives Zeus, Next stays there,
        // Previous returns to O'Malley and First to Bruno.
        const struct {
            QPushButton* button;
            const char* pet;
        } steps[] = {
            {Inside(w)->cmdPreviousID, "Bruno"}, // stays on the first
            {Inside(w)->cmdNextID, "Luna"},         {Inside(w)->cmdNextID, "O'Malley"},
            {Inside(w)->cmdLastID, "Zeus"},         {Inside(w)->cmdNextID, "Zeus"}, // stays on the last
            {Inside(w)->cmdPreviousID, "O'Malley"}, {Inside(w)->cmdFirstID, "Bruno"},
        };
        for (const auto& step : steps) {
            QTest::mouseClick(step.button, Qt::LeftButton);
            QCOMPARE(shownPet(), QString::fromUtf8(step.pet));
            QCOMPARE(Inside(w)->lblNameHist->text(), QString::fromUtf8(step.pet)); // the notes header follows
        }
        // The number is the count of pets in the view, not the position of the one shown, so
        // moving about leaves it at 4.
        QCOMPARE(Inside(w)->lblNumPac->text(), QStringLiteral("4"));

        // Quick locate: the combo shows the pet's name; a click in its text part selects it,
        // typing the first letters finds the row, a click in the list moves there.
        DataCombo* combo = Inside(w)->dbcboIDShowNames;
        QCOMPARE(combo->Text(), QStringLiteral("Bruno"));
        combo->showList();
        QTest::mouseClick(combo->textPart(), Qt::LeftButton);
        QCOMPARE(combo->textPart()->selectedText(), QStringLiteral("Bruno"));
        // The click selected the whole name, so typing replaces it. The text stays as typed,
        // "o'm", and is not completed; that an item is selected all the same shows that the match
        // ignores case.
        QTest::keyClicks(combo->textPart(), QStringLiteral("o'm"));
        QCOMPARE(combo->Text(), QStringLiteral("o'm"));
        QVERIFY(combo->hasSelectedItem());
        QListView* list = combo->listView();
        // Rows count from 0 in name order, so row 2 is the third name, O'Malley.
        const QModelIndex row = list->model()->index(2, 0);
        QCOMPARE(row.data().toString(), QStringLiteral("O'Malley"));
        // An item view takes its mouse events through its viewport, so the click goes there, at
        // the middle of the row's rectangle.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
        QCOMPARE(shownPet(), QStringLiteral("O'Malley"));

        // All pets again stays on the pet shown.
        Inside(w).SetAllFromID();
        QCOMPARE(shownPet(), QStringLiteral("O'Malley"));
        QCOMPARE(Inside(w)->lblNumPac->text(), QStringLiteral("4"));

        // Hints in the status bar.
        QEvent enter(QEvent::Enter);
        // No real pointer moves here, so the enter event is sent by hand. sendEvent does not take
        // ownership, which lets the same event serve twice. A panel without a hint must clear the
        // text left by the button before it.
        QCoreApplication::sendEvent(Inside(w)->cmdNextID, &enter);
        QCOMPARE(Inside(w).statusText(), QStringLiteral("Muestra la siguiente mascota."));
        QCoreApplication::sendEvent(Inside(w)->fraIDDat, &enter);
        QCOMPARE(Inside(w).statusText(), QString());
        exitAndTerminate();
    }

    void aChangedPetIsAskedAboutBeforeLeaving_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("stored");
        // The pets are made without a colour, so after No the column is still Null and reads as an
        // empty string.
        QTest::newRow("No discards") << int(vb::No) << QString();
        QTest::newRow("Yes saves") << int(vb::Yes) << QStringLiteral("Negro");
    }
    void aChangedPetIsAskedAboutBeforeLeaving()
    {
        QFETCH(int, answer);
        QFETCH(QString, stored);
        startWith({QStringLiteral("Bruno"), QStringLiteral("O'Malley")});
        FrmHistoria* w = window();
        QTest::mouseClick(Inside(w)->cmdNextID, Qt::LeftButton);
        QCOMPARE(shownPet(), QStringLiteral("O'Malley"));
        Inside(w)->txtColor->setFocus();
        QTest::keyClicks(Inside(w)->txtColor, QStringLiteral("Negro"));
        mirvotest::boxes().expectMessage(
            QStringLiteral("¿Desea guardar los cambios efectuados en la identificación de esta mascota?.+"), answer);
        QTest::mouseClick(Inside(w)->cmdFirstID, Qt::LeftButton);
        QCOMPARE(shownPet(), QStringLiteral("Bruno"));
        // The value is read from the database, because the window already shows Bruno and could
        // not tell whether the colour was saved or dropped. The name is bound as a parameter
        // because of its quote.
        const dao::RecordsetPtr rs =
            Prog().MainDb->OpenRecordset(QStringLiteral("SELECT Color FROM Identificacion WHERE Mascotas = ?"),
                                         dao::dbOpenSnapshot, 0, {QStringLiteral("O'Malley")});
        QCOMPARE(rs->Value(QStringLiteral("Color")).toString(), stored);
        exitAndTerminate();
    }

    void damagedDatabaseTakesTheRepairPath()
    {
        makeDatabasesWithPets({});
        QFile file(AppFolder() + QStringLiteral("MIRVODAT.MDB"));
        // The whole file is overwritten with x, leaving no SQLite header and no pages to recover,
        // so the repair has to fail as well as the open.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(8192, 'x'));
        file.close();
        expectWelcome();
        mirvotest::boxes().expectMessage(
            QStringLiteral("La Base de Datos [MIRVODAT.MDB] tiene errores. Se intentará repararla. En caso de falla en "
                           "la reparación, use el programa [restavo] que se encuentra en el mismo directorio que "
                           "Mirvo."));
        mirvotest::boxes().expectMessage(QStringLiteral("Se generó un error 3049 al intentar abrir la base de datos*"));
        mirvotest::boxes().expectMessage(QStringLiteral("Su base de datos *"));
        mirvotest::boxes().expectMessage(QStringLiteral("Error no. 3049 en compactado de la base de datos.*"));
        mirvotest::boxes().expectMessage(QStringLiteral("Existe un error al cargar Mirvo, es probable que sea debido a "
                                                        "la falta de memoria*"));
        // The five boxes follow the attempt through: the damage found, the failed open, the report
        // on the database, the failed compaction and the abandoned load. The result is Failed,
        // with the window neither shown nor loaded and no database left open.
        QCOMPARE(FormInitialize(), StartResult::Failed);
        QVERIFY(!window()->isVisible());
        QVERIFY(!window()->isLoaded());
        QVERIFY(!Prog().MainDb);
    }

    // A database file holding SQL of its own is not opened, nor compacted or copied: the load
    // says it is not the program's and where to repair it, the file stays as it was, and nothing
    // of it runs (an endless view in place of the pets does not hang the start).
    void aFileHoldingSqlOfItsOwnIsNotOpened_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("craft");
        QTest::addColumn<QString>("advice");
        QTest::newRow("pets an endless view")
            << "MIRVODAT.MDB" << crafted::TableAsEndlessView("Identificacion", {"IDPac", "Mascotas"})
            << "Repárela con el botón \"Reparar por importación\" del programa Restavo, que se encuentra en el mismo "
               "directorio que Mirvo (el botón se habilita después de \"Reparar y compactar\").";
        // Each craft in the shared list becomes a row of its own, so one added there is tried
        // against the start without a change here.
        for (const crafted::Craft& craft : crafted::ProgramFileCrafts())
            QTest::newRow(craft.name)
                << "MIRVODAT.MDB" << craft.statements
                << "Repárela con el botón \"Reparar por importación\" del programa Restavo, que se encuentra en el "
                   "mismo directorio que Mirvo (el botón se habilita después de \"Reparar y compactar\").";
        // The advice depends on the file: the drugs database is to be recovered from its backup
        // copy, the pets database repaired by import.
        QTest::newRow("drugs with a trigger")
            << "FARMACOS.MDB"
            << QStringList{"CREATE TRIGGER t AFTER UPDATE ON Farmacos BEGIN DELETE FROM Farmacos; END"}
            << "Recupere su copia de respaldo con el botón \"Recuperar\" de \"Fármacos\" del programa Restavo, que "
               "se encuentra en el mismo directorio que Mirvo.";
    }
    void aFileHoldingSqlOfItsOwnIsNotOpened()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, craft);
        QFETCH(QString, advice);
        makeDatabasesWithPets({QStringLiteral("Bruno")});
        const QString path = AppFolder() + file;
        // Run gives back an empty string when all the statements went through. The digest is taken
        // after that, so it describes the crafted file and not the one the program made.
        QCOMPARE(crafted::Run(path, craft), QString());
        const QByteArray before = mirvotest::digest(path);
        expectWelcome();
        mirvotest::boxes().expectMessage(QStringLiteral("La base de datos [") + file +
                                         QStringLiteral("] no es una base de datos válida de Mirvo: contiene "
                                                        "elementos que Mirvo no crea.\r\n") +
                                         advice);
        {
            // The guard lasts only for the block around the start, so a hang there is told apart
            // from one at the shut-down.
            crafted::HangGuard guard(120, "the start on a crafted file");
            QCOMPARE(FormInitialize(), StartResult::Failed);
        }
        QCOMPARE(mirvotest::boxes().shown().last().style, vb::Critical);
        QVERIFY(!window()->isVisible());
        QVERIFY(!Prog().MainDb);
        // The end of the program neither compacts it nor tells again.
        mirvotest::boxes().expectMessage(kClosing);
        // No exit question is expected, as the window never opened; the closing message is the
        // only box left.
        FormTerminate();
        // Compared after both the start and the shut-down, so neither may have changed a byte.
        // Further down, baseName turns MIRVODAT.MDB into MIRVODAT, making the file looked for
        // MIRVODAT.BAK.
        QCOMPARE(mirvotest::digest(path), before);
        QVERIFY(!QFile::exists(AppFolder() + QFileInfo(file).baseName() + QStringLiteral(".BAK")));
    }

    // A file found damaged during the load is repaired once and the load resumes: at the open
    // when the database was already open (an open file cannot be compacted), else at the step.
    // The record views read MIRVODAT.MDB, so a damage they find is repaired there.
    void aDamagedFileFoundDuringTheLoadIsRepairedOnce_data()
    {
        // failing is the load step that raises the damage, and resumed the step the load takes up
        // again after the repair. Step 5 opens MIRVODAT.MDB: damage at 4 comes before the open and
        // resumes at 4, while damage at 6, 10 or 11 goes back to 5. Step 9 is itself the open of
        // FARMACOS.MDB and is simply repeated.
        QTest::addColumn<int>("failing");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("resumed");
        QTest::newRow("monthly copy") << 4 << QStringLiteral("MIRVODAT.MDB") << 4;
        QTest::newRow("migrations") << 6 << QStringLiteral("MIRVODAT.MDB") << 5;
        QTest::newRow("drugs open") << 9 << QStringLiteral("FARMACOS.MDB") << 9;
        QTest::newRow("pets view") << 10 << QStringLiteral("MIRVODAT.MDB") << 5;
        QTest::newRow("notes view") << 11 << QStringLiteral("MIRVODAT.MDB") << 5;
    }
    void aDamagedFileFoundDuringTheLoadIsRepairedOnce()
    {
        QFETCH(int, failing);
        QFETCH(QString, file);
        QFETCH(int, resumed);
        makeDatabasesWithPets({QStringLiteral("Bruno")});
        QList<int> steps;
        FrmHistoria::SetLoadStepHookForTests([&](int step) {
            steps << step;
            // The step has just been added to the list, so a count of 1 means its first run. The
            // error is raised then and not again, which lets the load get through after the
            // repair.
            if (step == failing && steps.count(step) == 1) dao::RaiseJetError(jet::DatabaseDamaged);
        });
        expectWelcome();
        mirvotest::boxes().expectMessage(QStringLiteral("La Base de Datos [") + file +
                                         QStringLiteral("] tiene errores. Se intentará repararla.*"));
        QCOMPARE(FormInitialize(), StartResult::Running);
        QCOMPARE(shownPet(), QStringLiteral("Bruno"));
        // The steps run up to the failing one, then again from the resumed one to the last, 21.
        // With failing 6 and resumed 5 that is 1 to 6 followed by 5 to 21, 23 entries in all. A
        // step added to the load changes the 21 and may shift the numbers in the rows above.
        QList<int> expected;
        for (int step = 1; step <= failing; ++step)
            expected << step;
        for (int step = resumed; step <= 21; ++step)
            expected << step;
        QCOMPARE(steps, expected);
        QVERIFY(Prog().MainDb);
        QVERIFY(Prog().FarmacosDb);
        exitAndTerminate();
    }

    void cancellingTheLoginEndsAtOnce()
    {
        expectWelcome(true);
        // Cancelling gives Ended, not Failed: the user chose to leave and nothing went wrong, so
        // no box is shown. The checks that follow show that neither files nor options are written
        // before the login is passed.
        QCOMPARE(FormInitialize(), StartResult::Ended);
        QVERIFY(ProgramEnded());
        QVERIFY(!QFile::exists(AppFolder() + QStringLiteral("MIRVODAT.MDB")));
        QVERIFY(!QFile::exists(AppFolder() + QStringLiteral("MIRVODAT.CPY")));
        QVERIFY(!QFile::exists(AppFolder() + QStringLiteral("FARMACOS.MDB")));
        QVERIFY(!QFile::exists(AppFolder() + QStringLiteral("Respaldo QZ/MIRVODAT.MDB")));
        QCOMPARE(QSettings().allKeys(), QStringList());
        QVERIFY(!window()->isVisible());
        QCOMPARE(mirvotest::boxes().shown().size(), 0);
    }

    void exitQuestionNoKeepsTheProgramRunning()
    {
        startWith({QStringLiteral("Bruno")});
        mirvotest::boxes().expectMessage(kExitQuestion, vb::No);
        window()->Toolbar_ButtonClick(QStringLiteral("Exit"));
        QVERIFY(window()->isVisible());
        QVERIFY(window()->isLoaded());
        QVERIFY(Prog().MainDb);
        // After No the program has to be usable again: window, database and normal pointer as
        // before, and no options stored by the refused exit.
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QVERIFY(settingsKeys(QStringLiteral("HistFont")).isEmpty());
        // File/Exit asks the same question; the exit stores the options changed meanwhile.
        Prog().HistoriaFBold = true;
        Prog().DirectPrint = true;
        mirvotest::boxes().expectMessage(kExitQuestion, vb::Yes);
        Inside(window())->mnuFileExit->trigger();
        QVERIFY(!window()->isVisible());
        QVERIFY(!Prog().MainDb);
        // HistFont must hold exactly the one option that was changed. In BackUp the test only asks
        // that DirectPrint be among the keys, so others may stand there too.
        QCOMPARE(settingsKeys(QStringLiteral("HistFont")), QStringList{QStringLiteral("HistoriaFBold")});
        QVERIFY(settingsKeys(QStringLiteral("BackUp")).contains(QStringLiteral("DirectPrint")));
        mirvotest::boxes().expectMessage(kClosing);
        FormTerminate();
    }

    // Respaldo QZ keeps the database of the last exit and, as BK4, the one before; a "." in
    // the program folder's path does not change the copies' names. An exit copy that cannot be
    // written whole leaves the last one as it was, and no partial file.
    void twoExitsKeepTwoCopies_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("copyFails");
        QTest::newRow("plain folder") << QString() << false;
        QTest::newRow("folder with a dot") << QStringLiteral("Clínica.Norte") << false;
        QTest::newRow("second copy fails, disk full") << QString() << true;
    }
    void twoExitsKeepTwoCopies()
    {
        QFETCH(QString, folder);
        QFETCH(bool, copyFails);
        // The program folder comes from MIRVO_HOME, and ResetAppFolder has to follow the change
        // for AppFolder to give the new path. The dot is in the folder's name, so a copy's name
        // built by cutting at the wrong dot would show up here.
        if (!folder.isEmpty()) {
            const QString home = AppFolder() + folder;
            QVERIFY(QDir().mkpath(home));
            qputenv("MIRVO_HOME", home.toLocal8Bit());
            ResetAppFolder();
            QCOMPARE(AppFolder(), home + QLatin1Char('/'));
        }
        startWith({QStringLiteral("Bruno")});
        exitAndTerminate();
        // The second start happens in the same process, so the window and the program state of the
        // first have to be cleared away before it.
        DestroyMainWindow();
        ResetProgramState();
        {
            // A second pet is added between the runs, so the number of pets tells which exit a
            // copy comes from: one for the first, two for the second.
            dao::DatabasePtr db = dao::OpenDatabase(AppFolder() + QStringLiteral("MIRVODAT.MDB"));
            db->Execute(QStringLiteral("INSERT INTO Identificacion (Mascotas, Propietario) VALUES ('Luna', 'Ana')"));
            db->Close();
        }
        CloseAllDAO();
        expectWelcome();
        QCOMPARE(FormInitialize(), StartResult::Running);
        QCOMPARE(Inside(window())->lblNumPac->text(), QStringLiteral("2"));
        const QString lastCopy = AppFolder() + QStringLiteral("Respaldo QZ/MIRVODAT.MDB");
        if (copyFails)
            dbfiles::SetWriteHookForTests([&](const QString& target, qint64) {
                // Only the write of the last exit's copy runs out of disk; writes to other
                // targets, such as the BK4 copy, go through.
                if (target == lastCopy) RaiseVbError(vberr::DiskFull);
            });
        exitAndTerminate();
        // The hook refers to the local lastCopy, so it is taken off as soon as the exit is over.
        dbfiles::SetWriteHookForTests({});
        QCOMPARE(faults::temporaryFiles(AppFolder() + QStringLiteral("Respaldo QZ")), QStringList());
        const auto pets = [](const QString& file) {
            dao::DatabasePtr db = dao::OpenDatabase(AppFolder() + QStringLiteral("Respaldo QZ/") + file);
            const int count =
                db->OpenRecordset(QStringLiteral("SELECT count(*) FROM Identificacion"))->Value(0).toInt();
            db->Close();
            return count;
        };
        // When both exits succeed, MIRVODAT.MDB holds the second exit's two pets and BK4 the first
        // exit's one. When the second copy fails, MIRVODAT.MDB still holds one pet: the earlier
        // copy was not cut short or replaced.
        QCOMPARE(pets(QStringLiteral("MIRVODAT.MDB")), copyFails ? 1 : 2);
        QCOMPARE(pets(QStringLiteral("MIRVODAT.BK4")), 1);
    }

    void networkStartSkipsCompactionAndCopy()
    {
        // Set before the start, which reads it. The empty list matters too: with pets given,
        // startWith would reset the program state after this line.
        Prog().NetworkStart = true;
        startWith({});
        QVERIFY(!Inside(window()).toolbarButton(QStringLiteral("Tools"))->isVisible());
        QVERIFY(!Inside(window()).toolbarButton(QStringLiteral("BackUp"))->isVisible());
        exitAndTerminate();
        QVERIFY(!QFile::exists(AppFolder() + QStringLiteral("Respaldo QZ/MIRVODAT.MDB")));
    }

    void missingLibrariesAreReportedInOrder()
    {
        // Every library is reported as missing. The two messages are queued ahead of the ones
        // startWith expects, spelling before images, and the start must still end with the program
        // running.
        SetLibraryCheckForTests([](const QString&) { return false; });
        mirvotest::boxes().expectMessage(QStringLiteral("Falta un archivo necesario para la corrección ortográfica.\r\n"
                                                        "Debe de reinstalar el programa."));
        mirvotest::boxes().expectMessage(QStringLiteral("Falta un archivo necesario para el manejo de imágenes.\r\n"
                                                        "Debe de reinstalar el programa."));
        startWith({});
    }

    void calculatorStartsTheFirstOneFound_data()
    {
        QTest::addColumn<QStringList>("programs");
        QTest::addColumn<QString>("message");
        // The first candidate does not exist and must be passed over for the second, true, a small
        // system command that ends at once and leaves no window behind. With no candidate left,
        // the error is 53, file not found.
        QTest::newRow("found") << QStringList{QStringLiteral("no-such-calculator"), QStringLiteral("true")}
                               << QString();
        QTest::newRow("none") << QStringList{QStringLiteral("no-such-calculator")}
                              << QStringLiteral("Error no. 53 en frmHistoria/Toolbar_ButtonClick.*");
    }
    void calculatorStartsTheFirstOneFound()
    {
        QFETCH(QStringList, programs);
        QFETCH(QString, message);
        startWith({QStringLiteral("Bruno")});
        FrmHistoria* w = window();
        SetCalculatorCandidates(programs);
        if (!message.isEmpty()) mirvotest::boxes().expectMessage(message);
        QTest::mouseClick(Inside(w).toolbarWidget(QStringLiteral("Calculator")), Qt::LeftButton);
        // Nothing may be left waiting, so in the second row the error message did appear. In the
        // first row no box was expected at all.
        QCOMPARE(mirvotest::boxes().pending(), QStringList());
        // The view and its keys stay; the one-second timer is left stopped; the pointer is back.
        QCOMPARE(Inside(w).frontGroup(), 1);
        QCOMPARE(shownPet(), QStringLiteral("Bruno"));
        QVERIFY(keyEnabled("Hist"));
        QVERIFY(keyEnabled("Exit"));
        QVERIFY(!Inside(w)->TimerConsulta->isActive());
        QVERIFY(QApplication::overrideCursor() == nullptr);
        exitAndTerminate();
    }

    // The window is laid out at its design size; AutoResize scales controls and fonts with
    // it (the note box keeps its font) and holds the minimum size.
    void theWindowScalesWithItsSize()
    {
        startWith({QStringLiteral("Bruno")});
        FrmHistoria* w = window();
        QWidget* canvas = w->centralWidget();
        // The design size is that of the central widget; the window itself is larger by its bars.
        QCOMPARE(canvas->size(), FrmHistoria::designSize());
        const QRect name = Inside(w)->txtAnimalName->geometry();
        const QRect panel = Inside(w)->fraIDControls->geometry();
        const qreal font = Inside(w)->txtAnimalName->font().pointSizeF();
        const qreal noteFont = Inside(w)->txtHistory->font().pointSizeF();

        // The bars keep their size, so adding the design size to the window makes the central
        // widget exactly twice as large both ways. Positions, sizes and fonts are then compared
        // with doubled values.
        w->resize(w->size() + FrmHistoria::designSize());
        QCOMPARE(canvas->size(), FrmHistoria::designSize() * 2);
        QCOMPARE(Inside(w)->txtAnimalName->geometry(), QRect(name.topLeft() * 2, name.size() * 2));
        QCOMPARE(Inside(w)->fraIDControls->geometry(), QRect(panel.topLeft() * 2, panel.size() * 2));
        QCOMPARE(Inside(w)->txtAnimalName->font().pointSizeF(), font * 2);
        QCOMPARE(Inside(w)->txtHistory->font().pointSizeF(), noteFont);
        QVERIFY(Inside(w)->HeightRatio > 1.5);

        // Only wider: the fonts keep their size.
        w->resize(w->size() - QSize(0, FrmHistoria::designSize().height()));
        // The height is back at its design size while the width is still doubled, a ratio of 1
        // against 2, and the font returns to its first size.
        QCOMPARE(Inside(w)->txtAnimalName->font().pointSizeF(), font);

        // Never smaller than the minimum.
        w->resize(200, 150);
        // The minimum is kept in twips and divided down to pixels. It applies to the whole window,
        // so the frame is measured and not the inner area.
        const QSize outer = w->frameGeometry().size();
        QVERIFY2(outer.width() >= 12030 / AutoResize::TwipsPerPixel &&
                     outer.height() >= 8550 / AutoResize::TwipsPerPixel,
                 qPrintable(QStringLiteral("%1 x %2").arg(outer.width()).arg(outer.height())));
        exitAndTerminate();
    }

    // The keys of each view; a user without full access never sees Hist, Report, Tools and
    // BackUp, whatever view is shown; a prescription under way (10) changes only the exits.
    void theToolbarOfEachView_data()
    {
        QTest::addColumn<bool>("fullAccess");
        QTest::newRow("full access") << true;
        QTest::newRow("restricted") << false;
    }
    void theToolbarOfEachView()
    {
        QFETCH(bool, fullAccess);
        startWith({QStringLiteral("Bruno")});
        FrmHistoria* w = window();
        // Form_Load applies the access rights, so the window is closed and loaded again with the
        // right taken away. NormalExit is false to close without the exit question, and the
        // databases are closed before the load opens them anew.
        if (!fullAccess) {
            // The access comes from the login; the load that follows applies it.
            Prog().UserFullAccess = false;
            Prog().NormalExit = false;
            QVERIFY(w->close());
            CloseAllDAO();
            QVERIFY(w->Form_Load());
            QVERIFY(!Inside(w)->cmdEditID->isEnabled());
            QVERIFY(!Inside(w)->cmdDeleteID->isEnabled());
        }
        const QStringList hidden = fullAccess ? QStringList()
                                              : QStringList{QStringLiteral("Hist"), QStringLiteral("Report"),
                                                            QStringLiteral("Tools"), QStringLiteral("BackUp")};
        // Each row gives the view passed to SetButtons, whether ID and Hist are then enabled, the
        // group in front and the program's state. View 4 has both keys on, view 2 only ID and view
        // 1 only Hist. View 1 comes last, leaving state 1 for the checks after the loop.
        const struct {
            int view;
            bool id, hist;
            int front, state;
        } views[] = {{2, true, false, 1, 2}, {4, true, true, 4, 2}, {1, false, true, 1, 1}};
        for (const auto& v : views) {
            Inside(w).SetButtons(v.view);
            QCOMPARE(keyEnabled("ID"), v.id);
            QCOMPARE(keyEnabled("Hist"), v.hist && fullAccess); // a hidden key is never enabled
            QCOMPARE(Prog().HistoriaState, v.state);
            // The group in front is compared for view 4 alone; the loop does not look at it for
            // the other two rows.
            if (v.view == 4) QCOMPARE(Inside(w).frontGroup(), v.front);
            // Which keys are visible depends on the access alone, so the same list must hold in
            // each view.
            for (const char* key :
                 {"ID", "Hist", "Farmacos", "Report", "Agenda", "Tools", "Calculator", "BackUp", "Exit"})
                QCOMPARE(Inside(w).toolbarButton(QLatin1String(key))->isVisible(),
                         !hidden.contains(QLatin1String(key)));
        }
        Inside(w).DisableAllExits();
        // With the exits all disabled beforehand, 10 must bring back Exit and File/Exit and
        // nothing more: ID and Hist stay off, and the state keeps the 1 left by the last view.
        Inside(w).SetButtons(10);
        QVERIFY(!keyEnabled("ID"));
        QVERIFY(!keyEnabled("Hist"));
        QVERIFY(keyEnabled("Exit"));
        QVERIFY(Inside(w)->mnuFileExit->isEnabled());
        QCOMPARE(Prog().HistoriaState, 1);
        // Puts the pets view's keys back, so that the exit runs from an ordinary state.
        Inside(w).SetButtons(1);
        exitAndTerminate();
    }

    // The menu bar: Salir works, the spell check is greyed until the spell checker exists, and
    // the Tools menu switches the note-search icons off and on in the notes view.
    void menusOfTheMainWindow()
    {
        startWith({QStringLiteral("Bruno")});
        FrmHistoria* w = window();
        QVERIFY(Inside(w)->mnuFileExit->isEnabled());
        QVERIFY(Inside(w)->mnuFileSpell->isEnabled());
        QVERIFY(!Inside(w)->mnuToolsActivSearch->isEnabled()); // pets view
        Inside(w)->SearchView = false;
        // The notes view is reached directly, without the toolbar. SearchView is cleared first, so
        // the view does not open as the result of a search.
        Inside(w).ShowHistGroup();
        QVERIFY(Inside(w)->mnuToolsActivSearch->isEnabled());
        // The caption names what the next click will do, so it reads Desactivar while the icons
        // are shown and Activar once they are hidden.
        QCOMPARE(Inside(w)->mnuToolsActivSearch->text(), QStringLiteral("&Desactivar búsquedas en consultas"));
        QVERIFY(Inside(w)->imgSearchHist->isVisible());
        Inside(w)->mnuToolsActivSearch->trigger();
        QCOMPARE(Inside(w)->mnuToolsActivSearch->text(), QStringLiteral("&Activar búsquedas en consultas"));
        for (QWidget* icon : {Inside(w)->imgSearchHist, Inside(w)->imgSearchDiag, Inside(w)->imgSearchTto,
                              Inside(w)->imgSearchDateHist})
            QVERIFY2(icon->isHidden(), qPrintable(icon->objectName()));
        Inside(w)->mnuToolsActivSearch->trigger();
        QCOMPARE(Inside(w)->mnuToolsActivSearch->text(), QStringLiteral("&Desactivar búsquedas en consultas"));
        QVERIFY(Inside(w)->imgSearchDateHist->isVisible());
        exitAndTerminate();
    }

    // The ten-second timer and the refresh button let the engine see what other workstations
    // wrote.
    void otherWorkstationsChangesShow()
    {
        startWith({QStringLiteral("Bruno"), QStringLiteral("Luna")});
        FrmHistoria* w = window();
        QVERIFY(Inside(w)->tmrIDLE->isActive());
        // The interval is checked here and the handler called by hand further down, which spares
        // the test a wait of ten seconds.
        QCOMPARE(Inside(w)->tmrIDLE->interval(), 10000);
        sqlite3* other = nullptr;
        // A plain SQLite connection to the same file plays the other workstation, so the program's
        // own database layer learns nothing of the change from the call itself.
        QCOMPARE(
            sqlite3_open_v2(QFile::encodeName(Prog().MainDbPath).constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "UPDATE Identificacion SET Color = 'Gris' WHERE Mascotas = 'Luna'", nullptr,
                              nullptr, nullptr),
                 SQLITE_OK);
        // The statement commits by itself, and closing the connection releases the file before the
        // program reads it again.
        sqlite3_close(other);
        // Luna was changed while Bruno was on view; after the tick, moving to her must show the
        // new colour.
        Inside(w).tmrIDLE_Timer();
        QTest::mouseClick(Inside(w)->cmdNextID, Qt::LeftButton);
        QCOMPARE(shownPet(), QStringLiteral("Luna"));
        QCOMPARE(Inside(w)->txtColor->text(), QStringLiteral("Gris"));

        // "Refrescar datos" shows the pets another workstation added, staying on the pet shown.
        QCOMPARE(
            sqlite3_open_v2(QFile::encodeName(Prog().MainDbPath).constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
            SQLITE_OK);
        // Aquiles sorts before Bruno, so the refresh pushes Luna from second place to third.
        // Staying on her shows that the pet is found again by who it is and not by its position.
        QCOMPARE(sqlite3_exec(other, "INSERT INTO Identificacion (Mascotas, Propietario) VALUES ('Aquiles', 'Eva')",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(other);
        QTest::mouseClick(Inside(w)->cmdRefresh, Qt::LeftButton);
        QCOMPARE(shownPet(), QStringLiteral("Luna"));
        QCOMPARE(Inside(w)->lblNumPac->text(), QStringLiteral("3"));
        QTest::mouseClick(Inside(w)->cmdFirstID, Qt::LeftButton);
        QCOMPARE(shownPet(), QStringLiteral("Aquiles"));
        exitAndTerminate();
    }

    // "Refrescar datos" while a new pet is typed leaves it being typed: nothing asked, nothing
    // dropped; it is saved afterwards as usual, and the pets another workstation added show.
    void refreshWhileAddingAPet()
    {
        startWith({QStringLiteral("Bruno"), QStringLiteral("Luna")});
        FrmHistoria* w = window();
        QTest::mouseClick(Inside(w)->cmdNewID, Qt::LeftButton);
        notefixture::typeText(Inside(w)->txtAnimalName, "Coco");
        notefixture::typeText(Inside(w)->txtNameID, "Eva");
        // Written to the database while Coco exists only in the window, so the refresh has a real
        // change to pick up at the moment it could drop the typing.
        petfixture::executeElsewhere("INSERT INTO Identificacion (Mascotas) VALUES ('Aquiles')");
        QTest::mouseClick(Inside(w)->cmdRefresh, Qt::LeftButton);
        QVERIFY(Inside(w)->AddingPet);
        QCOMPARE(shownPet(), QStringLiteral("Coco"));
        QCOMPARE(Inside(w)->txtNameID->text(), QStringLiteral("Eva"));
        // The Save and Cancel panel must still be there, otherwise the pet being typed could not
        // be finished.
        QVERIFY(!Inside(w)->fraIDSaveCancel->isHidden());

        QTest::mouseClick(Inside(w)->cmdSaveID, Qt::LeftButton);
        QVERIFY(!Inside(w)->AddingPet);
        QCOMPARE(petfixture::storedPet("Coco").value("Propietario").toString(), QStringLiteral("Eva"));
        QCOMPARE(shownPet(), QStringLiteral("Coco"));
        // Bruno and Luna from the start, Aquiles from the other workstation and Coco just saved
        // make 4.
        QCOMPARE(Inside(w)->lblNumPac->text(), QStringLiteral("4"));
        QVERIFY(Inside(w)->fraIDSaveCancel->isHidden());
        for (const char* key : {"Hist", "Agenda", "Exit"})
            QVERIFY2(keyEnabled(key), key);

        // A new note the same: it stays open and is stored as the pet's note.
        w->Toolbar_ButtonClick(QStringLiteral("Hist"));
        // Coco has no notes yet, so opening the notes view goes straight into adding one, without
        // a click on the button for a new note.
        QVERIFY(Inside(w)->AddingNote);
        Inside(w)->txtHistory->setFocus();
        notefixture::typeText(Inside(w)->txtHistory, "Primera consulta");
        QTest::mouseClick(Inside(w)->cmdRefresh, Qt::LeftButton);
        QVERIFY(Inside(w)->AddingNote);
        QTest::mouseClick(Inside(w)->cmdSaveHist, Qt::LeftButton);
        QVERIFY(!Inside(w)->AddingNote);
        // This is the first note in the database, so it has number 1. Its IDPac is compared with
        // Coco's to show that the refresh did not tie the note to another pet.
        const QVariantMap note = notefixture::storedNote(1);
        QCOMPARE(note.value("HistoriaT").toString(), QStringLiteral("Primera consulta"));
        QCOMPARE(note.value("IDPac"), petfixture::storedPet("Coco").value("IDPac"));
        exitAndTerminate();
    }

    void loadRunsAgainOnTheSameWindow()
    {
        startWith({QStringLiteral("Bruno"), QStringLiteral("Luna")});
        FrmHistoria* w = window();
        QTest::mouseClick(Inside(w)->cmdNextID, Qt::LeftButton);
        // The maintenance cycle: no exit question, only the options written.
        Prog().NormalExit = false;
        // Closing unloads the window but does not destroy it. The object lives on, the databases
        // are closed, and Form_Load then runs a second time on the same window.
        QVERIFY(w->close());
        QVERIFY(!w->isLoaded());
        CloseAllDAO();
        QVERIFY(w->Form_Load());
        QCOMPARE(MainWindow(), w);
        QVERIFY(w->isVisible());
        // The second load starts at the first pet; Luna, on view before the close, is not
        // remembered.
        QCOMPARE(shownPet(), QStringLiteral("Bruno"));
        QCOMPARE(Inside(w)->lblNumPac->text(), QStringLiteral("2"));
        // The shortcut must appear once. A load that added it to the caption already in place
        // would show it twice here.
        QCOMPARE(Inside(w)->mnuEditUndo->text(), QStringLiteral("&Deshacer\tCtrl+Z"));
        // The load sets this back to true, so the exit that follows asks its question again, as
        // exitAndTerminate expects.
        QVERIFY(Prog().NormalExit);
        exitAndTerminate();
    }
};

MIRVO_TEST_CLASS(MainWindowTest)
#include "tst_mainwindow.moc"
