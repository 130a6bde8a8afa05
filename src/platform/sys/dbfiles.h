#pragma once
// Copies of closed database files. Every copy is written to a temporary file in the target's
// folder, flushed to disk, optionally checked, and only then renamed over the target, so an
// older copy (or the database itself) survives every failure. Failures throw VbError with the
// run-time number the program tests (61 disk full, 70 permission denied, 76 path not found ...).
#include <QString>
#include <QStringList>
#include <functional>

namespace dbfiles {

// Copies source to target byte for byte through the operation's temporary name; target is
// replaced only once the whole copy is on disk (and, when check is given, once check(temporary
// file) returned without throwing). The copy keeps the source's time of last change, as the
// program's copies always did.
void ReplaceWithCopy(const QString& source, const QString& target,
                     const std::function<void(const QString&)>& check = {},
                     const QString& operation = QStringLiteral("copy"));
// Makes target another name of source's file (same file system), replacing target only once the
// name is made; nothing is copied. False, with nothing changed, when the file system takes no
// second names; throws VbError on other failures (a missing source: 53).
bool ReplaceWithSecondName(const QString& source, const QString& target, const QString& operation);
// Renames from over to (same folder); throws VbError on failure.
void RenameOver(const QString& from, const QString& to);
// Gives from the name to (same folder), which must be free: a file already there is never
// replaced (58). Throws VbError on failure.
void RenameAsNew(const QString& from, const QString& to);

// Temporary files. Each operation (compact, backup, restore ...) writes a file under a name of
// its own beside the target, "<target>.<operation>.partial", so that what a killed operation
// left is never taken for another's file. A temporary file goes together with its journal and
// side files, which opening it as a database may have made.
QString TemporaryNameFor(const QString& target, const QString& operation);
// Deletes a temporary database file with its journal and side files, ignoring errors. Never
// for a live database.
void RemoveTemporary(const QString& path);
// Deletes only the journal and side files beside a database file, ignoring errors.
void RemoveSideFiles(const QString& path);
// Deletes every temporary file that any operation left of the database dbPath, in its folder
// and in otherFolders (where other copies of it go). Only while the database is held
// exclusively: then no operation on it is writing.
void RemoveLeftoverTemporaries(const QString& dbPath, const QStringList& otherFolders = {});
// Deletes path when it exists, ignoring every error.
void RemoveQuiet(const QString& path);

// Seam for tests: called before each block is written to a copy, with the final target's path
// and the number of bytes already written; throwing VbError (for instance 61, disk full) makes
// the write fail there. An empty function removes the seam.
using WriteHook = std::function<void(const QString& target, qint64 written)>;
void SetWriteHookForTests(WriteHook hook);
// The same seam as seen by other writers of database files in this folder (the compaction).
void CallWriteHook(const QString& target, qint64 written);

} // namespace dbfiles
