// A database of the layer: its table definitions and lookup indexes, its recordsets, Execute,
// and transactions, its own and those over every open database.
#include "platform/db/engine_p.h"
#include "platform/db/jettext_p.h"

#include <QRegularExpression>

namespace dao::detail {

// Presents one shared SQLite connection as a database object and adds transactions that span the
// open databases. MakeDatabase fills a DatabaseImpl with its connection and name; the methods then
// go through that connection for the table cache, statements and write transactions, and report
// most failures as Jet errors. Nested transactions are counted in the connection's txnDepth, so a
// begin must be matched by one CommitTrans or Rollback. Writes and schema changes bump
// process-wide counters that tell readers their cached results are stale. The free functions at
// the end apply the same calls to whatever OpenDatabases lists.
class DatabaseImpl : public Database {
public:
    ConnPtr conn;
    QString name;
    long long affected = 0;
    // Weak, so a recordset dies with its last outside user; the list exists so that Close and
    // Recordsets can reach those still alive.
    std::vector<std::weak_ptr<Recordset>> recordsets;

    ~DatabaseImpl() override = default;

    QString Name() const override { return name; }
    bool IsOpen() const override { return conn && conn->isOpen(); }
    bool Exclusive() const override { return conn && conn->exclusive; }
    bool ReadOnly() const override { return conn && conn->readOnly; }

    QString Version() const override
    {
        conn->requireOpen();
        const qint64 v = conn->scalarInt(QStringLiteral("PRAGMA user_version"));
        if (v == UserVersion40) return CurrentFormatVersion;
        if (v == 3000) return QStringLiteral("3.0");
        return QStringLiteral("SQLite %1").arg(v);
    }

    void Close() override
    {
        // Recordsets go first, while the connection they read through is still open. A lock() that
        // yields nothing is a recordset already destroyed.
        for (const auto& w : recordsets)
            if (auto r = w.lock()) r->Close();
        recordsets.clear();
        if (conn) conn->close();
    }

    TableDefPtr CreateTableDef(const QString& tableName) const override
    {
        conn->requireOpen();
        return MakeTableDef(conn, tableName, false);
    }

    void AppendTableDef(const TableDefPtr& table) override
    {
        conn->requireOpen();
        if (conn->readOnly) RaiseJetError(jet::UpdateNotAllowed);
        StoreTableDef(table.get());
    }

    TableDefPtr TableDefs(const QString& tableName) override
    {
        const TableMeta* m = conn->table(tableName);
        if (!m)
            RaiseJetError(jet::ItemNotFound, JetErrorText(jet::ItemNotFound) + QStringLiteral(" (%1)").arg(tableName));
        // The stored spelling is passed on, not the caller's: asking for "clients" when the table
        // was created as "Clients" gives a definition named "Clients".
        return MakeTableDef(conn, m->name, true);
    }

    static QString textLookupIndex(const QString& table, const QString& field)
    {
        // The "~text" ending keeps this index apart from the plain one EnsureLookupIndex makes on
        // the same field, so both can exist.
        return Quote(table + LookupIndexMark + field + QStringLiteral("~text"));
    }

    bool EnsureLookupIndex(const QString& table, const QString& field) override
    {
        conn->requireOpen();
        if (conn->readOnly) return false;
        const QString sql = QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                                .arg(Quote(table + LookupIndexMark + field), Quote(table), Quote(field));
        // A failure is reported as false and not raised, so a caller can go on without the index.
        return sqlite3_exec(conn->db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    void CreateTextLookupIndex(const QString& table, const QString& field) override
    {
        conn->writeTransaction([&] {
            conn->exec(
                QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3 COLLATE %4)")
                    .arg(textLookupIndex(table, field), Quote(table), Quote(field), QLatin1String(CollationName)));
        });
    }

    void DropTextLookupIndex(const QString& table, const QString& field) override
    {
        conn->writeTransaction(
            [&] { conn->exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(textLookupIndex(table, field))); });
    }

    QStringList TableNames() const override
    {
        conn->requireOpen();
        QStringList out;
        sqlite3_stmt* st = conn->cached(
            QStringLiteral("SELECT name FROM sqlite_master WHERE lower(type) = 'table' AND substr(name, 1, 7) <> 'sqlite_' "
                           "AND substr(name, 1, 4) <> 'MSys' ORDER BY rowid"));
        while (sqlite3_step(st) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_reset(st);
        return out;
    }

    void DeleteTableDef(const QString& tableName) override
    {
        const TableMeta* m = conn->table(tableName);
        if (!m) RaiseJetError(jet::ItemNotFound);
        // Copied because m points into the connection's table cache, which is emptied below. The
        // stored spelling is also what the index table's TableName is matched against.
        const QString n = m->name;
        conn->writeTransaction([&] {
            conn->exec(QStringLiteral("DROP TABLE %1").arg(Quote(n)));
            if (conn->scalarInt(
                    QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = '%1'").arg(IndexTable)) > 0)
                conn->exec(QStringLiteral("DELETE FROM %1 WHERE TableName = %2").arg(IndexTable, SqlText(n)));
        });
        conn->invalidateMeta();
    }

    RecordsetPtr OpenRecordset(const QString& source, int type, int options, const QVariantList& params) override
    {
        conn->requireOpen();
        RecordsetPtr rs = MakeRecordset(conn, source, type, options, params);
        recordsets.push_back(rs);
        // Pruning comes after the insertion; the new entry survives it because rs still owns the
        // recordset.
        std::erase_if(recordsets, [](const auto& w) { return w.expired(); });
        return rs;
    }

    void Execute(const QString& sql, int options, const QVariantList& params) override;

    long long RecordsAffected() const override { return affected; }

    void BeginTrans() override { begin(false); }
    void BeginWriteTrans() override { begin(true); }

    // Starts one more level. Depth 0 opens a real transaction, deeper levels a savepoint numbered
    // by the current depth: three calls issue BEGIN, SAVEPOINT mirvo_t1 and SAVEPOINT mirvo_t2 and
    // leave txnDepth at 3. writeLock has an effect at the outermost level only.
    void begin(bool writeLock)
    {
        conn->requireOpen();
        if (conn->txnDepth == 0 && writeLock) {
            if (conn->readOnly) RaiseJetError(jet::UpdateNotAllowed);
            // The lock the commit needs, taken now: other connections' readings cannot refuse
            // the commit once something is written.
            const int rc = sqlite3_exec(conn->db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) RaiseFromSqlite(conn->db, rc, jet::SqlSyntax, nullptr, jet::RecordLocked);
        } else if (conn->txnDepth == 0) {
            conn->exec(QStringLiteral("BEGIN"));
        } else {
            conn->exec(QStringLiteral("SAVEPOINT mirvo_t%1").arg(conn->txnDepth));
        }
        ++conn->txnDepth;
    }

    void CommitTrans() override
    {
        conn->requireOpen();
        if (conn->txnDepth == 0) RaiseJetError(jet::NoTransaction);
        if (conn->txnDepth == 1) {
            const int rc = sqlite3_exec(conn->db, "COMMIT", nullptr, nullptr, nullptr);
            // Raising here leaves txnDepth at 1, so after a refused COMMIT the caller can still
            // try again or call Rollback.
            if (rc != SQLITE_OK) RaiseFromSqlite(conn->db, rc, jet::SqlSyntax);
        } else {
            conn->exec(QStringLiteral("RELEASE mirvo_t%1").arg(conn->txnDepth - 1));
        }
        --conn->txnDepth;
        BumpWriteGeneration();
    }

    void Rollback() override
    {
        conn->requireOpen();
        if (conn->txnDepth == 0) RaiseJetError(jet::NoTransaction);
        if (conn->txnDepth == 1) {
            // SQLite ends a transaction by itself on some errors. Being back in autocommit means
            // there is nothing left to undo, and a ROLLBACK would then fail.
            if (!sqlite3_get_autocommit(conn->db)) conn->exec(QStringLiteral("ROLLBACK"));
        } else {
            // ROLLBACK TO undoes the work but keeps the savepoint open, hence the RELEASE. At
            // depth 3 the name is mirvo_t2, the one begin made when the depth was 2.
            conn->exec(QStringLiteral("ROLLBACK TO mirvo_t%1; RELEASE mirvo_t%1").arg(conn->txnDepth - 1));
        }
        --conn->txnDepth;
        // Tables created or altered inside the transaction are gone again, so the cached
        // definitions cannot stay.
        conn->invalidateMeta();
        BumpWriteGeneration();
    }

    bool InTransaction() const override { return conn && conn->txnDepth > 0; }

    QList<RecordsetPtr> Recordsets() const override
    {
        QList<RecordsetPtr> out;
        for (const auto& w : recordsets)
            if (auto r = w.lock(); r && r->IsOpen()) out << r;
        return out;
    }
};

void DatabaseImpl::Execute(const QString& sql, int options, const QVariantList& params)
{
    Q_UNUSED(options);
    conn->requireOpen();
    // A true result means the ALTER was carried out there. No rows are counted for it, and nothing
    // is left to translate.
    if (ExecuteJetAlter(*this, conn, sql)) {
        affected = 0;
        return;
    }

    QString translated = Translate(sql, &params, &conn->yesNoFields());
    const bool ddl = translated.startsWith(QLatin1String("CREATE"), Qt::CaseInsensitive) ||
                     translated.startsWith(QLatin1String("DROP"), Qt::CaseInsensitive) ||
                     translated.startsWith(QLatin1String("ALTER"), Qt::CaseInsensitive);
    if (ddl) translated = DdlTextKeysIgnoreCase(*conn, translated);
    sqlite3_stmt* st = conn->prepare(translated, jet::SqlSyntax);
    // The guard finalizes the statement on every way out, raised errors included.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, sqlite3_finalize);
    BindAll(st, params);
    if (sqlite3_stmt_readonly(st) && !ddl) RaiseJetError(jet::CannotExecuteSelect);
    if (conn->readOnly) RaiseJetError(jet::UpdateNotAllowed);
    // The table written, for the decoding of constraint failures.
    static const QRegularExpression target(
        QStringLiteral(R"x(^\s*(?:INSERT\s+INTO|UPDATE|DELETE\s+FROM)\s+"?([^"\s(]+)"?)x"),
        QRegularExpression::CaseInsensitiveOption);
    const TableMeta* meta = nullptr;
    if (auto m = target.match(translated); m.hasMatch()) meta = conn->table(m.captured(1));
    // A copy, because table() returns a pointer into a cache that a later lookup may move.
    const TableMeta metaCopy = meta ? *meta : TableMeta();
    conn->requireOwnSchema();
    const int rc = sqlite3_step(st);
    while (rc == SQLITE_ROW && sqlite3_step(st) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        RaiseFromSqlite(conn->db, rc, jet::SqlSyntax, meta ? &metaCopy : nullptr,
                        ddl ? jet::InvalidFieldType : jet::RecordLocked);
    affected = sqlite3_changes(conn->db);
    if (ddl) conn->invalidateMeta();
    BumpWriteGeneration();
}

DatabasePtr MakeDatabase(const ConnPtr& conn, const QString& name)
{
    auto db = std::make_shared<DatabaseImpl>();
    db->conn = conn;
    db->name = name;
    return db;
}

ConnPtr ConnOf(const DatabasePtr& db)
{
    // The cast is unchecked: db must be non-null and hold a DatabaseImpl.
    auto* impl = static_cast<DatabaseImpl*>(db.get());
    impl->conn->requireOpen();
    return impl->conn;
}

} // namespace dao::detail

namespace dao {
using namespace detail;

void BeginTrans()
{
    for (const DatabasePtr& db : OpenDatabases())
        db->BeginTrans();
}

namespace {
// Ends the open transaction of every database that has one; 3034 when none has.
void endOpenTransactions(void (Database::*end)())
{
    bool any = false;
    // Databases without a transaction are passed over, so one opened after BeginTrans does not
    // make the call fail.
    for (const DatabasePtr& db : OpenDatabases())
        if (db->InTransaction()) {
            (db.get()->*end)();
            any = true;
        }
    if (!any) RaiseJetError(jet::NoTransaction);
}
} // namespace

void CommitTrans() { endOpenTransactions(&Database::CommitTrans); }

void Rollback() { endOpenTransactions(&Database::Rollback); }

} // namespace dao
