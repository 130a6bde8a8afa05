// The side lock on `<file>-mirvolock` (OFD locks): an exclusive open keeps out every other
// connection, in this process or another; HoldFile takes it without opening the file.
#include "platform/db/sidelock_p.h"
#include "platform/db/engine_p.h"
#include "platform/sys/workfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dao::detail {

namespace {
QString lockPathOf(const QString& path) { return workfiles::DatabaseLockName(path); }

// Whether the name still leads to the open file.
bool namesSameFile(int fd, const QString& name)
{
    struct stat open {}, named {};
    return ::fstat(fd, &open) == 0 && ::stat(QFile::encodeName(name).constData(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}
} // namespace

// Ends a side lock. The lock file goes too when it served only a reading (a check of a copy) or
// the file it locked is gone (a temporary file renamed or removed, a database that was missing),
// and nobody else holds it (this descriptor takes it alone for a moment). A live database keeps
// its lock file, which a folder that became read-only could not make again. Whoever opened the
// file meanwhile finds its name gone once locked, and takes a new one.
void releaseSideLock(int fd, const QString& lockedPath, bool readOnly)
{
    if (fd < 0) return;
    const QString lockPath = lockPathOf(lockedPath);
    if (!readOnly && QFileInfo::exists(lockedPath)) {
        ::close(fd);
        return;
    }
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0 && namesSameFile(fd, lockPath))
        ::unlink(QFile::encodeName(lockPath).constData());
    ::close(fd); // releases the open-file-description lock
}

namespace {

// The files this process holds (HoldFile), by their cleaned absolute path.
QSet<QString>& heldFiles()
{
    static QSet<QString> held;
    return held;
}

QString holdKey(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

int lockSideFile(const QString& path, bool exclusive, bool readOnly)
{
    const QByteArray lp = QFile::encodeName(lockPathOf(path));
    int fd = ::open(lp.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 && !exclusive) fd = ::open(lp.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (readOnly) return -1; // a read-only folder: nothing can write, nothing to keep out
        RaiseJetError(jet::CannotOpen);
    }
    struct flock fl {};
    fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EAGAIN || err == EACCES) RaiseJetError(exclusive ? jet::ExclusiveByOther : jet::CannotOpen);
        RaiseJetError(jet::CannotOpen);
    }
    return fd;
}

} // namespace

// Takes the side lock; returns the descriptor or raises 3356/3051. A file this process holds
// needs none: -1.
int takeSideLock(const QString& path, bool exclusive, bool readOnly)
{
    if (heldFiles().contains(holdKey(path))) return -1;
    for (;;) {
        const int fd = lockSideFile(path, exclusive, readOnly);
        // The last holder removed the file before this lock was taken: lock the new one.
        if (fd < 0 || namesSameFile(fd, lockPathOf(path))) return fd;
        ::close(fd);
    }
}

namespace {

class FileHoldImpl : public FileHold {
public:
    FileHoldImpl(QString key, int fd) : m_key(std::move(key)), m_fd(fd) { heldFiles().insert(m_key); }
    ~FileHoldImpl() override
    {
        heldFiles().remove(m_key);
        releaseSideLock(m_fd, m_key, false);
    }

private:
    QString m_key;
    int m_fd;
};

} // namespace

} // namespace dao::detail

namespace dao {
using namespace detail;

FileHoldPtr HoldFile(const QString& path)
{
    const QString key = holdKey(resolve(path));
    // A second hold of the same file is refused as any other open would be.
    if (heldFiles().contains(key)) RaiseJetError(jet::ExclusiveByOther);
    const int fd = takeSideLock(key, true, false);
    return std::make_unique<FileHoldImpl>(key, fd);
}

} // namespace dao
