#pragma once
// The file work of "Restaurar", the same in Mirvo and Restavo (each asks, holds the database and
// reports in its own way). The backup copy (CPY) takes the database's place; the database as it
// was is kept in its BK2 and, when sound, becomes the new CPY, so that a second restore undoes
// the first. A restore never overwrites the only copy of a database: a BK2 whose data neither
// the database nor the CPY holds goes first to the first free numbered name ("MIRVODAT-2.BK2").
#include <QString>
#include <QStringList>

// Where the restore kept what it replaced (file names, in the database's folder).
struct RestoredFiles {
    QString replacedKeptAs; // the database as it was ("MIRVODAT.BK2"); empty when there was none
    QString earlierKeptAs;  // the BK2 an earlier restore left ("MIRVODAT-2.BK2"); empty when not moved
};

// Puts the CPY of the database at path in place, as described above, while the caller holds the
// database against every other open and has cleared the leftovers of killed operations; `kept`
// tells where the replaced files went, also when it fails. Throws VbError (3049 for a CPY that is
// no sound database, 3343 for one that is not that database of the program) when the CPY could
// not take the database's place; the database is then as it was.
void PutBackupCopyInPlace(const QString& path, RestoredFiles& kept);

// The closing box's lines: "Restauración completa de [" shownPath "]", then where the replaced
// files are kept.
QStringList RestoreDoneLines(const QString& shownPath, const RestoredFiles& kept);
// The description of a failed restore's error box: the error's text, then where the file an
// earlier restore kept went, when it was moved.
QString RestoreFailedText(const QString& errorText, const RestoredFiles& kept);
