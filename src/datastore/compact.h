#pragma once
// Compact and repair of one database file in place.
#include <QString>

// The tools program as installed beside Mirvo, as the messages that send the user to it name it.
inline const QString ToolsProgramFile = QStringLiteral("restavo");

// Compacts the database at path (a bare name is taken in the program folder) after making sure
// nobody has it open and after keeping its safety copy (the BAK copy beside it). The compacted
// file is written to a temporary file, checked, and only then renamed over the database, so the
// database survives every failure. ask True confirms first and reports success; the routine sets
// ask True itself when the lock test failed in an unexpected way. Prog().CancelFlag is False
// only when the compaction succeeded.
void CompactRepairDbase(const QString& path, bool& ask);
// The same with ask passed by value (callers that do not look at it afterwards).
inline void CompactRepairDbase(const QString& path, bool&& ask) { CompactRepairDbase(path, ask); }
