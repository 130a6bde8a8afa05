#pragma once
// Internal to the database layer: the order of a query's rows by the text of its last column,
// through sort keys, quicker than the engine's sort through the collation.
#include <functional>
#include <sqlite3.h>
#include <vector>

namespace dao::detail {

// Steps st to its end, handing each row to take, and gives in order the row numbers (in the
// order taken) sorted as "ORDER BY <its last column> COLLATE JETES": Nulls first, then the
// texts in the Spanish order, rows of equal texts in the order taken. False when that column
// holds a value that is neither text nor Null (the rows taken are then incomplete).
bool SortByLastText(sqlite3_stmt* st, const std::function<void(sqlite3_stmt*)>& take, std::vector<int>& order, int* rc);

} // namespace dao::detail
