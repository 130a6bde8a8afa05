// One field of every row of a recordset (ReadField).
#include "platform/db/recordset_p.h"

namespace dao::detail {

// A reader's place. Values kept here while current are taken as they are, the others read
// from the table by key; a reader that goes on past a few blocks reads the field of the
// whole table in one pass (an index holding the field serves it without reading the rows).
class RecordsetImpl::ColumnReader : public FieldReader {
public:
    ColumnReader(std::weak_ptr<RecordsetImpl> recordset, int column, quint64 load)
        : rs(std::move(recordset)), col(column), loadRead(load)
    {}
    bool Read(int count, const RowFn& row) override
    {
        const std::shared_ptr<RecordsetImpl> r = rs.lock();
        if (!r || !r->IsOpen() || r->m_loads != loadRead) return false;
        return r->readColumn(*this, count, row);
    }

    std::weak_ptr<RecordsetImpl> rs;
    int col;
    quint64 loadRead; // the run of the source whose rows it reads
    size_t next = 0;  // position of the next row
    int blocks = 0;
    // The field by position, from the pass over the whole table (found: the row was there).
    std::vector<QVariant> passValues;
    std::vector<char> inPass;
};

FieldReaderPtr RecordsetImpl::ReadField(const QString& field)
{
    requireOpen();
    return std::make_unique<ColumnReader>(weak_from_this(), requireColumn(field), m_loads);
}

bool RecordsetImpl::readColumn(ColumnReader& reader, int count, const FieldReader::RowFn& row)
{
    allKeys();
    const size_t n = m_rows.size();
    if (m_keyed && reader.inPass.empty() && ++reader.blocks > ScanAfterReads && n - reader.next > size_t(count))
        readWholeColumn(reader);
    // A block whose rows all went meanwhile is followed by the next one.
    for (int handed = 0; handed == 0 && reader.next < n;) {
        std::vector<size_t> block;
        for (; int(block.size()) < count && reader.next < n; ++reader.next)
            if (m_rows[reader.next].state == Live) block.push_back(reader.next);
        std::vector<QVariant> values(block.size());
        std::vector<char> found(block.size(), 0);
        std::vector<size_t> byKey; // places in block
        for (size_t i = 0; i < block.size(); ++i) {
            const size_t p = block[i];
            const Row& r = m_rows[p];
            if (p < reader.inPass.size() && reader.inPass[p]) {
                values[i] = std::move(reader.passValues[p]);
                found[i] = 1;
            } else if (!m_keyed || current(r)) {
                const Cell c = cellAt(r.data, reader.col);
                values[i] = FromStored(c.type, c.i, c.d, c.p, c.n, m_cols[reader.col].type);
                found[i] = 1;
            } else {
                byKey.push_back(i);
            }
        }
        if (!byKey.empty()) readColumnByKey(reader.col, block, byKey, values, found);
        for (size_t i = 0; i < block.size(); ++i)
            if (found[i]) {
                row(values[i], bookmarkOf(m_rows[block[i]].key));
                ++handed;
            }
    }
    return reader.next < n;
}

// The select list that reads column col of the base table, and the value's place in it.
QString RecordsetImpl::columnSelect(int col, int* valueAt) const
{
    const Column& c = m_cols[col];
    const TableMeta* meta = m_conn->table(m_base);
    if (c.baseField >= 0 && meta && c.baseField < meta->fields.size()) {
        *valueAt = 0;
        return Quote(meta->fields[c.baseField].Name);
    }
    *valueAt = col; // computed: the whole select list
    return m_selectList;
}

// The values of column col for the rows block[wanted[...]], read by key; a row not found
// (deleted elsewhere) stays not found.
void RecordsetImpl::readColumnByKey(int col, const std::vector<size_t>& block, const std::vector<size_t>& wanted,
                                    std::vector<QVariant>& values, std::vector<char>& found)
{
    int valueAt = 0;
    const QString select = columnSelect(col, &valueAt);
    QString marks = QStringLiteral("?");
    for (int i = 1; i < ChunkSize; ++i)
        marks += QStringLiteral(",?");
    sqlite3_stmt* st = m_conn->cached(
        QStringLiteral("SELECT %2, %1.rowid FROM %1 WHERE %1.rowid IN (%3)").arg(Quote(m_base), select, marks));
    const int keyAt = sqlite3_column_count(st) - 1;
    QHash<qint64, size_t> placeOf;
    for (size_t from = 0; from < wanted.size(); from += ChunkSize) {
        placeOf.clear();
        for (int k = 0; k < ChunkSize; ++k) {
            if (from + size_t(k) >= wanted.size()) {
                sqlite3_bind_null(st, k + 1);
                continue;
            }
            const size_t place = wanted[from + size_t(k)];
            const qint64 key = m_rows[block[place]].key;
            sqlite3_bind_int64(st, k + 1, key);
            placeOf.insert(key, place);
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const auto it = placeOf.constFind(sqlite3_column_int64(st, keyAt));
            if (it == placeOf.cend()) continue;
            values[*it] = FromColumn(st, valueAt, m_cols[col].type);
            found[*it] = 1;
        }
        sqlite3_reset(st);
        if (rc != SQLITE_DONE) RaiseFromSqlite(m_conn->db, rc, jet::SqlSyntax);
    }
}

// The reader's column for every row from its place on, in one pass over the table.
void RecordsetImpl::readWholeColumn(ColumnReader& reader)
{
    int valueAt = 0;
    const QString select = columnSelect(reader.col, &valueAt);
    positionOf(0); // builds the key index
    sqlite3_stmt* st =
        m_conn->prepare(QStringLiteral("SELECT %2, %1.rowid FROM %1").arg(Quote(m_base), select), jet::SqlSyntax);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, sqlite3_finalize);
    const int keyAt = sqlite3_column_count(st) - 1;
    const int type = m_cols[reader.col].type;
    reader.passValues.assign(m_rows.size(), QVariant());
    reader.inPass.assign(m_rows.size(), 0);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const int p = m_pos.value(sqlite3_column_int64(st, keyAt));
        if (p < 0 || size_t(p) < reader.next) continue;
        reader.passValues[size_t(p)] = FromColumn(st, valueAt, type);
        reader.inPass[size_t(p)] = 1;
    }
    if (rc != SQLITE_DONE) RaiseFromSqlite(m_conn->db, rc, jet::SqlSyntax);
}

} // namespace dao::detail
