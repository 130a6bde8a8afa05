#pragma once
// The marks of changes of files made together with rows: a change that renames or deletes files
// beside the database writes its mark in the transaction that stores its rows, so that the file
// holds the mark exactly when that transaction committed. Whoever settles the change after a
// crash asks the file, never compares rows another workstation may have changed since. Kept
// beside the engine's counters (compaction and copies carry them); none in a file without them.
#include "platform/db/dao.h"

namespace dao {

// Writes the mark `name` inside the open transaction (or on its own); false, nothing written,
// when the file keeps no counters.
bool WriteChangeMark(const DatabasePtr& db, const QString& name);
// Whether the file holds the mark `name`; nullopt when it keeps no counters.
std::optional<bool> ChangeMarked(const DatabasePtr& db, const QString& name);
// Removes the mark `name`.
void DropChangeMark(const DatabasePtr& db, const QString& name);
// The marks held whose names start with `prefix`.
QStringList ChangeMarks(const DatabasePtr& db, const QString& prefix);

} // namespace dao
