#pragma once
// Internal to the database layer: the key marks (see keymarks.h) on a plain connection, for the
// salvage, which reads a damaged file without the layer.
#include <QString>
#include <sqlite3.h>

namespace dao::detail {

// The mark of `table` in `db`, 0 when it keeps none; `rc` gets SQLite's result code.
qint64 ReadKeyMark(sqlite3* db, const QString& table, int& rc);
// Raises the mark of `table` in `db` to `key`; SQLite's result code.
int WriteKeyMark(sqlite3* db, const QString& table, qint64 key);

} // namespace dao::detail
