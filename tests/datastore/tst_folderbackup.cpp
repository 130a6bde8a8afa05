// The incremental copy of the program folder onto another volume: what is copied or passed
// over, what a copy carries, the order of the work list, and what each failure does.
#include "datastore/backupvolumes.h"
#include "datastore/folderbackup.h"
#include "fixtures.h"
#include "platform/db/dao.h"
#include "platform/sys/vberror.h"
#include "support/faults.h"
#include "support/testenv.h"
#include "support/looseschema.h"
#include "support/testmain.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include <QDeadlineTimer>
#include <QProcess>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(BackupAction)
Q_DECLARE_METATYPE(CopyPlace)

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
        backup.setDatabases(f.databases());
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
    QStringList fileRows() const
    {
        QStringList files;
        for (const QString& row : backup.rows())
            if (row.startsWith(kFileRowTag)) files << row;
        return files;
    }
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

// Overwrites a file in place, keeping its size, with the time given.
void overwrite(const QString& path, char fill, const QDateTime& time)
{
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    f.write(QByteArray(f.size(), fill));
    f.flush();
    f.setFileTime(time, QFileDevice::FileModificationTime);
}

// A database of about rows KB (3 MB by default: more than one read of its copy), at the time given.
void makeDatabase(const QString& path, const QDateTime& time, int rows = 3000)
{
    dao::DatabasePtr db = dao::CreateDatabase(path);
    db->Execute(QStringLiteral("CREATE TABLE Notas (Id LONG, Texto MEMO)"));
    db->BeginTrans();
    for (int i = 0; i < rows; ++i)
        db->Execute(QStringLiteral("INSERT INTO Notas (Id, Texto) VALUES (?, ?)"), 0, {i, QString(1000, QChar('a'))});
    db->CommitTrans();
    db->Close();
    setTime(path, time);
}

// A file named by its bytes (a name that is no UTF-8), with the time given.
void writeNamed(const QByteArray& path, const QByteArray& bytes, const QDateTime& time)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    const qint64 ms = time.toMSecsSinceEpoch();
    const struct timespec times[2] = {{ms / 1000, (ms % 1000) * 1000000}, {ms / 1000, (ms % 1000) * 1000000}};
    QCOMPARE(::futimens(fd, times), 0);
    ::close(fd);
}

QByteArray contentsNamed(const QByteArray& path)
{
    QByteArray out;
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0) return out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        out.append(buffer, n);
    ::close(fd);
    return out;
}

bool emptyFolder(const QString& folder)
{
    return QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

const char* const kKilledSourceVar = "MIRVOTEST_KILLED_BACKUP_SOURCE";

// A view that stops the run for good once a copy under way stands in the stick's folder, and
// says so by making `marker`.
struct StoppingView : BackupView {
    QString folder, marker;
    QStringList names; // the names the folder's copies take
    void eventPoint() override
    {
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            if (!names.contains(name) && QFileInfo(folder + QLatin1Char('/') + name).size() > 0) {
                QFile(marker).open(QIODevice::WriteOnly);
                for (;;) ::pause();
            }
    }
};

// Starts this test program as a second process that backs the fixture up and is killed from
// outside while it copies the folder's large file; whether it died so.
bool runKilledBackup(const Fixture& f)
{
    const QString marker = f.dir.path() + QStringLiteral("/copiando");
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kKilledSourceVar), f.source);
    env.insert(QStringLiteral("MIRVOTEST_KILLED_BACKUP_STICK"), f.stick);
    env.insert(QStringLiteral("MIRVOTEST_KILLED_BACKUP_MARKER"), marker);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("KilledBackup")});
    QDeadlineTimer deadline(60000);
    while (!QFileInfo::exists(marker) && !deadline.hasExpired() && !process.waitForFinished(10)) {
    }
    const bool copying = QFileInfo::exists(marker);
    if (process.state() != QProcess::NotRunning) ::kill(pid_t(process.processId()), SIGKILL);
    process.waitForFinished();
    if (!copying) qWarning("the backup was not killed while copying: %s", process.readAll().constData());
    return copying && process.exitStatus() == QProcess::CrashExit;
}

// What another workstation does to the database while it is copied.
enum class Meanwhile { SavesDuringTheCopy, SaveUnderWay, StoppedMidSave, Damaged };
} // namespace
Q_DECLARE_METATYPE(Meanwhile)

class FolderBackupTest : public QObject {
    Q_OBJECT
    // The copies, not the tables: files of any tables stand in for the databases.
    std::optional<mirvotest::LooseSchema> loose;
private slots:
    void init() { loose.emplace(); }
    void cleanup()
    {
        SetBackupFaultHook(nullptr);
        SetBackupNameRulesHook(nullptr);
        dao::SetLockTimeout(5000);
        loose.reset();
    }

    // A file is passed over only when its copy has its size and its time of last change.
    void copiesOnlyWhatChanged_data()
    {
        QTest::addColumn<QDateTime>("source");
        QTest::addColumn<QDateTime>("copy"); // invalid: no copy yet
        QTest::addColumn<QByteArray>("older"); // what the copy holds
        QTest::addColumn<bool>("copied");
        QTest::newRow("same size and time") << kNoon.addSecs(50) << kNoon.addSecs(50) << QByteArray("old") << false;
        QTest::newRow("same time, size differs") << kNoon.addSecs(50) << kNoon.addSecs(50) << QByteArray("older")
                                                 << true;
        QTest::newRow("same minute, seconds differ") << kNoon.addSecs(50) << kNoon.addSecs(5) << QByteArray("old")
                                                     << true;
        QTest::newRow("same second, milliseconds differ")
            << kNoon.addMSecs(50500) << kNoon.addSecs(50) << QByteArray("old") << true;
        QTest::newRow("copy newer") << kNoon << kNoon.addDays(1) << QByteArray("old") << true;
        QTest::newRow("source a minute newer") << kNoon.addSecs(60) << kNoon.addSecs(59) << QByteArray("old") << true;
        QTest::newRow("no copy, source after 1991") << QDateTime(QDate(1991, 1, 1), QTime(0, 1)) << QDateTime()
                                                    << QByteArray() << true;
        QTest::newRow("no copy, a camera's 1980 stamp") << QDateTime(QDate(1980, 1, 1), QTime(0, 0)) << QDateTime()
                                                        << QByteArray() << true;
    }
    void copiesOnlyWhatChanged()
    {
        QFETCH(QDateTime, source);
        QFETCH(QDateTime, copy);
        QFETCH(QByteArray, older);
        QFETCH(bool, copied);
        Fixture f;
        const QString path = f.file(QStringLiteral("Fotos/Luna.jpg"), "new", source);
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
        const QString db = f.file(QStringLiteral("MIRVODAT.CPY"), big, kNoon.addSecs(42));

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
        QTest::newRow("stick's driver ended") << BackupAction::WriteTarget << ENOTCONN << true << 71;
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
        const QString db = f.file(QStringLiteral("MIRVODAT.CPY"), QByteArray(3 << 20, 'o'), kNoon);
        Run{f};
        const QDateTime oldTime = QFileInfo(f.copyOf(db)).lastModified();
        f.file(QStringLiteral("MIRVODAT.CPY"), QByteArray(3 << 20, 'n'), kNoon.addSecs(3600));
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
        const QString free = f.file(QStringLiteral("Otros datos.txt"), "m", kNoon);
        Run{f};
        f.file(QStringLiteral("Fotos/Luna.jpg"), "J", kNoon.addDays(1));
        f.file(QStringLiteral("Otros datos.txt"), "M", kNoon.addDays(1));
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
    // A stick holding a link back into the computer is refused too, for that reason.
    void copyOntoTheSourceRefused_data()
    {
        QTest::addColumn<QString>("target"); // below the fixture's folder; "/" the root itself
        QTest::addColumn<CopyPlace>("place");
        QTest::newRow("the root") << "/" << CopyPlace::OntoItself;
        QTest::newRow("a link to the root") << "raiz" << CopyPlace::OntoItself;
        QTest::newRow("a volume mounted inside the program folder") << "home/ana/Mirvo/Fotos" << CopyPlace::OntoItself;
        QTest::newRow("the stick") << "stick" << CopyPlace::Apart;
        QTest::newRow("a folder named alike") << "home/ana/Mirvo2" << CopyPlace::Apart;
        QTest::newRow("a stick with a link back into the computer") << "enlazado" << CopyPlace::LinkBack;
    }
    void copyOntoTheSourceRefused()
    {
        QFETCH(QString, target);
        QFETCH(CopyPlace, place);
        Fixture f;
        QVERIFY(QFile::link(QStringLiteral("/"), f.dir.path() + QStringLiteral("/raiz")));
        QDir().mkpath(f.source + QStringLiteral("/Fotos"));
        QDir().mkpath(f.dir.path() + QStringLiteral("/home/ana/Mirvo2"));
        // The stick's first folder on the copy's way leads back to the computer's own.
        const QString top = f.source.section(QLatin1Char('/'), 1, 1);
        QDir().mkpath(f.dir.path() + QStringLiteral("/enlazado"));
        QVERIFY(QFile::link(QLatin1Char('/') + top, f.dir.path() + QStringLiteral("/enlazado/") + top));
        const QString mount = target == QLatin1String("/") ? target : f.dir.path() + QLatin1Char('/') + target;
        QCOMPARE(CopyPlaceOf(f.source, mount), place);
        QCOMPARE(CopyPlaceOf(f.source + QLatin1Char('/'), mount), place);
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
        const QString db = f.databases().first();
        makeDatabase(db, kNoon, 10);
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
        backup.setDatabases(f.databases());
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
        const QString drugs = f.databases().last();
        makeDatabase(drugs, kNoon, 100);
        const QString db = f.databases().first();
        makeDatabase(db, kNoon, 300);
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
        const QString db = f.databases().first();
        makeDatabase(db, kNoon, 10);
        const QString fotos = f.source + QStringLiteral("/Fotos");
        SetBackupFaultHook([&](BackupAction at, const QString& path) {
            return at == BackupAction::ListFolder && path == fotos ? EACCES : 0;
        });
        Run run(f);
        QVERIFY2(run.rowOf(fotos).endsWith(kUnreadableMark), qPrintable(run.rowOf(fotos)));
        QCOMPARE(run.backup.foldersUnread, 1);
        QCOMPARE(run.backup.failures(), 1);
        QCOMPARE(contents(f.copyOf(db)), contents(db));
        QVERIFY(run.backup.incompleteError().isEmpty());
    }

    // Every name the listing cannot look at gets a row of its own, marked, and the run is
    // incomplete: the entries of a folder that can be listed but not entered, a file the disk
    // fails to tell about.
    void entriesThatCannotBeLookedAtAreMarked_data()
    {
        QTest::addColumn<QStringList>("refused"); // below the program folder
        QTest::addColumn<int>("err");
        QTest::newRow("a folder listed but not entered") << QStringList{"Imagenes/1_01.jpg", "Imagenes/2026"} << EACCES;
        QTest::newRow("a failing disk") << QStringList{"Fotos/Rex.jpg"} << EIO;
    }
    void entriesThatCannotBeLookedAtAreMarked()
    {
        QFETCH(QStringList, refused);
        QFETCH(int, err);
        Fixture f;
        const QString luna = f.file(QStringLiteral("Fotos/Luna.jpg"), "luna", kNoon);
        f.file(QStringLiteral("Fotos/Rex.jpg"), "rex", kNoon);
        f.file(QStringLiteral("Imagenes/1_01.jpg"), "i", kNoon);
        f.file(QStringLiteral("Imagenes/2026/1_02.jpg"), "i", kNoon);
        QStringList paths;
        for (const QString& name : refused)
            paths << f.source + QLatin1Char('/') + name;
        SetBackupFaultHook([&](BackupAction at, const QString& path) {
            return at == BackupAction::ReadEntry && paths.contains(path) ? err : 0;
        });
        Run run(f);
        for (const QString& path : paths) {
            QVERIFY2(run.rowOf(path).endsWith(kUnreadableMark), qPrintable(run.rowOf(path)));
            QVERIFY(!QFileInfo(f.copyOf(path)).isFile());
        }
        QCOMPARE(run.backup.failures(), int(paths.size()));
        QCOMPARE(contents(f.copyOf(luna)), QByteArray("luna"));
        QVERIFY(run.backup.incompleteError().isEmpty());
    }

    // The verdict is the rows': a marked row of any kind makes the run incomplete, also a folder
    // with no file whose copy leads off the stick.
    void everyMarkedRowCounts()
    {
        Fixture f;
        QDir().mkpath(f.source + QStringLiteral("/Vacia"));
        const QString outside = f.dir.path() + QStringLiteral("/disco");
        QDir().mkpath(outside);
        QDir().mkpath(f.copyOf(f.source));
        QVERIFY(QFile::link(outside, f.copyOf(f.source + QStringLiteral("/Vacia"))));
        Run run(f);
        QVERIFY2(run.rowOf(f.source + QStringLiteral("/Vacia")).endsWith(kOffStickMark),
                 qPrintable(run.rowOf(f.source + QStringLiteral("/Vacia"))));
        QCOMPARE(run.backup.failures(), 1);
    }

    // A stick whose file system takes two names as one (case, or trailing dots and blanks): the
    // first name is copied, the second marked and never copied over it, run after run; a stick
    // that tells the names apart takes both.
    void namesTheStickTakesAsOne_data()
    {
        QTest::addColumn<bool>("foldsCase");
        QTest::addColumn<bool>("dropsTrailing");
        QTest::addColumn<QStringList>("kept");   // files copied
        QTest::addColumn<QStringList>("marked"); // rows taken as a name handled before
        const QString A = "Fotos/ANA PEREZ@12.jpg", a = "Fotos/Ana Perez@12.jpg", F = "Imagenes/Foto.jpg",
                      f = "Imagenes/foto.jpg", L = "Imagenes/Luna/rx.jpg", l = "Imagenes/luna/rx.jpg",
                      R = "Imagenes/Rex", Rdot = "Imagenes/Rex. ";
        QTest::newRow("case folded") << true << false << QStringList{A, F, L, R, Rdot}
                                     << QStringList{a, f, "Imagenes/luna"};
        QTest::newRow("trailing dots and blanks dropped") << false << true << QStringList{A, a, F, f, L, l, R}
                                                          << QStringList{Rdot};
        QTest::newRow("names told apart") << false << false << QStringList{A, a, F, f, L, l, R, Rdot} << QStringList();
    }
    void namesTheStickTakesAsOne()
    {
        QFETCH(bool, foldsCase);
        QFETCH(bool, dropsTrailing);
        QFETCH(QStringList, kept);
        QFETCH(QStringList, marked);
        Fixture f;
        f.file(QStringLiteral("Fotos/ANA PEREZ@12.jpg"), QByteArray(1000, 'A'), kNoon);
        f.file(QStringLiteral("Fotos/Ana Perez@12.jpg"), QByteArray(2000, 'a'), kNoon);
        f.file(QStringLiteral("Imagenes/Foto.jpg"), QByteArray(1000, 'F'), kNoon);
        f.file(QStringLiteral("Imagenes/foto.jpg"), QByteArray(2000, 'f'), kNoon);
        f.file(QStringLiteral("Imagenes/Luna/rx.jpg"), "Luna", kNoon);
        f.file(QStringLiteral("Imagenes/luna/rx.jpg"), "luna", kNoon);
        f.file(QStringLiteral("Imagenes/Rex"), "Rex", kNoon);
        f.file(QStringLiteral("Imagenes/Rex. "), "Rex. ", kNoon);
        QStringList askedAbout;
        SetBackupNameRulesHook([&](const QString& folder) {
            askedAbout << folder;
            return BackupNameRules{foldsCase, dropsTrailing};
        });
        for (int pass = 1; pass <= 2; ++pass) {
            Run run(f);
            for (const QString& name : kept) {
                const QString path = f.source + QLatin1Char('/') + name;
                QCOMPARE(contents(f.copyOf(path)), contents(path));
                QVERIFY2(!run.rowOf(path).endsWith(kSameNameMark), qPrintable(run.rowOf(path)));
            }
            for (const QString& name : marked) {
                const QString path = f.source + QLatin1Char('/') + name;
                QVERIFY2(run.rowOf(path).endsWith(kSameNameMark), qPrintable(run.rowOf(path)));
                QVERIFY(!QFileInfo::exists(f.copyOf(path)));
            }
            // The folder taken as another's: its file is not copied into the other.
            QCOMPARE(run.rowOf(f.source + QStringLiteral("/Imagenes/luna/rx.jpg")).endsWith(kNotCopiedMark),
                     foldsCase);
            QCOMPARE(run.backup.failures(), int(marked.size()) + (foldsCase ? 1 : 0));
            QCOMPARE(run.backup.filesCopied, pass == 1 ? int(kept.size()) : 0);
        }
        // The rules are asked for only where two names could be one.
        for (const QString& folder : std::as_const(askedAbout))
            QVERIFY2(folder.endsWith(QLatin1String("/Fotos")) || folder.endsWith(QLatin1String("/Imagenes")),
                     qPrintable(folder));
    }

    // On a real exFAT stick (the rules learnt from the stick itself): two names differing only in
    // case are never one file holding the other's bytes; the second is marked, run after run.
    void namesDifferingInCaseOnARealStick()
    {
        Fixture f;
        faults::ImageVolume stick(f.stick, QStringLiteral("exfat"), 32);
        if (!stick.ok()) QSKIP(qPrintable(stick.why()));
        const QString first = f.file(QStringLiteral("Fotos/ANA PEREZ@12.jpg"), QByteArray(1000, 'A'), kNoon);
        const QString second = f.file(QStringLiteral("Fotos/Ana Perez@12.jpg"), QByteArray(2000, 'a'), kNoon);
        const QString folderFile = f.file(QStringLiteral("Imagenes/Luna/rx.jpg"), "Luna", kNoon);
        const QString otherFolder = f.source + QStringLiteral("/Imagenes/luna");
        f.file(QStringLiteral("Imagenes/luna/rx.jpg"), "luna", kNoon);
        const QString other = f.file(QStringLiteral("Imagenes/otro.jpg"), "otro", kNoon);
        for (int pass = 1; pass <= 2; ++pass) {
            Run run(f);
            QCOMPARE(contents(f.copyOf(first)), contents(first));
            QCOMPARE(contents(f.copyOf(second)), contents(first)); // the stick's one name for both
            QCOMPARE(contents(f.copyOf(folderFile)), QByteArray("Luna"));
            QCOMPARE(contents(f.copyOf(other)), QByteArray("otro"));
            QVERIFY2(run.rowOf(second).endsWith(kSameNameMark), qPrintable(run.rowOf(second)));
            QVERIFY2(run.rowOf(otherFolder).endsWith(kSameNameMark), qPrintable(run.rowOf(otherFolder)));
            QCOMPARE(run.backup.failures(), 3);
            QCOMPARE(run.backup.filesCopied, pass == 1 ? 3 : 0);
            QCOMPARE(leftovers(QFileInfo(f.copyOf(first)).path()), QStringList());
        }
    }

    // A backup killed inside a large file's copy, then a whole run: nothing of the killed copy
    // stays on the stick, and a file of the program folder named by a number is copied like any
    // other (the work copy's name is never a bare number).
    void killedCopyLeavesNothing()
    {
        Fixture f;
        const QString big = f.file(QStringLiteral("Fotos/grande.bin"), QByteArray(8 << 20, 'g'), kNoon);
        QVERIFY(runKilledBackup(f));
        // The killed copy's work file, under a name of its own.
        const QStringList left = QDir(QFileInfo(f.copyOf(big)).path()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left.size(), 1);
        QVERIFY(left.first() != QLatin1String("grande.bin"));
        const QString numbered = f.file(QStringLiteral("Fotos/") + QString::number(qint64(::getpid())), "numero", kNoon);
        const QString after = f.file(QStringLiteral("Fotos/zeta.jpg"), "zeta", kNoon);
        Run run(f);
        QCOMPARE(run.backup.failures(), 0);
        QCOMPARE(contents(f.copyOf(numbered)), QByteArray("numero"));
        QCOMPARE(contents(f.copyOf(big)), contents(big));
        QCOMPARE(contents(f.copyOf(after)), QByteArray("zeta"));
        QStringList onStick = QDir(QFileInfo(f.copyOf(big)).path()).entryList(QDir::Files | QDir::Hidden);
        QStringList inSource = QDir(QFileInfo(big).path()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(onStick, inSource);
    }

    // Lock files, journals and temporary files are never copied.
    void sideAndTemporaryFilesLeftOut()
    {
        Fixture f;
        const QString db = f.file(QStringLiteral("MIRVODAT.MDB"), "m", kNoon);
        for (const char* name : {"MIRVODAT.MDB-mirvolock", "MIRVODAT.MDB-journal", "MIRVODAT.MDB-wal",
                                 "MIRVODAT.CPY.backup.partial", "MIRVODAT.CPY.backup.partial-journal",
                                 "PERSONAL.DIC.lck", "Fotos/Ana@3.jpg.a1B2c3.part",
                                 "Imagenes/125_01.jpg.borrando-0123456789ab",
                                 "Imagenes/125.cambiando-0123456789ab", "Imagenes/nueva-0123456789abcdef_01.jpg",
                                 "Imagenes/nueva-0123456789abcdef.lck"})
            f.file(QLatin1String(name), "x", kNoon);
        // Names that only look alike are data.
        const QString note = f.file(QStringLiteral("Imagenes/125_01.jpg"), "j", kNoon);
        const QString other = f.file(QStringLiteral("nueva-lista.txt"), "t", kNoon);
        Run run(f);
        QStringList rows = run.fileRows();
        rows.sort();
        QStringList expected{kFileRowTag + db, kFileRowTag + note, kFileRowTag + other};
        expected.sort();
        QCOMPARE(rows, expected);
    }

    // A file written while it is copied is copied again, so that the stick never keeps a copy
    // that matches no version of it; one that changes during every copy is marked and counted,
    // and the stick keeps its earlier copy whole.
    void fileWrittenDuringItsCopy_data()
    {
        QTest::addColumn<bool>("everyTime");
        QTest::newRow("written once, same size and minute") << false;
        QTest::newRow("written during every copy") << true;
    }
    void fileWrittenDuringItsCopy()
    {
        QFETCH(bool, everyTime);
        Fixture f;
        const QString photo = f.file(QStringLiteral("Fotos/Rex.jpg"), QByteArray(3 << 20, 'o'), kNoon);
        Run{f};
        overwrite(photo, 'p', kNoon.addDays(1));
        int reads = 0;
        SetBackupFaultHook([&](BackupAction at, const QString& path) {
            if (at == BackupAction::ReadSource && path == photo && (++reads == 2 || everyTime))
                overwrite(photo, reads % 2 ? 'n' : 'm', kNoon.addDays(1).addSecs(30));
            return 0;
        });
        Run run(f);
        if (everyTime) {
            QVERIFY2(run.rowOf(photo).endsWith(kChangingMark), qPrintable(run.rowOf(photo)));
            QCOMPARE(run.backup.filesChanging, 1);
            QCOMPARE(contents(f.copyOf(photo)), QByteArray(3 << 20, 'o'));
            QVERIFY(leftovers(QFileInfo(f.copyOf(photo)).path()).isEmpty());
        } else {
            QCOMPARE(contents(f.copyOf(photo)), contents(photo));
            QCOMPARE(QFileInfo(f.copyOf(photo)).lastModified(), QFileInfo(photo).lastModified());
            QCOMPARE(run.backup.failures(), 0);
        }
    }

    // The copy of a database is always a database as it stood at one moment, whatever another
    // workstation does meanwhile: a save waits for the copy (here, with a short wait, it is
    // refused) and so does an exclusive open; a save under way elsewhere keeps the copy from being
    // made, and the stick keeps its earlier copy, as it does for a database that cannot be opened
    // at all; a save left half-done is undone first.
    void databaseCopiedWhole_data()
    {
        QTest::addColumn<Meanwhile>("meanwhile");
        QTest::newRow("a save during the copy") << Meanwhile::SavesDuringTheCopy;
        QTest::newRow("a save under way") << Meanwhile::SaveUnderWay;
        QTest::newRow("a workstation stopped mid-save") << Meanwhile::StoppedMidSave;
        QTest::newRow("damaged beyond opening") << Meanwhile::Damaged;
    }
    void databaseCopiedWhole()
    {
        QFETCH(Meanwhile, meanwhile);
        Fixture f;
        const QString db = f.databases().first();
        makeDatabase(db, kNoon);
        Run{f};
        const QByteArray earlierCopy = mirvotest::digest(f.copyOf(db));
        dao::SetLockTimeout(200);
        QStringList refused;
        std::unique_ptr<fixtures::OtherProcessLock> other;
        if (meanwhile == Meanwhile::SavesDuringTheCopy) {
            setTime(db, kNoon.addDays(1));
            int reads = 0;
            SetBackupFaultHook([&](BackupAction at, const QString& path) {
                if (at != BackupAction::ReadSource || path != db || ++reads != 2) return 0;
                auto attempt = [&](const std::function<void()>& work) {
                    try {
                        work();
                    } catch (const VbError& e) {
                        refused << QString::number(e.number());
                    }
                };
                attempt([&] {
                    dao::DatabasePtr other = dao::OpenDatabase(db);
                    try {
                        other->Execute(QStringLiteral("UPDATE Notas SET Texto = ?"), 0, {QString(1000, QChar('b'))});
                    } catch (...) {
                        other->Close();
                        throw;
                    }
                    other->Close();
                });
                attempt([&] { dao::OpenDatabase(db, true)->Close(); });
                return 0;
            });
        } else if (meanwhile == Meanwhile::Damaged) {
            QFile file(db);
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.write(QByteArray(100, 'x'));
            file.close();
            setTime(db, kNoon.addDays(1));
        } else {
            other = std::make_unique<fixtures::OtherProcessLock>(db, fixtures::OtherProcessLock::Mode::Spilling);
            QVERIFY(other->ok());
            if (meanwhile == Meanwhile::StoppedMidSave) other->kill();
        }
        const QByteArray before = mirvotest::digest(db);
        Run run(f);
        switch (meanwhile) {
        case Meanwhile::SavesDuringTheCopy:
            QCOMPARE(refused, (QStringList{QStringLiteral("3186"), QStringLiteral("3356")}));
            QCOMPARE(mirvotest::digest(f.copyOf(db)), before);
            QCOMPARE(run.backup.failures(), 0);
            break;
        case Meanwhile::SaveUnderWay:
        case Meanwhile::Damaged:
            QVERIFY2(run.rowOf(db).endsWith(kNotCopiedMark), qPrintable(run.rowOf(db)));
            QCOMPARE(mirvotest::digest(f.copyOf(db)), earlierCopy);
            break;
        case Meanwhile::StoppedMidSave:
            QCOMPARE(run.backup.failures(), 0);
            dao::OpenDatabase(db)->Close(); // any open undoes the half-done save
            QCOMPARE(mirvotest::digest(f.copyOf(db)), mirvotest::digest(db));
            dao::CheckDatabase(f.copyOf(db));
            break;
        }
    }

    // A folder that cannot be made on the stick (one made on another computer, say) is marked with
    // its files; the copy goes on, the databases first.
    void folderThatCannotBeMadeIsMarked()
    {
        Fixture f;
        faults::ImageVolume stick(f.stick, QStringLiteral("ext4"), 16);
        if (!stick.ok()) QSKIP(qPrintable(stick.why()));
        const QString db = f.databases().first();
        makeDatabase(db, kNoon, 10);
        const QString old = f.file(QStringLiteral("Imagenes/1_01.jpg"), "i", kNoon);
        Run{f};
        faults::ReadOnlyFolder othersFolder(QFileInfo(f.copyOf(old)).path());
        if (!othersFolder.ok()) QSKIP("no folder can be made read-only here");
        const QString year = f.source + QStringLiteral("/Imagenes/2026");
        const QString a = f.file(QStringLiteral("Imagenes/2026/2_01.jpg"), "a", kNoon);
        const QString b = f.file(QStringLiteral("Imagenes/2026/mayo/3_01.jpg"), "b", kNoon);
        QFile::remove(db);
        makeDatabase(db, kNoon.addSecs(60), 20);
        Run run(f);
        QCOMPARE(contents(f.copyOf(db)), contents(db));
        for (const QString& folder : {year, year + QStringLiteral("/mayo")})
            QVERIFY2(run.rowOf(folder).endsWith(kNotMadeMark), qPrintable(run.rowOf(folder)));
        for (const QString& file : {a, b})
            QVERIFY2(run.rowOf(file).endsWith(kNotCopiedMark), qPrintable(run.rowOf(file)));
        QVERIFY(run.rowOf(old).endsWith(kSkippedMark));
        QCOMPARE(run.backup.foldersNotMade, 2);
        QCOMPARE(run.backup.filesFailed, 2);
        QVERIFY(run.backup.incompleteError().isEmpty());
    }

    // A link to a folder inside the program folder is not followed: each real folder is stored
    // under its own path, wherever the link stands in the walk.
    void linkIntoTheProgramFolderNotFollowed_data()
    {
        QTest::addColumn<QString>("real");
        QTest::addColumn<QString>("link");
        QTest::newRow("beside it") << "Imagenes" << "Radiografias";
        QTest::newRow("nearer the top") << "Archivo/Imagenes" << "Radiografias";
    }
    void linkIntoTheProgramFolderNotFollowed()
    {
        QFETCH(QString, real);
        QFETCH(QString, link);
        Fixture f;
        const QString rx = f.file(real + QStringLiteral("/rx.jpg"), "x", kNoon);
        const QString linkPath = f.source + QLatin1Char('/') + link;
        QDir().mkpath(QFileInfo(linkPath).path());
        QVERIFY(QFile::link(QFileInfo(rx).path(), linkPath));
        Run run(f);
        QCOMPARE(contents(f.copyOf(rx)), QByteArray("x"));
        QVERIFY(!QFileInfo::exists(f.copyOf(linkPath)));
        QCOMPARE(run.backup.rows().filter(linkPath), QStringList());
        QCOMPARE(run.backup.failures(), 0);
    }

    // Onto each kind of stick the whole folder arrives, a camera picture stamped 1980 too, and a
    // second backup passes every file over (the stick keeps the times as its file system can).
    void backupOntoEachKindOfStick_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("ext4") << "ext4";
        QTest::newRow("vfat") << "vfat";
    }
    void backupOntoEachKindOfStick()
    {
        QFETCH(QString, type);
        Fixture f;
        faults::ImageVolume stick(f.stick, type, 32);
        if (!stick.ok()) QSKIP(qPrintable(stick.why()));
        const QString db = f.databases().first();
        makeDatabase(db, kNoon.addSecs(37));
        const QStringList files{db, f.file(QStringLiteral("Imagenes/1_01.jpg"), "camera", QDateTime(QDate(1980, 1, 1), QTime(0, 0))),
                                f.file(QStringLiteral("Fotos/Luna@3.jpg"), "luna", kNoon.addSecs(59))};
        Run first(f);
        for (const QString& file : files)
            QCOMPARE(mirvotest::digest(f.copyOf(file)), mirvotest::digest(file));
        QCOMPARE(first.backup.failures(), 0);
        Run second(f);
        for (const QString& file : files)
            QVERIFY2(second.rowOf(file).endsWith(kSkippedMark), qPrintable(second.rowOf(file)));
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

    // A name that is no UTF-8 (a picture named in Latin-1 on an old stick) is listed, shown as its
    // letters, and copied under its own bytes; a stick that cannot take such a name (FAT mounted
    // for UTF-8 names) marks it, and the run is incomplete.
    void nameThatIsNotUtf8_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("options");
        QTest::addColumn<bool>("taken");
        QTest::newRow("ext4") << "ext4" << "" << true;
        QTest::newRow("FAT for UTF-8 names only") << "vfat" << "utf8" << false;
    }
    void nameThatIsNotUtf8()
    {
        QFETCH(QString, type);
        QFETCH(QString, options);
        QFETCH(bool, taken);
        Fixture f;
        faults::ImageVolume stick(f.stick, type, 32, {}, options);
        if (!stick.ok()) QSKIP(qPrintable(stick.why()));
        const QString normal = f.file(QStringLiteral("Imagenes/normal.jpg"), "normal", kNoon);
        const QByteArray name = QFile::encodeName(f.source) + "/Imagenes/Radiograf\xed" "a Le\xf3" "n.jpg";
        writeNamed(name, "radiografia", kNoon);
        const auto removeIt = qScopeGuard([&] { ::unlink(name.constData()); }); // Qt's removal cannot see it
        Run run(f);
        QStringList shown;
        for (const QString& row : run.fileRows())
            if (ShownPath(row).contains(QStringLiteral("/Imagenes/Radiografía León.jpg"))) shown << row;
        QCOMPARE(shown.size(), 1);
        QCOMPARE(contents(f.copyOf(normal)), QByteArray("normal"));
        if (taken) {
            QVERIFY2(!shown.first().endsWith(QLatin1String("**")), qPrintable(shown.first()));
            QCOMPARE(contentsNamed(QFile::encodeName(f.stick) + name), QByteArray("radiografia"));
            QCOMPARE(run.backup.failures(), 0);
            Run second(f);
            QCOMPARE(second.backup.filesCopied, 0);
        } else {
            QVERIFY2(shown.first().endsWith(kNotCopiedMark), qPrintable(shown.first()));
            QCOMPARE(run.backup.failures(), 1);
        }
    }

    // On a stick, a file whose size or time differs from its copy's is copied: a database saved
    // again within the same minute or second (same size), a picture put back from an archive
    // with an older date; the stick then holds the file as it is.
    void changedFileReachesTheStick_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("database saved a second later, same size") << "save 1000";
        QTest::newRow("database saved within the same second") << "save 400";
        QTest::newRow("picture put back with an older date") << "older";
    }
    void changedFileReachesTheStick()
    {
        QFETCH(QString, change);
        Fixture f;
        faults::ImageVolume stick(f.stick, QStringLiteral("ext4"), 32);
        if (!stick.ok()) QSKIP(qPrintable(stick.why()));
        const QString db = f.databases().first();
        makeDatabase(db, kNoon.addSecs(10), 20);
        const QString rx = f.file(QStringLiteral("Imagenes/rx.jpg"), "radiografia 1", kNoon.addDays(-1));
        Run{f};
        QString changed = rx;
        if (change == QLatin1String("older")) {
            f.file(QStringLiteral("Imagenes/rx.jpg"), "radiografia 2", kNoon.addDays(-30));
        } else {
            changed = db;
            const qint64 size = QFileInfo(db).size();
            dao::DatabasePtr other = dao::OpenDatabase(db);
            other->Execute(QStringLiteral("UPDATE Notas SET Texto = ? WHERE Id = 3"), 0, {QString(1000, QChar('b'))});
            other->Close();
            QCOMPARE(QFileInfo(db).size(), size);
            setTime(db, kNoon.addMSecs(10000 + change.section(QLatin1Char(' '), 1).toInt()));
        }
        Run run(f);
        QCOMPARE(mirvotest::digest(f.copyOf(changed)), mirvotest::digest(changed));
        QVERIFY2(!run.rowOf(changed).endsWith(kSkippedMark), qPrintable(run.rowOf(changed)));
        QCOMPARE(run.backup.filesCopied, 1);
        QCOMPARE(QFileInfo(f.copyOf(changed)).lastModified(), QFileInfo(changed).lastModified());
    }

    // The copy never leaves the chosen stick: a folder on its way that is a link (to the
    // computer's own disk) or holds another volume is marked, and nothing is written through it,
    // nor through a folder swapped for a link once the folders were made; a copy that is itself a
    // link is replaced, never written through.
    void copyNeverLeavesTheStick_data()
    {
        QTest::addColumn<QString>("folder"); // on the way, from the program folder up ("" the program folder)
        QTest::addColumn<QString>("kind");
        QTest::newRow("link at the top") << "top" << "link";
        QTest::newRow("link midway") << "home" << "link";
        QTest::newRow("the program folder's copy a link") << "" << "link";
        QTest::newRow("another volume midway") << "home" << "volume";
        QTest::newRow("a folder swapped for a link after it was made") << "Fotos" << "swapped";
        QTest::newRow("a copy that is a link") << "" << "file";
    }
    void copyNeverLeavesTheStick()
    {
        QFETCH(QString, folder);
        QFETCH(QString, kind);
        Fixture f;
        faults::ImageVolume stick(f.stick, QStringLiteral("ext4"), 16);
        if (!stick.ok()) QSKIP(qPrintable(stick.why()));
        const QString outside = f.dir.path() + QStringLiteral("/disco");
        QDir().mkpath(outside);
        const QString db = f.databases().first();
        makeDatabase(db, kNoon, 10);
        const QString photo = f.file(QStringLiteral("Fotos/Luna.jpg"), "luna", kNoon);
        QString way; // the source folder whose copy leads off the stick
        if (folder == QLatin1String("top"))
            way = QLatin1Char('/') + f.source.section(QLatin1Char('/'), 1, 1) + QLatin1Char('/');
        else if (folder == QLatin1String("home"))
            way = f.dir.path() + QStringLiteral("/home/");
        else if (folder.isEmpty())
            way = f.source + QLatin1Char('/');
        else
            way = f.source + QLatin1Char('/') + folder;
        const QString onStick = QDir::cleanPath(f.copyOf(way));
        std::unique_ptr<faults::Volume> volume;
        if (kind == QLatin1String("link")) {
            QDir().mkpath(QFileInfo(onStick).path());
            QVERIFY(QFile::link(outside, onStick));
        } else if (kind == QLatin1String("volume")) {
            QDir().mkpath(onStick);
            volume = std::make_unique<faults::Volume>(onStick, 1024);
            QVERIFY(volume->ok());
        } else if (kind == QLatin1String("file")) {
            QDir().mkpath(QFileInfo(f.copyOf(photo)).path());
            QFile mine(outside + QStringLiteral("/mia.jpg"));
            QVERIFY(mine.open(QIODevice::WriteOnly));
            mine.write("mine");
            mine.close();
            QVERIFY(QFile::link(mine.fileName(), f.copyOf(photo)));
        }
        NoView view;
        FolderBackup backup(f.source, f.stick, DeviceOf(f.stick), view);
        backup.setDatabases(f.databases());
        backup.listAndCreateFolders();
        if (kind == QLatin1String("swapped"))
            SetBackupFaultHook([&](BackupAction at, const QString& path) {
                if (at == BackupAction::OpenSource && path == photo && QDir(onStick).removeRecursively())
                    QFile::link(outside, onStick);
                return 0;
            });
        backup.copyChangedFiles();
        backup.flushTarget();
        const QString seen = volume ? onStick : outside;
        if (kind == QLatin1String("file")) {
            QCOMPARE(contents(outside + QStringLiteral("/mia.jpg")), QByteArray("mine"));
            QVERIFY(!QFileInfo(f.copyOf(photo)).isSymLink());
            QCOMPARE(contents(f.copyOf(photo)), QByteArray("luna"));
            QCOMPARE(backup.failures(), 0);
            return;
        }
        QStringList entries;
        QDirIterator it(seen, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) entries << it.next();
        entries.removeAll(seen + QStringLiteral("/lost+found"));
        QCOMPARE(entries, QStringList());
        const auto rowOf = [&](const QString& path) {
            for (const QString& row : backup.rows())
                if (row.mid(7).startsWith(path + QLatin1String("      ")) || row.mid(7) == path) return row;
            return QString();
        };
        QVERIFY2(rowOf(photo).endsWith(kNotCopiedMark), qPrintable(rowOf(photo)));
        QVERIFY(backup.incompleteError().isEmpty());
        if (kind == QLatin1String("swapped")) {
            QCOMPARE(backup.filesFailed, 1);
            QCOMPARE(contents(f.copyOf(db)), contents(db));
            return;
        }
        QVERIFY2(rowOf(way).endsWith(kOffStickMark), qPrintable(rowOf(way)));
        QVERIFY2(rowOf(db).endsWith(kNotCopiedMark), qPrintable(rowOf(db)));
        QCOMPARE(backup.foldersOffStick, 1);
    }

    // A stick with few inodes left: the databases, with the folders on their way, are copied
    // before any other folder is made; the folders that found no room are marked.
    void databasesBeforeAnyOtherFolder()
    {
        Fixture f;
        faults::ImageVolume stick(f.stick, QStringLiteral("ext4"), 16, {QStringLiteral("-N"), QStringLiteral("40")});
        if (!stick.ok()) QSKIP(qPrintable(stick.why()));
        const QString db = f.databases().first();
        makeDatabase(db, kNoon, 20);
        const QString drugs = f.databases().last();
        makeDatabase(drugs, kNoon, 10);
        for (int i = 0; i < 40; ++i)
            f.file(QStringLiteral("Imagenes/%1/%1_01.jpg").arg(i + 100), "i", kNoon);
        Run run(f);
        for (const QString& path : {db, drugs})
            QCOMPARE(mirvotest::digest(f.copyOf(path)), mirvotest::digest(path));
        QVERIFY(run.backup.foldersNotMade > 0);
        QVERIFY(run.backup.incompleteError().isEmpty());
    }

    // Names of 243 to 255 bytes are copied like any other: the temporary copy's name always fits.
    void longNamesAreCopied_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("243 bytes") << QString(239, QChar('a')) + QStringLiteral(".jpg");
        QTest::newRow("255 bytes") << QString(251, QChar('a')) + QStringLiteral(".jpg");
        QTest::newRow("255 bytes, two-byte letters") << QString(125, QChar(0xf1)) + QStringLiteral("a.jpg");
    }
    void longNamesAreCopied()
    {
        QFETCH(QString, name);
        QCOMPARE(name.toUtf8().size() >= 243 && name.toUtf8().size() <= 255, true);
        Fixture f;
        faults::ImageVolume stick(f.stick, QStringLiteral("ext4"), 16);
        if (!stick.ok()) QSKIP(qPrintable(stick.why()));
        const QString photo = f.file(QStringLiteral("Fotos/") + name, "foto", kNoon);
        Run run(f);
        QCOMPARE(contents(f.copyOf(photo)), QByteArray("foto"));
        QCOMPARE(run.backup.failures(), 0);
        QVERIFY(leftovers(QFileInfo(f.copyOf(photo)).path()).isEmpty());
    }

    // A temporary copy a pulled stick left beside its file (under this version's name or an
    // earlier one's) is cleared by the next run, whether that file is copied again or not.
    void leftoverTemporaryCopyCleared()
    {
        Fixture f;
        faults::ImageVolume stick(f.stick, QStringLiteral("ext4"), 16);
        if (!stick.ok()) QSKIP(qPrintable(stick.why()));
        const QString luna = f.file(QStringLiteral("Fotos/Luna.jpg"), "luna", kNoon);
        const QString rex = f.file(QStringLiteral("Fotos/Rex.jpg"), "rex", kNoon);
        Run{f};
        const QString folder = QFileInfo(f.copyOf(luna)).path();
        for (const char* name : {".mirvo-copia-Luna.jpg", ".mirvo-copia-0123456789abcdef"}) {
            QFile left(folder + QLatin1Char('/') + QLatin1String(name));
            QVERIFY(left.open(QIODevice::WriteOnly));
            left.write("half");
        }
        f.file(QStringLiteral("Fotos/Rex.jpg"), "rex 2", kNoon.addSecs(60));
        Run run(f);
        QCOMPARE(leftovers(folder), QStringList());
        QCOMPARE(contents(f.copyOf(rex)), QByteArray("rex 2"));
        QVERIFY(run.rowOf(luna).endsWith(kSkippedMark));
    }
};

MIRVO_TEST_CLASS(FolderBackupTest)

// The second process of runKilledBackup.
class KilledBackup : public QObject {
    Q_OBJECT
private slots:
    void run()
    {
        const QString source = qEnvironmentVariable(kKilledSourceVar);
        if (source.isEmpty()) QSKIP("only run as the process to kill");
        const QString stick = qEnvironmentVariable("MIRVOTEST_KILLED_BACKUP_STICK");
        StoppingView view;
        view.folder = stick + source + QStringLiteral("/Fotos");
        view.marker = qEnvironmentVariable("MIRVOTEST_KILLED_BACKUP_MARKER");
        view.names = QDir(source + QStringLiteral("/Fotos")).entryList(QDir::Files | QDir::Hidden);
        FolderBackup backup(source, stick, DeviceOf(stick), view);
        backup.listAndCreateFolders();
        backup.copyChangedFiles();
        QFAIL("the copy ended before it was killed");
    }
};
MIRVO_TEST_CLASS(KilledBackup)
#include "tst_folderbackup.moc"
