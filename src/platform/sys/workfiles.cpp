/*
 * Builds and recognises the names of work files, and writes, identifies and locks such files
 * through direct system calls. Makers and tests of names draw on the same tags, so changing a tag
 * changes both sides together. WriteSyncedFile secures a file's content and SyncFolder its name; a
 * new file needs both to outlast a power cut. HeldFile keeps a lock for as long as its descriptor
 * is open, and IsHeld probes for that lock from a separate open.
 */
#include "platform/sys/workfiles.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QStringList>
#include <QFile>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace workfiles {
namespace {
// The Id128 form has 32 hex digits without braces or dashes, so that is the most that can be asked
// for.
QString token(int digits) { return QUuid::createUuid().toString(QUuid::Id128).left(digits); }

// Made when used, never as constants of their own: another file's constant may be made from
// them before any constant of this file exists.
QString setAsideTag() { return QStringLiteral(".borrando-"); }
QString changeTag() { return QStringLiteral(".cambiando-"); }
QString pendingEnding() { return QStringLiteral(".part"); }
QString lockEnding() { return QStringLiteral(".lck"); }
QString backupCopyPrefix() { return QStringLiteral(".mirvo-copia-"); }

const QRegularExpression& newNoteName()
{
    // Anchored at the start only: longer names built on a new note's picture match too, and
    // capture 1 still gives the bare prefix.
    static const QRegularExpression re(QStringLiteral("^(nueva-[0-9a-f]{16})(_\\d+\\.jpg|\\.lck)?"));
    return re;
}
} // namespace

QString DatabaseLockName(const QString& databaseFile) { return databaseFile + QStringLiteral("-mirvolock"); }

QString PartialCopyName(const QString& target, const QString& operation)
{
    return target + u'.' + operation + QStringLiteral(".partial");
}

QString TargetOfPartialCopy(const QString& fileName)
{
    // Undoes PartialCopyName: "data.db.copy.partial" loses its 8-character ending, then everything
    // from the last dot, leaving "data.db". An operation must therefore hold no dot. Without a
    // dot, or with one only at the very start, the name comes back whole.
    if (!fileName.endsWith(QLatin1String(".partial"))) return fileName;
    const QString operation = fileName.chopped(8);
    const qsizetype dot = operation.lastIndexOf(u'.');
    return dot > 0 ? operation.left(dot) : fileName;
}

QString BackupCopyName() { return backupCopyPrefix() + QString::number(qint64(::getpid())); }

bool IsBackupCopy(const QString& fileName) { return fileName.startsWith(backupCopyPrefix()); }

QString PendingPictureTemplate(const QString& finalName) { return finalName + QStringLiteral(".XXXXXX") + pendingEnding(); }
QString PendingPictureName(const QString& finalName) { return finalName + u'.' + token(6) + pendingEnding(); }

QString SetAsideName(const QString& file) { return file + setAsideTag() + token(12); }
QString ChangeRecordName(const QString& prefix) { return prefix + changeTag() + token(12); }
QString ChangeRecordPattern(const QString& prefix) { return prefix + changeTag() + u'*'; }

QString NewNotePrefix() { return QStringLiteral("nueva-") + token(16); }

bool IsNewNotePicture(const QString& fileName) { return !NewNotePrefixOf(fileName).isEmpty(); }

QString NewNotePrefixOf(const QString& fileName)
{
    const QRegularExpressionMatch m = newNoteName().match(fileName);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString LockName(const QString& file) { return file + lockEnding(); }

bool WriteSyncedFile(const QString& path, const QByteArray& bytes)
{
    const QByteArray name = QFile::encodeName(path);
    // O_TRUNC drops the old content at once; a later failure removes the file and does not bring
    // that content back.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        // A write may take only part of the bytes, so the loop goes on from `done`. An interrupted
        // call is repeated; any other error leaves `done` short, which makes `whole` false.
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    const bool whole = done == bytes.size() && ::fdatasync(fd) == 0;
    // close() stands first so that the descriptor is released on both outcomes, and its own
    // failure counts as a failed write.
    if (::close(fd) != 0 || !whole) {
        ::unlink(name.constData());
        return false;
    }
    return true;
}

QString ContentIdentity(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) return QString();
    // An empty file still gives a text, "0 " and a checksum, so it differs from an unreadable one.
    return QString::number(file.size()) + u' ' + QString::fromLatin1(hash.result().toHex());
}

void SyncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool IsPictureWorkFile(const QString& fileName)
{
    return fileName.endsWith(pendingEnding()) || fileName.contains(setAsideTag()) ||
           fileName.contains(changeTag()) || IsNewNotePicture(fileName);
}

bool IsWorkFile(const QString& fileName)
{
    static const QStringList endings{QStringLiteral("-mirvolock"), QStringLiteral("-journal"),
                                     QStringLiteral("-wal"),       QStringLiteral("-shm"),
                                     QStringLiteral(".partial"),   lockEnding()};
    // Covers any suffix put after a partial copy's name, even one absent from the list of endings.
    if (IsBackupCopy(fileName) || fileName.contains(QLatin1String(".partial-"))) return true;
    for (const QString& ending : endings)
        if (fileName.endsWith(ending, Qt::CaseInsensitive)) return true;
    return IsPictureWorkFile(fileName);
}

std::unique_ptr<HeldFile> HeldFile::Take(const QString& path, bool create)
{
    // A write lock needs a descriptor open for writing, hence O_RDWR.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0644);
    if (fd < 0) return nullptr;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // The lock belongs to this open file, not to the process: a second Take of the same path fails
    // even within one process, and closing another descriptor of the file does not drop it. The
    // zeroed length covers the whole file. The call does not wait.
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<HeldFile>(new HeldFile(path, fd));
}

// Closing gives up the lock; the file itself stays on disk.
HeldFile::~HeldFile() { ::close(m_fd); }

bool HeldFile::stillNamed() const
{
    struct stat open {}, named {};
    // Device and inode together identify a file. The name may have been removed or reused between
    // the open and the lock in Take, so this is worth asking once the lock is held.
    return ::fstat(m_fd, &open) == 0 && ::stat(QFile::encodeName(m_path).constData(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool IsHeld(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // The system sets l_type to F_UNLCK when the lock could have been placed. Nothing is locked by
    // asking, so the answer may be out of date as soon as it is given.
    const bool held = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

} // namespace workfiles
