// What killed maintenance operations leave behind: temporary files (with journals) that the next
// operation must neither trip over nor keep.
#include "core/globals.h"
#include "datastore/backup.h"
#include "datastore/compact.h"
#include "datastore/dbcheck.h"
#include "fixtures.h"
#include "platform/db/dao.h"
#include "platform/sys/copynames.h"
#include "platform/sys/dbfiles.h"
#include "support/faults.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <csignal>

namespace {
const char* const kOperationVar = "MIRVOTEST_KILLED_OPERATION";

// Starts this test program as a second process that runs a maintenance operation on db and is
// killed (SIGKILL) when the operation's write hook reaches target with at least `after` bytes
// written. Returns whether it died so.
bool runKilledOperation(const QString& operation, const QString& db, const QString& target, qint64 after)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kOperationVar), operation);
    env.insert(QStringLiteral("MIRVOTEST_KILLED_DB"), db);
    env.insert(QStringLiteral("MIRVOTEST_KILLED_AT"), target);
    env.insert(QStringLiteral("MIRVOTEST_KILLED_AFTER"), QString::number(after));
    env.insert(QStringLiteral("MIRVOTEST_KILLED_DOCUMENTS"), qEnvironmentVariable("MIRVO_DOCUMENTS"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("KilledOperation")});
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (process.exitStatus() != QProcess::CrashExit)
        qWarning("the operation was not killed: %s", process.readAll().constData());
    return process.exitStatus() == QProcess::CrashExit;
}

QStringList pets(const QString& path)
{
    return fixtures::rowsOf(path, QStringLiteral("SELECT Mascotas FROM Identificacion ORDER BY Mascotas"));
}
} // namespace

// The second process of runKilledOperation.
class KilledOperation : public QObject {
    Q_OBJECT
private slots:
    void run()
    {
        const QString operation = qEnvironmentVariable(kOperationVar);
        if (operation.isEmpty()) QSKIP("only run as the process to kill");
        const QString db = qEnvironmentVariable("MIRVOTEST_KILLED_DB");
        const QString at = qEnvironmentVariable("MIRVOTEST_KILLED_AT");
        const qint64 after = qEnvironmentVariable("MIRVOTEST_KILLED_AFTER").toLongLong();
        // The third copy goes to the Documents folder of the test that started this process.
        qputenv("MIRVO_DOCUMENTS", qgetenv("MIRVOTEST_KILLED_DOCUMENTS"));
        dbfiles::SetWriteHookForTests([at, after](const QString& target, qint64 written) {
            if (target == at && written >= after) ::raise(SIGKILL);
        });
        if (operation == QLatin1String("compact")) {
            bool ask = false;
            CompactRepairDbase(db, ask);
        } else if (operation == QLatin1String("monthly")) {
            MonthlyCopy(BackupCopyName(db, QStringLiteral("CPY")), db);
        } else {
            BackupDbase(db, false);
        }
    }
};
MIRVO_TEST_CLASS(KilledOperation)

class LeftoversTest : public fixtures::CopiesTest {
    Q_OBJECT
private slots:
    void init()
    {
        CopiesTest::init();
        QDir().mkpath(respaldo);
    }

    // An operation killed midway leaves its temporary file; the database is intact, and the
    // next operation that holds it removes the leftover before it writes its own copies.
    void killedOperationLeftoverRemoved_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("target");
        QTest::addColumn<qint64>("after");
        QTest::newRow("compaction killed at its safety copy") << "compact" << "MIRVODAT.BAK" << qint64(0);
        QTest::newRow("compaction killed before replacing the database")
            << "compact" << "MIRVODAT.MDB.compact.partial" << qint64(1);
        QTest::newRow("backup killed at its second copy") << "backup" << "MIRVODAT.BK3" << qint64(0);
    }
    void killedOperationLeftoverRemoved()
    {
        QFETCH(QString, operation);
        QFETCH(QString, target);
        QFETCH(qint64, after);
        QVERIFY(runKilledOperation(operation, db, dir + target, after));
        QVERIFY(!faults::temporaryFiles(dir).isEmpty());
        CheckDatabaseFile(db);
        QCOMPARE(pets(db), QStringList{"Firulais"});

        BackupDbase(db, false);
        QVERIFY(!Prog().CancelFlag);
        QCOMPARE(faults::temporaryFiles(dir), QStringList());
        QCOMPARE(pets(dir + "MIRVODAT.BK3"), QStringList{"Firulais"});
    }

    // The first monthly copy killed past any of its copies: the next start makes all three again
    // (the copy whose date the monthly test reads is written last).
    void killedMonthlyCopyIsMadeAgain_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("killed at the BK3") << "MIRVODAT.BK3";
        QTest::newRow("killed at the third copy") << "BK4";
        QTest::newRow("killed at the CPY") << "MIRVODAT.CPY";
    }
    void killedMonthlyCopyIsMadeAgain()
    {
        QFETCH(QString, target);
        const QString at = copyPath(target);
        QVERIFY(runKilledOperation("monthly", db, at, 0));
        MonthlyCopy(dir + "MIRVODAT.CPY", db); // the next start
        for (const QString& copy : {dir + "MIRVODAT.CPY", dir + "MIRVODAT.BK3", respaldo + "MIRVODAT.BK4"})
            QCOMPARE(fixtures::digest(copy), fixtures::digest(db));
    }

    // Once it holds the database, each operation removes the temporary files that any operation
    // left of it, beside it and beside its third copy; those of the other database stay.
    void everyOperationRemovesEveryLeftover_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("compaction") << "compact";
        QTest::newRow("backup") << "backup";
        QTest::newRow("restore") << "restore";
    }
    void everyOperationRemovesEveryLeftover()
    {
        QFETCH(QString, operation);
        BackupDbase(db, false);
        const QStringList leftovers{dir + "MIRVODAT.MDB.partial",
                                    dir + "MIRVODAT.MDB.partial-journal",
                                    dir + "MIRVODAT.MDB.compact.partial",
                                    dir + "MIRVODAT.MDB.compact.partial-journal",
                                    dir + "MIRVODAT.MDB.compact.partial-mirvolock",
                                    dir + "MIRVODAT.BAK.compact.partial",
                                    dir + "MIRVODAT.CPY.backup.partial",
                                    dir + "MIRVODAT.BK3.backup.partial",
                                    dir + "MIRVODAT.BK2.restore.partial",
                                    dir + "MIRVODAT.MDB.restore.partial-journal",
                                    respaldo + "MIRVODAT.BK4.backup.partial"};
        for (const QString& f : leftovers)
            fixtures::writeFile(f, "left by a killed operation");
        const QString otherDatabase = dir + "FARMACOS.CPY.backup.partial";
        fixtures::writeFile(otherDatabase, "another database's, being written");

        if (operation == "compact") {
            bool ask = false;
            CompactRepairDbase(db, ask);
        } else if (operation == "backup") {
            BackupDbase(db, false);
        } else {
            mirvotest::boxes().expectMessage("Restaurando: *");
            RestoreDbase(db, false);
        }
        QVERIFY(!Prog().CancelFlag);
        QCOMPARE(faults::temporaryFiles(dir), QStringList{"FARMACOS.CPY.backup.partial"});
        QCOMPARE(faults::temporaryFiles(respaldo), QStringList());
        QCOMPARE(pets(db), QStringList{"Firulais"});
    }

    // While another workstation has the database open, the refused operation removes nothing:
    // that workstation may be writing them.
    void refusedOperationRemovesNothing()
    {
        const QString leftover = dir + "MIRVODAT.CPY.backup.partial";
        fixtures::writeFile(leftover, "being written");
        fixtures::OtherProcessLock other(db);
        QVERIFY(other.ok());
        mirvotest::boxes().expectMessage("Otro equipo de computo está usando la base de datos.*");
        BackupDbase(db, false);
        QVERIFY(Prog().CancelFlag);
        QVERIFY(QFile::exists(leftover));
    }

    // A writer killed inside a transaction on a temporary file leaves a hot journal beside it.
    // The restore writes its copy under its own name, drops any journal beside that name, and
    // so puts back the backup as it is instead of calling it damaged; whether the database is
    // sound (held, leftovers removed first) or damaged (not held).
    void restoreAfterKilledWriter_data()
    {
        QTest::addColumn<QString>("leftover");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("the compaction's file") << "MIRVODAT.MDB.compact.partial" << false;
        QTest::newRow("an earlier version's shared name") << "MIRVODAT.MDB.partial" << false;
        QTest::newRow("the restore's own name, damaged database") << "MIRVODAT.MDB.restore.partial" << true;
        QTest::newRow("the compaction's file, damaged database") << "MIRVODAT.MDB.compact.partial" << true;
    }
    void restoreAfterKilledWriter()
    {
        QFETCH(QString, leftover);
        QFETCH(bool, damaged);
        BackupDbase(db, false);
        QVERIFY(QFile::copy(Prog().FarmacosDbPath, dir + leftover));
        {
            fixtures::OtherProcessLock writer(dir + leftover, fixtures::OtherProcessLock::Mode::Spilling);
            QVERIFY(writer.ok());
            writer.kill();
        }
        QVERIFY(QFileInfo(dir + leftover + "-journal").size() > 4096); // hot: written and synced
        if (damaged) fixtures::writeFile(db, QByteArray(4096, 'q'));

        mirvotest::boxes().expectMessage("Restaurando: *");
        RestoreDbase(db, false);
        QCOMPARE(pets(db), QStringList{"Firulais"});
        CheckDatabaseFile(db);
        if (!damaged) QCOMPARE(faults::temporaryFiles(dir), QStringList());
        QVERIFY(!QFile::exists(dir + "MIRVODAT.MDB.restore.partial-journal"));
    }
};
MIRVO_TEST_CLASS(LeftoversTest)

#include "tst_leftovers.moc"
