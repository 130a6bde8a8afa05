#include "datastore/folderbackup.h"

#include "platform/sys/vberror.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qint64 kChunk = 1 << 20;
const QString kTempPrefix = QStringLiteral(".mirvo-copia-");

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

// A failed copy, and whether it failed on the target's side.
struct CopyFailure {
    int err;
    bool writingTarget;
};

// Closes a descriptor whatever happens.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0) ::close(fd);
    }
};

QByteArray native(const QString& path) { return QFile::encodeName(path); }

bool isTempName(const QString& name) { return name.startsWith(kTempPrefix); }

// Copies source onto target through a temporary file beside it, with the source's time of last
// change and, where the target keeps them, its permission bits.
void copyFile(const QString& source, const QString& target, BackupView& view)
{
    auto fail = [](int err, bool writing) { throw CopyFailure{err, writing}; };
    Descriptor in;
    if (int err = failure(BackupAction::OpenSource, source)) fail(err, false);
    in.fd = ::open(native(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in.fd < 0) fail(errno, false);
    struct stat st {};
    if (::fstat(in.fd, &st) != 0) fail(errno, false);

    const QFileInfo targetInfo(target);
    const QString temp = targetInfo.path() + QLatin1Char('/') + kTempPrefix + targetInfo.fileName();
    const QByteArray tempName = native(temp);
    ::unlink(tempName.constData()); // a leftover of an interrupted run
    Descriptor out;
    if (int err = failure(BackupAction::OpenTarget, target)) fail(err, true);
    out.fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out.fd < 0) fail(errno, true);
    try {
        QByteArray buffer(kChunk, Qt::Uninitialized);
        for (qint64 offset = 0;; offset += buffer.size()) {
            if (int err = failure(BackupAction::ReadSource, source)) fail(err, false);
            const ssize_t got = ::read(in.fd, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) fail(errno, false);
            if (got == 0) break;
            for (ssize_t put = 0; put < got;) {
                if (int err = failure(BackupAction::WriteTarget, target)) fail(err, true);
                const ssize_t n = ::write(out.fd, buffer.constData() + put, size_t(got - put));
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) fail(errno, true);
                put += n;
            }
            view.eventPoint(); // a large database keeps the window alive
        }
        // FAT keeps no permission bits: refusing them is no failure.
        ::fchmod(out.fd, st.st_mode & 07777);
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (int err = failure(BackupAction::FinishTarget, target)) fail(err, true);
        if (::futimens(out.fd, times) != 0) fail(errno, true);
        const int fd = std::exchange(out.fd, -1);
        if (::close(fd) != 0) fail(errno, true);
        if (::rename(tempName.constData(), native(target).constData()) != 0) fail(errno, true);
    } catch (...) {
        ::unlink(tempName.constData());
        throw;
    }
}

QString displayPath(const QString& path) { return path.toUpper(); }

// The time compared is the time of last change cut to the minute. Time zones differ from UTC by
// whole minutes, so the minute counted from the epoch is the local minute.
qint64 minuteOf(const struct stat& st) { return qint64(st.st_mtim.tv_sec) / 60 - (st.st_mtim.tv_sec % 60 < 0); }

// A copy that is missing counts as made at 1 January 1991 00:00, local time.
qint64 noCopyMinute()
{
    static const qint64 minute = QDateTime(QDate(1991, 1, 1), QTime(0, 0)).toSecsSinceEpoch() / 60;
    return minute;
}


QString incompleteText(int number) { return QStringLiteral("Error %1: %2").arg(number).arg(VbErrorText(number)); }
} // namespace

void SetBackupFaultHook(std::function<int(BackupAction, const QString&)> hook) { faultHook() = std::move(hook); }

FolderBackup::FolderBackup(const QString& source, const QString& targetMount, BackupView& view)
    : m_source(QDir::cleanPath(source)), m_target(QDir::cleanPath(targetMount)), m_view(view)
{
    if (m_target == QLatin1String("/")) m_target.clear();
    struct stat st {};
    if (::stat(native(targetMount).constData(), &st) == 0) m_targetDevice = st.st_dev;
}

QString FolderBackup::targetPathOf(const QString& sourcePath) const { return m_target + sourcePath; }

bool FolderBackup::targetStillMounted() const
{
    struct stat st {};
    return ::stat(native(m_target.isEmpty() ? QStringLiteral("/") : m_target).constData(), &st) == 0 &&
           st.st_dev == m_targetDevice;
}

void FolderBackup::statusOfListing()
{
    m_view.statusText(QStringLiteral("Construyendo lista de archivos: %1 Archivos").arg(m_rows.size()));
}

void FolderBackup::scanFolder(const QString& folder, QStringList& queue)
{
    m_statusInterval = m_rows.size() > 900 ? 100 : 10;
    if (int err = failure(BackupAction::ListFolder, folder)) raiseErrno(err);
    // Hidden entries are listed; links to folders are not followed (a loop would never end).
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                   QDir::Unsorted);
    QStringList found, subfolders;
    for (const QFileInfo& entry : entries) {
        const QString path = folder + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            if (entry.isSymLink()) continue;
            found << kDirRowTag + path;
            subfolders << path;
        } else if (entry.isFile() && !isTempName(entry.fileName())) {
            found << kFileRowTag + path;
            bytesTotal += double(entry.size());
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

void FolderBackup::createTargetFolder(const QString& folder)
{
    const QString target = targetPathOf(folder);
    if (QFileInfo(target).isDir()) {
        m_view.statusText(QStringLiteral("La carpeta de destino ") + displayPath(target) + QStringLiteral(" existe."));
        return;
    }
    m_view.statusText(QStringLiteral("Creando carpeta de destino ") + displayPath(target));
    if (!targetStillMounted()) RaiseVbError(vberr::DiskNotReady);
    if (int err = failure(BackupAction::CreateFolder, target)) raiseErrno(err);
    if (::mkdir(native(target).constData(), 0777) != 0 && errno != EEXIST) raiseErrno(errno);
    ++filesCopied;
    m_view.countsChanged();
}

void FolderBackup::listAndCreateFolders()
{
    m_rows.clear();
    filesCopied = filesSkipped = filesFailed = 0;
    kBytesCopied = bytesTotal = bytesDone = 0;
    m_view.statusText(QStringLiteral("Construyendo lista de archivos: 0 Archivos"));
    walk();
    m_view.statusText(QStringLiteral("Analizando %1 Archivos para respaldo").arg(m_rows.size()));
    addAncestorRows();
    // Folders before files ("[dir]  " sorts first) and every folder before those inside it.
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    m_view.rowsSorted();
    for (const QString& row : std::as_const(m_rows)) {
        if (!row.startsWith(kDirRowTag)) break;
        m_view.eventPoint();
        createTargetFolder(row.mid(kDirRowTag.size()));
    }
}

bool FolderBackup::handleFileRow(int row, const QString& path)
{
    const QString target = targetPathOf(path);
    struct stat source {}, copy {};
    const bool sourceThere = ::stat(native(path).constData(), &source) == 0;
    const double length = sourceThere ? double(source.st_size) : 0;
    const qint64 copyMinute = ::stat(native(target).constData(), &copy) == 0 ? minuteOf(copy) : noCopyMinute();
    // A source gone since the listing goes on to the copy, which marks it as not copied.
    const bool newer = !sourceThere || minuteOf(source) > copyMinute;
    if (!newer) {
        ++filesSkipped;
        m_rows[row] += kSkippedMark;
    } else if (!targetStillMounted()) {
        m_incomplete = incompleteText(vberr::DiskNotReady);
        return false;
    } else {
        try {
            copyFile(path, target, m_view);
            ++filesCopied;
            kBytesCopied += length / 1024;
            m_view.fileCopied(path, target);
        } catch (const CopyFailure& failed) {
            const int number = VbNumberForErrno(failed.err);
            const bool targetGone = number == vberr::DiskFull || number == vberr::DiskNotReady ||
                                    (number == vberr::DeviceIOError && failed.writingTarget) ||
                                    !targetStillMounted();
            if (targetGone) {
                m_incomplete = incompleteText(number);
                return false;
            }
            ++filesFailed;
            m_rows[row] += kNotCopiedMark;
        }
    }
    bytesDone += length;
    return true;
}

void FolderBackup::copyChangedFiles()
{
    m_incomplete.clear();
    const int count = m_rows.size();
    for (int i = 0; i < count; ++i) {
        lastRowHandled = i;
        const QString& text = m_rows.at(i);
        m_view.statusText(displayPath(text.mid(kFileRowTag.size())));
        if (!text.startsWith(kFileRowTag)) {
            ++filesSkipped;
        } else if (!handleFileRow(i, text.mid(kFileRowTag.size()))) {
            m_view.rowHandled(i);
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
    const int fd = ::open(native(m_target.isEmpty() ? QStringLiteral("/") : m_target).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int err = fd < 0 || ::syncfs(fd) != 0 ? errno : 0;
    if (fd >= 0) ::close(fd);
    if (err && m_incomplete.isEmpty()) m_incomplete = incompleteText(VbNumberForErrno(err));
}
