#pragma once
// Copies of closed database files. Every copy is written to a temporary file in the target's
// folder, flushed to disk, optionally checked, and only then renamed over the target, so an
// older copy (or the database itself) survives every failure. Failures throw VbError with the
// run-time number the program tests (61 disk full, 70 permission denied, 76 path not found ...).
#include <QString>
#include <functional>

namespace dbfiles {

// Copies source to target byte for byte; target is replaced only once the whole copy is on
// disk (and, when check is given, once check(temporary file) returned without throwing).
// The copy keeps the source's time of last change, as the program's copies always did.
void ReplaceWithCopy(const QString& source, const QString& target,
                     const std::function<void(const QString&)>& check = {});
// Renames from over to (same folder); throws VbError on failure.
void RenameOver(const QString& from, const QString& to);
// The temporary name used beside target while it is being written.
QString TemporaryNameFor(const QString& target);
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
