// Writing through a recordset: AddNew, Edit, SetValue, Update and its steps, Delete, each over
// the row as its user saw it.
#include "platform/db/recordset_p.h"

#include <limits>

namespace dao::detail {
namespace {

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

} // namespace

void RecordsetImpl::AddNew()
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

void RecordsetImpl::Edit()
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
            if (!sqlite3_get_autocommit(m_conn->db)) sqlite3_exec(m_conn->db, "ROLLBACK", nullptr, nullptr, nullptr);
            RaiseFromSqlite(m_conn->db, rc, jet::RecordLocked);
        }
    }
    m_edit = dbEditInProgress;
    m_pending.clear();
}

void RecordsetImpl::KeepShownRow(const QStringList& keyFields)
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

void RecordsetImpl::CancelUpdate()
{
    requireOpen();
    if (m_edit == dbEditNone) RaiseJetError(jet::UpdateWithoutEdit);
    dropEdit();
}

void RecordsetImpl::Delete()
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

void RecordsetImpl::SetValue(const QString& field, const QVariant& value)
{
    requireOpen();
    const int i = requireColumn(field);
    if (m_edit == dbEditNone) RaiseJetError(jet::UpdateWithoutEdit);
    if (m_cols[i].baseField < 0) RaiseJetError(jet::UpdateNotAllowed);
    m_pending.put(i, ToStorage(value, m_cols[i].type));
}

std::vector<QVariant> RecordsetImpl::valuesOf(const QByteArray& data) const
{
    std::vector<QVariant> values(size_t(m_cols.size()));
    for (int c = 0; c < int(m_cols.size()); ++c)
        values[size_t(c)] = storedValue(cellAt(data, c));
    return values;
}

// A live row's picture as now read, named by its primary key's columns.
RowPicture RecordsetImpl::pictureOf(const Row& row) const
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
    if (autoIndex >= 0 && m_updateGiven[size_t(autoIndex)] &&
        m_updateValues[size_t(autoIndex)].toLongLong() == m_autoValue && autoNumberTaken(meta)) {
        m_autoValue = ReserveAutoNumber(*m_conn, meta);
        m_updateValues[size_t(autoIndex)] = QVariant(m_autoValue);
    }
    QByteArray& written = m_updateWritten;
    written.resize(0); // keeps its room
    for (int fi = 0; fi < int(meta.fields.size()); ++fi)
        if (m_updateGiven[size_t(fi)]) written.append(reinterpret_cast<const char*>(&fi), sizeof fi);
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

// Whether another user took the number shown since AddNew: the row then gets the next free one.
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

} // namespace dao::detail
