/*
 * Keeps named marks as rows of SQLite's own sqlite_sequence table, so they commit or roll back
 * with the data written beside them. Writing and dropping go through the connection's
 * writeTransaction, which joins a transaction already open; the two queries read directly. Each
 * entry point first asks whether the table exists, because SQLite creates it only with the first
 * AUTOINCREMENT table and a statement naming it would otherwise fail to prepare. Names are stored
 * with a tag in front, which the listing takes off again.
 */
#include "platform/db/changemarks.h"

#include "platform/db/engine_p.h"

#include <memory>

namespace dao {
using namespace detail;
namespace {
using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

// Marks live among the counters under names no table can have.
const QString kTag = QStringLiteral("~cambio ");

Statement prepared(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    // Owned before the check, so the statement is finalized on every way out, a raised error
    // included.
    Statement owned(st, sqlite3_finalize);
    if (rc != SQLITE_OK) RaiseFromSqlite(db, rc, jet::DatabaseDamaged);
    return owned;
}

void bindText(sqlite3_stmt* st, int at, const QString& text)
{
    // The length is in bytes, two for each UTF-16 unit. SQLITE_TRANSIENT makes SQLite copy the
    // text, which callers pass as a temporary that is gone before the step.
    sqlite3_bind_text16(st, at, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
}

bool keepsCounters(sqlite3* db)
{
    const Statement st = prepared(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'sqlite_sequence'");
    return sqlite3_step(st.get()) == SQLITE_ROW;
}

// Runs a statement of one name to its end.
void run(sqlite3* db, const char* sql, const QString& name)
{
    const Statement st = prepared(db, sql);
    bindText(st.get(), 1, kTag + name);
    const int rc = sqlite3_step(st.get());
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) RaiseFromSqlite(db, rc, jet::DatabaseDamaged);
}
} // namespace

bool WriteChangeMark(const DatabasePtr& db, const QString& name)
{
    const ConnPtr c = ConnOf(db);
    bool written = false;
    c->writeTransaction([&] {
        if (!keepsCounters(c->db)) return;
        // sqlite_sequence has no unique index: a mark written twice is two rows, listed twice and
        // both removed by one drop.
        run(c->db, "INSERT INTO sqlite_sequence (name, seq) VALUES (?1, 0)", name);
        written = true;
    });
    return written;
}

std::optional<bool> ChangeMarked(const DatabasePtr& db, const QString& name)
{
    const ConnPtr c = ConnOf(db);
    if (!keepsCounters(c->db)) return std::nullopt;
    const Statement st = prepared(c->db, "SELECT 1 FROM sqlite_sequence WHERE name = ?1");
    bindText(st.get(), 1, kTag + name);
    const int rc = sqlite3_step(st.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) RaiseFromSqlite(c->db, rc, jet::DatabaseDamaged);
    return rc == SQLITE_ROW;
}

void DropChangeMark(const DatabasePtr& db, const QString& name)
{
    const ConnPtr c = ConnOf(db);
    c->writeTransaction([&] {
        if (keepsCounters(c->db)) run(c->db, "DELETE FROM sqlite_sequence WHERE name = ?1", name);
    });
}

QStringList ChangeMarks(const DatabasePtr& db, const QString& prefix)
{
    const ConnPtr c = ConnOf(db);
    QStringList names;
    if (!keepsCounters(c->db)) return names;
    // Compared by substr, not LIKE, so % and _ in a prefix are plain characters and case counts.
    // Prefix "fo" binds "~cambio fo" and compares 10 characters; "~cambio foto1" matches and comes
    // back as "foto1".
    const Statement st = prepared(c->db, "SELECT name FROM sqlite_sequence WHERE substr(name, 1, length(?1)) = ?1");
    bindText(st.get(), 1, kTag + prefix);
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0))).mid(kTag.size());
    if (rc != SQLITE_DONE) RaiseFromSqlite(c->db, rc, jet::DatabaseDamaged);
    return names;
}

} // namespace dao
