// A connection of the layer: its statements, write transactions, the generations that tell cached
// rows when they are stale, and the checks of its schema before reading and writing.
#include "platform/db/engine_p.h"
#include "platform/db/sidelock_p.h"

#include <QFileInfo>

namespace dao::detail {

namespace {
// Shared by every connection of the process, so a write through one makes the rows cached by the
// others stale too.
quint64 g_writeGen = 1;
quint64 g_idleCount = 0;
} // namespace

quint64 g_schemaGen = 1;
void BumpWriteGeneration() { ++g_writeGen; }
void BumpSchemaGeneration() { ++g_schemaGen; }

Conn::~Conn() { close(); }

void Conn::close()
{
    // Statements go before the handle: sqlite3_close_v2 keeps a connection alive while any of its
    // statements is unfinalized.
    for (sqlite3_stmt* st : std::as_const(stmtCache))
        sqlite3_finalize(st);
    stmtCache.clear();
    textOrderOf.clear();
    textOrderKeys.clear();
    if (db) {
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
        db = nullptr;
        BumpWriteGeneration();
    }
    // Given up only after the handle is closed, so nobody gains the file exclusively while this
    // connection still uses it.
    releaseSideLock(lockFd, path, readOnly);
    lockFd = -1;
    txnDepth = 0;
    meta.clear();
    lastTable = nullptr;
}

void Conn::requireOpen() const
{
    if (!db) RaiseJetError(jet::NotOpen);
}

quint64 Conn::generation()
{
    if (db && (idleSeen != g_idleCount || !lastCheck.isValid() || lastCheck.elapsed() >= 1000)) {
        idleSeen = g_idleCount;
        lastCheck.start();
        const qint64 v = scalarInt(QStringLiteral("PRAGMA data_version"), dataVersion);
        if (v != dataVersion) {
            // -1 means no version was read yet: the first one is a baseline, not a change. Later,
            // 5 becoming 6 adds one to externalGen.
            if (dataVersion != -1) ++externalGen;
            dataVersion = v;
        }
    }
    return g_writeGen + externalGen;
}

quint64 Conn::exactGeneration()
{
    lastCheck.invalidate();
    return generation();
}

sqlite3_stmt* Conn::prepare(const QString& sql, int jetNumberOnError)
{
    requireOpen();
    sqlite3_stmt* st = nullptr;
    const QByteArray u = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db, u.constData(), int(u.size()), &st, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        RaiseFromSqlite(db, rc, jetNumberOnError);
    }
    return st;
}

// The cache keeps ownership, so callers must not finalize the result. The same SQL text gives the
// same statement: asking again while rows are still being stepped through restarts it.
sqlite3_stmt* Conn::cached(const QString& sql)
{
    requireOpen();
    auto it = stmtCache.find(sql);
    if (it != stmtCache.end()) {
        sqlite3_reset(*it);
        // A reset alone keeps the old parameter values.
        sqlite3_clear_bindings(*it);
        return *it;
    }
    sqlite3_stmt* st = prepare(sql, jet::SqlSyntax);
    stmtCache.insert(sql, st);
    return st;
}

void Conn::exec(const QString& sql, int jetNumberOnError)
{
    requireOpen();
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK) RaiseFromSqlite(db, rc, jetNumberOnError);
}

qint64 Conn::scalarInt(const QString& sql, qint64 fallback)
{
    sqlite3_stmt* st = cached(sql);
    qint64 r = fallback;
    // No row, a Null and a failed step all give the fallback; nothing is raised here once the
    // statement is prepared.
    if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL) r = sqlite3_column_int64(st, 0);
    // Ends the read, so that no shared lock stays on the file.
    sqlite3_reset(st);
    return r;
}

void Conn::invalidateMeta()
{
    meta.clear();
    lastTable = nullptr;
    yesNoKnown = false;
    // No stored version matches -1, so the next checkSchema reads the definitions afresh.
    metaSchemaVersion = -1;
    BumpSchemaGeneration();
    // Statements prepared against the old schema are re-prepared by SQLite itself.
}

// Runs fn so that its changes are kept or undone together. Without an open transaction it begins
// and commits its own; inside one it uses a savepoint, and the outer transaction decides the final
// outcome. With singleStatement no transaction is opened, so fn may rely only on SQLite's
// atomicity of one statement. The write generation rises on failure as well, since rows may have
// been read while fn's changes stood.
void Conn::writeTransaction(const std::function<void()>& fn, int lockNumber, bool singleStatement)
{
    requireOpen();
    if (readOnly) RaiseJetError(jet::UpdateNotAllowed);
    if (singleStatement) {
        try {
            requireOwnSchema();
            fn();
        } catch (...) {
            BumpWriteGeneration();
            throw;
        }
        BumpWriteGeneration();
        return;
    }
    const bool own = sqlite3_get_autocommit(db);
    if (own) {
        // IMMEDIATE takes the write lock now, so a busy file is reported before fn has done
        // anything.
        const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) RaiseFromSqlite(db, rc, jet::SqlSyntax, nullptr, lockNumber);
    } else {
        // Nested calls can reuse the name: SQLite resolves it to the innermost savepoint.
        exec(QStringLiteral("SAVEPOINT mirvo_write"));
    }
    try {
        requireOwnSchema();
        fn();
        if (own) {
            const int rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) RaiseFromSqlite(db, rc, jet::SqlSyntax, nullptr, lockNumber);
        } else {
            exec(QStringLiteral("RELEASE mirvo_write"));
        }
    } catch (...) {
        if (own) {
            // Some errors, such as a full disk, make SQLite roll back by itself, and a second
            // ROLLBACK would fail.
            if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        } else {
            // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE removes it.
            sqlite3_exec(db, "ROLLBACK TO mirvo_write; RELEASE mirvo_write", nullptr, nullptr, nullptr);
        }
        BumpWriteGeneration();
        throw;
    }
    BumpWriteGeneration();
}

// Scans for foreign schema items only when the version differs from the last one that passed; -2
// means read it from the file. With 12 passed, 13 is scanned and recorded only if nothing foreign
// turns up.
void Conn::requireOwnSchema(qint64 version)
{
    if (version == -2) version = scalarInt(QStringLiteral("PRAGMA schema_version"), -1);
    if (version == ownSchemaVersion) return;
    if (const QString foreign = ForeignSchemaItem(db); !foreign.isEmpty()) RaiseForeignSchema(path, foreign);
    ownSchemaVersion = version;
}

void Conn::checkSchema()
{
    // The stored definitions are read again when the schema changed: at once for changes made
    // through the layer in this process, within a second for other processes.
    if (metaSchemaVersion == -1 || schemaGenSeen != g_schemaGen || !schemaCheck.isValid() ||
        schemaCheck.elapsed() >= 1000) {
        const qint64 sv = scalarInt(QStringLiteral("PRAGMA schema_version"), -1);
        schemaGenSeen = g_schemaGen;
        schemaCheck.start();
        if (sv != metaSchemaVersion) {
            requireOwnSchema(sv);
            meta.clear();
            lastTable = nullptr;
            yesNoKnown = false;
            metaSchemaVersion = sv;
        }
    }
}

} // namespace dao::detail

namespace dao {

// Reads nothing itself: each connection notices the new count at its next generation() call and
// asks for data_version without waiting out the second.
void Idle(int) { ++detail::g_idleCount; }

} // namespace dao
