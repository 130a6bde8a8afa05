// Recordsets: table, dynaset and snapshot over the connection's SQLite statements. A snapshot
// reads its rows at open. A keyed recordset reads its keys at open (a whole table in stored
// order: as its rows are reached) and a query's values too, up to a budget; a whole table's
// values are read as rows are reached, in an order of its own all in one pass once a walk
// shows. No statement stays open between calls.
#include "platform/db/engine_p.h"
#include "platform/db/jettext_p.h"
#include "platform/db/rowstore_p.h"
#include "platform/db/shownrow_p.h"
#include "platform/db/textsort_p.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace dao::detail {
namespace {

quint64 g_nextRecordsetId = 1;
constexpr qsizetype ValueBudget = 256 * 1024 * 1024; // bytes of row values kept from the open query
constexpr int ChunkSize = 64;
// Reads by key after which an ordered whole table reads all its values in one pass.
constexpr int ScanAfterReads = 4;
// Keys of a whole table read as its rows are reached: the first read, and the largest.
constexpr int FirstKeyChunk = 256;
constexpr int MaxKeyChunk = 65536;

// A cell as the value it holds in storage form (Null, integer, real, text, bytes).
QVariant storedValue(const Cell& c)
{
    switch (c.type) {
    case SQLITE_INTEGER: return QVariant(qint64(c.i));
    case SQLITE_FLOAT: return QVariant(c.d);
    case SQLITE_TEXT: return QVariant(QString::fromUtf8(c.p, c.n));
    case SQLITE_BLOB: return QVariant(QByteArray(c.p, c.n));
    default: return QVariant();
    }
}

QVariant storageToCaller(const QVariant& stored, int daoType)
{
    if (IsNull(stored)) return QVariant();
    switch (stored.typeId()) {
    case QMetaType::LongLong: return FromStored(SQLITE_INTEGER, stored.toLongLong(), 0, {}, daoType);
    case QMetaType::Double: return FromStored(SQLITE_FLOAT, 0, stored.toDouble(), {}, daoType);
    default: return FromStored(SQLITE_TEXT, 0, 0, stored.toString().toUtf8(), daoType);
    }
}

class RecordsetImpl : public Recordset, public std::enable_shared_from_this<RecordsetImpl> {
public:
    RecordsetImpl(ConnPtr conn, QString source, int type, int options, QVariantList params)
        : m_conn(std::move(conn)), m_source(std::move(source)), m_type(type), m_options(options),
          m_params(std::move(params)), m_id(g_nextRecordsetId++)
    {
        prepareSource();
        load();
    }

    int Type() const override { return m_type; }
    QString Source() const override { return m_source; }
    bool Updatable() const override { return m_updatable; }
    bool IsOpen() const override { return m_open && m_conn->isOpen(); }
    void Close() override
    {
        m_open = false;
        m_keysPending = false;
        m_scanPending = false;
        m_rows.clear();
        m_rows.shrink_to_fit();
        m_pos.clear();
    }

    bool IsBOF() const override { return requireOpen(), m_bof; }
    bool IsEOF() const override { return requireOpen(), m_eof; }

    void MoveFirst() override
    {
        requireOpen();
        dropEdit();
        const int p = nextLive(-1, +1);
        if (p < 0) RaiseJetError(jet::NoCurrentRecord);
        setPos(p);
    }
    void MoveLast() override
    {
        requireOpen();
        dropEdit();
        allKeys();
        const int p = nextLive(int(m_rows.size()), -1);
        if (p < 0) RaiseJetError(jet::NoCurrentRecord);
        setPos(p);
    }
    void MoveNext() override
    {
        requireOpen();
        if (m_eof) RaiseJetError(jet::NoCurrentRecord);
        dropEdit();
        int p = nextLive(m_cur, +1);
        while (p < 0 && moreKeys(false))
            p = nextLive(m_cur, +1);
        if (p < 0) {
            m_cur = int(m_rows.size());
            m_eof = true;
            m_bof = m_live == 0;
        } else {
            setPos(p);
        }
    }
    void MovePrevious() override
    {
        requireOpen();
        if (m_bof) RaiseJetError(jet::NoCurrentRecord);
        dropEdit();
        const int p = nextLive(m_cur, -1);
        if (p < 0) {
            m_cur = -1;
            m_bof = true;
            m_eof = m_live == 0;
        } else {
            setPos(p);
        }
    }
    void Move(int rows) override
    {
        requireOpen();
        if (rows == 0) {
            requireCurrent();
            return;
        }
        if (m_bof && rows < 0) RaiseJetError(jet::NoCurrentRecord);
        if (m_eof && rows > 0) RaiseJetError(jet::NoCurrentRecord);
        for (int i = 0; i < std::abs(rows); ++i) {
            if (rows > 0) {
                if (m_eof) break;
                MoveNext();
            } else {
                if (m_bof) break;
                MovePrevious();
            }
        }
    }
    int RecordCount() const override
    {
        requireOpen();
        const_cast<RecordsetImpl*>(this)->allKeys();
        return m_live;
    }

    int AbsolutePosition() const override
    {
        requireOpen();
        if (m_bof || m_eof || m_cur < 0 || m_cur >= int(m_rows.size())) return -1;
        int n = 0;
        for (int i = 0; i < m_cur; ++i)
            if (m_rows[size_t(i)].state != Deleted) ++n;
        return n;
    }
    void SetAbsolutePosition(int position) override
    {
        requireOpen();
        allKeys();
        if (position < 0 || position >= m_live) RaiseJetError(jet::InvalidArgument);
        dropEdit();
        int n = 0;
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].state != Deleted && n++ == position) {
                setPos(int(i));
                return;
            }
    }

    QByteArray Bookmark() const override
    {
        requireOpen();
        requireCurrent();
        return bookmarkOf(m_rows[size_t(m_cur)].key);
    }
    void SetBookmark(const QByteArray& bookmark) override
    {
        requireOpen();
        if (bookmark.size() != 16) RaiseJetError(jet::InvalidBookmark);
        quint64 id;
        qint64 key;
        std::memcpy(&id, bookmark.constData(), 8);
        std::memcpy(&key, bookmark.constData() + 8, 8);
        if (id != m_id) RaiseJetError(jet::InvalidBookmark);
        if (positionOf(key) < 0) allKeys();
        const int p = positionOf(key);
        if (p < 0) RaiseJetError(jet::InvalidBookmark);
        if (m_rows[size_t(p)].state == Deleted) RaiseJetError(jet::RecordDeleted);
        dropEdit();
        setPos(p);
    }
    QByteArray LastModified() const override
    {
        requireOpen();
        if (!m_hasLastModified) RaiseJetError(jet::NoCurrentRecord);
        return bookmarkOf(m_lastModified);
    }

    void FindFirst(const QString& c, const QVariantList& p) override { find(c, p, -1, +1); }
    void FindNext(const QString& c, const QVariantList& p) override { find(c, p, m_bof ? -1 : m_cur, +1); }
    void FindLast(const QString& c, const QVariantList& p) override
    {
        requireOpen();
        allKeys();
        find(c, p, int(m_rows.size()), -1);
    }
    void FindPrevious(const QString& c, const QVariantList& p) override
    {
        requireOpen();
        allKeys();
        find(c, p, m_eof ? int(m_rows.size()) : m_cur, -1);
    }
    bool NoMatch() const override { return requireOpen(), m_noMatch; }

    void AddNew() override
    {
        requireOpen();
        requireUpdatable();
        dropEdit();
        m_edit = dbEditAdd;
        m_pending.clear();
        const TableMeta* meta = m_conn->table(m_base);
        if (meta && !meta->autoField.isEmpty()) {
            const int col = columnOf(meta->autoField);
            m_autoValue = ReserveAutoNumber(*m_conn, *meta);
            if (col >= 0) m_pending.put(col, QVariant(m_autoValue));
        }
    }

    void Edit() override
    {
        requireOpen();
        requireUpdatable();
        requireCurrent();
        dropEdit();
        Row& row = m_rows[size_t(m_cur)];
        refetch(m_cur, true);
        requireLive(row);
        // The row in that place may be another one now (its key fields changed).
        m_shownRow.beginEdit(row.key, valuesOf(row.data), [&] { return pictureOf(row); });
        if (m_lockEdits && sqlite3_get_autocommit(m_conn->db)) {
            // Pessimistic locking: a row is not put into edit while another user writes.
            const int rc = sqlite3_exec(m_conn->db, "BEGIN IMMEDIATE; ROLLBACK", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) {
                if (!sqlite3_get_autocommit(m_conn->db))
                    sqlite3_exec(m_conn->db, "ROLLBACK", nullptr, nullptr, nullptr);
                RaiseFromSqlite(m_conn->db, rc, jet::RecordLocked);
            }
        }
        m_edit = dbEditInProgress;
        m_pending.clear();
    }

    void Update() override;
    void KeepShownRow(const QStringList& keyFields) override
    {
        requireOpen();
        m_shownRow.forget();
        if (!m_keyed || !HasCurrent()) return;
        ensureCurrentRow();
        std::vector<int> keyCols;
        for (const QString& name : keyFields)
            if (const int col = columnOf(name); col >= 0) keyCols.push_back(col);
        m_shownRow.keep(pictureOf(m_rows[size_t(m_cur)]), keyCols);
    }
    // The steps of Update.
    int takePendingValues(const TableMeta& meta);
    void checkFieldRules(const TableMeta& meta, bool adding, int autoIndex) const;
    bool needsChecksBeforeWrite(const TableMeta& meta, bool adding) const;
    void checkCaseVariants(const TableMeta& meta, bool adding, qint64 key) const;
    qint64 insertRow(const TableMeta& meta, int autoIndex);
    bool autoNumberTaken(const TableMeta& meta) const;
    sqlite3_stmt* insertStatement(const TableMeta& meta, const QByteArray& written);
    void updateRow(const TableMeta& meta, qint64 key, int givenCount);
    void keepAddedRow(const TableMeta& meta, int autoIndex, qint64 newKey);
    void keepWrittenInPicture();
    std::vector<QVariant> storedRowOf(const TableMeta& meta, qint64 key, const RowPicture& picture);

    void CancelUpdate() override
    {
        requireOpen();
        if (m_edit == dbEditNone) RaiseJetError(jet::UpdateWithoutEdit);
        dropEdit();
    }

    void Delete() override
    {
        requireOpen();
        requireUpdatable();
        requireCurrent();
        dropEdit();
        Row& row = m_rows[size_t(m_cur)];
        requireLive(row);
        const TableMeta meta = *m_conn->table(m_base);
        int changed = 0;
        m_conn->writeTransaction([&] {
            // A row shown is deleted only while it is still the row shown.
            if (const RowPicture* shown = m_shownRow.of(row.key)) storedRowOf(meta, row.key, *shown);
            sqlite3_stmt* st = m_conn->cached(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(Quote(m_base)));
            sqlite3_bind_int64(st, 1, row.key);
            const int rc = sqlite3_step(st);
            sqlite3_reset(st);
            if (rc != SQLITE_DONE) RaiseFromSqlite(m_conn->db, rc, jet::SqlSyntax, &meta);
            changed = sqlite3_changes(m_conn->db);
        });
        if (changed == 0) {
            row.state = Gone;
            RaiseJetError(jet::RecordDeleted);
        }
        row.state = Deleted;
        row.data.clear();
        --m_live;
    }

    int EditMode() const override { return requireOpen(), m_edit; }
    bool LockEdits() const override { return m_lockEdits; }
    void SetLockEdits(bool pessimistic) override { m_lockEdits = pessimistic; }

    void Requery() override
    {
        requireOpen();
        dropEdit();
        load();
    }

    QVariant Value(const QString& field) const override { return Value(requireColumn(field)); }
    QVariant Value(int index) const override
    {
        requireOpen();
        if (index < 0 || index >= m_cols.size()) RaiseJetError(jet::ItemNotFound);
        const Column& col = m_cols[index];
        if (m_edit != dbEditNone) {
            if (const QVariant* pending = m_pending.find(index)) return storageToCaller(*pending, col.type);
            if (m_edit == dbEditAdd) return QVariant();
        }
        requireCurrent();
        auto* self = const_cast<RecordsetImpl*>(this);
        self->ensureCurrentRow();
        const Row& row = m_rows[size_t(m_cur)];
        const Cell c = cellAt(row.data, index);
        return FromStored(c.type, c.i, c.d, c.p, c.n, col.type);
    }

    void SetValue(const QString& field, const QVariant& value) override
    {
        requireOpen();
        const int i = requireColumn(field);
        if (m_edit == dbEditNone) RaiseJetError(jet::UpdateWithoutEdit);
        if (m_cols[i].baseField < 0) RaiseJetError(jet::UpdateNotAllowed);
        m_pending.put(i, ToStorage(value, m_cols[i].type));
    }

    int FieldCount() const override { return requireOpen(), int(m_cols.size()); }
    Field FieldInfo(int index) const override
    {
        requireOpen();
        if (index < 0 || index >= m_cols.size()) RaiseJetError(jet::ItemNotFound);
        const Column& c = m_cols[index];
        Field f;
        f.Name = c.name;
        f.Type = c.type;
        f.Size = c.size;
        f.OrdinalPosition = index;
        if (c.baseField >= 0) {
            if (const TableMeta* m = m_conn->table(m_base); m && c.baseField < m->fields.size()) {
                const Field& b = m->fields[c.baseField];
                f.Required = b.Required;
                f.AllowZeroLength = b.AllowZeroLength;
                f.Attributes = b.Attributes;
            }
        }
        return f;
    }
    QStringList FieldNames() const override
    {
        requireOpen();
        QStringList out;
        for (const Column& c : m_cols)
            out << c.name;
        return out;
    }
    bool HasField(const QString& name) const override { return m_colIndex.contains(name.toLower()); }

    FieldReaderPtr ReadField(const QString& field) override
    {
        requireOpen();
        return std::make_unique<ColumnReader>(weak_from_this(), requireColumn(field), m_loads);
    }

private:
    enum RowState : uint8_t { Live, Deleted, Gone };
    struct Row {
        qint64 key;
        QByteArray data;
        quint64 gen;
        RowState state;
    };

    ConnPtr m_conn;
    QString m_source;
    int m_type;
    int m_options;
    QVariantList m_params;
    quint64 m_id;
    bool m_open = true;
    quint64 m_loads = 0; // runs of the source so far (open and each Requery)

    QString m_sql;        // translated query (with the key column first when updatable)
    QString m_base;       // base table of an updatable recordset
    QString m_selectList; // for re-reading rows by key
    // A whole table in an order of its own: the keys are sorted alone (m_keySql) and the values
    // read in one pass in table order (m_scanSql), which spares sorting whole rows.
    QString m_keySql;
    QString m_scanSql;
    // The same rows with the one text field of the order last (the keys of a keyed recordset,
    // the chosen fields of a snapshot), when the order is one text field: sorted here, which
    // is quicker than the engine's sort through the collation.
    QString m_textOrderSql;
    QString m_textOrderOf;      // "table|field", for the connection's last such order
    bool m_scanPending = false; // no pass over the values since the keys were read
    int m_rowReads = 0;         // rows read by key since then
    // A whole table in its stored order: only the keys are read at open (through the smallest
    // index that holds them, then sorted), the values as rows are reached.
    QString m_allKeysSql;
    // Such keys are read in key order as the rows are reached, up to the last key of the
    // table at open (m_keyLimit); counting, the last row, finding and adding read the rest.
    bool m_keysPending = false;
    qint64 m_keyHigh = 0;  // the last key read
    qint64 m_keyLimit = 0; // the table's last key at open
    int m_keyChunk = 0;
    bool m_updatable = false;
    bool m_keyed = false; // rows carry the base table's rowid
    QList<Column> m_cols;
    QHash<QString, int> m_colIndex; // by lower-case name

    std::vector<Row> m_rows;
    KeyPositions m_pos;
    bool m_posValid = false;
    int m_cur = -1;
    bool m_bof = true, m_eof = true;
    int m_live = 0;
    bool m_noMatch = false;
    // Rows read ahead by the last refetch (positions) and how many to read next time.
    int m_chunkRows = ChunkSize;
    int m_chunkFrom = -1, m_chunkTo = -1;

    int m_edit = dbEditNone;
    PendingValues m_pending;
    // The row as its user saw it.
    ShownRow m_shownRow;
    qint64 m_autoValue = 0;
    qint64 m_lastModified = 0; // key of the row last added or changed through this recordset
    bool m_hasLastModified = false;
    // Scratch of Update, kept to spare allocations on every row.
    std::vector<QVariant> m_updateValues;
    std::vector<char> m_updateGiven;
    QByteArray m_updateWritten;
    bool m_lockEdits = true;
    // INSERT statements by the table fields they write (field indexes), for one schema version.
    // (The statements belong to the connection's cache, which keeps them while it is open.)
    QHash<QByteArray, sqlite3_stmt*> m_insertSql;
    qint64 m_insertSqlVersion = -2;

    void requireOpen() const
    {
        if (!m_open || !m_conn->isOpen()) RaiseJetError(jet::NotOpen);
    }
    void requireCurrent() const
    {
        if (m_bof || m_eof || m_cur < 0 || m_cur >= int(m_rows.size())) RaiseJetError(jet::NoCurrentRecord);
    }
    // The current row after this recordset deleted it is no row (3021); after another user
    // did, a deleted one (3167).
    static void requireLive(const Row& row)
    {
        if (row.state == Deleted) RaiseJetError(jet::NoCurrentRecord);
        if (row.state != Live) RaiseJetError(jet::RecordDeleted);
    }
    void requireUpdatable() const
    {
        if (!m_updatable) RaiseJetError(jet::UpdateNotAllowed);
    }
    int columnOf(const QString& name) const
    {
        // A name spelt as the engine gives it is found by comparing the few columns' names,
        // which is cheaper than hashing it on every field read; the last column of a name wins.
        const qsizetype n = name.size();
        for (int i = int(m_cols.size()) - 1; i >= 0; --i) {
            const QString& c = m_cols[i].name;
            if (c.size() == n && std::memcmp(c.utf16(), name.utf16(), size_t(n) * sizeof(char16_t)) == 0) return i;
        }
        return m_colIndex.value(name.toLower(), -1);
    }
    int requireColumn(const QString& name) const
    {
        const int i = columnOf(name);
        if (i < 0)
            RaiseJetError(jet::ItemNotFound, JetErrorText(jet::ItemNotFound) + QStringLiteral(" (%1)").arg(name));
        return i;
    }
    QByteArray bookmarkOf(qint64 key) const
    {
        QByteArray b(16, Qt::Uninitialized);
        std::memcpy(b.data(), &m_id, 8);
        std::memcpy(b.data() + 8, &key, 8);
        return b;
    }
    void setPos(int p)
    {
        m_cur = p;
        m_bof = m_eof = false;
    }
    std::vector<QVariant> valuesOf(const QByteArray& data) const
    {
        std::vector<QVariant> values(size_t(m_cols.size()));
        for (int c = 0; c < int(m_cols.size()); ++c)
            values[size_t(c)] = storedValue(cellAt(data, c));
        return values;
    }
    // A live row's picture as now read, named by its primary key's columns.
    RowPicture pictureOf(const Row& row) const
    {
        RowPicture p;
        p.valid = true;
        p.key = row.key;
        p.values = valuesOf(row.data);
        if (const TableMeta* meta = m_conn->table(m_base))
            for (const Index& ix : meta->indexes)
                if (ix.Primary)
                    for (const QString& f : ix.Fields)
                        if (const int col = columnOf(f); col >= 0) p.keyCols.push_back(col);
        return p;
    }
    void dropEdit()
    {
        m_edit = dbEditNone;
        m_pending.clear();
    }
    int nextLive(int from, int step) const
    {
        for (int i = from + step; i >= 0 && i < int(m_rows.size()); i += step)
            if (m_rows[size_t(i)].state != Deleted) return i;
        return -1;
    }
    int positionOf(qint64 key)
    {
        if (!m_keyed) return (key >= 0 && key < qint64(m_rows.size())) ? int(key) : -1;
        if (!m_posValid) {
            m_pos.build(m_rows.size(), [this](size_t i) { return m_rows[i].key; });
            m_posValid = true;
        }
        return m_pos.value(key);
    }

    // Works out the query to run, its base table and whether it can be written.
    void prepareSource()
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
                m_sql =
                    QStringLiteral("SELECT %2, %1.rowid FROM %1 %3").arg(Quote(m_base), m_selectList, m.captured(3));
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
    void orderedScan(const QString& order)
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
        const QString items =
            order.trimmed().mid(order.trimmed().indexOf(QLatin1String("BY"), 0, Qt::CaseInsensitive) + 2);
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
    QString textOrderField(const QString& items) const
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

    void load()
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
            qsizetype budget =
                (m_type == dbOpenSnapshot || !m_keyed) ? std::numeric_limits<qsizetype>::max() : ValueBudget;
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
    void loadAllKeys()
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
    bool moreKeys(bool all)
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
            sqlite3_stmt* st = m_conn->cached(
                QStringLiteral("SELECT rowid FROM %1 WHERE rowid > ? AND rowid <= ? ORDER BY rowid LIMIT ?")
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
    void allKeys() { moreKeys(true); }

    // The keys in order; the values are read as rows are reached, all of them in one pass in
    // table order once the rows reached show a walk (scanValues).
    void loadOrderedScan()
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
    bool readSortedKeys()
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
    bool readSortedSnapshot()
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
    bool sortedAsBefore(sqlite3_stmt* st, int n, std::vector<QByteArray>& rows)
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
    void scanValues()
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

    void loaded()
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
    void setColumns(sqlite3_stmt* st, int n)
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

    bool revalidates() const { return m_keyed && m_type != dbOpenSnapshot; }
    // The row's values as kept here are its stored ones.
    bool current(const Row& row) const
    {
        return row.state == Live && row.gen != 0 && (!revalidates() || row.gen == m_conn->generation());
    }

    void ensureCurrentRow()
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
    void refetch(int p, bool single)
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
        sqlite3_stmt* st = m_conn->cached(QStringLiteral("SELECT %2, %1.rowid FROM %1 WHERE %1.rowid IN (%3)")
                                              .arg(Quote(m_base), m_selectList, marks));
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

    // ---- One field of every row (ReadField) ----

    // A reader's place. Values kept here while current are taken as they are, the others read
    // from the table by key; a reader that goes on past a few blocks reads the field of the
    // whole table in one pass (an index holding the field serves it without reading the rows).
    class ColumnReader : public FieldReader {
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

    bool readColumn(ColumnReader& reader, int count, const FieldReader::RowFn& row)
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
    QString columnSelect(int col, int* valueAt) const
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
    void readColumnByKey(int col, const std::vector<size_t>& block, const std::vector<size_t>& wanted,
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
    void readWholeColumn(ColumnReader& reader)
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

    void find(const QString& criteria, const QVariantList& params, int from, int step)
    {
        requireOpen();
        dropEdit();
        allKeys();
        const QString crit = Translate(criteria, &params, &m_conn->yesNoFields());
        int found = -1;
        if (m_keyed) {
            sqlite3_stmt* st = m_conn->prepare(
                QStringLiteral("SELECT rowid FROM %1 WHERE (%2)").arg(Quote(m_base), crit), jet::SyntaxError);
            std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, sqlite3_finalize);
            BindAll(st, params);
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                const int p = positionOf(sqlite3_column_int64(st, 0));
                if (p < 0 || m_rows[size_t(p)].state == Deleted) continue;
                if (step > 0 ? (p > from && (found < 0 || p < found)) : (p < from && p > found)) found = p;
            }
            if (rc != SQLITE_DONE) RaiseFromSqlite(m_conn->db, rc, jet::SyntaxError);
        } else {
            // Rows of a snapshot or a query: each row's values tested in turn.
            QStringList names;
            QString marks;
            for (int i = 0; i < m_cols.size(); ++i) {
                names << Quote(m_cols[i].name);
                marks += i ? QStringLiteral(",?") : QStringLiteral("?");
            }
            sqlite3_stmt* st = m_conn->prepare(QStringLiteral("WITH r(%1) AS (SELECT %2) SELECT 1 FROM r WHERE (%3)")
                                                   .arg(names.join(QLatin1Char(',')), marks, crit),
                                               jet::SyntaxError);
            std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, sqlite3_finalize);
            const int extra = sqlite3_bind_parameter_count(st) - int(m_cols.size());
            if (extra != params.size()) RaiseJetError(jet::TooFewParameters);
            for (int p = from + step; p >= 0 && p < int(m_rows.size()); p += step) {
                const Row& row = m_rows[size_t(p)];
                if (row.state == Deleted) continue;
                sqlite3_reset(st);
                for (int i = 0; i < m_cols.size(); ++i)
                    bindCell(st, i + 1, cellAt(row.data, i));
                for (int i = 0; i < extra; ++i)
                    Bind(st, int(m_cols.size()) + i + 1, params[i]);
                const int rc = sqlite3_step(st);
                if (rc == SQLITE_ROW) {
                    found = p;
                    break;
                }
                if (rc != SQLITE_DONE) RaiseFromSqlite(m_conn->db, rc, jet::SyntaxError);
            }
        }
        m_noMatch = found < 0;
        if (found >= 0) setPos(found);
    }
};

void RecordsetImpl::Update()
{
    requireOpen();
    if (m_edit == dbEditNone) RaiseJetError(jet::UpdateWithoutEdit);
    const TableMeta* metaPtr = m_conn->table(m_base);
    if (!metaPtr) RaiseNotFound(m_conn->path, m_base, jet::TableNotFound, JetErrorText(jet::TableNotFound));
    const TableMeta meta = *metaPtr;
    const bool adding = m_edit == dbEditAdd;
    // A row added here goes after every row of the keyset.
    if (adding) allKeys();

    const int givenCount = takePendingValues(meta);
    const int autoIndex = meta.autoField.isEmpty() ? -1 : meta.fieldIndex(meta.autoField);
    checkFieldRules(meta, adding, autoIndex);

    const qint64 key = adding ? 0 : m_rows[size_t(m_cur)].key;
    qint64 newKey = key;
    const auto write = [&] {
        checkCaseVariants(meta, adding, key);
        if (adding)
            newKey = insertRow(meta, autoIndex);
        else
            updateRow(meta, key, givenCount);
    };
    // (Passed by reference: the function object then needs no allocation of its own.)
    m_conn->writeTransaction(std::ref(write), jet::RecordLocked, !needsChecksBeforeWrite(meta, adding));
    if (adding) {
        keepAddedRow(meta, autoIndex, newKey);
    } else {
        refetch(m_cur, true);
        keepWrittenInPicture();
    }
    m_lastModified = newKey;
    m_hasLastModified = true;
    dropEdit();
}

int RecordsetImpl::takePendingValues(const TableMeta& meta)
{
    const int fieldCount = int(meta.fields.size());
    m_updateValues.assign(size_t(fieldCount), QVariant());
    m_updateGiven.assign(size_t(fieldCount), 0);
    int givenCount = 0;
    for (int col : m_pending.columns()) {
        const int fi = m_cols[col].baseField;
        if (fi < 0 || fi >= fieldCount) continue;
        m_updateValues[size_t(fi)] = *m_pending.find(col);
        givenCount += m_updateGiven[size_t(fi)] ? 0 : 1;
        m_updateGiven[size_t(fi)] = 1;
    }
    return givenCount;
}

void RecordsetImpl::checkFieldRules(const TableMeta& meta, bool adding, int autoIndex) const
{
    for (int fi = 0; fi < int(meta.fields.size()); ++fi) {
        if (!adding && !m_updateGiven[size_t(fi)]) continue;
        if (fi == autoIndex) continue;
        const QVariant& v = m_updateValues[size_t(fi)];
        const int type = meta.fields[fi].Type;
        CheckFieldRule(meta, fi, IsNull(v), type == dbText || type == dbMemo ? v.toString().size() : -1);
    }
}

bool RecordsetImpl::needsChecksBeforeWrite(const TableMeta& meta, bool adding) const
{
    // An addition with nothing to check before it is one statement.
    if (!adding || !meta.autoField.isEmpty()) return true;
    for (const int fi : meta.caseVariantKeys)
        if (m_updateGiven[size_t(fi)] && !IsAscii(m_updateValues[size_t(fi)].toString())) return true;
    return false;
}

void RecordsetImpl::checkCaseVariants(const TableMeta& meta, bool adding, qint64 key) const
{
    for (const int fi : meta.caseVariantKeys)
        if (m_updateGiven[size_t(fi)])
            CheckCaseVariants(*m_conn, meta, fi, m_updateValues[size_t(fi)].toString(),
                              adding ? std::numeric_limits<qint64>::min() : key);
}

qint64 RecordsetImpl::insertRow(const TableMeta& meta, int autoIndex)
{
    // The fields given, in table order (the statement text is kept per set of fields).
    QByteArray& written = m_updateWritten;
    written.resize(0); // keeps its room
    for (int fi = 0; fi < int(meta.fields.size()); ++fi) {
        if (!m_updateGiven[size_t(fi)]) continue;
        if (fi == autoIndex && autoNumberTaken(meta)) continue;
        written.append(reinterpret_cast<const char*>(&fi), sizeof fi);
    }
    sqlite3_stmt* st = insertStatement(meta, written);
    sqlite3_reset(st);
    for (qsizetype k = 0; k < written.size(); k += qsizetype(sizeof(int))) {
        int fi;
        std::memcpy(&fi, written.constData() + k, sizeof fi);
        Bind(st, int(k / qsizetype(sizeof(int))) + 1, m_updateValues[size_t(fi)]);
    }
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) RaiseFromSqlite(m_conn->db, rc, jet::SqlSyntax, &meta);
    return sqlite3_last_insert_rowid(m_conn->db);
}

// Whether another user took the number shown since AddNew: the row then gets the next one.
bool RecordsetImpl::autoNumberTaken(const TableMeta& meta) const
{
    sqlite3_stmt* taken = m_conn->cached(QStringLiteral("SELECT 1 FROM %1 WHERE rowid = ?").arg(Quote(meta.name)));
    sqlite3_bind_int64(taken, 1, m_autoValue);
    const int rc = sqlite3_step(taken);
    sqlite3_reset(taken);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) RaiseFromSqlite(m_conn->db, rc, jet::SqlSyntax, &meta);
    return rc == SQLITE_ROW;
}

// The INSERT of the fields written (their indexes), made once per set of fields and schema.
sqlite3_stmt* RecordsetImpl::insertStatement(const TableMeta& meta, const QByteArray& written)
{
    if (m_insertSqlVersion != m_conn->metaSchemaVersion) {
        m_insertSql.clear();
        m_insertSqlVersion = m_conn->metaSchemaVersion;
    }
    auto stIt = m_insertSql.find(written);
    if (stIt != m_insertSql.end()) return *stIt;
    QStringList cols, marks;
    for (qsizetype k = 0; k < written.size(); k += qsizetype(sizeof(int))) {
        int fi;
        std::memcpy(&fi, written.constData() + k, sizeof fi);
        cols << Quote(meta.fields[fi].Name);
        marks << QStringLiteral("?");
    }
    const QString sql = cols.isEmpty()
                            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(Quote(meta.name))
                            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(Quote(meta.name), cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    return *m_insertSql.insert(written, m_conn->cached(sql));
}

// Writes the fields given into the row of key when it is still the row of the picture, each
// field changed only where it is stored as the picture holds it (see dao.h).
void RecordsetImpl::updateRow(const TableMeta& meta, qint64 key, int givenCount)
{
    const std::vector<QVariant> now = storedRowOf(meta, key, m_shownRow.edit());
    for (const int col : m_pending.columns()) {
        const int fi = m_cols[col].baseField;
        if (fi < 0 || fi >= int(meta.fields.size()) || !m_updateGiven[size_t(fi)]) continue;
        if (!m_shownRow.writes(col, *m_pending.find(col), now[size_t(col)])) {
            m_updateGiven[size_t(fi)] = 0;
            --givenCount;
        }
    }
    if (givenCount <= 0) return;
    QStringList sets;
    QVariantList binds;
    for (int fi = 0; fi < int(meta.fields.size()); ++fi) {
        if (!m_updateGiven[size_t(fi)]) continue;
        sets << Quote(meta.fields[fi].Name) + QStringLiteral(" = ?");
        binds << m_updateValues[size_t(fi)];
    }
    binds << key;
    sqlite3_stmt* st = m_conn->cached(
        QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(Quote(meta.name), sets.join(QLatin1Char(','))));
    BindAll(st, binds);
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) RaiseFromSqlite(m_conn->db, rc, jet::SqlSyntax, &meta);
}

// The stored values of the row of key, which must still be the row of the picture (else 3167).
std::vector<QVariant> RecordsetImpl::storedRowOf(const TableMeta& meta, qint64 key, const RowPicture& picture)
{
    sqlite3_stmt* chk = m_conn->cached(
        QStringLiteral("SELECT %2, %1.rowid FROM %1 WHERE %1.rowid = ?").arg(Quote(m_base), m_selectList));
    sqlite3_bind_int64(chk, 1, key);
    const int rc = sqlite3_step(chk);
    if (rc != SQLITE_ROW) {
        sqlite3_reset(chk);
        if (rc == SQLITE_DONE) RaiseJetError(jet::RecordDeleted);
        RaiseFromSqlite(m_conn->db, rc, jet::SqlSyntax, &meta);
    }
    std::vector<QVariant> now = valuesOf(encodeRow(chk, 0, int(m_cols.size())));
    sqlite3_reset(chk);
    if (!picture.namesRow(now)) RaiseJetError(jet::RecordDeleted);
    return now;
}

// After a written edit the shown picture holds the values written.
void RecordsetImpl::keepWrittenInPicture()
{
    for (const int col : m_pending.columns())
        if (m_cols[col].baseField >= 0) m_shownRow.written(col, *m_pending.find(col));
}

// The added row joins the keyset; its values are read when it is reached.
void RecordsetImpl::keepAddedRow(const TableMeta& meta, int autoIndex, qint64 newKey)
{
    if (autoIndex >= 0) AutoNumberStored(*m_conn, meta, newKey);
    m_rows.push_back(Row{newKey, QByteArray(), 0, Live});
    if (m_posValid) m_pos.insert(newKey, int(m_rows.size()) - 1);
    ++m_live;
    if (m_eof) m_cur = int(m_rows.size()); // past the end stays past the end
    m_bof = m_bof && !m_eof;               // an empty recordset is so no longer: EOF alone
}

} // namespace

RecordsetPtr MakeRecordset(const ConnPtr& conn, const QString& source, int type, int options,
                           const QVariantList& params)
{
    return std::make_shared<RecordsetImpl>(conn, source, type, options, params);
}

} // namespace dao::detail
