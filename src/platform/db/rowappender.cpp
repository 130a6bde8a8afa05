// Bulk additions to one table: values kept in their stored form, one statement per set of
// fields given, the checks of Recordset::Update.
#include "platform/db/jettext_p.h"
#include "platform/db/rowstream_p.h"

#include <limits>

namespace dao::detail {

namespace {

// A value in its stored form.
struct Cell {
    // Adds rows to one table without a recordset. SetValue and CopyValue fill one cell per field
    // in the form the database stores; Append then checks the cells, binds the given ones to an
    // INSERT, runs it in a write transaction and returns the new rowid. A value that will not
    // convert is kept as a refusal and raised by Append. The cells are emptied after every Append,
    // whether it returned or threw, so each row has to be set anew. The INSERT is reused while the
    // same set of fields is given.
    enum Kind { Unset, Null, Integer, Real, Text, Blob, Refused } kind = Unset;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes;        // text as UTF-8, or a blob
    qsizetype textUnits = 0; // of a text
    bool ascii = true;       // of a text
    int refusal = 0;         // of a value that does not fit its field: the error raised
    QString refusalText;

    void setText(const char* p, int n, qsizetype units, bool isAscii)
    {
        kind = Text;
        bytes.resize(0); // keeps its room
        bytes.append(p, n);
        textUnits = units;
        ascii = isAscii;
    }
    void bind(sqlite3_stmt* st, int index) const
    {
        switch (kind) {
        case Integer: sqlite3_bind_int64(st, index, integer); break;
        case Real: sqlite3_bind_double(st, index, real); break;
        // SQLITE_STATIC makes SQLite read straight from bytes without a copy, so the cell must not
        // change between bind and the clearing of the bindings in Append.
        case Text: sqlite3_bind_text(st, index, bytes.constData(), int(bytes.size()), SQLITE_STATIC); break;
        case Blob: sqlite3_bind_blob(st, index, bytes.constData(), int(bytes.size()), SQLITE_STATIC); break;
        default: sqlite3_bind_null(st, index); break;
        }
    }
    // A field never given counts as Null for the rules, though Append leaves it out of the INSERT
    // instead of binding NULL.
    bool isNull() const { return kind == Unset || kind == Null; }
};

class RowAppenderImpl : public RowAppender {
public:
    RowAppenderImpl(ConnPtr conn, const TableMeta& meta)
        : m_conn(std::move(conn)), m_meta(meta), m_cells(size_t(meta.fields.size())),
          m_autoIndex(meta.autoField.isEmpty() ? -1 : meta.fieldIndex(meta.autoField))
    {
        for (const Field& f : m_meta.fields)
            m_names << f.Name;
    }

    QStringList FieldNames() const override { return m_names; }
    int FieldIndex(const QString& field) const override { return m_meta.fieldIndex(field); }

    void SetValue(int field, const QVariant& value) override
    {
        Cell& cell = cellAt(field);
        QVariant stored;
        try {
            stored = ToStorage(value, m_meta.fields[field].Type);
        } catch (const VbError& e) {
            // The error is kept, not thrown, so it surfaces in Append; setting the field again
            // before then replaces it.
            cell.kind = Cell::Refused;
            cell.refusal = e.number();
            cell.refusalText = e.description();
            return;
        }
        switch (stored.typeId()) {
        // An invalid QVariant is how ToStorage hands back Null.
        case QMetaType::UnknownType: cell.kind = Cell::Null; break;
        case QMetaType::LongLong:
            cell.kind = Cell::Integer;
            cell.integer = stored.toLongLong();
            break;
        case QMetaType::Double:
            cell.kind = Cell::Real;
            cell.real = stored.toDouble();
            break;
        case QMetaType::QByteArray:
            cell.kind = Cell::Blob;
            cell.bytes = stored.toByteArray();
            break;
        default: {
            const QString text = stored.toString();
            const QByteArray utf8 = text.toUtf8();
            cell.setText(utf8.constData(), int(utf8.size()), text.size(), IsAscii(text));
        }
        }
    }

    void CopyValue(int field, const RowStream& from, int fromField) override
    {
        // The cast is unchecked: from has to be a RowStreamImpl.
        const auto& stream = static_cast<const RowStreamImpl&>(from);
        sqlite3_stmt* row = stream.currentRow();
        // The last column of the stream's statement is not open to copying: with 4 columns,
        // fromField may be 0 to 2.
        if (fromField < 0 || fromField >= sqlite3_column_count(row) - 1) RaiseJetError(jet::ItemNotFound);
        Cell& cell = cellAt(field); // 3265 for an unknown field, before its type is looked at
        // The direct copy skips the trip through QVariant; whatever it declines is converted, or
        // refused, by SetValue.
        if (!copyAsStored(cell, m_meta.fields[field].Type, row, fromField)) SetValue(field, stream.Value(fromField));
    }

    qint64 Append() override
    {
        // The destructor runs on return and on a throw alike, so a failed row leaves no values for
        // the next one. Only kind is reset, which lets bytes keep its room.
        struct ClearCells {
            std::vector<Cell>& cells;
            ~ClearCells()
            {
                for (Cell& c : cells)
                    c.kind = Cell::Unset;
            }
        } clear{m_cells};
        checkRules();
        // Only non-ASCII text in a caseVariantKeys field needs a lookup before the insert. Without
        // one the write is a single statement, which the last argument of writeTransaction
        // reports.
        bool checks = false;
        for (const int fi : m_meta.caseVariantKeys)
            checks = checks || (m_cells[size_t(fi)].kind == Cell::Text && !m_cells[size_t(fi)].ascii);
        qint64 key = 0;
        const auto write = [&] {
            for (const int fi : m_meta.caseVariantKeys) {
                const Cell& c = m_cells[size_t(fi)];
                // The row has no key yet, so the smallest qint64 goes where an edit of an existing
                // row passes its own key.
                if (c.kind == Cell::Text && !c.ascii)
                    CheckCaseVariants(*m_conn, m_meta, fi, QString::fromUtf8(c.bytes),
                                      std::numeric_limits<qint64>::min());
            }
            sqlite3_stmt* st = statement();
            int index = 0;
            // Parameters are numbered over the given cells in field order, the same order
            // statement() lists the columns. With fields 0 and 2 given, field 2 binds to parameter
            // 2.
            for (const Cell& c : m_cells)
                if (c.kind != Cell::Unset) c.bind(st, ++index);
            const int rc = sqlite3_step(st);
            sqlite3_reset(st);
            // The bindings point into the cells' bytes; clearing them here, before a failure is
            // raised, leaves the kept statement with no pointer into buffers that the next row
            // overwrites.
            sqlite3_clear_bindings(st);
            if (rc != SQLITE_DONE) RaiseFromSqlite(m_conn->db, rc, jet::SqlSyntax, &m_meta);
            // Read right after the step, before another insert on this connection can change it.
            key = sqlite3_last_insert_rowid(m_conn->db);
        };
        m_conn->writeTransaction(std::ref(write), jet::RecordLocked, !checks);
        if (m_autoIndex >= 0) AutoNumberStored(*m_conn, m_meta, key);
        return key;
    }

private:
    ConnPtr m_conn;
    // A copy, so the appender does not depend on the connection's own table description staying in
    // place.
    const TableMeta m_meta;
    QStringList m_names;
    std::vector<Cell> m_cells;
    const int m_autoIndex;
    std::vector<int> m_statementFields; // the fields given to m_statement
    // Comes from the connection's cached() and is not finalized here.
    sqlite3_stmt* m_statement = nullptr;
    // Scratch list of statement(), a member so that its room is reused from row to row.
    std::vector<int> m_givenFields;

    Cell& cellAt(int field)
    {
        if (field < 0 || field >= int(m_cells.size())) RaiseJetError(jet::ItemNotFound);
        return m_cells[size_t(field)];
    }

    // The stored value as it is where it already has the form the field stores.
    static bool copyAsStored(Cell& cell, int type, sqlite3_stmt* row, int col)
    {
        // Returning false leaves the cell untouched and sends the value through SetValue. Null is
        // taken for a field of any type, ahead of the type switch.
        const int stored = sqlite3_column_type(row, col);
        if (stored == SQLITE_NULL) {
            cell.kind = Cell::Null;
            return true;
        }
        switch (type) {
        case dbText:
        case dbMemo: {
            if (stored != SQLITE_TEXT) return false;
            const auto* p = sqlite3_column_text(row, col);
            // The byte count is asked for after sqlite3_column_text, so that it measures the UTF-8
            // form just fetched.
            const int n = sqlite3_column_bytes(row, col);
            const int units = utf16Length(p, p + n);
            // For example, a lone "é" is 2 bytes but 1 unit, so it is marked as not ASCII and gets
            // the case variant check where its field needs one.
            if (units < 0) return false;
            // Well-formed UTF-8 is ASCII exactly when every byte is a unit.
            cell.setText(reinterpret_cast<const char*>(p), n, units, units == n);
            return true;
        }
        case dbDate: {
            if (stored != SQLITE_TEXT) return false;
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(row, col));
            const int n = sqlite3_column_bytes(row, col);
            // As the layer stores a date: the time only when it is not midnight.
            const std::optional<StoredDateParts> date = ReadStoredDateForm(p, n);
            // A midnight value that still carries its time is declined, so that SetValue stores it
            // in the form without one.
            if (!date || (n == 19 && date->midnight())) return false;
            cell.setText(p, n, n, true);
            return true;
        }
        case dbByte:
        case dbInteger:
        case dbLong:
        case dbBoolean: {
            if (stored != SQLITE_INTEGER) return false;
            const qint64 i = sqlite3_column_int64(row, col);
            // A number outside the field's range is declined, not clipped: 300 for a dbByte or -1
            // for a dbBoolean goes to SetValue, where ToStorage decides what becomes of it.
            const qint64 lo = type == dbByte || type == dbBoolean ? 0 : type == dbInteger ? -32768 : -2147483648LL;
            const qint64 hi = type == dbBoolean ? 1 : type == dbByte ? 255 : type == dbInteger ? 32767 : 2147483647LL;
            if (i < lo || i > hi) return false;
            cell.kind = Cell::Integer;
            cell.integer = i;
            return true;
        }
        case dbSingle:
        case dbDouble:
        case dbCurrency:
            // An integer held in the source column is declined as well and takes the conversion
            // path.
            if (stored != SQLITE_FLOAT) return false;
            cell.kind = Cell::Real;
            cell.real = sqlite3_column_double(row, col);
            return true;
        default: return false;
        }
    }

    // Every field of the new row as Update checks it; the autonumber is the engine's.
    void checkRules() const
    {
        // Refusals come first over all cells, so a value refused in the last field is raised
        // before a rule broken by the first.
        for (const Cell& c : m_cells)
            if (c.kind == Cell::Refused) RaiseVbError(c.refusal, c.refusalText);
        for (int fi = 0; fi < int(m_cells.size()); ++fi) {
            if (fi == m_autoIndex) continue;
            const Cell& c = m_cells[size_t(fi)];
            // Length is counted in UTF-16 units, as Update counts it with QString::size(); -1
            // stands for a value that is not text.
            CheckFieldRule(m_meta, fi, c.isNull(), c.kind == Cell::Text ? c.textUnits : -1);
        }
    }

    // The insert of the fields given, kept while the same fields are given.
    sqlite3_stmt* statement()
    {
        std::vector<int>& fields = m_givenFields;
        fields.clear();
        for (int fi = 0; fi < int(m_cells.size()); ++fi)
            if (m_cells[size_t(fi)].kind != Cell::Unset) fields.push_back(fi);
        // The null test matters when the first row gives no field: both lists are then empty and
        // equal, yet no statement exists.
        if (m_statement && fields == m_statementFields) return m_statement;
        QStringList columns, marks;
        for (const int fi : fields) {
            columns << Quote(m_meta.fields[fi].Name);
            marks << QStringLiteral("?");
        }
        // SQLite accepts no empty column list, so a row with nothing given needs the DEFAULT
        // VALUES form.
        const QString sql = columns.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(Quote(m_meta.name))
                                              : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                    .arg(Quote(m_meta.name), columns.join(QLatin1Char(',')),
                                                         marks.join(QLatin1Char(',')));
        m_statement = m_conn->cached(sql);
        m_statementFields = fields;
        return m_statement;
    }
};

} // namespace

} // namespace dao::detail

namespace dao {

std::unique_ptr<RowAppender> AppendRows(const DatabasePtr& db, const QString& table)
{
    const detail::ConnPtr conn = detail::ConnOf(db);
    const detail::TableMeta* meta = conn->table(table);
    if (!meta) RaiseJetError(jet::TableNotFound);
    // The appender takes its own ConnPtr and a copy of the description, so the pointer from
    // table() is used no further than this call.
    return std::make_unique<detail::RowAppenderImpl>(conn, *meta);
}

} // namespace dao
