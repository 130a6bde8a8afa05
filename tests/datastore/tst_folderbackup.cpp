// The incremental copy of the program folder onto another volume: what is copied or passed
// over, what a copy carries, the order of the work list, and what each failure does.
#include "datastore/backupvolumes.h"
#include "datastore/folderbackup.h"
#include "platform/sys/vberror.h"
#include "support/faults.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

Q_DECLARE_METATYPE(BackupAction)

namespace {
// A program folder below home/ana/Mirvo and a volume mounted at stick, both in one temporary folder.
struct Fixture {
    QTemporaryDir dir;
    QString source = dir.path() + QStringLiteral("/home/ana/Mirvo");
    QString stick = dir.path() + QStringLiteral("/stick");
    Fixture()
    {
        QDir().mkpath(source);
        QDir().mkpath(stick);
    }
    QString file(const QString& name, const QByteArray& bytes, const QDateTime& time = {}) const
    {
        const QString path = source + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        f.flush();
        if (time.isValid()) f.setFileTime(time, QFileDevice::FileModificationTime);
        return path;
    }
    QString copyOf(const QString& path) const { return stick + path; }
    // The databases, copied before every other file.
    QStringList databases() const { return {source + QStringLiteral("/MIRVODAT.MDB"), source + QStringLiteral("/FARMACOS.MDB")}; }
};

struct NoView : BackupView {
    QStringList statuses;
    void statusText(const QString& text) override { statuses << text; }
};

struct Run {
    NoView view;
    FolderBackup backup;
    Run(const Fixture& f) : backup(f.source, f.stick, DeviceOf(f.stick), view)
    {
        backup.setFirstFiles(f.databases());
        backup.listAndCreateFolders();
        backup.copyChangedFiles();
        backup.flushTarget();
    }
    QString rowOf(const QString& path) const
    {
        for (const QString& row : backup.rows())
            if (row.mid(7).startsWith(path + QLatin1String("      ")) || row.mid(7) == path) return row;
        return {};
    }
    QStringList fileRows() const { return backup.rows().filter(QRegularExpression(QStringLiteral("^\\[file\\] "))); }
};

void setTime(const QString& path, const QDateTime& time)
{
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    f.setFileTime(time, QFileDevice::FileModificationTime);
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList leftovers(const QString& folder)
{
    QStringList out;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        if (info.fileName().startsWith(QLatin1Char('.'))) out << info.fileName();
    return out;
}

const QDateTime kNoon(QDate(2026, 3, 2), QTime(12, 0, 0));
} // namespace

class FolderBackupTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { SetBackupFaultHook(nullptr); }

    // The time of last change is compared to the minute; a missing copy counts as 1 January 1991.
    void copiesOnlyWhatChanged_data()
    {
        QTest::addColumn<QDateTime>("source");
        QTest::addColumn<QDateTime>("copy"); // invalid: no copy yet
        QTest::addColumn<QByteArray>("older"); // what the copy holds
        QTest::addColumn<bool>("copied");
        QTest::newRow("same minute") << kNoon.addSecs(50) << kNoon.addSecs(5) << QByteArray("old") << false;
        QTest::newRow("same minute, size differs") << kNoon.addSecs(50) << kNoon.addSecs(5) << QByteArray("older")
                                                   << true;
        QTest::newRow("copy newer") << kNoon << kNoon.addDays(1) << QByteArray("old") << false;
        QTest::newRow("source a minute newer") << kNoon.addSecs(60) << kNoon.addSecs(59) << QByteArray("old") << true;
        QTest::newRow("no copy, source after 1991") << QDateTime(QDate(1991, 1, 1), QTime(0, 1)) << QDateTime()
                                                    << QByteArray() << true;
        QTest::newRow("no copy, source before 1991") << QDateTime(QDate(1990, 12, 31), QTime(23, 59)) << QDateTime()
                                                     << QByteArray() << false;
    }
    void copiesOnlyWhatChanged()
    {
        QFETCH(QDateTime, source);
        QFETCH(QDateTime, copy);
        QFETCH(QByteArray, older);
        QFETCH(bool, copied);
        Fixture f;
        const QString path = f.file(QStringLiteral("MIRVODAT.MDB"), "new", source);
        if (copy.isValid()) {
            QDir().mkpath(QFileInfo(f.copyOf(path)).path());
            QFile old(f.copyOf(path));
            old.open(QIODevice::WriteOnly);
            old.write(older);
            old.close();
            setTime(f.copyOf(path), copy);
        }
        Run run(f);
        QCOMPARE(contents(f.copyOf(path)), copied ? QByteArray("new") : older);
        QCOMPARE(run.rowOf(path).endsWith(kSkippedMark), !copied);
    }

    // A copy carries the bytes, the permission bits and the time; the next run copies nothing,
    // and the counts of the work list add up.
    void copyCarriesBytesModeAndTimeThenNothingChanges()
    {
        Fixture f;
        const QString script = f.file(QStringLiteral("bin/mirvo"), "#!/bin/sh\n", kNoon);
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup);
        const QString hidden = f.file(QStringLiteral(".config/opciones"), "x", kNoon);
        QByteArray big(3 * 1024 * 1024 + 17, 'a');
        big[big.size() - 1] = 'z';
        const QString db = f.file(QStringLiteral("MIRVODAT.MDB"), big, kNoon.addSecs(42));

        Run first(f);
        QCOMPARE(contents(f.copyOf(db)), big);
        QCOMPARE(contents(f.copyOf(hidden)), QByteArray("x"));
        QCOMPARE(QFileInfo(f.copyOf(script)).permissions(), QFileInfo(script).permissions());
        QCOMPARE(QFileInfo(f.copyOf(db)).lastModified(), QFileInfo(db).lastModified());
        QCOMPARE(first.backup.filesFailed, 0);
        QCOMPARE(first.backup.filesCopied, 3); // files only, not the folders made
        QVERIFY(first.backup.incompleteError().isEmpty());
        // The status line shows each path as it is spelt.
        QVERIFY(first.view.statuses.contains(db));
        QCOMPARE(qRound(first.backup.kBytesCopied), qRound((big.size() + 11.0) / 1024));
        QVERIFY(leftovers(QFileInfo(f.copyOf(db)).path()).isEmpty());

        Run second(f);
        int fileRows = 0;
        for (const QString& row : second.backup.rows()) {
            if (!row.startsWith(kFileRowTag)) continue;
            ++fileRows;
            QVERIFY2(row.endsWith(kSkippedMark), qPrintable(row));
        }
        QCOMPARE(fileRows, 3);
        QCOMPARE(second.backup.filesCopied, 0);
        QCOMPARE(second.backup.filesSkipped, second.backup.rows().size());
        QCOMPARE(second.backup.bytesDone, second.backup.bytesTotal);
    }

    // Folders (empty ones too) and the folders above the program folder come first, parents
    // before children, and are made on the target; a link back up the tree is not followed.
    void foldersComeFirstAndAreMade()
    {
        Fixture f;
        f.file(QStringLiteral("b.txt"), "b");
        f.file(QStringLiteral("Fotos/Luna.jpg"), "j");
        QDir().mkpath(f.source + QStringLiteral("/Imagenes/vacía/más"));
        QVERIFY(QFile::link(f.source, f.source + QStringLiteral("/Fotos/bucle")));
        Run run(f);
        const QStringList rows = run.backup.rows();
        QStringList dirs;
        for (const QString& row : rows)
            if (row.startsWith(kDirRowTag)) dirs << row.mid(7);
        QVERIFY(rows.at(dirs.size() - 1).startsWith(kDirRowTag));
        QVERIFY(!rows.at(dirs.size()).startsWith(kDirRowTag));
        for (int i = 1; i < dirs.size(); ++i)
            QVERIFY2(QString::compare(dirs[i - 1], dirs[i], Qt::CaseInsensitive) <= 0, qPrintable(dirs[i]));
        // Every folder on the way to the program folder, with its trailing "/".
        QString way;
        for (const QString& part : f.source.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            way += QLatin1Char('/') + part;
            QVERIFY2(dirs.contains(way + QLatin1Char('/')), qPrintable(way));
        }
        QVERIFY(QFileInfo(f.copyOf(f.source + QStringLiteral("/Imagenes/vacía/más"))).isDir());
        QVERIFY(!dirs.contains(f.source + QStringLiteral("/Fotos/bucle")));
        QCOMPARE(contents(f.copyOf(f.source + QStringLiteral("/Fotos/Luna.jpg"))), QByteArray("j"));
        QVERIFY(run.backup.incompleteError().isEmpty());
    }

    // A file that cannot be copied (unreadable, a name the target refuses, no room left for it)
    // marks its row and the copy goes on; a vanished target ends the copy with the failure kept,
    // and the row that failed and every row not reached are marked.
    void failures_data()
    {
        QTest::addColumn<BackupAction>("action");
        QTest::addColumn<int>("err");
        QTest::addColumn<bool>("endsTheCopy");
        QTest::addColumn<int>("number");
        QTest::newRow("source refused") << BackupAction::OpenSource << EACCES << false << 70;
        QTest::newRow("source unreadable") << BackupAction::ReadSource << EIO << false << 57;
        QTest::newRow("name refused") << BackupAction::OpenTarget << EINVAL << false << 64;
        QTest::newRow("too big for the target") << BackupAction::WriteTarget << EFBIG << false << 75;
        QTest::newRow("disk full") << BackupAction::WriteTarget << ENOSPC << false << 61;
        QTest::newRow("target failing") << BackupAction::WriteTarget << EIO << false << 57;
        QTest::newRow("stick pulled") << BackupAction::OpenTarget << ENODEV << true << 71;
    }
    void failures()
    {
        QFETCH(BackupAction, action);
        QFETCH(int, err);
        QFETCH(bool, endsTheCopy);
        QFETCH(int, number);
        Fixture f;
        const QString a = f.file(QStringLiteral("a.txt"), "a", kNoon);
        const QString b = f.file(QStringLiteral("b.txt"), "b", kNoon);
        const QString c = f.file(QStringLiteral("c.txt"), "c", kNoon);
        SetBackupFaultHook([&](BackupAction at, const QString& path) {
            return at == action && (path == b || path == f.copyOf(b)) ? err : 0;
        });
        Run run(f);
        QCOMPARE(contents(f.copyOf(a)), QByteArray("a"));
        QVERIFY(!QFileInfo::exists(f.copyOf(b)));
        QVERIFY(leftovers(QFileInfo(f.copyOf(b)).path()).isEmpty());
        if (endsTheCopy) {
            QCOMPARE(run.backup.incompleteError(), QStringLiteral("Error %1: %2").arg(number).arg(VbErrorText(number)));
            QVERIFY(!QFileInfo::exists(f.copyOf(c)));
            QVERIFY(run.rowOf(b).endsWith(kNotCopiedMark));
            QVERIFY(run.rowOf(c).endsWith(kNotCopiedMark));
            QCOMPARE(run.backup.filesFailed, 2);
        } else {
            QVERIFY(run.backup.incompleteError().isEmpty());
            QVERIFY(run.rowOf(b).endsWith(kNotCopiedMark));
            QCOMPARE(run.backup.filesFailed, 1);
            QCOMPARE(contents(f.copyOf(c)), QByteArray("c"));
        }
    }

    // A copy cut off half-way leaves the earlier copy whole, with its time, and no partial file;
    // the next run copies the file.
    void interruptedCopyKeepsTheOldCopy()
    {
        Fixture f;
        const QString db = f.file(QStringLiteral("MIRVODAT.MDB"), QByteArray(3 << 20, 'o'), kNoon);
        Run{f};
        const QDateTime oldTime = QFileInfo(f.copyOf(db)).lastModified();
        f.file(QStringLiteral("MIRVODAT.MDB"), QByteArray(3 << 20, 'n'), kNoon.addSecs(3600));
        int writes = 0;
        SetBackupFaultHook([&](BackupAction at, const QString&) {
            return at == BackupAction::WriteTarget && ++writes == 2 ? EIO : 0;
        });
        Run cut(f);
        QVERIFY(cut.rowOf(db).endsWith(kNotCopiedMark));
        QCOMPARE(contents(f.copyOf(db)), QByteArray(3 << 20, 'o'));
        QCOMPARE(QFileInfo(f.copyOf(db)).lastModified(), oldTime);
        QVERIFY(leftovers(QFileInfo(f.copyOf(db)).path()).isEmpty());
        SetBackupFaultHook(nullptr);
        Run again(f);
        QCOMPARE(contents(f.copyOf(db)), QByteArray(3 << 20, 'n'));
    }

    // A target folder nobody may write into: its files are marked, the others copied.
    void readOnlyTargetFolder()
    {
        Fixture f;
        const QString locked = f.file(QStringLiteral("Fotos/Luna.jpg"), "j", kNoon);
        const QString free = f.file(QStringLiteral("MIRVODAT.MDB"), "m", kNoon);
        Run{f};
        f.file(QStringLiteral("Fotos/Luna.jpg"), "J", kNoon.addDays(1));
        f.file(QStringLiteral("MIRVODAT.MDB"), "M", kNoon.addDays(1));
        faults::ReadOnlyFolder readOnly(QFileInfo(f.copyOf(locked)).path());
        if (!readOnly.ok()) QSKIP("no folder can be made read-only here");
        Run run(f);
        QVERIFY(run.rowOf(locked).endsWith(kNotCopiedMark));
        QCOMPARE(contents(f.copyOf(locked)), QByteArray("j"));
        QCOMPARE(contents(f.copyOf(free)), QByteArray("M"));
        QVERIFY(run.backup.incompleteError().isEmpty());
    }

    // The copy never lands on the program folder itself, whatever the devices: "/" as the target
    // of a program folder on a volume of its own copies each file onto itself.
    void copyOntoTheSourceRefused_data()
    {
        QTest::addColumn<QString>("target"); // below the fixture's folder; "/" the root itself
        QTest::addColumn<bool>("refused");
        QTest::newRow("the root") << "/" << true;
        QTest::newRow("a link to the root") << "raiz" << true;
        QTest::newRow("a volume mounted inside the program folder") << "home/ana/Mirvo/Fotos" << true;
        QTest::newRow("the stick") << "stick" << false;
        QTest::newRow("a folder named alike") << "home/ana/Mirvo2" << false;
    }
    void copyOntoTheSourceRefused()
    {
        QFETCH(QString, target);
        QFETCH(bool, refused);
        Fixture f;
        QVERIFY(QFile::link(QStringLiteral("/"), f.dir.path() + QStringLiteral("/raiz")));
        QDir().mkpath(f.source + QStringLiteral("/Fotos"));
        QDir().mkpath(f.dir.path() + QStringLiteral("/home/ana/Mirvo2"));
        const QString mount = target == QLatin1String("/") ? target : f.dir.path() + QLatin1Char('/') + target;
        QCOMPARE(CopyFallsInsideSource(f.source, mount), refused);
        QCOMPARE(CopyFallsInsideSource(f.source + QLatin1Char('/'), mount), refused);
    }

    // A run onto "/" stops before it touches anything.
    void runOntoTheSourceRefused()
    {
        Fixture f;
        const QString db = f.file(QStringLiteral("MIRVODAT.MDB"), "m", kNoon);
        NoView view;
        FolderBackup backup(f.source, QStringLiteral("/"), DeviceOf(QStringLiteral("/")), view);
        QVERIFY_THROWS_EXCEPTION(VbError, backup.listAndCreateFolders());
        QVERIFY(backup.rows().isEmpty());
        QCOMPARE(QFileInfo(db).lastModified(), kNoon);
    }

    // A copy goes only onto the volume that was chosen. Once it is gone (before the copy began,
    // or midway) the folder it leaves behind receives nothing; the file that failed and every
    // file not reached are marked.
    void volumeGone_data()
    {
        QTest::addColumn<bool>("midway");
        QTest::newRow("gone before the copy") << false;
        QTest::newRow("gone midway") << true;
    }
    void volumeGone()
    {
        QFETCH(bool, midway);
        Fixture f;
        faults::Volume stick(f.stick, 1024);
        if (!stick.ok()) QSKIP("no volume can be mounted here (needs root)");
        const QString db = f.file(QStringLiteral("MIRVODAT.MDB"), "m", kNoon);
        const QString a = f.file(QStringLiteral("Fotos/a.jpg"), "a", kNoon);
        const QString b = f.file(QStringLiteral("Fotos/b.jpg"), "b", kNoon);
        const unsigned long long chosen = DeviceOf(f.stick);
        if (!midway) stick.unplug();
        SetBackupFaultHook([&](BackupAction at, const QString& path) {
            if (at == BackupAction::OpenSource && path == a) stick.unplug();
            return 0;
        });
        NoView view;
        FolderBackup backup(f.source, f.stick, chosen, view);
        backup.setFirstFiles(f.databases());
        backup.listAndCreateFolders();
        backup.copyChangedFiles();
        QCOMPARE(backup.incompleteError(), QStringLiteral("Error 71: ") + VbErrorText(71));
        QVERIFY(QDir(f.stick).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        auto rowOf = [&](const QString& path) { return backup.rows().filter(path).value(0); };
        for (const QString& path : {a, b})
            QVERIFY2(rowOf(path).endsWith(kNotCopiedMark), qPrintable(rowOf(path)));
        QCOMPARE(rowOf(db).endsWith(kNotCopiedMark), !midway);
        QCOMPARE(backup.filesCopied, midway ? 1 : 0);
    }

    // A stick too small for everything: the databases go first, a file that does not fit is
    // marked and the copy goes on with the next; the count says what failed.
    void fullStickTakesTheDatabasesFirst()
    {
        Fixture f;
        faults::Volume stick(f.stick, 3072);
        if (!stick.ok()) QSKIP("no volume can be mounted here (needs root)");
        const QString picture = f.file(QStringLiteral("Fotos/Rex.jpg"), QByteArray(3500 * 1024, 'j'), kNoon);
        const QString note = f.file(QStringLiteral("Imagenes/1_01.jpg"), QByteArray(10 * 1024, 'i'), kNoon);
        const QString copy = f.file(QStringLiteral("MIRVODAT.CPY"), QByteArray(300 * 1024, 'c'), kNoon);
        const QString drugs = f.file(QStringLiteral("FARMACOS.MDB"), QByteArray(100 * 1024, 'f'), kNoon);
        const QString db = f.file(QStringLiteral("MIRVODAT.MDB"), QByteArray(300 * 1024, 'm'), kNoon);
        Run run(f);
        const QStringList files = run.fileRows();
        QVERIFY(files.value(0).startsWith(kFileRowTag + db));
        QVERIFY(files.value(1).startsWith(kFileRowTag + drugs));
        for (const QString& path : {db, drugs, copy, note})
            QCOMPARE(contents(f.copyOf(path)), contents(path));
        QVERIFY(!QFileInfo::exists(f.copyOf(picture)));
        QVERIFY(run.rowOf(picture).endsWith(kNotCopiedMark));
        QCOMPARE(run.backup.filesFailed, 1);
        QCOMPARE(run.backup.filesCopied, 4);
        QVERIFY(run.backup.incompleteError().isEmpty());
        QVERIFY(leftovers(QFileInfo(f.copyOf(picture)).path()).isEmpty());
    }

    // Folders and files reached through links are copied, each real folder once; a link that
    // leads nowhere is marked and counted.
    void linksAreFollowed()
    {
        Fixture f;
        const QString moved = f.dir.path() + QStringLiteral("/grande/Imagenes");
        QDir().mkpath(moved);
        QFile picture(moved + QStringLiteral("/1_01.jpg"));
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.write("i");
        picture.close();
        QVERIFY(QFile::link(moved, f.source + QStringLiteral("/Imagenes")));
        QVERIFY(QFile::link(moved, f.source + QStringLiteral("/Imagenes2")));
        QVERIFY(QFile::link(moved + QStringLiteral("/1_01.jpg"), f.source + QStringLiteral("/portada.jpg")));
        QVERIFY(QFile::link(f.dir.path() + QStringLiteral("/nada"), f.source + QStringLiteral("/roto.jpg")));
        Run run(f);
        QCOMPARE(contents(f.copyOf(f.source + QStringLiteral("/portada.jpg"))), QByteArray("i"));
        const QStringList pictures = run.fileRows().filter(QStringLiteral("/1_01.jpg"));
        QCOMPARE(pictures.size(), 1);
        QCOMPARE(contents(f.copyOf(pictures.first().mid(7))), QByteArray("i"));
        QVERIFY(run.rowOf(f.source + QStringLiteral("/roto.jpg")).endsWith(kNotCopiedMark));
        QCOMPARE(run.backup.filesFailed, 1);
        QVERIFY(run.backup.incompleteError().isEmpty());
    }

    // A folder that cannot be read is marked and counted, as a file that cannot be copied is.
    void unreadableFolderIsMarked()
    {
        Fixture f;
        f.file(QStringLiteral("Fotos/Luna.jpg"), "j", kNoon);
        const QString db = f.file(QStringLiteral("MIRVODAT.MDB"), "m", kNoon);
        const QString fotos = f.source + QStringLiteral("/Fotos");
        SetBackupFaultHook([&](BackupAction at, const QString& path) {
            return at == BackupAction::ListFolder && path == fotos ? EACCES : 0;
        });
        Run run(f);
        QVERIFY2(run.rowOf(fotos).endsWith(kUnreadableMark), qPrintable(run.rowOf(fotos)));
        QCOMPARE(run.backup.filesFailed, 1);
        QCOMPARE(contents(f.copyOf(db)), QByteArray("m"));
        QVERIFY(run.backup.incompleteError().isEmpty());
    }

    // Lock files, journals and temporary files are never copied.
    void sideAndTemporaryFilesLeftOut()
    {
        Fixture f;
        const QString db = f.file(QStringLiteral("MIRVODAT.MDB"), "m", kNoon);
        for (const char* name : {"MIRVODAT.MDB-mirvolock", "MIRVODAT.MDB-journal", "MIRVODAT.MDB-wal",
                                 "MIRVODAT.CPY.backup.partial", "MIRVODAT.CPY.backup.partial-journal"})
            f.file(QLatin1String(name), "x", kNoon);
        Run run(f);
        QCOMPARE(run.fileRows(), QStringList{kFileRowTag + db});
    }

    // A volume no longer mounted is never written into: the copy ends as incomplete.
    void targetUnmountedDuringTheRun()
    {
        Fixture f;
        const QString a = f.file(QStringLiteral("a.txt"), "a", kNoon);
        NoView view;
        FolderBackup backup(f.source, f.stick, DeviceOf(f.stick), view);
        backup.listAndCreateFolders();
        QVERIFY(QDir(f.stick).removeRecursively());
        backup.copyChangedFiles();
        QCOMPARE(backup.incompleteError(), QStringLiteral("Error 71: ") + VbErrorText(71));
        QVERIFY(!QFileInfo::exists(f.copyOf(a)));
    }
};

MIRVO_TEST_CLASS(FolderBackupTest)
#include "tst_folderbackup.moc"
