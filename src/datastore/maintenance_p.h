#pragma once
// Pieces shared by the maintenance operations of this folder (not for other subsystems).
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
// The advice to run the program as administrator (error 3051 on newer Windows).
QString AdministratorAdvice();
// The message when another computer has the database open and no copy can be made.
QString InUseByOtherText();
// The standard message text of an error number (run-time or Jet).
QString StandardText(int number);
// Deletes a temporary database file with its journal and side lock file, ignoring errors.
// Never called on a live database.
void RemoveDatabaseFile(const QString& path);
// Deletes only the journal and side lock file that opening a temporary database file left.
void RemoveSideFiles(const QString& path);
// Checks a copy that is being written (a temporary file nobody else knows) and removes the side
// files the check left; throws what the check throws.
void CheckTemporaryCopy(const QString& path);
} // namespace maintenance
