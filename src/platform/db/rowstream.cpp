// One pass over a large table, holding only the row at hand.
#include "platform/db/rowstream_p.h"

#include <limits>

namespace dao::detail {

// Reads a table forward in rowid order through a series of bounded SELECTs, each resuming after
// the last key handed out. Next() moves to a row, and the Value calls convert its columns on
// demand from the live statement, so they work only after Next() has returned true. Ending a
// statement leaves the last key alone, which lets the next one pick up there.
RowStreamImpl::RowStreamImpl(ConnPtr conn, const TableMeta& table) : m_conn(std::move(conn))
{
    QStringList columns;
    for (const Field& f : table.fields) {
        columns << Quote(f.Name);
        m_types << f.Type;
        m_names << f.Name;
        m_index.insert(f.Name.toLower(), int(m_index.size()));
    }
    // The rowid comes after the fields, so its column index equals the field count.
    m_sql = QStringLiteral("SELECT %1, rowid FROM %2 WHERE rowid > ? ORDER BY rowid LIMIT %3")
                .arg(columns.join(QLatin1Char(',')), Quote(table.name))
                .arg(ChunkRows);
}

RowStreamImpl::~RowStreamImpl() { finish(); }

bool RowStreamImpl::Next()
{
    m_conn->requireOpen();
    m_onRow = false;
    if (m_done) return false;
    for (;;) {
        if (!m_st) {
            m_st = m_conn->prepare(m_sql, jet::SqlSyntax);
            sqlite3_bind_int64(m_st, 1, m_after);
            m_inChunk = 0;
        }
        const int rc = sqlite3_step(m_st);
        if (rc == SQLITE_ROW) break;
        if (rc != SQLITE_DONE) {
            // Read before finish(), as finalizing the statement may change the connection's error
            // state.
            const int ext = sqlite3_extended_errcode(m_conn->db);
            finish();
            RaiseFromSqlite(m_conn->db, ext, jet::SqlSyntax);
        }
        // A short chunk means the table is exhausted: 4500 rows come as 2000, 2000 and 500. With
        // exactly 4000, a third statement finds nothing and ends the pass.
        const bool wholeChunk = m_inChunk == ChunkRows;
        finish();
        if (!wholeChunk) return endOfTable();
    }
    ++m_inChunk;
    // Keys only rise: a row handed out again or out of order is a damaged table, which a plain
    // read cannot be trusted with.
    const qint64 key = sqlite3_column_int64(m_st, int(m_types.size()));
    if (m_read > 0 && key <= m_after) {
        finish();
        RaiseJetError(jet::DatabaseDamaged,
                      JetErrorText(jet::DatabaseDamaged) + QStringLiteral(" (rowid %1 fuera de orden)").arg(key));
    }
    ++m_read;
    m_after = key;
    m_row.resize(m_types.size());
    // Clearing the flags keeps the previous row's values, still in m_row, from being returned for
    // this one.
    m_converted.assign(size_t(m_types.size()), 0);
    m_onRow = true;
    return true;
}

int RowStreamImpl::FieldIndex(const QString& field) const { return m_index.value(field.toLower(), -1); }

bool RowStreamImpl::HasField(const QString& field) const { return FieldIndex(field) >= 0; }

QVariant RowStreamImpl::Value(const QString& field) const
{
    const int index = FieldIndex(field);
    if (index < 0) RaiseJetError(jet::ItemNotFound);
    return Value(index);
}

QVariant RowStreamImpl::Value(int index) const
{
    // An index equal to the field count is refused too, as it would reach the rowid column.
    if (index < 0 || index >= m_types.size()) RaiseJetError(jet::ItemNotFound);
    sqlite3_stmt* st = currentRow();
    if (!m_converted[size_t(index)]) {
        m_row[index] = FromColumn(st, index, m_types[index]);
        m_converted[size_t(index)] = 1;
    }
    return m_row[index];
}

sqlite3_stmt* RowStreamImpl::currentRow() const
{
    m_conn->requireOpen();
    if (!m_onRow) RaiseJetError(jet::NoCurrentRecord);
    return m_st;
}

void RowStreamImpl::finish()
{
    // The null set below makes a repeated call harmless and tells Next() to prepare again.
    if (m_st) sqlite3_finalize(m_st);
    m_st = nullptr;
    m_onRow = false;
}

bool RowStreamImpl::endOfTable()
{
    finish();
    m_done = true;
    m_row.clear();
    return false;
}

} // namespace dao::detail

namespace dao {

std::unique_ptr<RowStream> StreamTable(const DatabasePtr& db, const QString& table)
{
    const detail::ConnPtr conn = detail::ConnOf(db);
    const detail::TableMeta* meta = conn->table(table);
    if (!meta) RaiseJetError(jet::TableNotFound);
    // Names and types are copied during construction, so the stream keeps no pointer to meta.
    return std::make_unique<detail::RowStreamImpl>(conn, *meta);
}

} // namespace dao
