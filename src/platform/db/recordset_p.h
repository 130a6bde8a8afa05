#pragma once
// Internal to the database layer: the recordset behind the interface. Its moves, values and
// finding are in recordset.cpp; reading its rows in recordsetload.cpp; ReadField in
// recordsetfield.cpp; AddNew, Edit, Update and Delete in recordsetwrite.cpp.
#include "platform/db/engine_p.h"
#include "platform/db/rowstore_p.h"
#include "platform/db/shownrow_p.h"

#include <cstring>

namespace dao::detail {

// Rows read by key in one statement.
constexpr int ChunkSize = 64;
// Reads by key after which an ordered whole table reads all its values in one pass.
constexpr int ScanAfterReads = 4;

class RecordsetImpl : public Recordset, public std::enable_shared_from_this<RecordsetImpl> {
public:
    RecordsetImpl(ConnPtr conn, QString source, int type, int options, QVariantList params);

    int Type() const override { return m_type; }
    QString Source() const override { return m_source; }
    bool Updatable() const override { return m_updatable; }
    bool IsOpen() const override { return m_open && m_conn->isOpen(); }
    void Close() override;

    bool IsBOF() const override { return requireOpen(), m_bof; }
    bool IsEOF() const override { return requireOpen(), m_eof; }

    void MoveFirst() override;
    void MoveLast() override;
    void MoveNext() override;
    void MovePrevious() override;
    void Move(int rows) override;
    int RecordCount() const override;
    int AbsolutePosition() const override;
    void SetAbsolutePosition(int position) override;
    QByteArray Bookmark() const override;
    void SetBookmark(const QByteArray& bookmark) override;
    QByteArray LastModified() const override;

    void FindFirst(const QString& c, const QVariantList& p) override { find(c, p, -1, +1); }
    void FindNext(const QString& c, const QVariantList& p) override { find(c, p, m_bof ? -1 : m_cur, +1); }
    void FindLast(const QString& c, const QVariantList& p) override;
    void FindPrevious(const QString& c, const QVariantList& p) override;
    bool NoMatch() const override { return requireOpen(), m_noMatch; }

    void AddNew() override;
    void Edit() override;
    void Update() override;
    void KeepShownRow(const QStringList& keyFields) override;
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
    void CancelUpdate() override;
    void Delete() override;

    int EditMode() const override { return requireOpen(), m_edit; }
    bool LockEdits() const override { return m_lockEdits; }
    void SetLockEdits(bool pessimistic) override { m_lockEdits = pessimistic; }

    void Requery() override;

    QVariant Value(const QString& field) const override { return Value(requireColumn(field)); }
    QVariant Value(int index) const override;
    void SetValue(const QString& field, const QVariant& value) override;

    int FieldCount() const override { return requireOpen(), int(m_cols.size()); }
    Field FieldInfo(int index) const override;
    QStringList FieldNames() const override;
    bool HasField(const QString& name) const override { return m_colIndex.contains(name.toLower()); }

    FieldReaderPtr ReadField(const QString& field) override;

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
    int columnOf(const QString& name) const;
    int requireColumn(const QString& name) const;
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
    std::vector<QVariant> valuesOf(const QByteArray& data) const;
    RowPicture pictureOf(const Row& row) const;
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

    // Reading the rows (recordsetload.cpp).
    void prepareSource();
    void orderedScan(const QString& order);
    QString textOrderField(const QString& items) const;
    void load();
    void loadAllKeys();
    bool moreKeys(bool all);
    void allKeys() { moreKeys(true); }
    void loadOrderedScan();
    bool readSortedKeys();
    bool readSortedSnapshot();
    bool sortedAsBefore(sqlite3_stmt* st, int n, std::vector<QByteArray>& rows);
    void scanValues();
    void loaded();
    void setColumns(sqlite3_stmt* st, int n);
    bool revalidates() const { return m_keyed && m_type != dbOpenSnapshot; }
    // The row's values as kept here are its stored ones.
    bool current(const Row& row) const
    {
        return row.state == Live && row.gen != 0 && (!revalidates() || row.gen == m_conn->generation());
    }
    void ensureCurrentRow();
    void refetch(int p, bool single);

    // ---- One field of every row (ReadField; recordsetfield.cpp) ----
    class ColumnReader;
    bool readColumn(ColumnReader& reader, int count, const FieldReader::RowFn& row);
    QString columnSelect(int col, int* valueAt) const;
    void readColumnByKey(int col, const std::vector<size_t>& block, const std::vector<size_t>& wanted,
                         std::vector<QVariant>& values, std::vector<char>& found);
    void readWholeColumn(ColumnReader& reader);

    void find(const QString& criteria, const QVariantList& params, int from, int step);
};

} // namespace dao::detail
