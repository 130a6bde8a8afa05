#pragma once
// Restavo's maintenance of whole database files: compaction with its safety copy (.BAK), the
// backup copy (.CPY), the restore from it (its file work shared with Mirvo,
// core/shared/restorefiles.h), the progress bar and the format version. Paths are bare names of the program folder
// ("MIRVODAT.MDB") or full paths; boxes show them as given.
//
// Mirvo must stay out of a file while Restavo works on it. The open test holds the file
// against every other open (Mirvo's open then gets 3051) until the operation is done with it,
// prompts included; a forced compaction, which skips the test, takes the hold for its safety
// copy. Every new file is written beside its target under a temporary name, checked and then
// renamed over it, so the database and its last good copy survive any failure, and a program
// that ends midway leaves them whole.
#include <QString>

namespace restavo {

// The warning box of a failure: a fixed line for the file errors that have one, else
// "Error no. <number> en <location>." and the description. Puts the normal pointer back first.
void ShowError(const QString& location, int number, const QString& description);

// What became of a compaction: done (the file opened and was compacted), declined at its
// prompt, or failed (refused or broken off, with its boxes shown; the file as it was).
enum class CompactionOutcome { Done, Declined, Failed };
// Compacts and repairs the database. ask: confirm first and report completion. skip: no open
// test (the "Forzar" buttons). Tools().CancelFlag becomes True only when the open test failed
// or the file could not be held for its safety copy.
CompactionOutcome CompactRepairDbase(const QString& path, bool ask, bool skip);
// Writes the backup copy (.CPY) of the database, checked before it replaces the older one.
void BackupDbase(const QString& path, bool ask);
// Puts the backup copy in place of the database (PutBackupCopyInPlace); the closing box names
// where the replaced files are kept.
void RestoreDbase(const QString& path, bool ask);

// Clamps percent to 0..100 (in the caller's variable too) and draws it on the progress bar
// when it differs from the value last drawn, letting window events run after drawing.
void ShowProgress(int& percent);
// "2000" (files of this program), "97" (files marked as the older format), "Se ignora" (any
// other database), "Error al obtener versión." (a file that cannot be opened).
QString GetDbVersion(const QString& path);

} // namespace restavo
