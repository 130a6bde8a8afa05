// Reading a recordset's rows: the query its source makes, the rows or keys read at open, a whole
// table's keys as its rows are reached and its values in one pass once a walk shows, and rows
// read again by key when they went stale.
#include "platform/db/recordset_p.h"
#include "platform/db/jettext_p.h"
#include "platform/db/textsort_p.h"

#include <QRegularExpression>
#include <algorithm>
#include <limits>

namespace dao::detail {
namespace {

constexpr qsizetype ValueBudget = 256 * 1024 * 1024; // bytes of row values kept from the open query
// Keys of a whole table read as its rows are reached: the first read, and the largest.
constexpr int FirstKeyChunk = 256;
constexpr int MaxKeyChunk = 65536;

} // namespace

// Works out the query to run, its base table and whether it can be written.
void RecordsetImpl::prepareSource()
{
    const QString src = m_source.trimmed();
    // A table's name, blanks included, bracketed or not; anything else is SQL.
    static const QRegularExpression plainName(QStringLiteral(R"(^\[([^\[\]]+)\]$|^([^\[\];]+)$)"));
    static const QRegularExpression sqlStart(QStringLiteral(R"(^(SELECT|TRANSFORM)\s)"),
                                             QRegularExpression::CaseInsensitiveOption);
    const auto nm = sqlStart.match(src).hasMatch() ? QRegularExpressionMatch() : plainName.match(src);
    const QString name = nm.hasMatch() ? nm.captured(1) + nm.captured(2) : QString();
    const TableMeta* table = nm.hasMatch() ? m_conn->table(name) : nullptr;
    if (m_type == dbOpenForwardOnly) m_type = dbOpenSnapshot;
    if (table) {
        if (m_type == dbOpenDefault) m_type = dbOpenTable;
        m_base = table->name;
        QString order;
        for (const Index& ix : table->indexes)
            if (ix.Primary &&
                !(ix.Fields.size() == 1 && ix.Fields[0].compare(table->autoField, Qt::CaseInsensitive) == 0)) {
                QStringList parts;
                for (const QString& f : ix.Fields)
                    parts << Quote(f) + QStringLiteral(" COLLATE ") + QLatin1String(CollationName);
                order = QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(", "));
            }
        m_selectList = QStringLiteral("*");
        m_sql = QStringLiteral("SELECT *, %1.rowid FROM %1%2").arg(Quote(m_base), order);
        m_keyed = true;
        if (!order.isEmpty())
            orderedScan(order);
        else if (m_type != dbOpenSnapshot)
            m_allKeysSql = QStringLiteral("SELECT rowid FROM %1").arg(Quote(m_base));
    } else {
        if (m_type == dbOpenTable)
            RaiseJetError(jet::InvalidArgument, QStringLiteral("Tipo de recordset no válido para una consulta."));
        if (m_type == dbOpenDefault) m_type = dbOpenDynaset;
        if (!src.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)) {
            if (nm.hasMatch())
                RaiseNotFound(m_conn->path, src, jet::TableNotFound,
                              JetErrorText(jet::TableNotFound) + QStringLiteral(" (%1)").arg(src));
        }
        const QString translated = Translate(src, &m_params, &m_conn->yesNoFields());
        static const QRegularExpression single(
            QStringLiteral(
                R"(^SELECT\s+(?!DISTINCT\b)(.+?)\s+FROM\s+("(?:[^"]|"")+"|[\w]+)\s*((?:WHERE\b|ORDER\s+BY\b).*)?;?\s*$)"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        const auto m = single.match(translated);
        const TableMeta* base = nullptr;
        if (m.hasMatch() && !m.captured(1).contains(QLatin1String(" FROM "), Qt::CaseInsensitive) &&
            !m.captured(3).contains(QLatin1String("GROUP BY"), Qt::CaseInsensitive) &&
            !m.captured(3).contains(QLatin1String(" JOIN "), Qt::CaseInsensitive)) {
            base = m_conn->table(Unquoted(m.captured(2)));
        }
        if (base && m_type != dbOpenSnapshot) {
            m_base = base->name;
            m_selectList = m.captured(1);
            if (m_selectList.trimmed() == QLatin1String("*") && m_params.isEmpty())
                orderedScan(QLatin1Char(' ') + m.captured(3));
            m_sql = QStringLiteral("SELECT %2, %1.rowid FROM %1 %3").arg(Quote(m_base), m_selectList, m.captured(3));
            m_keyed = true;
            if (m.captured(3).trimmed().isEmpty() && m_params.isEmpty())
                m_allKeysSql = QStringLiteral("SELECT rowid FROM %1").arg(Quote(m_base));
        } else {
            m_sql = translated;
            m_keyed = false;
            // All rows of one table by one text field, the fields chosen by name: sorted here.
            static const QRegularExpression plainList(QStringLiteral(
                R"(^\s*(?:\*|(?:"(?:[^"]|"")+"|[A-Za-z_]\w*)(?:\s*,\s*(?:"(?:[^"]|"")+"|[A-Za-z_]\w*))*)\s*$)"));
            static const QRegularExpression orderBy(QStringLiteral(R"(^\s*ORDER\s+BY\s+(.*?);?\s*$)"),
                                                    QRegularExpression::CaseInsensitiveOption |
                                                        QRegularExpression::DotMatchesEverythingOption);
            if (base && m_params.isEmpty() && plainList.match(m.captured(1)).hasMatch()) {
                const auto o = orderBy.match(m.captured(3));
                m_base = base->name;
                const QString field = o.hasMatch() ? textOrderField(o.captured(1)) : QString();
                if (!field.isEmpty()) {
                    m_textOrderSql =
                        QStringLiteral("SELECT %1, %3.rowid, %2 FROM %3").arg(m.captured(1), field, Quote(m_base));
                    m_textOrderOf = (m_base + QLatin1Char('|') + field).toLower();
                }
                m_base.clear();
            }
        }
    }
    m_updatable = m_keyed && m_type != dbOpenSnapshot && !(m_options & dbReadOnly) && !m_conn->readOnly;
}

// Used for "SELECT * FROM table ORDER BY fields of the table" and nothing else.
void RecordsetImpl::orderedScan(const QString& order)
{
    static const QRegularExpression plainOrder(
        QStringLiteral(
            R"(^\s*ORDER\s+BY\s+(?:(?:"(?:[^"]|"")+"|[A-Za-z_]\w*)(?:\s+COLLATE\s+\w+)?(?:\s+(?:ASC|DESC))?\s*(?:,\s*|$))+$)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression item(
        QStringLiteral(R"(("(?:[^"]|"")+"|[A-Za-z_]\w*)(?:\s+COLLATE\s+\w+)?(?:\s+(?:ASC|DESC))?\s*(?:,|$))"),
        QRegularExpression::CaseInsensitiveOption);
    if (!plainOrder.match(order).hasMatch()) return;
    const TableMeta* meta = m_conn->table(m_base);
    if (!meta) return;
    const QString items = order.trimmed().mid(order.trimmed().indexOf(QLatin1String("BY"), 0, Qt::CaseInsensitive) + 2);
    for (auto it = item.globalMatch(items); it.hasNext();) {
        if (meta->fieldIndex(Unquoted(it.next().captured(1))) < 0) return;
    }
    m_keySql = QStringLiteral("SELECT %1.rowid FROM %1%2").arg(Quote(m_base), order);
    m_scanSql = QStringLiteral("SELECT %2, %1.rowid FROM %1").arg(Quote(m_base), m_selectList);
    const QString field = textOrderField(items);
    if (!field.isEmpty()) {
        m_textOrderSql = QStringLiteral("SELECT %1.rowid, %2 FROM %1").arg(Quote(m_base), field);
        m_textOrderOf = (m_base + QLatin1Char('|') + field).toLower();
    }
}

// The quoted name of the one text field of an ORDER BY in the Spanish order, ascending
// (its items, without "ORDER BY"); empty for any other order.
QString RecordsetImpl::textOrderField(const QString& items) const
{
    static const QRegularExpression oneText(
        QStringLiteral(R"(^\s*("(?:[^"]|"")+"|[A-Za-z_]\w*)\s+COLLATE\s+%1(?:\s+ASC)?\s*$)")
            .arg(QLatin1String(CollationName)),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = oneText.match(items);
    const TableMeta* meta = m_conn->table(m_base);
    if (!m.hasMatch() || !meta) return QString();
    const int fi = meta->fieldIndex(Unquoted(m.captured(1)));
    if (fi < 0 || (meta->fields[fi].Type != dbText && meta->fields[fi].Type != dbMemo)) return QString();
    return Quote(meta->fields[fi].Name);
}

void RecordsetImpl::load()
{
    m_shownRow.forget();
    ++m_loads;
    m_chunkRows = ChunkSize;
    m_chunkFrom = m_chunkTo = -1;
    m_rows.clear();
    m_pos.clear();
    m_posValid = false;
    m_keysPending = false;
    m_scanPending = false;
    if (!m_keySql.isEmpty() && !(m_options & dbAppendOnly)) {
        loadOrderedScan();
        return;
    }
    if (!m_allKeysSql.isEmpty() && !(m_options & dbAppendOnly)) {
        loadAllKeys();
        return;
    }
    if (!(m_options & dbAppendOnly) && readSortedSnapshot()) {
        loaded();
        return;
    }
    m_rows.clear();
    sqlite3_stmt* st = m_conn->prepare(m_sql, jet::SqlSyntax);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, sqlite3_finalize);
    BindAll(st, m_params);
    const int first = 0; // the key, when there is one, is the last column
    const int n = sqlite3_column_count(st) - (m_keyed ? 1 : 0);
    setColumns(st, n);
    const quint64 gen = m_conn->generation();
    if (!(m_options & dbAppendOnly)) {
        qsizetype budget = (m_type == dbOpenSnapshot || !m_keyed) ? std::numeric_limits<qsizetype>::max() : ValueBudget;
        qint64 seq = 0;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            Row row{m_keyed ? sqlite3_column_int64(st, n) : seq, QByteArray(), 0, Live};
            ++seq;
            if (budget > 0) {
                row.data = encodeRow(st, first, n);
                budget -= row.data.size();
                row.gen = gen;
            }
            m_rows.push_back(std::move(row));
        }
        if (rc != SQLITE_DONE) RaiseFromSqlite(m_conn->db, rc, jet::SqlSyntax);
    }
    loaded();
}

// The keys of the base table in stored (rowid) order, the first ones only; no values.
void RecordsetImpl::loadAllKeys()
{
    {
        sqlite3_stmt* st = m_conn->prepare(m_sql, jet::SqlSyntax);
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, sqlite3_finalize);
        setColumns(st, sqlite3_column_count(st) - 1);
    }
    sqlite3_stmt* last = m_conn->cached(QStringLiteral("SELECT max(rowid) FROM %1").arg(Quote(m_base)));
    const int rc = sqlite3_step(last);
    const bool any = rc == SQLITE_ROW && sqlite3_column_type(last, 0) != SQLITE_NULL;
    m_keyLimit = any ? sqlite3_column_int64(last, 0) : 0;
    sqlite3_reset(last);
    if (rc != SQLITE_ROW) RaiseFromSqlite(m_conn->db, rc, jet::SqlSyntax);
    if (any) {
        m_keysPending = true;
        m_keyHigh = std::numeric_limits<qint64>::min();
        m_keyChunk = FirstKeyChunk;
        try {
            moreKeys(false);
        } catch (...) {
            m_rows.clear();
            m_keysPending = false;
            throw;
        }
    }
    loaded();
}

// Reads the next keys of a whole table read as reached (all of them with all); true when
// rows were added.
bool RecordsetImpl::moreKeys(bool all)
{
    if (!m_keysPending) return false;
    const size_t before = m_rows.size();
    if (all) {
        // Through the smallest index that holds the keys, then sorted.
        sqlite3_stmt* keys = m_conn->prepare(m_allKeysSql, jet::SqlSyntax);
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(keys, sqlite3_finalize);
        int rc;
        while ((rc = sqlite3_step(keys)) == SQLITE_ROW) {
            const qint64 key = sqlite3_column_int64(keys, 0);
            if (key > m_keyHigh && key <= m_keyLimit) m_rows.push_back(Row{key, QByteArray(), 0, Live});
        }
        if (rc != SQLITE_DONE) {
            m_rows.resize(before);
            RaiseFromSqlite(m_conn->db, rc, jet::SqlSyntax);
        }
        std::sort(m_rows.begin() + qsizetype(before), m_rows.end(),
                  [](const Row& a, const Row& b) { return a.key < b.key; });
        m_keysPending = false;
    } else {
        sqlite3_stmt* st =
            m_conn->cached(QStringLiteral("SELECT rowid FROM %1 WHERE rowid > ? AND rowid <= ? ORDER BY rowid LIMIT ?")
                               .arg(Quote(m_base)));
        sqlite3_bind_int64(st, 1, m_keyHigh);
        sqlite3_bind_int64(st, 2, m_keyLimit);
        sqlite3_bind_int(st, 3, m_keyChunk);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            m_rows.push_back(Row{sqlite3_column_int64(st, 0), QByteArray(), 0, Live});
        sqlite3_reset(st);
        if (rc != SQLITE_DONE) {
            m_rows.resize(before);
            RaiseFromSqlite(m_conn->db, rc, jet::SqlSyntax);
        }
        if (m_rows.size() - before < size_t(m_keyChunk)) m_keysPending = false;
        m_keyChunk = std::min(MaxKeyChunk, m_keyChunk * 4);
    }
    if (m_rows.size() > before) m_keyHigh = m_rows.back().key;
    if (m_posValid)
        for (size_t i = before; i < m_rows.size(); ++i)
            m_pos.insert(m_rows[i].key, int(i));
    m_live += int(m_rows.size() - before);
    return m_rows.size() > before;
}

// The keys in order; the values are read as rows are reached, all of them in one pass in
// table order once the rows reached show a walk (scanValues).
void RecordsetImpl::loadOrderedScan()
{
    try {
        if (!readSortedKeys()) {
            m_rows.clear();
            sqlite3_stmt* keys = m_conn->prepare(m_keySql, jet::SqlSyntax);
            std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(keys, sqlite3_finalize);
            int rc;
            while ((rc = sqlite3_step(keys)) == SQLITE_ROW)
                m_rows.push_back(Row{sqlite3_column_int64(keys, 0), QByteArray(), 0, Live});
            if (rc != SQLITE_DONE) RaiseFromSqlite(m_conn->db, rc, jet::SqlSyntax);
        }
        sqlite3_stmt* st = m_conn->prepare(m_scanSql, jet::SqlSyntax);
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, sqlite3_finalize);
        setColumns(st, sqlite3_column_count(st) - 1);
    } catch (...) {
        m_rows.clear();
        throw;
    }
    m_scanPending = true;
    m_rowReads = 0;
    loaded();
}

// The keys in the order of m_textOrderSql; false when it does not apply.
bool RecordsetImpl::readSortedKeys()
{
    if (m_textOrderSql.isEmpty()) return false;
    sqlite3_stmt* st = m_conn->prepare(m_textOrderSql, jet::SqlSyntax);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, sqlite3_finalize);
    const quint64 gen = m_conn->exactGeneration();
    std::vector<qint64> keys;
    std::vector<int> order;
    int rc = SQLITE_DONE;
    m_conn->textOrderOf.clear();
    if (!SortByLastText(
            st, [&keys](sqlite3_stmt* s) { keys.push_back(sqlite3_column_int64(s, 0)); }, order, &rc))
        return false;
    if (rc != SQLITE_DONE) RaiseFromSqlite(m_conn->db, rc, jet::SqlSyntax);
    m_rows.reserve(order.size());
    std::vector<qint64>& sorted = m_conn->textOrderKeys;
    sorted.clear();
    sorted.reserve(order.size());
    for (int i : order) {
        m_rows.push_back(Row{keys[size_t(i)], QByteArray(), 0, Live});
        sorted.push_back(keys[size_t(i)]);
    }
    m_conn->textOrderOf = m_textOrderOf;
    m_conn->textOrderGen = gen;
    return true;
}

// A snapshot's rows in the order of m_textOrderSql; false when it does not apply.
bool RecordsetImpl::readSortedSnapshot()
{
    if (m_textOrderSql.isEmpty() || m_keyed || m_type != dbOpenSnapshot) return false;
    sqlite3_stmt* st = m_conn->prepare(m_textOrderSql, jet::SqlSyntax);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, sqlite3_finalize);
    const int n = sqlite3_column_count(st) - 2; // then the key and the field
    setColumns(st, n);
    const quint64 gen = m_conn->generation();
    std::vector<QByteArray> rows;
    if (sortedAsBefore(st, n, rows)) {
        m_rows.reserve(rows.size());
        for (QByteArray& data : rows)
            m_rows.push_back(Row{qint64(m_rows.size()), std::move(data), gen, Live});
        return true;
    }
    sqlite3_reset(st);
    rows.clear();
    std::vector<int> order;
    int rc = SQLITE_DONE;
    if (!SortByLastText(
            st, [&rows, n](sqlite3_stmt* s) { rows.push_back(encodeRow(s, 0, n)); }, order, &rc))
        return false;
    if (rc != SQLITE_DONE) RaiseFromSqlite(m_conn->db, rc, jet::SqlSyntax);
    m_rows.reserve(order.size());
    for (int i : order)
        m_rows.push_back(Row{qint64(m_rows.size()), std::move(rows[size_t(i)]), gen, Live});
    return true;
}

// The rows of st (its columns, then the key) placed in the order in which the connection
// last sorted the same table by the same field, when nothing was written to the file
// since; false otherwise.
bool RecordsetImpl::sortedAsBefore(sqlite3_stmt* st, int n, std::vector<QByteArray>& rows)
{
    const std::vector<qint64>& keys = m_conn->textOrderKeys;
    if (m_conn->textOrderOf != m_textOrderOf || m_conn->exactGeneration() != m_conn->textOrderGen) return false;
    KeyPositions positions;
    positions.build(keys.size(), [&keys](size_t i) { return keys[i]; });
    rows.assign(keys.size(), QByteArray());
    std::vector<char> filled(keys.size(), 0);
    size_t count = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const int p = positions.value(sqlite3_column_int64(st, n));
        if (p < 0 || filled[size_t(p)]) return false;
        filled[size_t(p)] = 1;
        rows[size_t(p)] = encodeRow(st, 0, n);
        ++count;
    }
    if (rc != SQLITE_DONE) RaiseFromSqlite(m_conn->db, rc, jet::SqlSyntax);
    return count == keys.size();
}

// The values of every row not deleted, read in one pass in table order (up to the budget).
void RecordsetImpl::scanValues()
{
    m_scanPending = false;
    positionOf(0); // builds the key index
    sqlite3_stmt* st = m_conn->prepare(m_scanSql, jet::SqlSyntax);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, sqlite3_finalize);
    const int n = int(m_cols.size());
    if (sqlite3_column_count(st) != n + 1) return;
    const quint64 gen = m_conn->generation();
    qsizetype budget = ValueBudget;
    int rc = SQLITE_DONE;
    while (budget > 0 && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        const int p = m_pos.value(sqlite3_column_int64(st, n));
        if (p < 0 || m_rows[size_t(p)].state != Live) continue;
        Row& row = m_rows[size_t(p)];
        row.data = encodeRow(st, 0, n);
        row.gen = gen;
        budget -= row.data.size();
    }
    if (budget > 0 && rc != SQLITE_DONE) RaiseFromSqlite(m_conn->db, rc, jet::SqlSyntax);
}

void RecordsetImpl::loaded()
{
    m_live = int(m_rows.size());
    m_noMatch = false;
    if (m_rows.empty()) {
        m_cur = -1;
        m_bof = m_eof = true;
    } else {
        setPos(0);
    }
}

// Column descriptions from a statement on the source (its first n columns).
void RecordsetImpl::setColumns(sqlite3_stmt* st, int n)
{
    const int first = 0;
    if (m_cols.isEmpty() || m_cols.size() != n) {
        m_cols.clear();
        m_colIndex.clear();
        const TableMeta* meta = m_keyed ? m_conn->table(m_base) : nullptr;
        for (int i = 0; i < n; ++i) {
            Column c;
            c.name = QString::fromUtf8(sqlite3_column_name(st, first + i));
            const char* decl = sqlite3_column_decltype(st, first + i);
            const char* origin = sqlite3_column_origin_name(st, first + i);
            const char* tab = sqlite3_column_table_name(st, first + i);
            if (decl) {
                auto [type, size] = DaoTypeOf(QString::fromUtf8(decl));
                if (type) {
                    c.type = type;
                    c.size = size;
                }
            } else {
                c.type = 0; // computed: typed by its value
            }
            if (meta && origin && tab && QString::fromUtf8(tab).compare(m_base, Qt::CaseInsensitive) == 0)
                c.baseField = meta->fieldIndex(QString::fromUtf8(origin));
            m_colIndex.insert(c.name.toLower(), int(m_cols.size()));
            m_cols.append(c);
        }
    }
}

void RecordsetImpl::ensureCurrentRow()
{
    Row& row = m_rows[size_t(m_cur)];
    if (current(row)) return;
    requireLive(row);
    if (m_scanPending && ++m_rowReads > ScanAfterReads) {
        scanValues();
        if (row.state == Live && row.gen == m_conn->generation()) return;
    }
    refetch(m_cur, false);
    requireLive(row);
}

// Reads again the rows from position p on (a chunk, or p alone) by their keys.
void RecordsetImpl::refetch(int p, bool single)
{
    if (!m_keyed) return;
    const quint64 gen = m_conn->generation();
    // Rows read ahead that went stale before they were reached (a write between each move,
    // as in a walk that edits every row) make the next reads shorter; reads that last make
    // them longer again.
    int limit = 1;
    if (!single) {
        if (p > m_chunkFrom && p <= m_chunkTo)
            m_chunkRows = std::max(1, m_chunkRows / 8);
        else
            m_chunkRows = std::min(ChunkSize, m_chunkRows * 2);
        limit = m_chunkRows;
    }
    std::vector<int> positions;
    for (int i = p; i < int(m_rows.size()) && int(positions.size()) < limit; ++i) {
        const Row& r = m_rows[size_t(i)];
        if (r.state == Live && (r.gen != gen || i == p)) positions.push_back(i);
    }
    if (positions.empty()) return;
    if (!single) {
        m_chunkFrom = p;
        m_chunkTo = positions.back();
    }
    QString marks = QStringLiteral("?");
    const int nslots = limit == 1 ? 1 : ChunkSize;
    for (int i = 1; i < nslots; ++i)
        marks += QStringLiteral(",?");
    sqlite3_stmt* st = m_conn->cached(
        QStringLiteral("SELECT %2, %1.rowid FROM %1 WHERE %1.rowid IN (%3)").arg(Quote(m_base), m_selectList, marks));
    const int n = int(m_cols.size());
    // Every field, read again after another program took one away or added one: no row of
    // this table is what it was.
    if (sqlite3_column_count(st) != n + 1)
        RaiseChangedElsewhere(m_conn->path, QStringLiteral("Sus campos cambiaron: ") + m_base + u'.');
    for (int i = 0; i < nslots; ++i) {
        if (i < int(positions.size()))
            sqlite3_bind_int64(st, i + 1, m_rows[size_t(positions[size_t(i)])].key);
        else
            sqlite3_bind_null(st, i + 1);
    }
    QHash<qint64, QByteArray> found;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        found.insert(sqlite3_column_int64(st, n), encodeRow(st, 0, n));
    }
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) RaiseFromSqlite(m_conn->db, rc, jet::SqlSyntax);
    for (int pos : positions) {
        Row& r = m_rows[size_t(pos)];
        auto it = found.find(r.key);
        if (it == found.end()) {
            r.state = Gone;
            r.data.clear();
        } else {
            r.data = *it;
            r.gen = gen;
        }
    }
}

} // namespace dao::detail
