#pragma once
// Backup, restore and the monthly copy of a closed database file.
//
// Copies (names from BackupCopyName, platform/sys/copynames.h):
//   CPY beside the database   the last backup; after a restore, the database as it was before
//   BK3 beside the database   second copy of the last backup
//   BK4 in "Respaldo QZ" of the Documents folder (created when missing)   third copy
//   BK2 beside the database   the database as it was just before the last restore; one an
//                             earlier restore kept moves to MIRVODAT-2.BK2 ... (restorefiles.h)
// Every copy is written whole to a temporary file and checked before it replaces the older one,
// so a failed backup never costs the previous one.
#include <QString>

// Copies the database to its BK3, its third copy and, last, its CPY (whose date the monthly copy
// reads: a backup stopped midway leaves it older, and the next start backs up again). ask True
// confirms first and reports
// success. Prog().CancelFlag: False after a complete backup (or an empty path), True after a
// refusal, a Cancel or a failed copy.
void BackupDbase(const QString& path, bool ask);
// Puts the CPY copy in place of the database through PutBackupCopyInPlace (core/shared/
// restorefiles.h); the closing box names where the replaced files are kept, and so does the error
// box of a restore that failed after it moved the file an earlier one kept. Leaves
// Prog().CancelFlag alone.
void RestoreDbase(const QString& path, bool ask);
// At start: a silent backup when there is no copy yet, an asked one when the months of the
// database's and the copy's last change differ (unless this run created MIRVODAT.MDB). It may
// overwrite a CPY that a restore wrote: the replaced data stays in the BK2.
void MonthlyCopy(const QString& copyPath, const QString& dbPath);
// The copy every backup makes of a closed database: written whole under a temporary name beside
// target, checked as a database, then renamed over target. Throws VbError on failure.
void WriteBackupCopy(const QString& source, const QString& target);
// At exit: folder's copy of the database (same file name) becomes its BK4, and the database is
// copied there anew; failures are ignored, and a failed step leaves the earlier copy whole.
void ExitCopy(const QString& dbPath, const QString& folder);
// The third copy's folder: the Documents folder's "Respaldo QZ" (no trailing "/").
QString ThirdCopyFolder();
