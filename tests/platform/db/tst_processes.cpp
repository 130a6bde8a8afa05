// Two processes on one file: exclusive opens, a writer that holds its lock, and a writer
// killed in the middle of a transaction. The other process is this test program started
// again with MIRVO_DB_HELPER set: it does its part, says "ready" and waits.
#include "dbfixture.h"
#include "platform/sys/appfolder.h"
#include "support/freshfoldertest.h"
#include "support/testenv.h"
#include "support/testmain.h"
#include "support/vberrors.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <sqlite3.h>
#include <string>
#include <unistd.h>

using mirvotest::VbErrorNumberOf;

namespace {

// The helper side, run before the test main when asked for.
int runHelper()
{
    // An empty role means an ordinary test run, so the function returns and the test main goes on.
    // With a role set it does not return: the helper leaves through _exit or, as killme, waits
    // until a signal ends it.
    const QByteArray role = qgetenv("MIRVO_DB_HELPER");
    if (role.isEmpty()) return 0;
    const QString path = QString::fromLocal8Bit(qgetenv("MIRVO_DB_PATH"));
    try {
        // Only the exclusive role asks for the file alone. The role shared has no branch of its
        // own: it opens the file, reports and waits for its input to end.
        dao::DatabasePtr db = dao::OpenDatabase(path, role == "exclusive");
        if (role == "writer") {
            db->BeginTrans();
            db->Execute("UPDATE Pets SET Sexo = 'H'");
        }
        if (role == "killme") {
            db->BeginTrans();
            db->Execute("DELETE FROM Pets");
            db->Execute("DELETE FROM Notes");
            // More than the page cache holds, so that changes reach the file before the commit.
            for (int i = 0; i < 10000; ++i)
                db->Execute("INSERT INTO Notes (IDHistoria, IDPac, HistoriaT) VALUES (?, 1, ?)", 0,
                            {i + 1, QString(500, QChar('a' + i % 26))});
        }
        std::printf("ready\n");
        // Standard output is a pipe here and so fully buffered; without the flush the word would
        // stay in this process while the test waits for it.
        std::fflush(stdout);
        if (role == "killme")
            for (;;)
                ::pause();
        std::string line;
        // Returns at a line or at the end of input, which Helper::finish brings about by closing
        // the write channel. Until then the connection, and for the writer its open transaction
        // with the lock, stays as it is.
        std::getline(std::cin, line);
        if (db->InTransaction()) db->Rollback();
        db->Close();
    } catch (const VbError& e) {
        std::printf("error %d\n", e.number());
        std::fflush(stdout);
        ::_exit(1);
    }
    ::_exit(0);
}
// Initialising this constant runs the helper before main is entered, so a process started with a
// role does not get as far as running tests.
[[maybe_unused]] const int helperRan = runHelper();

struct Helper {
    QProcess process;
    // True only when the helper's output begins with ready. False covers a process that did not
    // start, one that gave no answer in 30 seconds and one that printed an error line, whose
    // number the test then reads from lastOutput.
    bool start(const QString& role, const QString& path)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MIRVO_DB_HELPER", role);
        env.insert("MIRVO_DB_PATH", path);
        process.setProcessEnvironment(env);
        process.setProgram(QCoreApplication::applicationFilePath());
        process.start();
        if (!process.waitForStarted(10000)) return false;
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (!out.contains("\n") && t.elapsed() < 30000) {
            process.waitForReadyRead(1000);
            out += process.readAllStandardOutput();
        }
        lastOutput = out;
        return out.startsWith("ready");
    }
    QByteArray lastOutput;
    // Closes the helper's input, so that it rolls back and closes the file itself; kill is for one
    // that has not gone after ten seconds. Nothing happens once the process has ended, so a test
    // may call this and leave the destructor to call it again.
    void finish()
    {
        if (process.state() == QProcess::NotRunning) return;
        process.closeWriteChannel();
        if (!process.waitForFinished(10000)) process.kill();
    }
    ~Helper()
    {
        finish();
        // kill only sends the signal, so the destructor waits once more before the QProcess is
        // destroyed.
        process.waitForFinished(5000);
    }
};

} // namespace

class ProcessesTest : public dbtest::SampleFileTest {
    Q_OBJECT
private slots:
    void init()
    {
        SampleFileTest::init();
        // Five pets, Rex being number 1, and below them one note. The connection is closed again
        // because the tests ask for the file exclusively from another process.
        dao::DatabasePtr db = dbtest::createSampleWithPets(path, {"Rex", "Misi", "Toby", "Kira", "Bruno"});
        db->Execute("INSERT INTO Notes (IDHistoria, IDPac, HistoriaT) VALUES (1, 1, 'vacuna')");
        db->Close();
    }
    void cleanup()
    {
        FreshFolderTest::cleanup();
        // The timeout is not tied to one connection, so the 300 set by blockedWriterGetsLockNumber
        // would otherwise carry over into the tests after it.
        dao::SetLockTimeout(5000);
    }

    void exclusiveKeepsTheOtherProcessOut()
    {
        Helper other;
        QVERIFY(other.start("exclusive", path));
        QCOMPARE(VbErrorNumberOf([&] { dao::OpenDatabase(path); }), jet::CannotOpen);
        QCOMPARE(VbErrorNumberOf([&] { dao::OpenDatabase(path, true); }), jet::ExclusiveByOther);
        QCOMPARE(VbErrorNumberOf([&] { dao::CompactDatabase(path, AppPath("c.mdb")); }), jet::ExclusiveByOther);
        other.finish();
        DBTRY(dao::OpenDatabase(path, true)->Close();)
    }

    // A hold keeps every other process out, even of a file that is no database; the process
    // that holds it opens and compacts the file as usual, and once it lets go others get in.
    void holdKeepsOthersOutAndLetsItsOwnerIn()
    {
        {
            Helper other;
            QVERIFY(other.start("shared", path));
            QCOMPARE(VbErrorNumberOf([&] { dao::HoldFile(path); }), jet::ExclusiveByOther);
        }
        {
            dao::FileHoldPtr hold = dao::HoldFile(path);
            for (const char* role : {"shared", "exclusive"}) {
                Helper other;
                // Refused by the hold, the helper prints its error line and exits by itself, so
                // start gives false and lastOutput has the number: 3051 for the shared open, 3356
                // for the exclusive one.
                QVERIFY(!other.start(role, path));
                QCOMPARE(other.lastOutput.trimmed(),
                         QByteArray(role == QByteArray("shared") ? "error 3051" : "error 3356"));
            }
            QCOMPARE(VbErrorNumberOf([&] { dao::HoldFile(path); }), jet::ExclusiveByOther);
            DBTRY({
                dao::DatabasePtr db = dao::OpenDatabase(path, true);
                dao::OpenDatabase(path)->Close();
                db->Close();
                dao::CompactDatabase(path, AppPath("compacted.mdb"));
            })
        }
        Helper other;
        QVERIFY(other.start("shared", path));
        other.finish();

        const QString junk = AppPath("junk.mdb");
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
        f.close();
        // Holding does not look at the content. This process gets past its own hold and meets the
        // junk, while the helper is stopped at the hold and gets the same 3051 as for a real
        // database.
        dao::FileHoldPtr hold = dao::HoldFile(junk);
        QCOMPARE(VbErrorNumberOf([&] { dao::OpenDatabase(junk, true); }), jet::DatabaseDamaged);
        Helper shut;
        QVERIFY(!shut.start("shared", junk));
        QCOMPARE(shut.lastOutput.trimmed(), QByteArray("error 3051"));
    }

    void sharedUserRefusesExclusive()
    {
        Helper other;
        QVERIFY(other.start("shared", path));
        QCOMPARE(VbErrorNumberOf([&] { dao::OpenDatabase(path, true); }), jet::ExclusiveByOther);
        DBTRY(dao::OpenDatabase(path)->Close();)
        other.finish();
        DBTRY(dao::OpenDatabase(path, true)->Close();)
    }

    // A writer that keeps its transaction open: reads go on, writes wait for the timeout and
    // then fail with the lock numbers.
    void blockedWriterGetsLockNumber()
    {
        dao::SetLockTimeout(300);
        dao::DatabasePtr db = dao::OpenDatabase(path);
        Helper other;
        QVERIFY(other.start("writer", path));
        // With pessimistic locking Edit already needs the lock and fails; after
        // SetLockEdits(false) Edit succeeds and the failure moves to Update. The wait is held to
        // at least 250 against a timeout of 300, which leaves some slack for the timers.
        DBTRY({
            dao::RecordsetPtr rs = db->OpenRecordset("SELECT * FROM Pets ORDER BY Mascotas", dao::dbOpenDynaset);
            QCOMPARE(rs->RecordCount(), 5);
            QVERIFY(dao::IsNull(rs->Value("Sexo"))); // the other's change is not committed
            QElapsedTimer t;
            t.start();
            QCOMPARE(VbErrorNumberOf([&] { db->Execute("DELETE FROM Notes", dao::dbFailOnError); }), jet::RecordLocked);
            QVERIFY(t.elapsed() >= 250);
            QCOMPARE(VbErrorNumberOf([&] { rs->Edit(); }), jet::RecordLocked); // pessimistic
            rs->SetLockEdits(false);
            rs->Edit();
            rs->SetValue("Sexo", "M");
            QCOMPARE(VbErrorNumberOf([&] { rs->Update(); }), jet::RecordLocked);
            rs->CancelUpdate();
            QCOMPARE(VbErrorNumberOf([&] { db->Execute("ALTER TABLE Pets ALTER COLUMN IDPac COUNTER (50,1)", 128); }),
                     jet::InvalidFieldType);
        })
        other.finish();
        DBTRY({
            db->Execute("DELETE FROM Notes", dao::dbFailOnError);
            QCOMPARE(db->RecordsAffected(), 1LL);
        })
    }

    // kill -9 in the middle of a transaction leaves the file whole, as before the transaction.
    void killedWriterLeavesDataAsBefore()
    {
        Helper other;
        QVERIFY(other.start("killme", path));
        // The journal shows that the transaction had begun to change the file when the kill comes.
        // The helper says ready only after 10000 notes of 500 letters, about five million
        // characters, none of them committed.
        QVERIFY(QFile::exists(path + "-journal"));
        ::kill(pid_t(other.process.processId()), SIGKILL);
        // The dead process must be gone, and its file locks with it, before the file is opened
        // again below.
        QVERIFY(other.process.waitForFinished(10000));
        DBTRY({
            dao::DatabasePtr db = dao::OpenDatabase(path);
            QCOMPARE(db->TableDefs("Pets")->RecordCount(), 5LL);
            dao::RecordsetPtr notes = db->OpenRecordset("Notes");
            QCOMPARE(notes->RecordCount(), 1);
            QCOMPARE(notes->Value("HistoriaT").toString(), QString("vacuna"));
            dbtest::addPet(db, "Nuevo");
            db->Close();
        })
        sqlite3* raw = nullptr;
        // Plain SQLite looks at the file as well, past the layer; integrity_check gives a single
        // row reading ok when it finds nothing wrong.
        sqlite3_open(QFile::encodeName(path).constData(), &raw);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw, "PRAGMA integrity_check", -1, &st, nullptr);
        QCOMPARE(sqlite3_step(st), SQLITE_ROW);
        QCOMPARE(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))), QString("ok"));
        sqlite3_finalize(st);
        sqlite3_close(raw);
    }
};

MIRVO_TEST_CLASS(ProcessesTest)
#include "tst_processes.moc"
