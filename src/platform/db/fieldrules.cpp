// The checks Jet makes on a row before writing it, shared by recordsets and bulk appends.
#include "platform/db/engine_p.h"
#include "platform/db/jettext_p.h"
#include "platform/db/keymarks_p.h"
#include "platform/sys/vberror.h"

#include <algorithm>
#include <limits>

namespace dao::detail {

namespace {
// Autonumbers handed out or stored through the layer, per file and table.
QHash<QString, qint64>& reservedCounters()
{
    // The map lives as long as the process, so every caller shares one set of counters. A key seen
    // for the first time starts at 0 through operator[].
    static QHash<QString, qint64> r;
    return r;
}

QString counterKey(const Conn& conn, const TableMeta& meta)
{
    // Lower-casing the table name gives spellings that differ only in case the same counter.
    return conn.path + QLatin1Char('|') + meta.name.toLower();
}
} // namespace

qint64 ReserveAutoNumber(Conn& conn, const TableMeta& meta)
{
    // The engine's counter only where the program could have made it; the rows otherwise.
    int rc;
    const qint64 counter = ReadKeyMark(conn.db, meta.name, rc);
    if (rc != SQLITE_OK) RaiseFromSqlite(conn.db, rc, jet::DatabaseDamaged);
    const qint64 highest = conn.scalarInt(QStringLiteral("SELECT max(rowid) FROM %1").arg(Quote(meta.name)));
    qint64& reserved = reservedCounters()[counterKey(conn, meta)];
    // Takes the largest of the three sources: with a counter of 7, a highest row id of 9 and 12
    // already reserved, the new number is 13. Numbers reserved for rows not yet stored are
    // therefore not handed out twice.
    const qint64 last = std::max({counter, highest, reserved});
    // Tested before the reservation is changed, so a failure uses up no number. The last one that
    // can be given is 2147483647.
    if (last >= std::numeric_limits<qint32>::max()) RaiseVbError(vberr::Overflow);
    reserved = last + 1;
    return reserved;
}

void AutoNumberStored(const Conn& conn, const TableMeta& meta, qint64 key)
{
    qint64& reserved = reservedCounters()[counterKey(conn, meta)];
    // A stored key below the reservation must not lower it, or numbers already handed out would
    // come again.
    reserved = std::max(reserved, key);
}

void CheckFieldRule(const TableMeta& meta, int fi, bool isNull, qsizetype textUnits)
{
    const Field& f = meta.fields[fi];
    if (isNull) {
        // Comes before the Required test, so a field that is both in a key and required reports
        // NullInIndex.
        if (meta.inKeyIndex(f.Name)) RaiseJetError(jet::NullInIndex);
        if (f.Required)
            RaiseJetError(jet::NullInRequired, JetErrorText(jet::NullInRequired) + QStringLiteral(" (%1)").arg(f.Name));
        return;
    }
    // The length rules below concern text only; other types pass once they are not Null.
    if (f.Type != dbText && f.Type != dbMemo) return;
    if (textUnits == 0 && !f.AllowZeroLength)
        RaiseJetError(jet::ZeroLength, JetErrorText(jet::ZeroLength) + QStringLiteral(" (%1)").arg(f.Name));
    // A Size of 0 sets no limit, and memo fields are never measured. With Size 10, 10 units pass
    // and 11 raise.
    if (f.Type == dbText && f.Size > 0 && textUnits > f.Size)
        RaiseJetError(jet::FieldTooSmall, JetErrorText(jet::FieldTooSmall) + QStringLiteral(" (%1)").arg(f.Name));
}

bool IsAscii(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x80) return false;
    return true;
}

QList<int> CaseVariantKeyFields(const TableMeta& meta)
{
    QList<int> fields;
    for (const Index& ix : meta.indexes) {
        // In an index of several fields one value may repeat, so a match on a single field would
        // prove no duplicate.
        if (!(ix.Unique || ix.Primary) || ix.Fields.size() != 1) continue;
        const int fi = meta.fieldIndex(ix.Fields[0]);
        if (fi < 0) continue;
        const int type = meta.fields[fi].Type;
        if (type == dbText || type == dbMemo) fields.push_back(fi);
    }
    return fields;
}

void CheckCaseVariants(Conn& conn, const TableMeta& meta, int fi, const QString& s, qint64 exceptRowid)
{
    if (IsAscii(s)) return;
    sqlite3_stmt* st =
        conn.cached(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? COLLATE %3 AND rowid <> ?")
                        .arg(Quote(meta.name), Quote(meta.fields[fi].Name), QLatin1String(CollationName)));
    Bind(st, 1, s);
    // Leaves out the row being written, which would otherwise count as a duplicate of itself.
    sqlite3_bind_int64(st, 2, exceptRowid);
    const int rc = sqlite3_step(st);
    // The statement is cached and shared, so it is reset before the raise below can leave the
    // function; otherwise its read would stay open.
    sqlite3_reset(st);
    if (rc == SQLITE_ROW) RaiseJetError(jet::DuplicateKey);
}

} // namespace dao::detail
