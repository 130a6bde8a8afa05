#include "datastore/folderbackup.h"

#include "datastore/backupvolumes.h"
#include "platform/db/dao.h"
#include "platform/sys/vberror.h"
#include "platform/sys/workfiles.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qint64 kChunk = 1 << 20;

std::function<int(BackupAction, const QString&)>& faultHook()
{
    static std::function<int(BackupAction, const QString&)> hook;
    return hook;
}

// errno of an injected fault, else of the system call's result.
int failure(BackupAction action, const QString& path)
{
    return faultHook() ? faultHook()(action, path) : 0;
}

[[noreturn]] void raiseErrno(int err) { RaiseVbError(VbNumberForErrno(err)); }

// A failed copy: its error number, and whether it failed on the target's side.
struct CopyFailure {
    int number;
    bool writingTarget;
};

[[noreturn]] void failCopy(int err, bool writingTarget) { throw CopyFailure{VbNumberForErrno(err), writingTarget}; }

// Closes a descriptor whatever happens.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0) ::close(fd);
    }
};

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// Whether folder can be listed; the error number otherwise.
int listingError(const QString& folder)
{
    if (int err = failure(BackupAction::ListFolder, folder)) return err;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) return errno;
    ::closedir(dir);
    return 0;
}

// Where a copy reads from, front to back; `before` is the file as the reading began.
class CopySource {
public:
    virtual ~CopySource() = default;
    virtual qint64 read(char* into, qint64 size) = 0;
    struct stat before {};
};

// A plain file.
class FileSource : public CopySource {
public:
    explicit FileSource(const QString& path)
    {
        if (int err = failure(BackupAction::OpenSource, path)) failCopy(err, false);
        m_in.fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
        if (m_in.fd < 0 || ::fstat(m_in.fd, &before) != 0) failCopy(errno, false);
    }
    qint64 read(char* into, qint64 size) override
    {
        for (;;) {
            const ssize_t got = ::read(m_in.fd, into, size_t(size));
            if (got >= 0) return got;
            if (errno != EINTR) failCopy(errno, false);
        }
    }

private:
    Descriptor m_in;
};

// A database, under its read locks: nobody changes it while it is read.
class DatabaseSource : public CopySource {
public:
    explicit DatabaseSource(const QString& path)
    {
        if (int err = failure(BackupAction::OpenSource, path)) failCopy(err, false);
        try {
            m_reading = dao::ReadDatabaseFile(path);
        } catch (const VbError& e) {
            throw CopyFailure{e.number(), false};
        }
        if (::stat(native(path).constData(), &before) != 0) failCopy(errno, false);
    }
    qint64 read(char* into, qint64 size) override
    {
        try {
            const qint64 got = m_reading->Read(into, size, m_offset);
            m_offset += got;
            return got;
        } catch (const VbError& e) {
            throw CopyFailure{e.number(), false};
        }
    }

private:
    std::unique_ptr<dao::DatabaseFileReading> m_reading;
    qint64 m_offset = 0;
};

// Whether the file at path is no longer the one a reading began on: replaced, or written (its
// change time moves with every write, whatever its time of last change is set to).
bool changedSince(const QString& path, const struct stat& before)
{
    struct stat now {};
    if (::stat(native(path).constData(), &now) != 0) return true;
    return now.st_dev != before.st_dev || now.st_ino != before.st_ino || now.st_size != before.st_size ||
           now.st_mtim.tv_sec != before.st_mtim.tv_sec || now.st_mtim.tv_nsec != before.st_mtim.tv_nsec ||
           now.st_ctim.tv_sec != before.st_ctim.tv_sec || now.st_ctim.tv_nsec != before.st_ctim.tv_nsec;
}

// A copy is read again this many times at most while its source keeps changing.
constexpr int kCopyAttempts = 3;

// Copies source onto target through a temporary file beside it, with the source's time of last
// change and, where the target keeps them, its permission bits. The copy is put in place only
// when the source did not change while it was read; false when it changed during every attempt
// (the earlier copy stays). A database is read under its read locks, and the window then takes
// no press.
bool copyFile(const QString& source, const QString& target, bool database, BackupView& view)
{
    const QFileInfo targetInfo(target);
    const QString temp = targetInfo.path() + QLatin1Char('/') + workfiles::BackupCopyName(targetInfo.fileName());
    const QByteArray tempName = native(temp);
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (int attempt = 1;; ++attempt) {
        std::unique_ptr<CopySource> in;
        if (database)
            in = std::make_unique<DatabaseSource>(source);
        else
            in = std::make_unique<FileSource>(source);
        ::unlink(tempName.constData()); // a leftover of an interrupted run
        Descriptor out;
        if (int err = failure(BackupAction::OpenTarget, target)) failCopy(err, true);
        out.fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out.fd < 0) failCopy(errno, true);
        try {
            for (;;) {
                if (int err = failure(BackupAction::ReadSource, source)) failCopy(err, false);
                const qint64 got = in->read(buffer.data(), buffer.size());
                if (got == 0) break;
                for (qint64 put = 0; put < got;) {
                    if (int err = failure(BackupAction::WriteTarget, target)) failCopy(err, true);
                    const ssize_t n = ::write(out.fd, buffer.constData() + put, size_t(got - put));
                    if (n < 0 && errno == EINTR) continue;
                    if (n < 0) failCopy(errno, true);
                    put += n;
                }
                // A large file keeps the window alive.
                database ? view.paintPoint() : view.eventPoint();
            }
            if (changedSince(source, in->before)) {
                ::unlink(tempName.constData());
                if (attempt == kCopyAttempts) return false;
                continue;
            }
            // FAT keeps no permission bits: refusing them is no failure.
            ::fchmod(out.fd, in->before.st_mode & 07777);
            const struct timespec times[2] = {in->before.st_atim, in->before.st_mtim};
            if (int err = failure(BackupAction::FinishTarget, target)) failCopy(err, true);
            if (::futimens(out.fd, times) != 0) failCopy(errno, true);
            const int fd = std::exchange(out.fd, -1);
            if (::close(fd) != 0) failCopy(errno, true);
            if (::rename(tempName.constData(), native(target).constData()) != 0) failCopy(errno, true);
            return true;
        } catch (...) {
            ::unlink(tempName.constData());
            throw;
        }
    }
}

// The time compared is the time of last change cut to the minute. Time zones differ from UTC by
// whole minutes, so the minute counted from the epoch is the local minute.
qint64 minuteOf(const struct stat& st) { return qint64(st.st_mtim.tv_sec) / 60 - (st.st_mtim.tv_sec % 60 < 0); }

QString incompleteText(int number) { return QStringLiteral("Error %1: %2").arg(number).arg(VbErrorText(number)); }
} // namespace

void SetBackupFaultHook(std::function<int(BackupAction, const QString&)> hook) { faultHook() = std::move(hook); }

FolderBackup::FolderBackup(const QString& source, const QString& targetMount, unsigned long long targetDevice,
                           BackupView& view)
    : m_source(QDir::cleanPath(source)), m_target(QDir::cleanPath(targetMount)), m_view(view),
      m_targetDevice(targetDevice)
{
    if (m_target == QLatin1String("/")) m_target.clear();
}

void FolderBackup::setDatabases(const QStringList& paths)
{
    m_databases.clear();
    for (const QString& path : paths)
        m_databases << QDir::cleanPath(path);
}

QString FolderBackup::targetPathOf(const QString& sourcePath) const { return m_target + sourcePath; }

QString FolderBackup::targetMount() const { return m_target.isEmpty() ? QStringLiteral("/") : m_target; }

bool FolderBackup::targetStillMounted() const
{
    struct stat st {};
    return ::stat(native(targetMount()).constData(), &st) == 0 && st.st_dev == m_targetDevice;
}

void FolderBackup::statusOfListing()
{
    m_view.statusText(QStringLiteral("Construyendo lista de archivos: %1 Archivos").arg(m_rows.size()));
}

bool FolderBackup::firstVisit(const QString& folder)
{
    const QString real = QFileInfo(folder).canonicalFilePath();
    if (real.isEmpty()) return true;
    // A link to a folder of the program folder itself is not followed: that folder is stored
    // under its own path, once, and a restore puts it back where the program looks for it.
    if (folder != m_source && QFileInfo(folder).isSymLink() &&
        (real == m_realSource || real.startsWith(m_realSource + QLatin1Char('/'))))
        return false;
    // The volume that receives the copy is never copied into itself.
    if (!m_target.isEmpty() && (real == m_target || real.startsWith(m_target + QLatin1Char('/')))) return false;
    if (m_realFolders.contains(real)) return false;
    m_realFolders.insert(real);
    return true;
}

void FolderBackup::scanFolder(const QString& folder, QStringList& queue)
{
    m_statusInterval = m_rows.size() > 900 ? 100 : 10;
    if (int err = listingError(folder)) {
        // The program folder itself must be read; a folder below it is marked in stage 3.
        if (folder == m_source) raiseErrno(err);
        m_unreadable.insert(folder);
        return;
    }
    // Hidden entries are listed; links are followed, each real folder once.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                   QDir::Unsorted);
    QStringList found, subfolders;
    for (const QFileInfo& entry : entries) {
        const QString path = folder + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            if (!firstVisit(path)) continue;
            found << kDirRowTag + path;
            subfolders << path;
        } else if (workfiles::IsWorkFile(entry.fileName())) {
            continue;
        } else if (entry.isFile() || (entry.isSymLink() && !entry.exists())) {
            // A link that leads nowhere is listed: its copy fails and marks it.
            found << kFileRowTag + path;
            bytesTotal += double(entry.exists() ? entry.size() : 0);
        }
    }
    const int first = m_rows.size();
    for (const QString& row : std::as_const(found)) {
        m_rows << row;
        if (m_rows.size() % m_statusInterval == 0) statusOfListing();
    }
    if (!found.isEmpty()) m_view.rowsAppended(first);
    statusOfListing();
    queue << subfolders;
    m_view.eventPoint();
}

void FolderBackup::walk()
{
    m_realFolders.clear();
    m_unreadable.clear();
    m_realSource = QFileInfo(m_source).canonicalFilePath();
    firstVisit(m_source);
    QStringList queue{m_source};
    while (!queue.isEmpty())
        scanFolder(queue.takeFirst(), queue);
}

void FolderBackup::addAncestorRows()
{
    const int first = m_rows.size();
    const QString source = m_source + QLatin1Char('/');
    for (int k = 1; k < source.size(); ++k)
        if (source.at(k) == QLatin1Char('/')) m_rows << kDirRowTag + source.left(k + 1);
    if (m_rows.size() > first) m_view.rowsAppended(first);
}

bool FolderBackup::createTargetFolder(const QString& folder)
{
    const QString target = targetPathOf(folder);
    if (QFileInfo(target).isDir()) {
        m_view.statusText(QStringLiteral("La carpeta de destino ") + target + QStringLiteral(" existe."));
        return true;
    }
    m_view.statusText(QStringLiteral("Creando carpeta de destino ") + target);
    // Inside a folder that could not be made, nothing can be.
    if (m_notMade.contains(QFileInfo(folder).path())) {
        m_notMade.insert(folder);
        return true;
    }
    int err = failure(BackupAction::CreateFolder, target);
    if (!err && ::mkdir(native(target).constData(), 0777) != 0 && !(errno == EEXIST && QFileInfo(target).isDir()))
        err = errno;
    if (err) {
        if (VbNumberForErrno(err) == vberr::DiskNotReady || !targetStillMounted()) return false;
        m_notMade.insert(folder);
        return true;
    }
    ++foldersMade;
    m_view.countsChanged();
    return true;
}

int FolderBackup::copyRank(const QString& row) const
{
    if (row.startsWith(kDirRowTag)) return 0;
    const QString path = row.mid(kFileRowTag.size());
    const int first = int(m_databases.indexOf(path));
    if (first >= 0) return 1 + first;
    // The databases' own copies (MIRVODAT.CPY ...) come next.
    const QFileInfo file(path);
    const QString stem = file.fileName().section(QLatin1Char('.'), 0, 0) + QLatin1Char('.');
    for (const QString& database : m_databases) {
        const QFileInfo db(database);
        if (db.path() == file.path() && db.fileName().startsWith(stem, Qt::CaseInsensitive))
            return 1 + int(m_databases.size());
    }
    return 2 + int(m_databases.size());
}

void FolderBackup::listAndCreateFolders()
{
    m_rows.clear();
    m_incomplete.clear();
    m_notMade.clear();
    filesCopied = filesSkipped = filesFailed = filesChanging = foldersMade = foldersNotMade = foldersUnread = 0;
    kBytesCopied = bytesTotal = bytesDone = 0;
    if (CopyFallsInsideSource(m_source, targetMount())) RaiseVbError(vberr::PathFileAccessError, kOntoItselfText);
    m_view.statusText(QStringLiteral("Construyendo lista de archivos: 0 Archivos"));
    walk();
    m_view.statusText(QStringLiteral("Analizando %1 Archivos para respaldo").arg(m_rows.size()));
    addAncestorRows();
    // Folders first, each before those inside it (a path sorts before the longer ones that begin
    // with it); then the databases, so that a stick too small for everything still gets them.
    QList<std::pair<int, QString>> ranked;
    ranked.reserve(m_rows.size());
    for (const QString& row : std::as_const(m_rows))
        ranked.append({copyRank(row), row});
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return QString::compare(a.second, b.second, Qt::CaseInsensitive) < 0;
    });
    for (qsizetype i = 0; i < ranked.size(); ++i)
        m_rows[i] = ranked.at(i).second;
    m_view.rowsSorted();
    for (const QString& row : std::as_const(m_rows)) {
        if (!row.startsWith(kDirRowTag)) break;
        m_view.eventPoint();
        // A volume gone since it was chosen: its mount point may stay behind as a plain folder.
        if (!targetStillMounted() || !createTargetFolder(QDir::cleanPath(row.mid(kDirRowTag.size())))) {
            m_incomplete = incompleteText(vberr::DiskNotReady);
            return;
        }
    }
}

bool FolderBackup::handleFileRow(int row, const QString& path)
{
    const QString target = targetPathOf(path);
    struct stat source {}, copy {};
    const bool sourceThere = ::stat(native(path).constData(), &source) == 0;
    const double length = sourceThere ? double(source.st_size) : 0;
    const bool copyThere = ::stat(native(target).constData(), &copy) == 0;
    // A file with no copy is copied whatever its date. A source gone since the listing goes on to
    // the copy, which marks it as not copied. Within the same minute a copy of another size is
    // outdated too (a compaction's safety copy keeps its database's time).
    const bool newer = !sourceThere || !copyThere || minuteOf(source) > minuteOf(copy) ||
                       (minuteOf(source) == minuteOf(copy) && source.st_size != copy.st_size);
    if (!newer) {
        ++filesSkipped;
        m_rows[row] += kSkippedMark;
    } else if (m_notMade.contains(QFileInfo(path).path())) {
        ++filesFailed;
        m_rows[row] += kNotCopiedMark;
    } else if (!targetStillMounted()) {
        m_incomplete = incompleteText(vberr::DiskNotReady);
        return false;
    } else {
        try {
            if (copyFile(path, target, m_databases.contains(path), m_view)) {
                ++filesCopied;
                kBytesCopied += length / 1024;
                m_view.fileCopied(path, target);
            } else {
                ++filesChanging;
                m_rows[row] += kChangingMark;
            }
        } catch (const CopyFailure& failed) {
            // A full stick or a failing file goes on with the next file; a volume gone ends the copy.
            if (!targetStillMounted() || failed.number == vberr::DiskNotReady) {
                m_incomplete = incompleteText(vberr::DiskNotReady);
                return false;
            }
            ++filesFailed;
            m_rows[row] += kNotCopiedMark;
        }
    }
    bytesDone += length;
    return true;
}

void FolderBackup::markFilesNotReached(int from)
{
    for (int i = from; i < m_rows.size(); ++i) {
        if (!m_rows.at(i).startsWith(kFileRowTag) || m_rows.at(i).endsWith(QLatin1String("**"))) continue;
        m_rows[i] += kNotCopiedMark;
        ++filesFailed;
    }
}

void FolderBackup::copyChangedFiles()
{
    const int count = m_rows.size();
    if (!m_incomplete.isEmpty()) {
        markFilesNotReached(0);
        m_view.rowHandled(count - 1);
        m_view.countsChanged();
        return;
    }
    for (int i = 0; i < count; ++i) {
        lastRowHandled = i;
        const QString& text = m_rows.at(i);
        m_view.statusText(text.mid(kFileRowTag.size()));
        if (!text.startsWith(kFileRowTag)) {
            const QString folder = text.mid(kDirRowTag.size());
            if (m_unreadable.contains(folder)) {
                ++foldersUnread;
                m_rows[i] += kUnreadableMark;
            } else if (m_notMade.contains(QDir::cleanPath(folder))) {
                ++foldersNotMade;
                m_rows[i] += kNotMadeMark;
            } else {
                ++filesSkipped;
            }
        } else if (!handleFileRow(i, text.mid(kFileRowTag.size()))) {
            markFilesNotReached(i);
            m_view.rowHandled(count - 1);
            m_view.countsChanged();
            return;
        }
        m_view.rowHandled(i);
        m_view.countsChanged();
        m_view.eventPoint();
    }
}

void FolderBackup::flushTarget()
{
    const int fd = ::open(native(targetMount()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int err = fd < 0 || ::syncfs(fd) != 0 ? errno : 0;
    if (fd >= 0) ::close(fd);
    if (err && m_incomplete.isEmpty()) m_incomplete = incompleteText(VbNumberForErrno(err));
}
