/*
 * Keeps a per-table number mark as a row of SQLite's sqlite_sequence. ReadKeyMark and WriteKeyMark
 * work on a bare connection and hand back SQLite's result code; KeyMark and RaiseKeyMark wrap them
 * for an open database and turn a failing code into a Jet error. NextKey only computes a number
 * and writes no mark: that takes a call to RaiseKeyMark.
 */
#include "platform/db/keymarks.h"

#include "platform/db/engine_p.h"
#include "platform/db/keymarks_p.h"

#include <algorithm>
#include <memory>

namespace dao {
namespace {
constexpr qint64 kLongMax = 2147483647;
}
namespace detail {

namespace {
using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

// On failure the pointer is null, which sqlite3_finalize accepts, so callers need only test rc
// before using the statement.
Statement prepared(sqlite3* db, const char* sql, int& rc)
{
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    return Statement(st, sqlite3_finalize);
}

// Runs a statement of `table` and `key` to its end; SQLite's result code.
int run(sqlite3* db, const char* sql, const QString& table, qint64 key)
{
    int rc;
    const Statement st = prepared(db, sql, rc);
    if (rc != SQLITE_OK) return rc;
    sqlite3_bind_text16(st.get(), 1, table.utf16(), int(table.size() * 2), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st.get(), 2, key);
    // The INSERT has no ?3: there this bind returns SQLITE_RANGE, which is ignored, and the
    // statement still runs.
    sqlite3_bind_int64(st.get(), 3, kLongMax);
    rc = sqlite3_step(st.get());
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

// The engine keeps its counters in a table it makes with the file's first autonumber table.
bool keepsCounters(sqlite3* db, int& rc)
{
    const Statement st =
        prepared(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'sqlite_sequence'", rc);
    if (rc != SQLITE_OK) return false;
    const int step = sqlite3_step(st.get());
    rc = step == SQLITE_ROW || step == SQLITE_DONE ? SQLITE_OK : step;
    return step == SQLITE_ROW;
}
} // namespace

qint64 ReadKeyMark(sqlite3* db, const QString& table, int& rc)
{
    // Asked first because a SELECT naming an absent table would fail to prepare and pass for an
    // error.
    if (!keepsCounters(db, rc)) return 0;
    // A mark no Long key could be is none.
    const Statement st = prepared(db,
                                  "SELECT max(seq) FROM sqlite_sequence WHERE name = ?1 AND typeof(seq) = 'integer' "
                                  "AND seq BETWEEN 1 AND ?2",
                                  rc);
    if (rc != SQLITE_OK) return 0;
    sqlite3_bind_text16(st.get(), 1, table.utf16(), int(table.size() * 2), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st.get(), 2, kLongMax);
    const int step = sqlite3_step(st.get());
    rc = step == SQLITE_ROW || step == SQLITE_DONE ? SQLITE_OK : step;
    // max() gives a row even when nothing matches; its Null reads as 0.
    return step == SQLITE_ROW ? sqlite3_column_int64(st.get(), 0) : 0;
}

int WriteKeyMark(sqlite3* db, const QString& table, qint64 key)
{
    int rc;
    if (!keepsCounters(db, rc)) return rc;
    // The mark never drops while valid: with 12 stored, key 9 leaves 12 and key 15 makes it 15. A
    // stored text or 3000000000 gives way to the key.
    rc = run(db,
             "UPDATE sqlite_sequence SET seq = CASE WHEN typeof(seq) = 'integer' AND seq BETWEEN ?2 AND ?3 THEN seq "
             "ELSE ?2 END WHERE name = ?1",
             table, key);
    // SQLite counts matched rows even if their value stays the same, so 0 changes means the table
    // has no row yet.
    if (rc != SQLITE_OK || sqlite3_changes(db) > 0) return rc;
    return run(db, "INSERT INTO sqlite_sequence (name, seq) VALUES (?1, ?2)", table, key);
}

} // namespace detail

using namespace detail;

qint64 KeyMark(const DatabasePtr& db, const QString& table)
{
    const ConnPtr c = ConnOf(db);
    int rc;
    const qint64 mark = ReadKeyMark(c->db, table, rc);
    if (rc != SQLITE_OK) RaiseFromSqlite(c->db, rc, jet::DatabaseDamaged);
    return mark;
}

void RaiseKeyMark(const DatabasePtr& db, const QString& table, qint64 key)
{
    const ConnPtr c = ConnOf(db);
    c->writeTransaction([&] {
        if (const int rc = WriteKeyMark(c->db, table, key); rc != SQLITE_OK)
            RaiseFromSqlite(c->db, rc, jet::DatabaseDamaged);
    });
}

qint64 NextKey(const DatabasePtr& db, const QString& table, const QString& key)
{
    const RecordsetPtr rs = db->OpenRecordset(
        QStringLiteral("SELECT Max([%2]) FROM [%1] WHERE [%2] BETWEEN 1 AND %3").arg(table, key).arg(kLongMax),
        dbOpenSnapshot);
    const QVariant highest = rs->HasCurrent() ? rs->Value(0) : QVariant();
    rs->Close();
    // Highest key 7 and mark 9 give 10; an empty table without a mark gives 1.
    return std::max(IsNull(highest) ? 0 : highest.toLongLong(), KeyMark(db, table)) + 1;
}

} // namespace dao
