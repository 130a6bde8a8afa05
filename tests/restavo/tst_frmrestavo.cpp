// Restavo's window as a user meets it: its start, and every button on sound, damaged, cut,
// missing and busy databases, through clicks.
#include "fixtures.h"
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/dbfiles.h"
#include "platform/sys/endprogram.h"
#include "platform/ui/boxes.h"
#include "restavo/frmrestavo.h"
#include "restavo/toolsstate.h"
#include "support/craftedschema.h"
#include "support/faults.h"
#include "support/testenv.h"
#include "support/testmain.h"
#include "support/watchingboxes.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace restavo;

namespace {
// Texts of the expected boxes. They are compared with what the window shows, so the line breaks,
// the accents and even the space that ends NoOrphans belong to the expectation. Where a text ends
// in an asterisk, the asterisk stands for a part that varies, such as the date of a backup.
const QString PromptMain = QStringLiteral("Su base de datos MIRVODAT.MDB\r\n se copiará. MIRVODAT.BAK");
const QString PromptDrugs = QStringLiteral("Su base de datos FARMACOS.MDB\r\n se copiará. FARMACOS.BAK");
const QString Compacted = QStringLiteral("Compactación y reparación completa.");
const QString NoOrphans = QStringLiteral("No hay problemas de integridad referencial en [MIRVODAT.MDB]. ");
const QString Busy = QStringLiteral("Otro equipo de computo está usando la base de datos.\r\n"
                                    "No es posible hacer copia de la base de datos.");
const QString OpenFailed = QStringLiteral("Se generó un error al intentar abrir la base de datos MIRVODAT.MDB\r\n"
                                          "Cierre por favor todas las aplicaciones que tenga abiertas.\r\n"
                                          "Antes de volver a intentarlo o elija botones de 'Forzar reparación'.");
// Same opening as OpenFailed, but without the advice to use the 'Forzar reparación' buttons: this
// is the box expected when the forced repair itself is refused on a busy file.
const QString CopyRefused = QStringLiteral("Se generó un error al intentar abrir la base de datos MIRVODAT.MDB\r\n"
                                           "Cierre por favor todas las aplicaciones que tenga abiertas.\r\n"
                                           "Antes de volver a intentarlo.");
const QString NotFoundMain =
    QStringLiteral("No se encuentra la base de datos. Verifique que las bases de datos [MIRVODAT.MDB] se encuentre "
                   "en el mismo folder que el programa Mirvo y este programa.");
const QString RestoreWarningMain =
    QStringLiteral("Activando esta opción puede perder los datos últimas mascotas \r\nanotados en el mes.\r\n"
                   "Solo use esta característica, si no puede recuperar su base de datos.");
// Differs from RestoreWarningMain only by the second space after "perder". The two are kept apart
// because each restore button is checked against its own text.
const QString RestoreWarningDrugs =
    QStringLiteral("Activando esta opción puede perder  los datos últimas mascotas \r\nanotados en el mes.\r\n"
                   "Solo use esta característica, si no puede recuperar su base de datos.");
const QString RestoredMain = QStringLiteral("Restauración completa de [MIRVODAT.MDB]");
// Starts with a line break because it is appended to the "Restauración completa" text of the same
// box. The %1 takes the database name without its extension: MIRVODAT gives MIRVODAT.BK2.
const QString ReplacedKept = QStringLiteral("\r\nLa base de datos reemplazada se conserva en %1.BK2.");
// The four boxes of a full restore, in order: warning, date of the backup, copy prompt, closing
// report. The list is built from the strings above while the globals are initialised from top to
// bottom, so it must stay below them, and RestoreMissingMain below it.
const QStringList RestoreMain{RestoreWarningMain, "Restaurando: MIRVODAT.CPY de fecha *",
                              "Su base de datos [MIRVODAT.CPY]\r\n se copiará a [MIRVODAT.MDB]",
                              RestoredMain + ReplacedKept.arg("MIRVODAT")};
// A missing database: nothing was replaced, so nothing is kept.
const QStringList RestoreMissingMain = RestoreMain.mid(0, 3) << RestoredMain;
const QString NotTheProgramsMain =
    QStringLiteral("La base de datos [MIRVODAT.MDB] no es una base de datos válida de Mirvo: contiene elementos que "
                   "Mirvo no crea.\r\nRepárela con el botón \"Reparar por importación\"*");
const QStringList BackupMain{"Su base de datos [MIRVODAT.MDB]\r\n se copiará a [MIRVODAT.CPY]",
                             "Respaldo completo de [MIRVODAT.MDB]"};

// Finds a button by its object name, not its caption, since captions repeat within the window.
// findChild gives null for an unknown name and the callers use the result unchecked, so renaming a
// button in the window means renaming it here.
QPushButton* button(QWidget* w, const QString& name) { return w->findChild<QPushButton*>(name); }
void click(QWidget* w, const QString& name) { QTest::mouseClick(button(w, name), Qt::LeftButton); }

// Adds a pet to the main database after the backup copy was taken. That one extra row is what lets
// a test tell a restored database (without it) from one that kept its own data (with it).
void addLatePet()
{
    dao::DatabasePtr db = dao::OpenDatabase(rfix::mainDb());
    rfix::addPet(db, QStringLiteral("Tardío"));
    db->Close();
}

// What a database must be after any operation: as it was byte for byte, or a sound database
// with the same rows (or, restored, the backup's rows).
struct FileState {
    QString path;
    QByteArray digest;
    // Stays empty when the file was not sound at the time of the snapshot, so for such a file the
    // byte comparison is the check that counts.
    QStringList rows;
    // Takes the snapshot to compare with later. The rows are read only after soundDatabase has
    // accepted the file, because reading all the content of a damaged file cannot be relied on to
    // work.
    static FileState of(const QString& path)
    {
        FileState s{path, rfix::digest(path), {}};
        if (rfix::soundDatabase(path)) s.rows = rfix::contentOf(path);
        return s;
    }
    bool unchanged() const { return rfix::digest(path) == digest; }
    // The order of the two conditions matters: the content is read only if the file is sound.
    bool soundWith(const QStringList& expected) const
    {
        return rfix::soundDatabase(path) && rfix::contentOf(path) == expected;
    }
};
} // namespace

// Each test prepares the files in the program's folder, calls openWindow, queues the boxes it
// expects and then clicks. Qt Test runs init and cleanup around each test function and around each
// of its data rows, so no row sees the files or the window of another.
class FrmRestavoTest : public rfix::RestavoTest {
    Q_OBJECT
    QString dir;
    // Null until openWindow runs. It is a member rather than a local so that cleanup can destroy
    // it even when a failed check leaves the test function early.
    std::unique_ptr<FrmRestavo> window;

    // Call this only after the databases have been put in the state under test: the start already
    // reads the database version for the label and may change file permissions, as
    // startWithoutDatabaseOrWritableFiles shows.
    void openWindow()
    {
        window = std::make_unique<FrmRestavo>();
        window->show();
        window->load();
    }

private slots:
    void init()
    {
        // Qt Test calls the init of the most derived class, so the base's set-up runs only because
        // of this call. It comes first so that AppFolder is asked after that set-up. The folder is
        // then joined directly to file names, so it must end in a separator.
        RestavoTest::init();
        dir = AppFolder();
    }
    void cleanup()
    {
        // The window is destroyed before the base cleans up, in the reverse order of the set-up.
        window.reset();
        RestavoTest::cleanup();
    }

    void startState()
    {
        rfix::makeDatabases();
        openWindow();
        QCOMPARE(window->windowTitle(), QStringLiteral(" Herramientas para Mirvo"));
        // Keyed by object name because titles repeat: "Fármacos", for example, belongs to both
        // fraFarma and Frame2.
        const QMap<QString, QString> frames{{"fraFixAndCompact", "Base de datos"},
                                            {"fraHistoriales", "Reparar y compactar"},
                                            {"fraHist", "Identificaciones e historiales"},
                                            {"fraFarma", "Fármacos"},
                                            {"fraInnnerRespaldar", "Respaldar"},
                                            {"Frame1", "Identificaciones e historiales"},
                                            {"Frame2", "Fármacos"}};
        for (auto it = frames.begin(); it != frames.end(); ++it)
            QCOMPARE(window->findChild<QGroupBox*>(it.key())->title(), it.value());
        // The two forced repairs and the import start disabled. They become available only through
        // what a click brings to light, which buttonsOnFixtures checks row by row.
        const QList<std::tuple<QString, QString, bool>> buttons{
            {"cmdRepairConsulta", "Reparar y compactar", true},
            {"cmdForzarIDRepair", "Forzar reparación y compactación", false},
            {"cmdImportingRepair", "Reparar por importación", false},
            {"cmdRepairFarma", "Reparar y compactar", true},
            {"cmdForzarFarmaRepair", "Forzar reparación y compactación", false},
            {"cmdBackupConsulta", "Respaldar", true},
            {"cmdRestoreConsulta", "Recuperar", true},
            {"cmdBakupFarma", "Respaldar", true},
            {"cmdRestoreFarma", "Recuperar", true},
            {"cmdExit", "&Salida", true}};
        for (const auto& [name, caption, enabled] : buttons) {
            QCOMPARE(button(window.get(), name)->text(), caption);
            QCOMPARE(button(window.get(), name)->isEnabled(), enabled);
        }
        QVERIFY(!window->progressBar()->isVisible());
        QCOMPARE(window->progressBar()->value(), 0);
        QCOMPARE(window->findChild<QLabel*>("lblVersion")->text(), QStringLiteral("Versión de la base de datos: 2000"));
        QCOMPARE(Tools().MainDbPath, dir + "MIRVODAT.MDB");
        QCOMPARE(Tools().FarmacosDbPath, dir + "FARMACOS.MDB");
        // With sound databases the start must not show a single box.
        QVERIFY(mirvotest::boxes().shown().isEmpty());
    }

    void startWithoutDatabaseOrWritableFiles()
    {
        rfix::makeDatabases();
        // ReadOwner alone clears every write permission, so the WriteOwner found at the end of the
        // test can only have been set while the window was opening.
        QFile::setPermissions(rfix::drugDb(), QFile::ReadOwner);
        QFile::remove(rfix::mainDb());
        openWindow();
        QCOMPARE(window->findChild<QLabel*>("lblVersion")->text(),
                 QStringLiteral("Versión de la base de datos: Error al obtener versión."));
        QVERIFY(QFileInfo(rfix::drugDb()).permissions() & QFile::WriteOwner);
    }

    // Every button on every kind of folder: the boxes in order, and each database either as
    // it was or sound with the right rows; nothing reported done that was not.
    void buttonsOnFixtures_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("mainAfter"); // same, untouched (byte for byte) or restored
        // Whether both forced repair buttons are enabled after the click. In the rows it is true
        // where OpenFailed is the last box, the text that sends the user to those buttons.
        QTest::addColumn<bool>("forceEnabled");

        // "same" and not "untouched": a completed compaction may change the bytes of the file, but
        // not its rows.
        QTest::newRow("sound: repair") << "sound"
                                       << "cmdRepairConsulta" << QStringList{PromptMain, Compacted, NoOrphans} << "same"
                                       << false;
        QTest::newRow("sound: forced repair")
            << "sound"
            << "cmdForzarIDRepair" << QStringList{PromptMain, Compacted, NoOrphans} << "same" << false;
        QTest::newRow("sound: backup") << "sound"
                                       << "cmdBackupConsulta" << BackupMain << "same" << false;
        QTest::newRow("sound: restore") << "sound"
                                        << "cmdRestoreConsulta" << RestoreMain << "restored" << false;
        // The drugs database has no integrity check after its compaction, so there are two boxes
        // where the main database has three.
        QTest::newRow("sound: drugs repair")
            << "sound"
            << "cmdRepairFarma" << QStringList{PromptDrugs, Compacted} << "same" << false;
        QTest::newRow("sound: drugs backup")
            << "sound"
            << "cmdBakupFarma"
            << QStringList{"Su base de datos [FARMACOS.MDB]\r\n se copiará a [FARMACOS.CPY]",
                           "Respaldo completo de [FARMACOS.MDB]"}
            << "same" << false;
        // mainAfter speaks of the main database only, which a drugs restore must leave alone. The
        // drugs file itself is checked in every row; no row is added to it after its copy is made,
        // so a restore brings back the same rows.
        QTest::newRow("sound: drugs restore")
            << "sound"
            << "cmdRestoreFarma"
            << QStringList{RestoreWarningDrugs, "Restaurando: FARMACOS.CPY de fecha *", "Su base de datos *",
                           "Restauración completa de [FARMACOS.MDB]" + ReplacedKept.arg("FARMACOS")}
            << "same" << false;

        // Bytes overwritten in the notes table: the file opens, its pets read, its notes do not.
        // Nothing is written into a file whose compaction failed or was refused.
        QTest::newRow("damaged: repair") << "damaged"
                                         << "cmdRepairConsulta"
                                         << QStringList{PromptMain,
                                                        "Error no. 3049 en compactado de la base de datos.*"}
                                         << "untouched" << false;
        // A failed compaction does not end the backup: the copy prompt still follows, and only
        // then does the copying report its own error. The earlier CPY must survive this, which the
        // test checks by requiring a sound copy at the end.
        QTest::newRow("damaged: backup") << "damaged"
                                         << "cmdBackupConsulta"
                                         << QStringList{"Error no. 3049 en compactado de la base de datos.*",
                                                        BackupMain[0],
                                                        "Error no. 3049 en BackupDbase/Respaldando datos.*"}
                                         << "same" << false;
        QTest::newRow("damaged: restore") << "damaged"
                                          << "cmdRestoreConsulta" << RestoreMain << "restored" << false;
        QTest::newRow("damaged: forced repair")
            << "damaged"
            << "cmdForzarIDRepair" << QStringList{PromptMain, "Error no. 3049 en compactado de la base de datos.*"}
            << "untouched" << false;
        // Cut in half: the file does not even open.
        QTest::newRow("half: repair") << "half"
                                      << "cmdRepairConsulta" << QStringList{OpenFailed} << "untouched" << true;
        QTest::newRow("half: backup") << "half"
                                      << "cmdBackupConsulta" << QStringList{OpenFailed} << "same" << true;
        // The restore does not need to open the file it replaces, so a cut file gives the same
        // boxes as a sound one and the forced repairs stay disabled.
        QTest::newRow("half: restore") << "half"
                                       << "cmdRestoreConsulta" << RestoreMain << "restored" << false;

        // One click shows the "not found" box twice, so it is queued twice. The forced repairs
        // stay disabled, as there is no file to force.
        QTest::newRow("missing: repair") << "missing"
                                         << "cmdRepairConsulta" << QStringList{NotFoundMain, NotFoundMain} << "same"
                                         << false;
        QTest::newRow("missing: forced repair")
            << "missing"
            << "cmdForzarIDRepair" << QStringList{NotFoundMain, NotFoundMain} << "same" << false;
        // Unlike the repair, the backup reports a missing file with the same box as one that does
        // not open, and so also enables the forced repairs.
        QTest::newRow("missing: backup") << "missing"
                                         << "cmdBackupConsulta" << QStringList{OpenFailed} << "same" << true;
        QTest::newRow("missing: restore") << "missing"
                                          << "cmdRestoreConsulta" << RestoreMissingMain << "restored" << false;

        // A file holding SQL of its own (its pets an endless view): not compacted, copied or
        // checked, and the user sent to the import; the restore replaces it.
        QTest::newRow("crafted: repair") << "crafted"
                                         << "cmdRepairConsulta" << QStringList{NotTheProgramsMain} << "untouched"
                                         << false;
        // The plain repair refuses this file before any prompt; the forced one asks first and
        // refuses after the answer. Both leave the bytes alone.
        QTest::newRow("crafted: forced repair")
            << "crafted"
            << "cmdForzarIDRepair" << QStringList{PromptMain, NotTheProgramsMain} << "untouched" << false;
        QTest::newRow("crafted: backup") << "crafted"
                                         << "cmdBackupConsulta" << QStringList{NotTheProgramsMain} << "same" << false;
        QTest::newRow("crafted: restore") << "crafted"
                                          << "cmdRestoreConsulta" << RestoreMain << "restored" << false;

        // Mirvo holds the file: the compaction is refused, and nothing else writes into it either.
        QTest::newRow("busy: repair") << "busy"
                                      << "cmdRepairConsulta" << QStringList{Busy, OpenFailed} << "untouched" << true;
        QTest::newRow("busy: forced repair")
            << "busy"
            << "cmdForzarIDRepair" << QStringList{PromptMain, CopyRefused} << "untouched" << false;
        QTest::newRow("busy: backup") << "busy"
                                      << "cmdBackupConsulta" << QStringList{Busy, OpenFailed} << "same" << true;
        // The restore gets past its warning and is then stopped twice over: the busy box, followed
        // by the error of the restore itself. The database in use must keep its rows, including
        // the late pet.
        QTest::newRow("busy: restore") << "busy"
                                       << "cmdRestoreConsulta"
                                       << QStringList{RestoreWarningMain, Busy,
                                                      "Error no. 3356 en Error recuperando base de datos.\r\n*"}
                                       << "same" << false;
    }
    // Every file the program did not make, however SQLite reads it, is refused by "Reparar y
    // compactar" with the way to the import, and left as it was.
    void compactionRefusesFilesNotThePrograms_data()
    {
        QTest::addColumn<QStringList>("craft");
        // One row for each entry of the shared list, so a craft added there is tested here without
        // further work.
        for (const crafted::Craft& craft : crafted::ProgramFileCrafts())
            QTest::newRow(craft.name) << craft.statements;
    }
    void compactionRefusesFilesNotThePrograms()
    {
        QFETCH(QStringList, craft);
        rfix::makeDatabases();
        // An empty result is required before going on: if the statements had not run, the file
        // would still be the program's own and the refusal would not be tested at all.
        QCOMPARE(crafted::Run(rfix::mainDb(), craft), QString());
        const QByteArray before = rfix::digest(rfix::mainDb());
        openWindow();
        // The only box expected. PromptMain is not queued, so the refusal has to come before the
        // user is asked about the copy.
        mirvotest::boxes().expectMessage(NotTheProgramsMain);
        click(window.get(), "cmdRepairConsulta");
        QCOMPARE(rfix::digest(rfix::mainDb()), before);
        // The compaction keeps its copy of the file in the BAK, so its absence shows that the work
        // never got that far.
        QVERIFY(!QFile::exists(dir + "MIRVODAT.BAK"));
        QCOMPARE(faults::temporaryFiles(dir), QStringList());
    }

    void buttonsOnFixtures()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, clicked);
        QFETCH(QStringList, boxes);
        QFETCH(QString, mainAfter);
        QFETCH(bool, forceEnabled);
        rfix::makeDatabases();
        // Both backups are made while the databases are still sound. Everything that spoils or
        // changes the main file comes after this.
        for (const QString& db : {rfix::mainDb(), rfix::drugDb()})
            dbfiles::ReplaceWithCopy(db, BackupCopyNameFor(db));
        const QStringList backedUp = rfix::contentOf(dir + "MIRVODAT.CPY");
        // Must come after the copy, so that the backup lacks this pet, and before the damage,
        // because the database has to open to take the row.
        addLatePet();
        if (fixture == "damaged") rfix::damageNotesTable(rfix::mainDb());
        if (fixture == "half") rfix::cutInHalf(rfix::mainDb());
        if (fixture == "missing") QFile::remove(rfix::mainDb());
        if (fixture == "crafted")
            QCOMPARE(crafted::Run(rfix::mainDb(), crafted::TableAsEndlessView("Identificacion", {"IDPac", "Mascotas"})),
                     QString());
        // Set before the snapshots, as those read the crafted file too, and in force until the
        // function ends.
        crafted::HangGuard guard(120, "a button on a crafted file");
        // Declared outside the if so that the other process keeps the file open through the click
        // and the checks, not just to the end of the block.
        std::unique_ptr<rfix::OtherProcess> other;
        if (fixture == "busy") {
            other = rfix::OtherProcess::holdingOpen(rfix::mainDb());
            QVERIFY(other->ok());
        }
        // Taken once the fixture is complete and before the window opens, so a change made by the
        // start of the program counts as a change as well.
        const FileState main = FileState::of(rfix::mainDb()), drugs = FileState::of(rfix::drugDb());
        const FileState mainCopy = FileState::of(dir + "MIRVODAT.CPY");
        openWindow();
        // The forced repair buttons start disabled and a disabled button ignores the mouse.
        // Without this the click would do nothing and the row would test nothing.
        if (clicked.startsWith("cmdForzar")) button(window.get(), clicked)->setEnabled(true);
        // Queued before the click because the boxes are answered while it runs: click returns only
        // when the operation is over, which is why the checks can follow at once.
        for (const QString& text : boxes)
            mirvotest::boxes().expectMessage(text);
        click(window.get(), clicked);

        QVERIFY(drugs.unchanged() || drugs.soundWith(drugs.rows));
        // "same" accepts either identical bytes or a rewritten but sound file with the same rows.
        // "untouched" below accepts identical bytes only.
        if (mainAfter == "same") QVERIFY(main.unchanged() || main.soundWith(main.rows));
        if (mainAfter == "untouched") QVERIFY(main.unchanged());
        // The rows must be those read from the CPY before the click. A main database that still
        // holds "Tardío" was not restored and fails here.
        if (mainAfter == "restored")
            QVERIFY(rfix::soundDatabase(rfix::mainDb()) && rfix::contentOf(rfix::mainDb()) == backedUp);
        // The backup copy is a sound database at all times.
        QVERIFY(rfix::soundDatabase(dir + "MIRVODAT.CPY"));
        // Only a backup or restore button may touch this copy. The drugs backup is held to it as
        // well: its name is spelled cmdBakupFarma and so does not contain "Backup".
        if (!clicked.contains("Backup") && !clicked.contains("Restore")) QVERIFY(mainCopy.unchanged());
        // "complet" covers both "completo" and "completa" in the closing boxes. When a backup says
        // it is done, the copy must hold the rows the database had before the click, the late pet
        // included.
        const bool reportedDone = mirvotest::boxes().shown().last().text.contains("complet");
        if (reportedDone && clicked == "cmdBackupConsulta") QCOMPARE(rfix::contentOf(dir + "MIRVODAT.CPY"), main.rows);
        // In the forced rows the test enabled this button itself, so it is expected to be enabled
        // whatever forceEnabled says. The drugs button below was not touched and follows
        // forceEnabled alone.
        QCOMPARE(button(window.get(), "cmdForzarIDRepair")->isEnabled(),
                 forceEnabled || clicked == "cmdForzarIDRepair");
        QCOMPARE(button(window.get(), "cmdForzarFarmaRepair")->isEnabled(), forceEnabled);
        // The import becomes available after any click on the plain repair of the main database,
        // whatever its result, and after no other button.
        QCOMPARE(button(window.get(), "cmdImportingRepair")->isEnabled(), clicked == "cmdRepairConsulta");
        QCOMPARE(faults::temporaryFiles(dir), QStringList());
    }

    // Restoring a damaged database twice: the second restore moves the damaged file the first
    // one kept in the BK2 to the first free numbered name, and its closing box says so.
    void secondRestoreKeepsTheDamagedDatabase_data()
    {
        QTest::addColumn<QString>("clicked");
        // The name without extension, from which the MDB, CPY and BK2 paths are built.
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("warning");
        QTest::newRow("clinical") << "cmdRestoreConsulta" << "MIRVODAT" << RestoreWarningMain;
        QTest::newRow("drugs") << "cmdRestoreFarma" << "FARMACOS" << RestoreWarningDrugs;
    }
    void secondRestoreKeepsTheDamagedDatabase()
    {
        QFETCH(QString, clicked);
        QFETCH(QString, database);
        QFETCH(QString, warning);
        rfix::makeDatabases();
        const QString path = dir + database + ".MDB", cpy = dir + database + ".CPY", bk2 = dir + database + ".BK2";
        dbfiles::ReplaceWithCopy(path, cpy);
        const QByteArray backup = rfix::digest(cpy);
        dao::DatabasePtr db = dao::OpenDatabase(path);
        // Changes the rows of the working file after its copy was made. The database is closed
        // before the file is cut.
        if (database == "MIRVODAT") rfix::addPet(db, QStringLiteral("Tardío"));
        else db->Execute(QStringLiteral("DELETE FROM Farmacos"));
        db->Close();
        rfix::cutInHalf(path);
        // Taken after the cut. This digest is then followed from name to name: first in the BK2,
        // later in the file numbered 2.
        const QByteArray damaged = rfix::digest(path);
        openWindow();
        const QString restored = "Restauración completa de [" + database + ".MDB]" + ReplacedKept.arg(database);
        const QStringList firstBoxes{warning, "Restaurando: *", "Su base de datos *", restored};
        for (const QString& text : firstBoxes)
            mirvotest::boxes().expectMessage(text);
        click(window.get(), clicked);
        // After the first restore the BK2 holds the damaged file and the MDB is the backup, byte
        // for byte.
        QCOMPARE(rfix::digest(bk2), damaged);
        QCOMPARE(rfix::digest(path), backup);

        // The second restore asks the same three things. Only its closing box differs, with a
        // sentence telling where the earlier BK2 went.
        for (const QString& text : firstBoxes.mid(0, 3))
            mirvotest::boxes().expectMessage(text);
        mirvotest::boxes().expectMessage(restored + "\r\nLa que se conservaba de la restauración anterior pasó a " +
                                         database + "-2.BK2.");
        click(window.get(), clicked);
        // The second restore replaced an MDB equal to the backup, so that is what the BK2 now
        // holds, while the damaged file lives on under the numbered name. MDB, BK2 and CPY are
        // therefore all equal to the backup.
        QCOMPARE(rfix::digest(dir + database + "-2.BK2"), damaged);
        for (const QString& file : {path, bk2, cpy})
            QCOMPARE(rfix::digest(file), backup);
        QCOMPARE(faults::temporaryFiles(dir), QStringList());
    }

    void cancelledPrompts_data()
    {
        QTest::addColumn<QString>("clicked");
        QTest::addColumn<QStringList>("boxes"); // the first is answered Cancel
        QTest::addColumn<bool>("byEnter");      // the button given the focus and Enter pressed
        // The compaction's own prompt cancelled: the check still runs (and finds nothing to
        // change); the counter repair does not, on a file that was not compacted.
        QTest::newRow("compaction prompt") << "cmdRepairConsulta" << QStringList{PromptMain, NoOrphans} << false;
        QTest::newRow("compaction prompt, Enter") << "cmdRepairConsulta" << QStringList{PromptMain, NoOrphans} << true;
        QTest::newRow("restore warning") << "cmdRestoreConsulta" << QStringList{RestoreWarningMain} << false;
        QTest::newRow("drugs restore warning, Enter") << "cmdRestoreFarma" << QStringList{RestoreWarningDrugs} << true;
    }
    void cancelledPrompts()
    {
        QFETCH(QString, clicked);
        QFETCH(QStringList, boxes);
        QFETCH(bool, byEnter);
        rfix::makeDatabases();
        dbfiles::ReplaceWithCopy(rfix::mainDb(), dir + "MIRVODAT.CPY");
        dbfiles::ReplaceWithCopy(rfix::drugDb(), dir + "FARMACOS.CPY");
        const QByteArray main = rfix::digest(rfix::mainDb()), drugs = rfix::digest(rfix::drugDb());
        openWindow();
        // takeFirst removes the cancelled box from the list, so the loop that follows queues only
        // the boxes that come after it.
        mirvotest::boxes().expectMessage(boxes.takeFirst(), vb::Cancel);
        for (const QString& text : boxes)
            mirvotest::boxes().expectMessage(text);
        // Enter reaches a button through the keyboard focus and not through a mouse press, so it
        // gets rows of its own with the same boxes and the same result.
        if (byEnter) {
            button(window.get(), clicked)->setFocus();
            QTest::keyClick(button(window.get(), clicked), Qt::Key_Return);
        } else {
            click(window.get(), clicked);
        }
        // Both files must be equal byte for byte, also where the integrity check still ran after
        // the cancelled compaction. No BAK means that no copy was begun, and no BK2 that nothing
        // was replaced.
        QCOMPARE(rfix::digest(rfix::drugDb()), drugs);
        QCOMPARE(rfix::digest(rfix::mainDb()), main);
        QVERIFY(!QFile::exists(dir + "MIRVODAT.BAK"));
        QVERIFY(!QFile::exists(dir + "MIRVODAT.BK2"));
    }

    // While an operation waits at a prompt, other buttons do nothing; "&Salida" ends the
    // program, and what was under way still finishes whole.
    void clicksDuringAnOperation()
    {
        rfix::makeDatabases();
        dbfiles::ReplaceWithCopy(rfix::mainDb(), dir + "MIRVODAT.CPY");
        const QStringList rows = rfix::contentOf(rfix::mainDb());
        openWindow();
        bool clickedInside = false;
        // The function runs while a box is open, inside the outer click on cmdRepairConsulta. A
        // QVERIFY that fails in it leaves only the lambda; clickedInside then stays false and the
        // check after the click reports it.
        mirvotest::WatchingBoxes watch([&](const MessageBoxRequest& r) {
            // The callback also gets the later boxes of the repair; the clicks belong to the first
            // prompt only.
            if (r.prompt != PromptMain) return;
            QVERIFY(window->operationRunning());
            // The list includes cmdRepairConsulta itself: an operation under way must not be
            // started a second time either.
            for (const char* other : {"cmdRestoreConsulta", "cmdBackupConsulta", "cmdRepairFarma", "cmdRepairConsulta"})
                click(window.get(), other);
            click(window.get(), "cmdExit");
            clickedInside = true;
        });
        // Exactly the boxes of an undisturbed repair. Had one of the inner clicks started
        // something, its boxes would come on top of these.
        mirvotest::boxes().expectMessage(PromptMain).expectMessage(Compacted).expectMessage(NoOrphans);
        click(window.get(), "cmdRepairConsulta");
        QVERIFY(clickedInside);
        // The program has been told to end, yet the repair shown above ran to its last box and
        // left a sound database with all its rows.
        QVERIFY(ProgramEnded());
        QVERIFY(!window->operationRunning());
        QVERIFY(rfix::soundDatabase(rfix::mainDb()));
        QCOMPARE(rfix::contentOf(rfix::mainDb()), rows);
        // A restore would have kept the replaced file in a BK2, so its absence shows that the
        // click on cmdRestoreConsulta had no effect.
        QVERIFY(!QFile::exists(dir + "MIRVODAT.BK2"));
        QVERIFY(button(window.get(), "cmdRestoreConsulta")->isEnabled());
    }

    // A note without a time (as older and damaged files hold) does not stop the repair: it is
    // left as it is, and the check's other repairs are kept.
    void noteWithoutTimeThroughRepair()
    {
        rfix::makeDatabases(2);
        // Note 1 loses its time and note 2 gets one without the leading zero. The second gives the
        // check something to repair, so that the test can see that repair kept in spite of the
        // first.
        rfix::execRaw(rfix::mainDb(), {"UPDATE Historias SET HoraDeLaHistoria = NULL WHERE IDHistoria = 1",
                                       "UPDATE Historias SET HoraDeLaHistoria = '9:05' WHERE IDHistoria = 2"});
        openWindow();
        mirvotest::boxes().expectMessage(PromptMain).expectMessage(Compacted).expectMessage(NoOrphans);
        click(window.get(), "cmdRepairConsulta");
        QVERIFY(!Tools().CancelFlag);
        // Rows come as column values joined by a bar. The missing time stays Null, while 9:05 has
        // become 09:05.
        QCOMPARE(rfix::rowsOf(rfix::mainDb(), "SELECT IDHistoria, HoraDeLaHistoria FROM Historias ORDER BY 1"),
                 QStringList({"1|Null", "2|09:05"}));
        QVERIFY(rfix::soundDatabase(rfix::mainDb()));
        // Nothing else changed in the folder: the compaction's copy of the file as it was, and the
        // note without a time still in it.
        QCOMPARE(QDir(AppFolder()).entryList({"*.MDB", "*.BAK", "*.mdb", "*.txt"}, QDir::Files, QDir::Name),
                 QStringList({"FARMACOS.MDB", "MIRVODAT.BAK", "MIRVODAT.MDB"}));
        // The BAK still has 9:05 without the zero, which shows that the copy was taken before the
        // check corrected the time.
        QCOMPARE(rfix::rowsOf(AppFolder() + "MIRVODAT.BAK", "SELECT IDHistoria, HoraDeLaHistoria FROM Historias ORDER BY 1"),
                 QStringList({"1|Null", "2|9:05"}));
    }

    // The next pet gets one above the largest key, however the rows were added; 1 in an empty
    // table, without a box.
    // The repair never lowers the counter: a counter ahead of the keys stands for numbers given
    // to pets since deleted (their photos carry them) and is kept.
    void counterRepair_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("counter"); // the next number the file gives before the repair
        QTest::addColumn<int>("next");
        // The largest of the keys is 9, although it was not added last, so the next number is 10.
        // Taking the last key added, 3, would give 4, a number below existing pets.
        QTest::newRow("next to the keys, added out of key order") << QList<int>{5, 2, 9, 3} << 10 << 10;
        QTest::newRow("ahead, added out of key order") << QList<int>{5, 2, 9, 3} << 50 << 50;
        QTest::newRow("no pets, numbers given before") << QList<int>{} << 50 << 50;
    }
    void counterRepair()
    {
        QFETCH(QList<int>, keys);
        QFETCH(int, counter);
        QFETCH(int, next);
        // Starts without pets, so the keys in the table are just those of the row; with an empty
        // list the loop below adds none.
        rfix::makeDatabases(0);
        dao::DatabasePtr db = dao::OpenDatabase(rfix::mainDb());
        for (int key : keys)
            db->Execute("INSERT INTO Identificacion (IDPac, Mascotas, Propietario) VALUES (?, ?, 'Ana')", 0,
                        {key, QStringLiteral("Mascota %1").arg(key)});
        // Set after the inserts, so that the counter has the value of the row at the moment of the
        // repair whatever the explicit keys did to it. The first number is the next one to give,
        // the second the step.
        db->Execute(QStringLiteral("ALTER TABLE Identificacion ALTER COLUMN IDPac COUNTER (%1,1)").arg(counter));
        db->Close();
        openWindow();
        mirvotest::boxes().expectMessage(PromptMain).expectMessage(Compacted);
        click(window.get(), "cmdRepairConsulta");
        db = dao::OpenDatabase(rfix::mainDb());
        // The counter is checked by its effect: a real pet is added after the repair and its key
        // compared. The cast gives both sides the same type, as QCOMPARE requires.
        QCOMPARE(rfix::addPet(db, QStringLiteral("Nueva")), qint64(next));
        db->Close();
    }

private:
    // Cuts the three letters of the extension and keeps the dot: MIRVODAT.MDB becomes
    // MIRVODAT.CPY. It fits only names whose extension has three letters.
    static QString BackupCopyNameFor(const QString& db) { return db.chopped(3) + "CPY"; }
};
// The moc include that follows has to stay, because the class with Q_OBJECT is defined in a source
// file and not in a header.
MIRVO_TEST_CLASS(FrmRestavoTest)

#include "tst_frmrestavo.moc"
