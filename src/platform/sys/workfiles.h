#pragma once
// The names of the program's work files: files that belong to a moment of work (a write under
// way, a lock) and never to the data. The folder backup leaves them out; the reading that owns
// one finishes or undoes what it stands for and removes it.
//
//   "<file>-mirvolock", "<file>-journal", "-wal", "-shm"  the database layer's lock and journals
//   "<target>.<operation>.partial" (and "-journal" ...)  a copy of a database being written
//   ".mirvo-copia-<process>"                              the folder backup's copy being written
//                                                         (an earlier version's: ".mirvo-copia-<file>")
//   "<file>.<token>.part"                                 a picture written before it takes its name
//   "<file>.<token>.part.lck"                             its hold, and the record of what it holds
//   "<file>.borrando-<token>"                             a picture set aside until its deletion holds
//   "<prefix>.cambiando-<token>"                          the record of a change of a note's pictures
//   "nueva-<16 hex digits>_<nn>.jpg" (and ".lck")         the pictures of a note not stored yet
//   "<file>.lck"                                          a lock taken by one workstation
#include <QString>

#include <memory>

namespace workfiles {

// The database layer's lock beside a database file.
QString DatabaseLockName(const QString& databaseFile);
// A copy of a database under way: "<target>.<operation>.partial".
QString PartialCopyName(const QString& target, const QString& operation);
// The file a copy under way becomes: the target of a partial copy's name, any other name as it is.
QString TargetOfPartialCopy(const QString& fileName);
// The folder backup's copy under way, beside the file it becomes: a short name of this process's
// own, so that it fits beside any name (one copy at a time).
QString BackupCopyName();
// Whether a name is the folder backup's copy under way (of any process or version).
bool IsBackupCopy(const QString& fileName);
// The template of a picture written before it takes its name (QTemporaryFile's "XXXXXX"), and
// such a name with a token of its own.
QString PendingPictureTemplate(const QString& finalName);
QString PendingPictureName(const QString& finalName);
// A picture set aside until its deletion holds, under a name of its own.
QString SetAsideName(const QString& file);
// The record of one change of the pictures of `prefix`, and the pattern of every such record.
QString ChangeRecordName(const QString& prefix);
QString ChangeRecordPattern(const QString& prefix);
// A prefix for the pictures of a note not stored yet, and whether a name is one of them.
QString NewNotePrefix();
bool IsNewNotePicture(const QString& fileName);
// The prefix of such a name ("nueva-<hex>"), empty for another name.
QString NewNotePrefixOf(const QString& fileName);
// A lock file beside `file`.
QString LockName(const QString& file);

// Writes `bytes` as the whole content of `path` (made or emptied) and puts it on disk before
// returning; false, with the file removed, when any of it fails.
bool WriteSyncedFile(const QString& path, const QByteArray& bytes);
// What a work file holds, as its record keeps it: its size and a checksum of its content
// ("<size> <sha-256 in hex>"); empty when it cannot be read.
QString ContentIdentity(const QString& path);
// Puts the names in `folder` (renames, new and removed files) on disk.
void SyncFolder(const QString& folder);

// A file name (without folder) of any of the kinds above.
bool IsWorkFile(const QString& fileName);
// A picture written before it took its name, set aside, a change record or a new note's
// picture: the kinds a reading of the pictures' folder settles.
bool IsPictureWorkFile(const QString& fileName);

// A work file held by this process while its work lasts (a lock on the open file, which the
// system gives up when the process ends, killed or not): another reading sees it held and
// leaves it alone; a work file nobody holds was left by work that ended without finishing.
class HeldFile {
public:
    // Opens `path` (creating it when `create`) and holds it; nullptr when it is missing or
    // held elsewhere.
    static std::unique_ptr<HeldFile> Take(const QString& path, bool create);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    const QString& path() const { return m_path; }
    int handle() const { return m_fd; }
    // Whether the name still leads to the file held (another reading may have removed it).
    bool stillNamed() const;

private:
    HeldFile(QString path, int fd) : m_path(std::move(path)), m_fd(fd) {}
    QString m_path;
    int m_fd;
};

// Whether a live process holds the work file at `path`.
bool IsHeld(const QString& path);

} // namespace workfiles
