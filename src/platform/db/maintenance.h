#pragma once
// What the maintenance of whole database files (compaction, backup, restore) needs of the
// layer, whichever program runs it: holding a file against every other open, the open test,
// and the clean-up of temporary database files.
#include "platform/db/dao.h"

#include <QString>

namespace maintenance {
// Holds a database exclusively while copies of it are made, so that nobody changes it midway;
// throws VbError when it cannot be held.
class ExclusiveHold {
public:
    explicit ExclusiveHold(const QString& path);
    ~ExclusiveHold();
    ExclusiveHold(const ExclusiveHold&) = delete;
    ExclusiveHold& operator=(const ExclusiveHold&) = delete;

private:
    dao::DatabasePtr m_db;
};

// Opens the database exclusively (read-write, or read-only) and closes it again at once.
// Returns 0 when nobody else has it open, otherwise the error number of the open.
int LockTest(const QString& path, bool readOnly);
// Checks a copy that is being written (a temporary file nobody else knows) and removes the side
// files the check left; throws what the check throws. Temporary files themselves: dbfiles.h.
void CheckTemporaryCopy(const QString& path);
} // namespace maintenance
