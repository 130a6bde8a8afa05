/*
 * Puts whole files in place through POSIX calls, giving them the target's name only once they are
 * ready. ReplaceWithSecondName and ReplaceWithCopy prepare a temporary name, by a hard link or a
 * full copy, and finish through RenameOver; if a step before the rename fails, the temporary is
 * removed and the target stays as it was. Failed system calls are raised as VB errors carrying a
 * path.
 */
#include "platform/sys/dbfiles.h"

#include "platform/sys/longwork.h"
#include "platform/sys/vberror.h"
#include "platform/sys/workfiles.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <utility>

namespace dbfiles {
namespace {
dbfiles::WriteHook& writeHook()
{
    static WriteHook hook;
    return hook;
}

// Takes the code as an argument because building the message could overwrite errno.
[[noreturn]] void raiseErrno(int err, const QString& path)
{
    const int number = VbNumberForErrno(err);
    RaiseVbError(number, VbErrorText(number) + QStringLiteral(": ") + path);
}

// Closes a descriptor when it goes out of scope.
struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0) ::close(fd);
    }
};
} // namespace

void SetWriteHookForTests(WriteHook hook) { writeHook() = std::move(hook); }

void CallWriteHook(const QString& target, qint64 written)
{
    if (writeHook()) writeHook()(target, written);
}

QString TemporaryNameFor(const QString& target, const QString& operation)
{
    return workfiles::PartialCopyName(target, operation);
}

// A check that opens the temporary as a database can leave journals beside it, so the side files
// go as well.
void RemoveTemporary(const QString& path)
{
    RemoveQuiet(path);
    RemoveSideFiles(path);
}

void RemoveSideFiles(const QString& path)
{
    // With an empty path the suffixes alone would name files in the current folder.
    if (path.isEmpty()) return;
    // SQLite's journals and the database layer's lock file.
    for (const char* suffix : {"-journal", "-wal", "-shm", "-mirvolock"})
        RemoveQuiet(path + QLatin1String(suffix));
}

void RemoveLeftoverTemporaries(const QString& dbPath, const QStringList& otherFolders)
{
    const QFileInfo db(dbPath);
    // Every copy's name starts with the database's file name up to its first ".".
    const QString fileName = db.fileName();
    // "MIRVODAT.MDB" gives "MIRVODAT.". A name without a dot gives an empty stem, and the patterns
    // would then match the partial copies of every database in the folder.
    const QString stem = fileName.left(fileName.indexOf(u'.') + 1);
    if (stem.isEmpty()) return;
    const QStringList patterns{stem + QStringLiteral("*.partial"), stem + QStringLiteral("*.partial-*")};
    for (const QString& folder : QStringList{db.absolutePath()} + otherFolders) {
        // QDir takes an empty path as the current folder, which must not be searched.
        if (folder.isEmpty()) continue;
        const QDir dir(folder);
        for (const QString& name : dir.entryList(patterns, QDir::Files | QDir::Hidden | QDir::System))
            RemoveQuiet(dir.filePath(name));
    }
}

void RemoveQuiet(const QString& path)
{
    // The result is ignored, so a file that is already gone is no error.
    if (!path.isEmpty()) ::unlink(QFile::encodeName(path).constData());
}

namespace {
// The new name reaches the disk too, not only the file's content.
void syncFolderOf(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}
} // namespace

void RenameOver(const QString& from, const QString& to)
{
    // rename replaces an existing target in one step, but only within one file system.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) raiseErrno(errno, to);
    syncFolderOf(to);
}

// Gives the source's content a second name by a hard link, so no data is copied and both names
// then share one file: a later write in place through either shows in both. False means that the
// folder cannot take such a link and nothing was changed, which leaves the caller free to copy
// instead.
bool ReplaceWithSecondName(const QString& source, const QString& target, const QString& operation)
{
    const QString temporary = TemporaryNameFor(target, operation);
    // link refuses an existing name, so a leftover from an earlier run has to go first.
    RemoveTemporary(temporary);
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(temporary).constData()) != 0) {
        const int err = errno;
        if (err == EPERM || err == ENOTSUP || err == EOPNOTSUPP || err == EXDEV || err == EMLINK || err == ENOSYS)
            return false;
        raiseErrno(err, err == ENOENT ? source : target);
    }
    try {
        RenameOver(temporary, target);
    } catch (...) {
        RemoveTemporary(temporary);
        throw;
    }
    return true;
}

void RenameAsNew(const QString& from, const QString& to)
{
    // Unlike RenameOver, this must not replace anything. link tests for the target and creates it
    // in one step, which a look followed by a rename cannot do.
    const QByteArray source = QFile::encodeName(from), target = QFile::encodeName(to);
    // A second name first, which fails on an existing file; folders that take no second names
    // (network shares, FAT sticks) get a plain rename after a look.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
    } else {
        const int err = errno;
        // A file system without hard links may answer with another error even when the target
        // exists, hence the look at the disk too.
        if (err == EEXIST || QFileInfo::exists(to)) raiseErrno(EEXIST, to);
        if (err != EPERM && err != ENOTSUP && err != EOPNOTSUPP && err != EXDEV && err != EMLINK) raiseErrno(err, from);
        if (::rename(source.constData(), target.constData()) != 0) raiseErrno(errno, to);
    }
    syncFolderOf(to);
}

// Copies into a temporary, syncs and closes it, lets check look at it and only then renames it
// over the target. What check throws therefore stops the replacement with the target untouched.
void ReplaceWithCopy(const QString& source, const QString& target, const std::function<void(const QString&)>& check,
                     const QString& operation)
{
    const QString temporary = TemporaryNameFor(target, operation);
    RemoveTemporary(temporary);
    try {
        Fd in;
        in.fd = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
        if (in.fd < 0) raiseErrno(errno, source);
        struct stat st {};
        // Asked of the open descriptor, so size and times belong to the file being read even if
        // its name passes to another.
        if (::fstat(in.fd, &st) != 0) raiseErrno(errno, source);
        longwork::Job job(QStringLiteral("Copiando"),
                          QFileInfo(source).fileName() + QStringLiteral(" a ") + QFileInfo(target).fileName(),
                          st.st_size);
        {
            Fd out;
            // O_EXCL fails on an existing file, so the copy never writes into one that appeared
            // after the removal above.
            out.fd = ::open(QFile::encodeName(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (out.fd < 0) raiseErrno(errno, target);
            static constexpr qint64 kBlock = 8 << 20;
            qint64 written = 0;
            // The kernel copies the blocks itself where it can; otherwise through a buffer.
            bool kernelCopy = true;
            QByteArray buffer;
            for (;;) {
                // Runs before every attempt at a block, the last empty one included: a 20 MiB file
                // copied in full blocks calls it at 0, 8, 16 and 20 MiB.
                CallWriteHook(target, written);
                ssize_t got = -1;
                if (kernelCopy) {
                    got = ::copy_file_range(in.fd, nullptr, out.fd, nullptr, size_t(kBlock), 0);
                    // Switching is possible only while nothing is written, when both descriptors
                    // still stand at the start. The hook then hears 0 a second time.
                    if (got < 0 && written == 0 &&
                        (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                         errno == EPERM)) {
                        kernelCopy = false;
                        continue;
                    }
                    if (got < 0) {
                        if (errno == EINTR) continue;
                        raiseErrno(errno, target);
                    }
                } else {
                    // Allocated on first need, so a copy done by the kernel never pays for the 8
                    // MiB.
                    if (buffer.isEmpty()) buffer.resize(kBlock);
                    got = ::read(in.fd, buffer.data(), size_t(kBlock));
                    if (got < 0) {
                        if (errno == EINTR) continue;
                        raiseErrno(errno, source);
                    }
                    ssize_t done = 0;
                    // write may take fewer bytes than it is offered, so the rest is offered again.
                    while (done < got) {
                        const ssize_t put = ::write(out.fd, buffer.constData() + done, size_t(got - done));
                        if (put < 0) {
                            if (errno == EINTR) continue;
                            raiseErrno(errno, target);
                        }
                        done += put;
                    }
                }
                // Zero is the end of the source for both ways of copying.
                if (got == 0) break;
                written += got;
                job.advance(written);
            }
            // A source that grew or shrank meanwhile gives another count than the size taken at
            // the start, and such a copy must not reach the target.
            if (written != st.st_size) RaiseVbError(vberr::DeviceIOError);
            // The content has to be on disk before the rename, or a power cut could leave the
            // target's name on an incomplete file.
            if (::fsync(out.fd) != 0) raiseErrno(errno, target);
            // The copy carries the source's time of last change.
            const struct timespec times[2] = {st.st_atim, st.st_mtim};
            ::futimens(out.fd, times);
            // Fd gives up the descriptor first, so it is not closed twice when close reports an
            // error, as it may for a delayed write on a network share.
            const int fd = out.fd;
            out.fd = -1;
            if (::close(fd) != 0) raiseErrno(errno, target);
        }
        if (check) check(temporary);
        RenameOver(temporary, target);
    } catch (...) {
        // The descriptors in the try block are already closed here, as unwinding destroys each Fd
        // first.
        RemoveTemporary(temporary);
        throw;
    }
}

} // namespace dbfiles
