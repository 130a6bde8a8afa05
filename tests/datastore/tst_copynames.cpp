/*
 * Tests the names given to backup copies and the replacement of one file by a copy of another. The
 * name tests compare strings and write no files. The copy tests write small source and target
 * files into the folder held in dir, which is set anew before each test, call
 * dbfiles::ReplaceWithCopy and read the target back. Failures are provoked through a write hook, a
 * throwing check, a missing source, a read-only folder or a small disk; each must surface as a
 * VbError with the expected number and leave the old target's content in place.
 */
#include "platform/sys/dbfiles.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/copynames.h"
#include "platform/sys/vberror.h"
#include "support/faults.h"
#include "support/programtest.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

class CopyNamesTest : public QObject {
    Q_OBJECT
private slots:
    void names_data()
    {
        // The column names must match the variables that QFETCH declares in names().
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("program folder") << "/opt/Mirvo/MIRVODAT.MDB"
                                        << "CPY"
                                        << "/opt/Mirvo/MIRVODAT.CPY";
        QTest::newRow("drugs") << "/opt/Mirvo/FARMACOS.MDB"
                               << "BK3"
                               << "/opt/Mirvo/FARMACOS.BK3";
        // The dot in ana.lopez belongs to a folder; cutting the whole path at its first dot would
        // give /home/ana.BAK.
        QTest::newRow("dot in a folder") << "/home/ana.lopez/Mirvo/MIRVODAT.MDB"
                                         << "BAK"
                                         << "/home/ana.lopez/Mirvo/MIRVODAT.BAK";
        QTest::newRow("hidden folder") << "/home/ana/.local/share/Mirvo/FARMACOS.MDB"
                                       << "CPY"
                                       << "/home/ana/.local/share/Mirvo/FARMACOS.CPY";
        QTest::newRow("relative") << "MIRVODAT.MDB"
                                  << "BAK"
                                  << "MIRVODAT.BAK";
        // Everything from the first dot of the file name goes, not just the last extension, so
        // .OLD is dropped too.
        QTest::newRow("two dots in the name") << "/d/MIRVODAT.OLD.MDB"
                                              << "BK2"
                                              << "/d/MIRVODAT.BK2";
        QTest::newRow("no extension") << "/d/MIRVODAT"
                                      << "CPY"
                                      << "/d/MIRVODAT.CPY";
        // A backslash must also count as a folder separator, or the dot in Mirvo.v2 would be taken
        // for the start of an extension.
        QTest::newRow("backslashes") << "C:\\Mirvo.v2\\MIRVODAT.MDB"
                                     << "CPY"
                                     << "C:\\Mirvo.v2\\MIRVODAT.CPY";
        // A leading dot is part of the name and starts no extension; the cut comes at the next
        // dot.
        QTest::newRow("hidden file") << "/d/.mirvo.mdb"
                                     << "CPY"
                                     << "/d/.mirvo.CPY";
    }
    void names()
    {
        QFETCH(QString, path);
        QFETCH(QString, code);
        QFETCH(QString, expected);
        QCOMPARE(BackupCopyName(path, code), expected);
    }
    void bothDatabasesOfAFolderWithADotKeepTheirOwnCopies()
    {
        const QString folder = QStringLiteral("/home/ana.lopez/Mirvo/");
        // Cut at the folder's dot, both names would be /home/ana.CPY and one database's copy would
        // replace the other's.
        QVERIFY(BackupCopyName(folder + "MIRVODAT.MDB", "CPY") != BackupCopyName(folder + "FARMACOS.MDB", "CPY"));
    }
    void copyInAnotherFolder()
    {
        QCOMPARE(CopyNameIn("/home/ana.lopez/Documentos/Respaldo QZ", "/x.y/MIRVODAT.MDB", "BK4"),
                 QStringLiteral("/home/ana.lopez/Documentos/Respaldo QZ/MIRVODAT.BK4"));
        // A folder given with its final slash must not yield a doubled one.
        QCOMPARE(CopyNameIn("/docs/Respaldo QZ/", "/x.y/FARMACOS.MDB", "BK4"),
                 QStringLiteral("/docs/Respaldo QZ/FARMACOS.BK4"));
    }
    void numberedCopyStaysBesideItsDatabase()
    {
        // The number goes between the base name and the new extension, joined by a hyphen.
        QCOMPARE(NumberedCopyName("/home/ana.lopez/Mirvo/MIRVODAT.MDB", "BK2", 3),
                 QStringLiteral("/home/ana.lopez/Mirvo/MIRVODAT-3.BK2"));
    }
};
MIRVO_TEST_CLASS(CopyNamesTest)

class FileCopyTest : public mirvotest::ProgramTest {
    Q_OBJECT
    QString dir;
    // QVERIFY returns from this helper only, so after a failed open the calling test is marked
    // failed but still runs on.
    static void write(const QString& path, const QByteArray& data)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        // The marker text keeps a file that cannot be opened distinct from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
private slots:
    void init()
    {
        ProgramTest::init();
        // The tests append file names directly to dir, so the folder must end with a separator.
        dir = AppFolder();
    }

    void copyReplacesTargetAndKeepsTheSourceDate()
    {
        write(dir + "a", QByteArray(3 << 20, 'x'));
        write(dir + "b", "old");
        QFile src(dir + "a");
        QVERIFY(src.open(QIODevice::ReadWrite));
        // A fixed past date, so a target merely stamped with the time of copying would not match.
        const QDateTime when(QDate(2025, 3, 14), QTime(10, 30));
        QVERIFY(src.setFileTime(when, QFileDevice::FileModificationTime));
        src.close();
        dbfiles::ReplaceWithCopy(dir + "a", dir + "b");
        QCOMPARE(read(dir + "b"), QByteArray(3 << 20, 'x'));
        QCOMPARE(QFileInfo(dir + "b").lastModified(), when);
        QCOMPARE(faults::temporaryFiles(dir), QStringList());
    }
    // A failure at any point leaves the older target as it was and no temporary file.
    void failuresKeepTheOlderTarget_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("number");
        QTest::newRow("disk full at the start") << "full0" << 61;
        QTest::newRow("disk full midway") << "full1" << 61;
        QTest::newRow("check refuses") << "check" << 3049;
        QTest::newRow("missing source") << "nosource" << 53;
    }
    void failuresKeepTheOlderTarget()
    {
        QFETCH(QString, fault);
        QFETCH(int, number);
        write(dir + "a", QByteArray(3 << 20, 'x'));
        write(dir + "b", "old");
        if (fault.startsWith("full")) {
            // With full0 the hook raises at its first call, since a written count of 0 already
            // meets the limit. With full1 it lets a count of 0 pass and raises once at least one
            // byte is reported.
            const qint64 at = fault == "full0" ? 0 : 1;
            dbfiles::SetWriteHookForTests([at](const QString&, qint64 written) {
                if (written >= at) RaiseVbError(61);
            });
        }
        std::function<void(const QString&)> check;
        // The check's own error number must reach the caller, and the old target must survive it,
        // so the check has to run before the target is replaced.
        if (fault == "check") check = [](const QString&) { throw VbError(3049, "dañada"); };
        const QString source = fault == "nosource" ? dir + "none" : dir + "a";
        try {
            dbfiles::ReplaceWithCopy(source, dir + "b", check);
            // QFAIL records the failure and leaves the test at once, so the comparisons below run
            // only after a VbError was caught.
            QFAIL("the copy did not fail");
        } catch (const VbError& e) {
            QCOMPARE(e.number(), number);
        }
        QCOMPARE(read(dir + "b"), QByteArray("old"));
        QCOMPARE(faults::temporaryFiles(dir), QStringList());
    }
    void readOnlyFolder()
    {
        // The folder and its old target have to exist before the folder is made read-only.
        QDir().mkpath(dir + "ro");
        write(dir + "a", "new");
        write(dir + "ro/b", "old");
        {
            // The inner block ends the guard's life before the target is read back.
            faults::ReadOnlyFolder ro(dir + "ro");
            if (!ro.ok()) QSKIP("cannot make a folder read-only here");
            try {
                dbfiles::ReplaceWithCopy(dir + "a", dir + "ro/b");
                QFAIL("the copy did not fail");
            } catch (const VbError& e) {
                QCOMPARE(e.number(), 70);
            }
        }
        QCOMPARE(read(dir + "ro/b"), QByteArray("old"));
    }
    void realFullDisk()
    {
        faults::SmallDisk disk(dir + "small", 256);
        if (!disk.ok()) QSKIP("mounting a small file system is not allowed here");
        // The source of 1,048,576 bytes lies outside the small disk, so only the target and
        // whatever the copy writes beside it take up room there.
        write(dir + "a", QByteArray(1 << 20, 'x'));
        write(dir + "small/b", "old");
        try {
            dbfiles::ReplaceWithCopy(dir + "a", dir + "small/b");
            QFAIL("the copy did not fail");
        } catch (const VbError& e) {
            QCOMPARE(e.number(), 61);
        }
        QCOMPARE(read(dir + "small/b"), QByteArray("old"));
        QCOMPARE(faults::temporaryFiles(dir + "small"), QStringList());
    }
};
MIRVO_TEST_CLASS(FileCopyTest)

#include "tst_copynames.moc"
