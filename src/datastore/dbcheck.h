#pragma once
// The check a database copy must pass before it counts as a backup or replaces a database.
#include <QString>

// Opens the file read-only through the database layer and runs the engine's consistency check
// over every page, record and index; throws VbError (3049 when the file is damaged or no
// database, 3024 when missing, 3051 when it cannot be read).
void CheckDatabaseFile(const QString& path);
