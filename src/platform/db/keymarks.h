#pragma once
// The highest key ever given in a table whose key the program numbers itself (not an
// autonumber), kept in the file beside the engine's own autonumber counters: a number whose row
// was deleted is not given again. Compaction and copies of the file carry it.
#include "platform/db/dao.h"

namespace dao {

// The mark of `table`; 0 when the file keeps none, or keeps one no key of a Long field could be.
qint64 KeyMark(const DatabasePtr& db, const QString& table);
// Raises the mark of `table` to `key`, inside the open transaction if there is one; a mark that is
// no Long number is replaced. Nothing is kept in a file without autonumber counters.
void RaiseKeyMark(const DatabasePtr& db, const QString& table, qint64 key);
// The number the next row of `table` takes, for pets and notes alike: one above both the highest
// key stored in the Long field `key` and the table's mark, so that no number is given twice.
qint64 NextKey(const DatabasePtr& db, const QString& table, const QString& key);

} // namespace dao
