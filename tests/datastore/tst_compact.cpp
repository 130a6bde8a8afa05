/*
 * Runs CompactRepairDbase on real database files and checks what it leaves on disk, what it tells
 * the user and how it sets CancelFlag. The run under test goes in a fixed order: trial open,
 * confirmation if asked, safety copy to the .BAK, compaction into a temporary file, replacement of
 * the database. Tests queue the message boxes they expect before the call, since the call blocks
 * on them, and break one step through a lock, a write hook, a read-only file or a full disk.
 * Digests taken beforehand then show whether the database or its safety copy changed.
 */
#include "core/globals.h"
#include "core/showerror.h"
#include "datastore/compact.h"
#include "datastore/dbcheck.h"
#include "platform/sys/dbfiles.h"
#include "datastore/schema.h"
#include "support/craftedschema.h"
#include "support/damagedfile.h"
#include "support/faults.h"
#include "fixtures.h"
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/vberror.h"
#include "platform/ui/boxes.h"
#include "support/testenv.h"
#include "support/looseschema.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace dao;

class CompactTest : public mirvotest::ProgramTest {
    Q_OBJECT
    QString dir;
    // Full paths of the database and its safety copy, set anew in init() for each test. A test
    // that needs an earlier safety copy writes one itself.
    QString db;
    QString bak;

    // A clinical database with 300 pets of which 250 were deleted again: room to compact.
    void makeFixture()
    {
        fixtures::makeDatabases();
        DatabasePtr d = fixtures::openMain();
        d->BeginTrans();
        // One transaction around the 300 inserts spares a commit for each pet.
        for (int i = 0; i < 300; ++i)
            fixtures::addPet(d, QStringLiteral("Mascota %1").arg(i));
        d->CommitTrans();
        // The rows go in numbered from 1, so 1 to 50 stay and 51 to 300 leave free pages behind.
        // The counts of 50 in the tests below rest on this.
        d->Execute("DELETE FROM Identificacion WHERE IDPac > 50");
        d->Close();
    }
    // Counts by reading the rows back, so it also proves that the file at path still opens. It
    // takes a path because the safety copy is counted with it too.
    static int petCount(const QString& path)
    {
        return fixtures::rowsOf(path, "SELECT IDPac FROM Identificacion").size();
    }

private slots:
    void init()
    {
        // This slot hides the one of the base class, so Qt Test would not run the base's set-up
        // unless it is called here. It comes before the program folder is asked for.
        ProgramTest::init();
        dir = AppFolder();
        db = dir + "MIRVODAT.MDB";
        bak = dir + "MIRVODAT.BAK";
    }

    void silentSuccess()
    {
        makeFixture();
        // A safety copy already there must be replaced without a question; the digest of bak below
        // proves that it was.
        fixtures::writeFile(bak, "an older safety copy");
        const QByteArray before = fixtures::digest(db);
        const qint64 sizeBefore = QFileInfo(db).size();
        // A variable rather than a literal, because the call can turn it to true, as damagedFile()
        // shows. Here it must stay false.
        bool ask = false;
        CompactRepairDbase(db, ask);
        QVERIFY(!Prog().CancelFlag);
        QVERIFY(!ask);
        QVERIFY(mirvotest::boxes().shown().isEmpty());
        QCOMPARE(fixtures::digest(bak), before);
        // Smaller only because 250 of the 300 pets were deleted; on a database without free pages
        // this check would prove nothing.
        QVERIFY(QFileInfo(db).size() < sizeBefore);
        QCOMPARE(petCount(db), 50);
        QCOMPARE(faults::temporaryFiles(dir), QStringList());
        // The compacted file is a sound database of this program.
        DatabasePtr d = OpenDatabase(db, true);
        QCOMPARE(d->Version(), CurrentFormatVersion);
        d->Close();
    }

    void askedSuccessWithRelativePath()
    {
        makeFixture();
        // Cleared by hand so that the check after the run can only fail through a flag the run
        // itself raised.
        Prog().CancelFlag = false;
        mirvotest::boxes()
            .expectMessage("Su base de datos MIRVODAT.MDB\r\n se copiará a: MIRVODAT.BAK")
            .expectMessage("Compactación y reparación completa.");
        // The bare name must lead to the file in the program folder, and the safety copy must land
        // beside it: the checks below use the full paths.
        CompactRepairDbase("MIRVODAT.MDB", true);
        QVERIFY(!Prog().CancelFlag);
        const auto shown = mirvotest::boxes().shown();
        QCOMPARE(shown[0].title, QStringLiteral("Compactando la Base de Datos"));
        QCOMPARE(shown[0].style, vb::Information | vb::OKCancel);
        QCOMPARE(shown[1].style, int(vb::Information));
        QVERIFY(QFile::exists(bak));
        QCOMPARE(petCount(db), 50);
    }

    void cancelChangesNothing()
    {
        makeFixture();
        const QByteArray before = fixtures::digest(db);
        // The answer is given with the expected box. The other tests name none, and their runs go
        // on past the confirmation.
        mirvotest::boxes().expectMessage("Su base de datos *", vb::Cancel);
        CompactRepairDbase(db, true);
        // Cancelling raises the same flag as a failure, so a caller reads it as "not compacted",
        // whatever the reason.
        QVERIFY(Prog().CancelFlag);
        QCOMPARE(fixtures::digest(db), before);
        QVERIFY(!QFile::exists(bak));
    }

    void missingDatabase()
    {
        // Sets the paths without making any database, unlike makeFixture().
        fixtures::setPaths();
        mirvotest::boxes().expectMessage("No se encuentra la base de datos. " + db);
        CompactRepairDbase(db, false);
        QVERIFY(Prog().CancelFlag);
        QCOMPARE(mirvotest::boxes().shown().last().style, int(vb::Information));
        QVERIFY(!QFile::exists(bak));
        // The trial open must not create an empty database where there was none.
        QVERIFY(!QFile::exists(db));
    }

    void openByAnotherProcess()
    {
        makeFixture();
        const QByteArray before = fixtures::digest(db);
        fixtures::OtherProcessLock other(db);
        QVERIFY(other.ok());
        // The only box expected although the run is asked for: the lock is met at the trial open,
        // before the confirmation and before any copy.
        mirvotest::boxes().expectMessage("Otro equipo de computo está usando la base de datos.\r\n"
                                         "No es posible hacer copia de la base de datos.");
        CompactRepairDbase(db, true);
        QVERIFY(Prog().CancelFlag);
        QCOMPARE(mirvotest::boxes().shown().last().style, int(vb::Critical));
        QCOMPARE(fixtures::digest(db), before);
        QVERIFY(!QFile::exists(bak));
    }

    // A file that is no database: the unexpected open error is told, the caller's ask becomes
    // True, the confirmation follows, and the failed compaction leaves the file as it was.
    void damagedFile()
    {
        fixtures::setPaths();
        // Two pages of 4096 bytes without a valid header, so the very first open fails.
        fixtures::writeFile(db, QByteArray(8192, 'z'));
        mirvotest::boxes()
            .expectMessage("Se generó un error 3049 al intentar abrir la base de datos: \r\n" + db +
                           "\r\nSe intentará su reparación. En caso de persistir el error deberá\r\n"
                           "intentar repararla con el programa restavo que se encuentra\r\n"
                           "en la misma carpeta que este programa.")
            .expectMessage("Su base de datos *")
            .expectMessage("Error no. 3049 en compactado de la base de datos.*");
        // Starts silent, yet the confirmation is expected above: the open error switches the rest
        // of the run to asking.
        bool ask = false;
        CompactRepairDbase(db, ask);
        QVERIFY(ask);
        QVERIFY(Prog().CancelFlag);
        // Equal digests show that the safety copy is taken before the compaction is tried, even of
        // a file that cannot be opened.
        QCOMPARE(fixtures::digest(db), fixtures::digest(bak));
        QCOMPARE(QFileInfo(db).size(), 8192);
        QCOMPARE(faults::temporaryFiles(dir), QStringList());
    }

    // A damage the compaction copies as it reads (a notes leaf written over another) is found in
    // the compacted copy and told in the program's words alone; the database stays as it was.
    void damageFoundInTheCompactedCopyIsToldPlainly()
    {
        fixtures::makeDatabases();
        // The 300 notes of 200 characters make some 60,000 characters, far more than one page
        // holds, so the table has several leaves to damage. An empty result from Run means the SQL
        // succeeded.
        QCOMPARE(crafted::Run(db, {"INSERT INTO Identificacion (IDPac, Mascotas, Propietario) VALUES (1, 'Rex', 'Ana')",
                                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                                   "INSERT INTO Historias (IDHistoria, IDPac, Historia) SELECT i, 1, "
                                   "printf('%.*c', 200, 'x') FROM n"}),
                 QString());
        damage::leafOverLeaf(db, "Historias", 1, 2);
        const QByteArray before = fixtures::digest(db);
        // The second text has no closing "*", so anything added after the advice, such as the
        // engine's own wording, would fail the match.
        mirvotest::boxes()
            .expectMessage("Su base de datos *")
            .expectMessage("Error no. 3049 en compactado de la base de datos.\r\n" + dao::JetErrorText(3049) + "\r\n" +
                           ErrorAdvice(3049));
        bool ask = true;
        CompactRepairDbase(db, ask);
        QVERIFY(Prog().CancelFlag);
        QCOMPARE(fixtures::digest(db), before);
        QCOMPARE(faults::temporaryFiles(dir), QStringList());
    }

    // A file holding SQL of its own is not the program's: never compacted or copied, told when
    // the compaction was asked for, silent at the exit (the open that met it has told).
    void fileHoldingSqlOfItsOwn_data()
    {
        QTest::addColumn<bool>("ask");
        QTest::newRow("asked") << true;
        QTest::newRow("silent") << false;
    }
    void fileHoldingSqlOfItsOwn()
    {
        QFETCH(bool, ask);
        makeFixture();
        // Puts a view that never ends in place of the table the pets are read from. Whoever
        // queries it before checking the file would hang.
        QCOMPARE(crafted::Run(db, crafted::TableAsEndlessView("Identificacion", {"IDPac", "Mascotas"})), QString());
        const QByteArray before = fixtures::digest(db);
        if (ask)
            mirvotest::boxes().expectMessage("La base de datos [MIRVODAT.MDB] no es una base de datos válida de Mirvo: contiene elementos que Mirvo "
                                             "no crea.\r\nRepárela con el botón \"Reparar por importación\"*");
        // Turns such a hang into a failed test instead of a test run that never finishes.
        crafted::HangGuard guard(120, "the compaction of a crafted file");
        CompactRepairDbase(db, ask);
        QVERIFY(Prog().CancelFlag);
        QCOMPARE(fixtures::digest(db), before);
        QVERIFY(!QFile::exists(bak));
        QCOMPARE(faults::temporaryFiles(dir), QStringList());
    }

    // A file the program may read but not write: told as an unexpected open error, then the
    // compaction is tried after the confirmation, fails, and leaves the file as it was.
    void readOnlyDatabase()
    {
        makeFixture();
        const QByteArray before = fixtures::digest(db);
        // Given the file and not its folder, so the safety copy can still be written beside it.
        // Reading is enough to make that copy, hence the equal digest of bak below.
        faults::ReadOnlyFolder readOnly(db);
        if (!readOnly.ok()) QSKIP("cannot make a file read-only here");
        mirvotest::boxes()
            .expectMessage("Se generó un error 3051 al intentar abrir la base de datos: \r\n" + db +
                           "\r\nSe intentará*")
            .expectMessage("Su base de datos *")
            .expectMessage("Error no. 3051 en compactado de la base de datos.*");
        bool ask = false;
        CompactRepairDbase(db, ask);
        QVERIFY(ask);
        QVERIFY(Prog().CancelFlag);
        QCOMPARE(fixtures::digest(db), before);
        QCOMPARE(fixtures::digest(bak), before);
        QCOMPARE(faults::temporaryFiles(dir), QStringList());
    }

    // A failure at each step leaves the database intact and readable, and is never reported as
    // done.
    void faultsKeepTheDatabase_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        // "%1" stands twice in this text; one arg(dir) fills both places.
        QTest::newRow("disk full on the safety copy")
            << "bak" << QString("Error no. 61 en copiado de %1MIRVODAT.MDB a %1MIRVODAT.BAK.*");
        QTest::newRow("disk full on the compaction")
            << "compact" << QString("Error no. 61 en compactado de la base de datos.*");
        QTest::newRow("read-only folder") << "readonly"
                                          << QString("Se generó un error al intentar respaldar la base de datos "
                                                     "%1MIRVODAT.MDB\r\nCierre por favor todas las aplicaciones que "
                                                     "tenga abiertas.\r\nAntes de volver a intentarlo.");
    }
    void faultsKeepTheDatabase()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        makeFixture();
        fixtures::writeFile(bak, "older");
        const QByteArray before = fixtures::digest(db);
        const QByteArray bakBefore = fixtures::digest(bak);
        std::unique_ptr<faults::ReadOnlyFolder> ro;
        if (fault == "readonly") {
            ro = std::make_unique<faults::ReadOnlyFolder>(dir);
            if (!ro->ok()) QSKIP("cannot make a folder read-only here");
        } else {
            // The two disk faults differ only in the file whose write fails: the safety copy
            // itself, or the temporary file the compaction writes.
            const QString target = fault == "bak" ? bak : dbfiles::TemporaryNameFor(db, "compact");
            // The target is captured by value because it goes out of scope before the run calls
            // the hook. Writes to other files pass untouched, so the steps before the chosen one
            // succeed.
            dbfiles::SetWriteHookForTests([target](const QString& t, qint64) {
                if (t == target) RaiseVbError(vberr::DiskFull);
            });
        }
        // The compaction text has no "%1", and arg() on it would print a Qt warning.
        mirvotest::boxes().expectMessage(message.contains("%1") ? message.arg(dir) : message);
        CompactRepairDbase(db, false);
        // Makes the folder writable again before the files are examined; for the two disk faults
        // it does nothing.
        ro.reset();
        QVERIFY(Prog().CancelFlag);
        QCOMPARE(fixtures::digest(db), before);
        QCOMPARE(petCount(db), 50);
        // A failure at or before the safety copy must keep the older one. When the compaction
        // fails, the copy is already complete, so bak holds the database as it was.
        if (fault != "compact")
            QCOMPARE(fixtures::digest(bak), bakBefore);
        else
            QCOMPARE(fixtures::digest(bak), before);
        QCOMPARE(faults::temporaryFiles(dir), QStringList());
            }

    // Another workstation opens the file while the confirmation is on screen: the safety copy
    // is not made of a file being written, the older one stays, and the user is told.
    void openedWhileAsking()
    {
        makeFixture();
        fixtures::writeFile(bak, "older");
        const QByteArray before = fixtures::digest(db);
        mirvotest::boxes()
            .expectMessage("Su base de datos *")
            .expectMessage("Se generó un error al intentar respaldar la base de datos " + db +
                           "\r\nCierre por favor todas las aplicaciones que tenga abiertas.\r\nAntes de volver a "
                           "intentarlo.");
        // Declared outside the block so that the lock outlives both the box that takes it and the
        // whole run.
        std::unique_ptr<fixtures::OtherProcessLock> other;
        {
            // The lock is taken while the confirmation is showing, when the trial open has already
            // succeeded. Only a second check just before the copy can notice it.
            fixtures::WatchingBoxes boxes([&](const MessageBoxRequest& r) {
                if (r.prompt.startsWith("Su base de datos"))
                    other = std::make_unique<fixtures::OtherProcessLock>(db, true);
            });
            CompactRepairDbase(db, true);
        }
        QVERIFY(other && other->ok());
        // Released before the database is read again below.
        other.reset();
        QVERIFY(Prog().CancelFlag);
        // Hashed here from the known content, in the form fixtures::digest gives: SHA-1 in
        // hexadecimal.
        QCOMPARE(fixtures::digest(bak), QCryptographicHash::hash("older", QCryptographicHash::Sha1).toHex());
        QCOMPARE(fixtures::digest(db), before);
        QCOMPARE(petCount(db), 50);
    }

    // Between the compaction and the replacement: a damaged compacted file, a write by somebody
    // else, another process holding the file. The database keeps what it has, that write
    // included, and the compacted file is thrown away.
    void faultsBeforeTheReplacement_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("petsAfter");
        QTest::newRow("compacted file damaged") << "damaged"
                                                << "Error no. 3049 en compactado de la base de datos.*" << 50;
        // 51 is the 50 pets of the fixture plus the one added by the hook. A replacement made
        // regardless would lose that pet and give 50.
        QTest::newRow("written meanwhile")
            << "written"
            << "Error no. 70 en  eliminando la base de datos durante el compactado.\r\n*" << 51;
        QTest::newRow("held by another process")
            << "held"
            << "Error no. 3356 en  eliminando la base de datos durante el compactado.\r\n*" << 50;
    }
    void faultsBeforeTheReplacement()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QFETCH(int, petsAfter);
        makeFixture();
        // The name the run will use for its compacted file, worked out beforehand so that the hook
        // can recognise it.
        const QString compacted = dbfiles::TemporaryNameFor(db, "compact");
        std::unique_ptr<fixtures::OtherProcessLock> other;
        bool struck = false;
        dbfiles::SetWriteHookForTests([&](const QString& t, qint64 written) {
            // Lets pass other files, the call made before anything is written, and later calls
            // once the fault has struck, so it strikes just once.
            if (t != compacted || written == 0 || struck) return;
            struck = true; // the compaction is written: the database is closed again
            if (fault == "damaged") {
                QFile f(compacted);
                if (f.open(QIODevice::ReadWrite)) {
                    // The header page stays valid, so the damage shows only when the pages behind
                    // it are read, not from a glance at the start of the file.
                    f.seek(4096); // every page but the first
                    f.write(QByteArray(int(f.size() - 4096), '\x5a'));
                }
            } else if (fault == "written") {
                // A complete write through the program's own layer, closed again: no lock remains,
                // and only a change in the file itself can give it away.
                DatabasePtr d = fixtures::openMain();
                fixtures::addPet(d, "Escrita entretanto");
                d->Close();
            } else {
                other = std::make_unique<fixtures::OtherProcessLock>(db);
            }
        });
        mirvotest::boxes().expectMessage(message);
        CompactRepairDbase(db, false);
        // Without this, a hook that never met its file would leave the fault untested.
        QVERIFY(struck);
        if (other) QVERIFY(other->ok());
        other.reset();
        QVERIFY(Prog().CancelFlag);
        QCOMPARE(petCount(db), petsAfter);
        // The safety copy was made before the fault, so it has 50 pets even where the database now
        // has 51.
        QCOMPARE(petCount(bak), 50);
        QVERIFY(!QFile::exists(compacted));
        CheckDatabaseFile(db);
    }

    // A real small file system that fills up: at the safety copy, or at the compaction.
    void realFullDisk_data()
    {
        // With a database of 200,000 bytes, 0.5 leaves 100,000 and the safety copy fails. 1.5
        // leaves 300,000: the copy takes 200,000 and the remaining 100,000 are too few for the
        // compaction.
        QTest::addColumn<double>("room"); // free space left, in database sizes
        QTest::addColumn<QString>("message");
        QTest::newRow("the safety copy does not fit") << 0.5 << "Error no. 61 en copiado de *";
        // The number differs from the 61 of the safety copy: there a plain file copy fails, here
        // the database engine reports the full disk.
        QTest::newRow("the compaction does not fit")
            << 1.5 << QString("Error no. %1 en compactado de la base de datos.*").arg(jet::DiskFull);
    }
    void realFullDisk()
    {
        // The table of the file's own only fills the disk here.
        const mirvotest::LooseSchema loose;
        QFETCH(double, room);
        QFETCH(QString, message);
        fixtures::setPaths();
        const QString small = dir + "small/";
        faults::SmallDisk disk(small, 1024);
        if (!disk.ok()) QSKIP("mounting a small file system is not allowed here");
        const QString path = small + "MIRVODAT.MDB";
        {
            DatabasePtr d = CreateDatabase(path);
            d->Execute("CREATE TABLE Datos (Texto MEMO)");
            RecordsetPtr rs = d->OpenRecordset("Datos", dbOpenDynaset);
            d->BeginTrans();
            // Nine texts of 10,000 characters, none deleted, so the compacted file comes out about
            // as large as the original and cannot fit in half its size.
            for (int i = 0; i < 9; ++i) {
                rs->AddNew();
                rs->SetValue("Texto", QString(10000, QChar('a' + i)));
                rs->Update();
            }
            d->CommitTrans();
            d->Close();
        }
        const QByteArray before = fixtures::digest(path);
        // Measured after the database is closed, when its size is final.
        QVERIFY(disk.leaveFree(qint64(QFileInfo(path).size() * room)));
        mirvotest::boxes().expectMessage(message);
        CompactRepairDbase(path, false);
        QVERIFY(Prog().CancelFlag);
        QCOMPARE(fixtures::digest(path), before);
        QCOMPARE(fixtures::rowsOf(path, "SELECT Texto FROM Datos").size(), 9);
        // Only with room for more than one database was the safety copy finished; with 0.5 there
        // is none to compare.
        if (room > 1) QCOMPARE(fixtures::digest(small + "MIRVODAT.BAK"), before);
        // The partly written file must be removed as well, or it would keep the full disk full.
        QCOMPARE(faults::temporaryFiles(small), QStringList());
    }
};
MIRVO_TEST_CLASS(CompactTest)

#include "tst_compact.moc"
