#pragma once
// The reference side of the maintenance benchmarks: the same work done with SQLite's own means
// (exclusive transaction as the lock test, backup-API copies, VACUUM INTO, the engine's
// integrity check of every new file, renames). Every failure ends the benchmark.
#include <QString>
#include <QStringList>

namespace bench::reference {
// The engine's consistency check of the whole file, as the programs check every copy.
void checkRaw(const QString& path);
// An exclusive transaction begun and ended: nobody else has the file.
void lockTestRaw(const QString& path);
// A copy through the backup API (to is replaced).
void backupRaw(const QString& from, const QString& to);
void replaceRaw(const QString& from, const QString& to);
// A backup-API copy to a temporary file, checked, then renamed over to.
void checkedCopyRaw(const QString& from, const QString& to);
// Lock test, safety copy (.BAK), VACUUM INTO a new file, its check, rename over the database.
void compactReference(const QString& path);
// Lock test and the three checked copies of Mirvo's backup (CPY, BK3, and BK4 in thirdFolder).
void backupReference(const QString& path, const QString& thirdFolder);
// Empties work's folder and copies base to work.
void fresh(const QString& base, const QString& work);
// Runs the statements in one transaction on a connection of their own.
void ExecuteInOneTransaction(const QString& path, const QStringList& statements);
} // namespace bench::reference
