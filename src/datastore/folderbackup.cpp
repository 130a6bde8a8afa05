#include "datastore/folderbackup.h"

#include "datastore/backupvolumes.h"
#include "platform/db/dao.h"
#include "platform/sys/cp1252.h"
#include "platform/sys/vberror.h"
#include "platform/sys/workfiles.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qint64 kChunk = 1 << 20;
// A copy is written under a short temporary name (any name of the folder fits beside it), one at
// a time; what a stick pulled mid-copy left under such a name is cleared by the next run. Made
// when used: the work names are not there yet while the program's constants are made.
QByteArray tempName() { return QFile::encodeName(workfiles::BackupCopyName()); }

// A byte of a name that is no UTF-8 is kept in the path text as a lone low surrogate, so that
// the text gives back the very bytes.
constexpr char16_t kStrayByteBase = 0xDC00;
bool isStrayByte(QStringView text, qsizetype i)
{
    const char16_t c = text.at(i).unicode();
    return c >= 0xDC80 && c <= 0xDCFF && !(i > 0 && text.at(i - 1).isHighSurrogate());
}

// The text of a name (or path) as the file system spells it: UTF-8 where it is, stray bytes kept.
QString textOfName(const char* bytes, qsizetype size)
{
    const QByteArrayView all(bytes, size);
    if (QString::fromUtf8(all).toUtf8() == all) return QString::fromUtf8(all);
    QString text;
    for (qsizetype i = 0; i < size;) {
        const auto lead = uchar(bytes[i]);
        const qsizetype length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (length > 0 && i + length <= size) {
            const QByteArrayView sequence = all.sliced(i, length);
            const QString decoded = QString::fromUtf8(sequence);
            if (decoded.toUtf8() == sequence) {
                text += decoded;
                i += length;
                continue;
            }
        }
        text += QChar(char16_t(kStrayByteBase + lead));
        ++i;
    }
    return text;
}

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

// The bytes of a path text (textOfName's inverse).
QByteArray native(QStringView path)
{
    QByteArray bytes;
    qsizetype from = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (!isStrayByte(path, i)) continue;
        bytes += path.sliced(from, i - from).toUtf8();
        bytes += char(path.at(i).unicode() - kStrayByteBase);
        from = i + 1;
    }
    return from == 0 ? path.toUtf8() : bytes + path.sliced(from).toUtf8();
}

QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}
QString nameOf(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

// An entry of a folder's listing. Unread: an entry that could not be looked at, a folder as
// far as the listing tells (`folder`) or a file.
struct ListedEntry {
    QString name;
    enum Kind { Folder, File, Unread, Other } kind = Other;
    qint64 size = 0;
    bool folder = false;
};

// The entries of folder, hidden ones too, each named by its bytes; links are followed, and a link
// that leads nowhere is listed as a file (its copy fails and marks it). 0, or the errno.
int listFolder(const QString& folder, QList<ListedEntry>& entries)
{
    if (int err = failure(BackupAction::ListFolder, folder)) return err;
    const QByteArray path = native(folder);
    DIR* dir = ::opendir(path.constData());
    if (!dir) return errno;
    while (const dirent* found = ::readdir(dir)) {
        const char* name = found->d_name;
        if (!std::strcmp(name, ".") || !std::strcmp(name, "..")) continue;
        const QByteArray full = path + '/' + name;
        ListedEntry entry{textOfName(name, qsizetype(std::strlen(name)))};
        struct stat st {};
        int err = failure(BackupAction::ReadEntry, folder + QLatin1Char('/') + entry.name);
        if (!err && ::stat(full.constData(), &st) != 0) err = errno;
        if (!err) {
            if (S_ISDIR(st.st_mode)) entry.kind = ListedEntry::Folder;
            else if (S_ISREG(st.st_mode)) entry = {entry.name, ListedEntry::File, qint64(st.st_size)};
        } else if (err == ENOENT && ::lstat(full.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
            entry.kind = ListedEntry::File;
        } else {
            entry.kind = ListedEntry::Unread;
            entry.folder = found->d_type == DT_DIR;
        }
        entries << entry;
    }
    ::closedir(dir);
    return 0;
}

// path with every link resolved, or empty.
QString realPathOf(const QString& path)
{
    char* real = ::realpath(native(path).constData(), nullptr);
    if (!real) return {};
    const QString text = textOfName(real, qsizetype(std::strlen(real)));
    ::free(real);
    return text;
}

bool isLink(const QString& path)
{
    struct stat st {};
    return ::lstat(native(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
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

// Copies source onto the entry `name` of the target folder open as `folder` (target: its path,
// for the faults) through a temporary file beside it, with the source's time of last change and,
// where the target keeps them, its permission bits. The copy is put in place only when the source
// did not change while it was read; false when it changed during every attempt (the earlier copy
// stays). A database is read under its read locks, and the window then takes no press.
bool copyFile(const QString& source, int folder, const QByteArray& name, const QString& target, bool database,
              BackupView& view)
{
    QByteArray buffer(kChunk, Qt::Uninitialized);
    const QByteArray temp = tempName();
    for (int attempt = 1;; ++attempt) {
        std::unique_ptr<CopySource> in;
        if (database)
            in = std::make_unique<DatabaseSource>(source);
        else
            in = std::make_unique<FileSource>(source);
        ::unlinkat(folder, temp.constData(), 0); // a leftover of an interrupted run
        Descriptor out;
        if (int err = failure(BackupAction::OpenTarget, target)) failCopy(err, true);
        out.fd = ::openat(folder, temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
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
                ::unlinkat(folder, temp.constData(), 0);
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
            // A link standing at the copy's name is replaced, never written through.
            if (::renameat(folder, temp.constData(), folder, name.constData()) != 0) failCopy(errno, true);
            return true;
        } catch (...) {
            ::unlinkat(folder, temp.constData(), 0);
            throw;
        }
    }
}

// Deletes what interrupted runs left in the target folder open as `folder`.
void clearLeftovers(int folder)
{
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir) {
        if (listing >= 0) ::close(listing);
        return;
    }
    while (const dirent* found = ::readdir(dir))
        if (workfiles::IsBackupCopy(QFile::decodeName(found->d_name))) ::unlinkat(folder, found->d_name, 0);
    ::closedir(dir);
}

qint64 nanoseconds(const struct timespec& time) { return qint64(time.tv_sec) * 1000000000 + time.tv_nsec; }

// How finely the target folder open as `folder` keeps a time of last change, in nanoseconds
// (ext4: 1; exFAT: 10 ms; FAT: 2 s), from a probe; 0 when no probe could be written.
qint64 timeStepOf(int folder)
{
    const QByteArray temp = tempName();
    ::unlinkat(folder, temp.constData(), 0);
    Descriptor probe;
    probe.fd = ::openat(folder, temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (probe.fd < 0) return 0;
    // An odd second and the last nanosecond of it: every coarser step cuts something off.
    const struct timespec set = {1700000001, 999999999};
    const struct timespec times[2] = {set, set};
    struct stat kept {};
    const bool read = ::futimens(probe.fd, times) == 0 && ::fstat(probe.fd, &kept) == 0;
    ::unlinkat(folder, temp.constData(), 0);
    if (!read) return 0;
    return std::abs(nanoseconds(set) - nanoseconds(kept.st_mtim)) + 1;
}

// Whether copy holds source as it is now: the same size, and the same time of last change as
// closely as the target keeps it.
bool copyIsCurrent(const struct stat& source, const struct stat& copy, qint64 timeStep)
{
    return S_ISREG(copy.st_mode) && copy.st_size == source.st_size &&
           std::abs(nanoseconds(source.st_mtim) - nanoseconds(copy.st_mtim)) < std::max<qint64>(timeStep, 1);
}

QString incompleteText(int number) { return QStringLiteral("Error %1: %2").arg(number).arg(VbErrorText(number)); }

std::function<BackupNameRules(const QString&)>& nameRulesHook()
{
    static std::function<BackupNameRules(const QString&)> hook;
    return hook;
}

// How the target folder open as `folder` compares names, from a probe written there: whether
// the probe is found under its name in capitals, and with a dot or a blank after it. The worst
// (both) when no probe could be written.
BackupNameRules learnNameRules(int folder)
{
    const QByteArray probe = tempName();
    ::unlinkat(folder, probe.constData(), 0);
    Descriptor made;
    made.fd = ::openat(folder, probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (made.fd < 0) return {};
    const auto found = [folder](const QByteArray& name) {
        struct stat st {};
        return ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    };
    const BackupNameRules rules{found(probe.toUpper()), found(probe + '.') || found(probe + ' ')};
    ::unlinkat(folder, probe.constData(), 0);
    return rules;
}

// A name as a folder with the given rules stores it: two names with one key are one file there.
QString nameKey(const QString& name, const BackupNameRules& rules)
{
    QString key = name;
    if (rules.dropsTrailingDotsAndSpaces)
        while (key.size() > 1 && (key.endsWith(QLatin1Char('.')) || key.endsWith(QLatin1Char(' ')))) key.chop(1);
    return rules.foldsCase ? key.toCaseFolded() : key;
}
} // namespace

QString ShownPath(const QString& path)
{
    QString shown = path;
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (isStrayByte(shown, i)) shown[i] = Cp1252Char(uchar(shown.at(i).unicode() - kStrayByteBase));
    return shown;
}

void SetBackupFaultHook(std::function<int(BackupAction, const QString&)> hook) { faultHook() = std::move(hook); }

void SetBackupNameRulesHook(std::function<BackupNameRules(const QString&)> hook) { nameRulesHook() = std::move(hook); }

// The copies' folders on the target, each reached from the volume's root one name at a time,
// never through a link and never onto another volume, so that nothing is written off the chosen
// volume even when a folder is swapped for a link midway.
class TargetFolders {
public:
    explicit TargetFolders(unsigned long long device) : m_device(device) {}
    ~TargetFolders()
    {
        forgetLast();
        if (m_root >= 0) ::close(m_root);
    }
    TargetFolders(const TargetFolders&) = delete;
    TargetFolders& operator=(const TargetFolders&) = delete;

    // Opens the volume's root; false when another volume (or none) is mounted there now.
    bool openRoot(const QString& mount)
    {
        m_root = ::open(native(mount).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st {};
        return m_root >= 0 && ::fstat(m_root, &st) == 0 && st.st_dev == m_device;
    }
    // The descriptor of the copy of folder (a source path; "/" the root), kept until the next
    // call, or -1 with err set (ELOOP or EXDEV: a link or another volume on the way).
    int open(const QString& folder, int& err)
    {
        if (m_root < 0) {
            err = ENODEV;
            return -1;
        }
        if (folder == QLatin1String("/")) return m_root;
        if (m_last >= 0 && folder == m_lastFolder) return m_last;
        forgetLast();
        int at = m_root;
        for (const QString& part : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            const int next = below(at, native(part), err);
            if (at != m_root) ::close(at);
            if (next < 0) return -1;
            at = next;
        }
        m_last = at;
        m_lastFolder = folder;
        return at;
    }
    // What stands at name in the folder open as `folder`: 0 (nothing), ELOOP or EXDEV (a link,
    // another volume), ENOTDIR (no folder), or EEXIST (a folder of the volume).
    int entryAt(int folder, const QByteArray& name) const
    {
        struct stat st {};
        if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) return 0;
        if (S_ISLNK(st.st_mode)) return ELOOP;
        if (!S_ISDIR(st.st_mode)) return ENOTDIR;
        return st.st_dev == m_device ? EEXIST : EXDEV;
    }

private:
    int below(int folder, const QByteArray& name, int& err) const
    {
        const int fd = ::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            err = errno;
            if (const int there = entryAt(folder, name); there == ELOOP || there == EXDEV) err = there;
            return -1;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || st.st_dev != m_device) {
            err = EXDEV;
            ::close(fd);
            return -1;
        }
        return fd;
    }
    void forgetLast()
    {
        if (m_last >= 0 && m_last != m_root) ::close(m_last);
        m_last = -1;
        m_lastFolder.clear();
    }

    unsigned long long m_device;
    int m_root = -1;
    int m_last = -1;
    QString m_lastFolder;
};

FolderBackup::FolderBackup(const QString& source, const QString& targetMount, unsigned long long targetDevice,
                           BackupView& view)
    : m_source(QDir::cleanPath(source)), m_target(QDir::cleanPath(targetMount)), m_view(view),
      m_targetDevice(targetDevice)
{
    if (m_target == QLatin1String("/")) m_target.clear();
}

FolderBackup::~FolderBackup() = default;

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
    const QString real = realPathOf(folder);
    if (real.isEmpty()) return true;
    // A link to a folder of the program folder itself is not followed: that folder is stored
    // under its own path, once, and a restore puts it back where the program looks for it.
    if (folder != m_source && isLink(folder) &&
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
    QList<ListedEntry> entries;
    if (int err = listFolder(folder, entries)) {
        // The program folder itself must be read; a folder below it is marked in stage 3.
        if (folder == m_source) raiseErrno(err);
        m_unreadable.insert(folder);
        return;
    }
    // Links are followed, each real folder once.
    QStringList found, subfolders;
    for (const ListedEntry& entry : std::as_const(entries)) {
        const QString path = folder + QLatin1Char('/') + entry.name;
        if (entry.kind == ListedEntry::Folder) {
            if (!firstVisit(path)) continue;
            found << kDirRowTag + path;
            subfolders << path;
        } else if (entry.kind == ListedEntry::Unread) {
            // Its row is marked in stage 3; a folder is not entered.
            found << (entry.folder ? kDirRowTag : kFileRowTag) + path;
            (entry.folder ? m_unreadable : m_unreadEntries).insert(path);
        } else if (entry.kind == ListedEntry::File && !workfiles::IsWorkFile(entry.name)) {
            found << kFileRowTag + path;
            bytesTotal += double(entry.size);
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
    m_unreadEntries.clear();
    m_realSource = realPathOf(m_source);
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

bool FolderBackup::makeTargetFolder(const QString& folder)
{
    const QString target = targetPathOf(folder);
    const QString parent = folderOf(folder);
    // Inside a folder that could not be made, that leads off the volume or whose name the volume
    // took as another's, nothing is made.
    if (m_notMade.contains(parent) || m_offStick.contains(parent) || m_nameTaken.contains(parent)) {
        m_view.statusText(QStringLiteral("Creando carpeta de destino ") + ShownPath(target));
        m_notMade.insert(folder);
        return true;
    }
    int err = 0;
    const int at = m_targetFolders->open(parent, err);
    if (at < 0) {
        if (!targetStillMounted()) return false;
        m_notMade.insert(folder);
        return true;
    }
    if (!takeName(folder, at)) {
        m_nameTaken.insert(folder);
        return true;
    }
    const QByteArray name = native(nameOf(folder));
    switch (m_targetFolders->entryAt(at, name)) {
    case EEXIST: {
        m_view.statusText(QStringLiteral("La carpeta de destino ") + ShownPath(target) + QStringLiteral(" existe."));
        const int made = m_targetFolders->open(folder, err);
        if (made >= 0) clearLeftovers(made);
        return true;
    }
    case ELOOP:
    case EXDEV: m_offStick.insert(folder); return true;
    case ENOTDIR: m_notMade.insert(folder); return true;
    default: break;
    }
    m_view.statusText(QStringLiteral("Creando carpeta de destino ") + ShownPath(target));
    err = failure(BackupAction::CreateFolder, target);
    if (!err && ::mkdirat(at, name.constData(), 0777) != 0) err = errno;
    if (err) {
        if (VbNumberForErrno(err) == vberr::DiskNotReady || !targetStillMounted()) return false;
        m_notMade.insert(folder);
        return true;
    }
    ++foldersMade;
    m_view.countsChanged();
    return true;
}

bool FolderBackup::takeName(const QString& path, int at)
{
    const QString folder = folderOf(path);
    const QString name = nameOf(path);
    // Names are told apart by the folder's own rules only where the loosest rules would take two
    // as one; the rules are learnt once per folder.
    QStringList& alike = m_takenNames[folder][nameKey(name, BackupNameRules{})];
    if (!alike.isEmpty()) {
        if (!m_nameRules.contains(folder))
            m_nameRules.insert(folder, nameRulesHook() ? nameRulesHook()(targetPathOf(folder)) : learnNameRules(at));
        const BackupNameRules rules = m_nameRules.value(folder);
        const QString key = nameKey(name, rules);
        for (const QString& other : std::as_const(alike))
            if (other != name && nameKey(other, rules) == key) return false;
    }
    if (!alike.contains(name)) alike << name;
    return true;
}

int FolderBackup::failures() const
{
    int marked = 0;
    for (const QString& row : m_rows)
        marked += row.endsWith(QLatin1String("**")) && !row.endsWith(kSkippedMark);
    return marked;
}

bool FolderBackup::onWayToADatabase(const QString& folder) const
{
    for (const QString& database : m_databases) {
        const QString databaseFolder = folderOf(database);
        if (databaseFolder == folder || folder == QLatin1String("/") ||
            databaseFolder.startsWith(folder + QLatin1Char('/')))
            return true;
    }
    return false;
}

int FolderBackup::copyRank(const QString& row) const
{
    const int databases = int(m_databases.size());
    if (row.startsWith(kDirRowTag))
        return onWayToADatabase(QDir::cleanPath(row.mid(kDirRowTag.size()))) ? 0 : databases + 1;
    const QString path = row.mid(kFileRowTag.size());
    const int first = int(m_databases.indexOf(path));
    if (first >= 0) return 1 + first;
    // The databases' own copies (MIRVODAT.CPY ...) come next.
    const QString folder = folderOf(path);
    const QString stem = nameOf(path).section(QLatin1Char('.'), 0, 0) + QLatin1Char('.');
    for (const QString& database : m_databases)
        if (folderOf(database) == folder && nameOf(database).startsWith(stem, Qt::CaseInsensitive))
            return databases + 2;
    return databases + 3;
}

void FolderBackup::listAndCreateFolders()
{
    m_rows.clear();
    m_incomplete.clear();
    m_notMade.clear();
    m_offStick.clear();
    m_nameTaken.clear();
    m_takenNames.clear();
    m_nameRules.clear();
    m_foldersMadeBefore = 0;
    m_timeStep = 0;
    filesCopied = filesSkipped = filesFailed = filesChanging = foldersMade = foldersNotMade = foldersUnread =
        foldersOffStick = entriesUnread = namesTaken = 0;
    kBytesCopied = bytesTotal = bytesDone = 0;
    if (const CopyPlace place = CopyPlaceOf(m_source, targetMount()); place != CopyPlace::Apart)
        RaiseVbError(vberr::PathFileAccessError, CopyPlaceRefusal(place).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
    m_view.statusText(QStringLiteral("Construyendo lista de archivos: 0 Archivos"));
    walk();
    m_view.statusText(QStringLiteral("Analizando %1 Archivos para respaldo").arg(m_rows.size()));
    addAncestorRows();
    // The folders on the way to the databases, each before those inside it (a path sorts before
    // the longer ones that begin with it); then the databases, so that a stick too small for
    // everything still gets them; then the other folders, the databases' copies and the rest.
    QList<std::pair<int, QString>> ranked;
    ranked.reserve(m_rows.size());
    for (const QString& row : std::as_const(m_rows))
        ranked.append({copyRank(row), row});
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        // Names differing only in case in one order, run after run: the first keeps the copy
        // where the volume takes both as one.
        const int byLetters = QString::compare(a.second, b.second, Qt::CaseInsensitive);
        return byLetters != 0 ? byLetters < 0 : a.second < b.second;
    });
    for (qsizetype i = 0; i < ranked.size(); ++i)
        m_rows[i] = ranked.at(i).second;
    m_view.rowsSorted();
    m_targetFolders = std::make_unique<TargetFolders>(m_targetDevice);
    // A volume gone since it was chosen: its mount point may stay behind as a plain folder.
    if (!m_targetFolders->openRoot(targetMount())) {
        m_incomplete = incompleteText(vberr::DiskNotReady);
        return;
    }
    for (const auto& [rank, row] : std::as_const(ranked)) {
        if (rank != 0) break;
        m_view.eventPoint();
        if (!targetStillMounted() || !makeTargetFolder(QDir::cleanPath(row.mid(kDirRowTag.size())))) {
            m_incomplete = incompleteText(vberr::DiskNotReady);
            return;
        }
        ++m_foldersMadeBefore;
    }
}

bool FolderBackup::handleFileRow(int row, const QString& path)
{
    const QString target = targetPathOf(path);
    struct stat source {}, copy {};
    const bool sourceThere = ::stat(native(path).constData(), &source) == 0;
    const double length = sourceThere ? double(source.st_size) : 0;
    const QString folder = folderOf(path);
    int err = 0;
    const bool folderMade = !m_notMade.contains(folder) && !m_offStick.contains(folder) && !m_nameTaken.contains(folder);
    const int at = folderMade ? m_targetFolders->open(folder, err) : -1;
    const QByteArray name = native(nameOf(path));
    if (at >= 0 && !m_timeStep) m_timeStep = timeStepOf(at);
    if (m_unreadEntries.contains(path)) {
        ++entriesUnread;
        m_rows[row] += kUnreadableMark;
    } else if (at >= 0 && !takeName(path, at)) {
        // The copy of a file handled before: never passed over as current, never written over.
        ++namesTaken;
        m_rows[row] += kSameNameMark;
        // A source gone since the listing goes on to the copy, which marks it as not copied.
    } else if (at >= 0 && sourceThere && ::fstatat(at, name.constData(), &copy, AT_SYMLINK_NOFOLLOW) == 0 &&
        copyIsCurrent(source, copy, m_timeStep)) {
        ++filesSkipped;
        m_rows[row] += kSkippedMark;
    } else if (!targetStillMounted()) {
        m_incomplete = incompleteText(vberr::DiskNotReady);
        return false;
    } else if (at < 0) {
        ++filesFailed;
        m_rows[row] += kNotCopiedMark;
    } else {
        try {
            const bool whole = copyFile(path, at, name, target, m_databases.contains(path), m_view);
            // A stick pulled during the copy may still take it, detached: it did not reach the stick.
            if (!targetStillMounted()) {
                m_incomplete = incompleteText(vberr::DiskNotReady);
                return false;
            }
            if (whole) {
                ++filesCopied;
                kBytesCopied += length / 1024;
                m_view.fileCopied(ShownPath(path), ShownPath(target));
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

// A folder row of stage 3: made unless stage 2 made it, then marked or passed over.
bool FolderBackup::handleFolderRow(int row)
{
    const QString folder = QDir::cleanPath(m_rows.at(row).mid(kDirRowTag.size()));
    if (row >= m_foldersMadeBefore && !makeTargetFolder(folder)) return false;
    if (m_unreadable.contains(folder)) {
        ++foldersUnread;
        m_rows[row] += kUnreadableMark;
    } else if (m_offStick.contains(folder)) {
        ++foldersOffStick;
        m_rows[row] += kOffStickMark;
    } else if (m_nameTaken.contains(folder)) {
        ++namesTaken;
        m_rows[row] += kSameNameMark;
    } else if (m_notMade.contains(folder)) {
        ++foldersNotMade;
        m_rows[row] += kNotMadeMark;
    } else {
        ++filesSkipped;
    }
    return true;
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
        m_view.statusText(ShownPath(text.mid(kFileRowTag.size())));
        const bool folderRow = !text.startsWith(kFileRowTag);
        if (!(folderRow ? handleFolderRow(i) : handleFileRow(i, text.mid(kFileRowTag.size())))) {
            if (m_incomplete.isEmpty()) m_incomplete = incompleteText(vberr::DiskNotReady);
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
