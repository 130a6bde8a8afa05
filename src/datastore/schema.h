#pragma once
// The two databases (their tables as core/shared/databasetables.h describes them): their
// creation at start when missing, the removal of stale lock files, and closing every open
// database object.
#include "core/shared/databasetables.h"

#include <QString>

// At start, after the login and with no database open: creates a missing MIRVODAT.MDB (and
// sets Prog().NewDbCreated) or FARMACOS.MDB, then deletes the lock files MIRVODAT.ldb and
// farmacos.ldb of the program folder when present, ignoring errors. Only those two names are
// ever deleted: the database engine's own journal and lock files are left alone.
void EnsureDatabases();
// Creates MIRVODAT.MDB at Prog().MainDbPath. On failure: reports the fatal message, removes
// the half-made file and ends the program at once. A file another workstation made meanwhile is
// kept and opened as it is (no new database for this run).
void CreateMainDbase();
// Creates FARMACOS.MDB at Prog().FarmacosDbPath. On failure: reports, removes the half-made
// file; start-up goes on. A file another workstation made meanwhile is kept.
void CreateFarmacosDbase();
// Deletes the file, ignoring every error (missing or locked file included).
void KillFileQuiet(const QString& path);
// Closes every recordset and database of the program (errors ignored) and forgets MainDb and
// FarmacosDb.
void CloseAllDAO();
