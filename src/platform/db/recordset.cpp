// Recordsets: table, dynaset and snapshot over the connection's SQLite statements. A snapshot
// reads its rows at open. A keyed recordset reads its keys at open (a whole table in stored
// order: as its rows are reached) and a query's values too, up to a budget; a whole table's
// values are read as rows are reached, in an order of its own all in one pass once a walk
// shows. No statement stays open between calls.
#include "platform/db/recordset_p.h"
#include "platform/db/jettext_p.h"

namespace dao::detail {
namespace {

// Each recordset takes the next id when it is built and writes it into the bookmarks it hands out,
// so SetBookmark can refuse one that came from another recordset.
quint64 g_nextRecordsetId = 1;

// Gives a value set but not yet written the same FromStored conversion as one read from a row, so
// a field reads back in its column's type before Update. Anything that is neither a 64-bit integer
// nor a double goes through as text.
QVariant storageToCaller(const QVariant& stored, int daoType)
{
    if (IsNull(stored)) return QVariant();
    switch (stored.typeId()) {
    case QMetaType::LongLong: return FromStored(SQLITE_INTEGER, stored.toLongLong(), 0, {}, daoType);
    case QMetaType::Double: return FromStored(SQLITE_FLOAT, 0, stored.toDouble(), {}, daoType);
    default: return FromStored(SQLITE_TEXT, 0, 0, stored.toString().toUtf8(), daoType);
    }
}

} // namespace

RecordsetImpl::RecordsetImpl(ConnPtr conn, QString source, int type, int options, QVariantList params)
    : m_conn(std::move(conn)), m_source(std::move(source)), m_type(type), m_options(options),
      m_params(std::move(params)), m_id(g_nextRecordsetId++)
{
    // The source is prepared once and then loaded; Requery repeats only load().
    prepareSource();
    load();
}

void RecordsetImpl::Close()
{
    m_open = false;
    m_keysPending = false;
    m_scanPending = false;
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_pos.clear();
}

void RecordsetImpl::MoveFirst()
{
    requireOpen();
    dropEdit();
    // The search starts at -1, so index 0 is the first row tried. The edit is already dropped when
    // an empty recordset raises.
    const int p = nextLive(-1, +1);
    if (p < 0) RaiseJetError(jet::NoCurrentRecord);
    setPos(p);
}

void RecordsetImpl::MoveLast()
{
    requireOpen();
    dropEdit();
    // The rest of the keys must be in before m_rows.size() is taken as the start, or the last row
    // read so far would pass for the last of the table.
    allKeys();
    const int p = nextLive(int(m_rows.size()), -1);
    if (p < 0) RaiseJetError(jet::NoCurrentRecord);
    setPos(p);
}

void RecordsetImpl::MoveNext()
{
    requireOpen();
    if (m_eof) RaiseJetError(jet::NoCurrentRecord);
    dropEdit();
    int p = nextLive(m_cur, +1);
    // Running out of rows is not yet the end while keys are pending: more are read and the search
    // repeated from the same row, until a live one turns up or moreKeys has none left.
    while (p < 0 && moreKeys(false))
        p = nextLive(m_cur, +1);
    if (p < 0) {
        // EOF parks one past the last row, so that MovePrevious, stepping back from m_cur, lands
        // on the last live one. With no live rows both flags are set.
        m_cur = int(m_rows.size());
        m_eof = true;
        m_bof = m_live == 0;
    } else {
        setPos(p);
    }
}

void RecordsetImpl::MovePrevious()
{
    requireOpen();
    if (m_bof) RaiseJetError(jet::NoCurrentRecord);
    dropEdit();
    const int p = nextLive(m_cur, -1);
    if (p < 0) {
        // BOF parks at -1, from where MoveNext starts again at index 0.
        m_cur = -1;
        m_bof = true;
        m_eof = m_live == 0;
    } else {
        setPos(p);
    }
}

void RecordsetImpl::Move(int rows)
{
    requireOpen();
    // A move of 0 only checks that there is a current row; unlike the other moves it keeps a
    // pending edit.
    if (rows == 0) {
        requireCurrent();
        return;
    }
    if (m_bof && rows < 0) RaiseJetError(jet::NoCurrentRecord);
    if (m_eof && rows > 0) RaiseJetError(jet::NoCurrentRecord);
    // Single steps pass over deleted rows without counting them. Running off the end stops
    // quietly: from the second of three rows, Move(5) reaches the third, then EOF, and breaks.
    // Only a move that starts at that end raises.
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

int RecordsetImpl::RecordCount() const
{
    requireOpen();
    // Counting needs all the keys, so the first count of a table whose keys are still pending
    // reads the rest, and m_rows changes under a const method.
    const_cast<RecordsetImpl*>(this)->allKeys();
    return m_live;
}

int RecordsetImpl::AbsolutePosition() const
{
    requireOpen();
    if (m_bof || m_eof || m_cur < 0 || m_cur >= int(m_rows.size())) return -1;
    // The position counts the rows before this one that are not Deleted: with states Live,
    // Deleted, Live, Live and m_cur at 3 it is 2.
    int n = 0;
    for (int i = 0; i < m_cur; ++i)
        if (m_rows[size_t(i)].state != Deleted) ++n;
    return n;
}

void RecordsetImpl::SetAbsolutePosition(int position)
{
    requireOpen();
    allKeys();
    if (position < 0 || position >= m_live) RaiseJetError(jet::InvalidArgument);
    dropEdit();
    int n = 0;
    // The reverse of AbsolutePosition: n advances only on rows that are not Deleted, so position 2
    // among Live, Deleted, Live, Live is index 3.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].state != Deleted && n++ == position) {
            setPos(int(i));
            return;
        }
}

QByteArray RecordsetImpl::Bookmark() const
{
    requireOpen();
    requireCurrent();
    return bookmarkOf(m_rows[size_t(m_cur)].key);
}

void RecordsetImpl::SetBookmark(const QByteArray& bookmark)
{
    requireOpen();
    // The size is checked first because the copies below read 16 bytes: the recordset's id, then
    // the row's key.
    if (bookmark.size() != 16) RaiseJetError(jet::InvalidBookmark);
    quint64 id;
    qint64 key;
    std::memcpy(&id, bookmark.constData(), 8);
    std::memcpy(&key, bookmark.constData() + 8, 8);
    if (id != m_id) RaiseJetError(jet::InvalidBookmark);
    // A row already read is found without reading the remaining keys; only a miss brings them in
    // for a second look.
    if (positionOf(key) < 0) allKeys();
    const int p = positionOf(key);
    if (p < 0) RaiseJetError(jet::InvalidBookmark);
    if (m_rows[size_t(p)].state == Deleted) RaiseJetError(jet::RecordDeleted);
    dropEdit();
    setPos(p);
}

QByteArray RecordsetImpl::LastModified() const
{
    requireOpen();
    if (!m_hasLastModified) RaiseJetError(jet::NoCurrentRecord);
    return bookmarkOf(m_lastModified);
}

void RecordsetImpl::FindLast(const QString& c, const QVariantList& p)
{
    requireOpen();
    // Called here although find does it too, since m_rows.size() is worked out before find runs.
    allKeys();
    find(c, p, int(m_rows.size()), -1);
}

void RecordsetImpl::FindPrevious(const QString& c, const QVariantList& p)
{
    requireOpen();
    allKeys();
    find(c, p, m_eof ? int(m_rows.size()) : m_cur, -1);
}

void RecordsetImpl::Requery()
{
    requireOpen();
    dropEdit();
    load();
}

QVariant RecordsetImpl::Value(int index) const
{
    requireOpen();
    if (index < 0 || index >= m_cols.size()) RaiseJetError(jet::ItemNotFound);
    const Column& col = m_cols[index];
    // A pending value wins over the stored one. While adding, a field not yet set is null and no
    // current row is needed; while editing, it falls through to the stored row.
    if (m_edit != dbEditNone) {
        if (const QVariant* pending = m_pending.find(index)) return storageToCaller(*pending, col.type);
        if (m_edit == dbEditAdd) return QVariant();
    }
    requireCurrent();
    auto* self = const_cast<RecordsetImpl*>(this);
    // Must come before the row's data is read, as a whole table's values are fetched only when its
    // rows are reached.
    self->ensureCurrentRow();
    const Row& row = m_rows[size_t(m_cur)];
    const Cell c = cellAt(row.data, index);
    return FromStored(c.type, c.i, c.d, c.p, c.n, col.type);
}

Field RecordsetImpl::FieldInfo(int index) const
{
    requireOpen();
    if (index < 0 || index >= m_cols.size()) RaiseJetError(jet::ItemNotFound);
    const Column& c = m_cols[index];
    Field f;
    f.Name = c.name;
    f.Type = c.type;
    f.Size = c.size;
    f.OrdinalPosition = index;
    // Only a column that maps to a base table field gets these three properties; others keep
    // Field's defaults.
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

QStringList RecordsetImpl::FieldNames() const
{
    requireOpen();
    QStringList out;
    for (const Column& c : m_cols)
        out << c.name;
    return out;
}

int RecordsetImpl::columnOf(const QString& name) const
{
    // A name spelt as the engine gives it is found by comparing the few columns' names,
    // which is cheaper than hashing it on every field read; the last column of a name wins.
    const qsizetype n = name.size();
    for (int i = int(m_cols.size()) - 1; i >= 0; --i) {
        const QString& c = m_cols[i].name;
        if (c.size() == n && std::memcmp(c.utf16(), name.utf16(), size_t(n) * sizeof(char16_t)) == 0) return i;
    }
    // Reached when the case differs: "id" asked of a column "ID" fails the exact comparison and is
    // found by its lower-case name.
    return m_colIndex.value(name.toLower(), -1);
}

int RecordsetImpl::requireColumn(const QString& name) const
{
    const int i = columnOf(name);
    if (i < 0) RaiseJetError(jet::ItemNotFound, JetErrorText(jet::ItemNotFound) + QStringLiteral(" (%1)").arg(name));
    return i;
}

void RecordsetImpl::find(const QString& criteria, const QVariantList& params, int from, int step)
{
    requireOpen();
    dropEdit();
    allKeys();
    const QString crit = Translate(criteria, &params, &m_conn->yesNoFields());
    int found = -1;
    // The table itself is queried for matching rowids, which come in no set order, so the match
    // nearest to `from` is kept. Going forward from 3, matches at 7, 2 and 5 give 7, then 5; going
    // back from 6, matches at 2 and 5 give 5.
    if (m_keyed) {
        sqlite3_stmt* st = m_conn->prepare(QStringLiteral("SELECT rowid FROM %1 WHERE (%2)").arg(Quote(m_base), crit),
                                           jet::SyntaxError);
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, sqlite3_finalize);
        BindAll(st, params);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const int p = positionOf(sqlite3_column_int64(st, 0));
            // The table may hold matching rows that are not in this recordset; they have no
            // position and are passed over.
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
        // The row's values are bound as a one-row table under the column names, so the criteria
        // test the values kept here, not the base table's present ones.
        sqlite3_stmt* st = m_conn->prepare(QStringLiteral("WITH r(%1) AS (SELECT %2) SELECT 1 FROM r WHERE (%3)")
                                               .arg(names.join(QLatin1Char(',')), marks, crit),
                                           jet::SyntaxError);
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, sqlite3_finalize);
        // The column marks come first in the statement, so parameters beyond them belong to the
        // criteria: 3 columns and 5 parameters leave 2. Any other number given, more or fewer,
        // raises.
        const int extra = sqlite3_bind_parameter_count(st) - int(m_cols.size());
        if (extra != params.size()) RaiseJetError(jet::TooFewParameters);
        for (int p = from + step; p >= 0 && p < int(m_rows.size()); p += step) {
            const Row& row = m_rows[size_t(p)];
            if (row.state == Deleted) continue;
            // SQLite refuses new bindings on a statement that has been stepped until it is reset.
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
    // Without a match the current row stays where it was, though the pending edit is already gone.
    m_noMatch = found < 0;
    if (found >= 0) setPos(found);
}

RecordsetPtr MakeRecordset(const ConnPtr& conn, const QString& source, int type, int options,
                           const QVariantList& params)
{
    // The constructor loads the rows, so an error in the source is raised from here.
    return std::make_shared<RecordsetImpl>(conn, source, type, options, params);
}

} // namespace dao::detail
