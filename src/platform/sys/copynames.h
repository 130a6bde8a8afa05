#pragma once
// Names of the copies kept of a database file (.CPY, .BK2, .BK3, .BAK, .BK4). A copy's name is
// the database file's own name up to and including its first "." followed by a three-letter
// code: MIRVODAT.MDB gives MIRVODAT.CPY. Only the file name is cut, never the folders above it,
// so a folder such as /home/ana.lopez or ~/.local does not make two databases share a copy name.
// Shared by Mirvo and Restavo.
#include <QString>
#include <QStringList>
#include <functional>

// The copy beside the database: same folder, file name cut after its first "." plus code
// (a name without "." gets "." and the code). A relative path stays relative.
QString BackupCopyName(const QString& dbPath, const QString& code);
// The copy's file name alone (no folder): "MIRVODAT.BK4" for ".../MIRVODAT.MDB" and "BK4".
QString CopyFileName(const QString& dbPath, const QString& code);
// The copy's file name inside folder (with or without a trailing "/").
QString CopyNameIn(const QString& folder, const QString& dbPath, const QString& code);
// A numbered copy, for one that an earlier copy of the same code still keeps its data beside:
// "MIRVODAT-2.BK2" for ".../MIRVODAT.MDB", "BK2" and 2, in the database's folder.
QString NumberedCopyName(const QString& dbPath, const QString& code, int number);
// The first number from 2 up for which no file of namesFor(number) exists: where files that are
// kept go aside without replacing anything ("MIRVODAT3-2.mdb", "MIRVODAT-2.BK2" ...).
int FirstFreeNumber(const std::function<QStringList(int number)>& namesFor);
