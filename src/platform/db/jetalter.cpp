// The ALTER TABLE statements of Jet the layer carries out itself: a text field's new size, a
// counter's next value, a field added.
#include "platform/db/engine_p.h"

#include <QRegularExpression>

namespace dao::detail {

// Tries three patterns in turn and returns true once one of them has been carried out; a failure
// leaves through RaiseJetError instead. Each pattern is anchored at both ends, so a statement with
// anything further, such as a NOT NULL after the type, matches none and gives false. A name may
// stand in brackets but cannot hold spaces.
bool ExecuteJetAlter(Database& db, const ConnPtr& conn, const QString& sql)
{
    static const QRegularExpression alterText(
        QStringLiteral(
            R"(^\s*ALTER\s+TABLE\s+\[?([^\]\s]+)\]?\s+ALTER\s+COLUMN\s+\[?([^\]\s]+)\]?\s+(?:TEXT|CHAR|VARCHAR)\s*\(\s*(\d+)\s*\)\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression alterCounter(
        QStringLiteral(
            R"(^\s*ALTER\s+TABLE\s+\[?([^\]\s]+)\]?\s+ALTER\s+COLUMN\s+\[?([^\]\s]+)\]?\s+(?:COUNTER|AUTOINCREMENT)\s*\(\s*(-?\d+)\s*,\s*(-?\d+)\s*\)\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression alterAdd(
        QStringLiteral(
            R"(^\s*ALTER\s+TABLE\s+\[?([^\]\s]+)\]?\s+ADD\s+(?:COLUMN\s+)?\[?([^\]\s]+)\]?\s+(\w+)\s*(?:\(\s*(\d+)\s*\))?\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    if (auto m = alterText.match(sql); m.hasMatch()) {
        const TableMeta* t = conn->table(m.captured(1));
        if (!t) RaiseJetError(jet::TableNotFound);
        // A copy, so that the old layout handed to rebuildTable does not depend on what the
        // connection holds while the table is being rebuilt.
        const TableMeta old = *t;
        const int i = old.fieldIndex(m.captured(2));
        if (i < 0) RaiseJetError(jet::ItemNotFound);
        QList<Field> fields = old.fields;
        fields[i].Type = dbText;
        fields[i].Size = m.captured(3).toInt();
        // TEXT(0) and TEXT(256) are refused here, before the table is touched; 1 to 255 pass.
        if (fields[i].Size < 1 || fields[i].Size > 255) RaiseJetError(jet::InvalidFieldType);
        rebuildTable(*conn, old, fields, jet::InvalidFieldType);
        return true;
    }
    if (auto m = alterCounter.match(sql); m.hasMatch()) {
        const TableMeta* t = conn->table(m.captured(1));
        if (!t) RaiseJetError(jet::TableNotFound);
        // The column named must be the table's counter; a table without one fails here too, since
        // the pattern never captures an empty name.
        if (t->autoField.compare(m.captured(2), Qt::CaseInsensitive) != 0) RaiseJetError(jet::InvalidFieldType);
        // The step, second number of COUNTER(n, step), can only be 1: SQLite has no place to keep
        // another.
        if (m.captured(4).toInt() != 1) RaiseJetError(jet::InvalidFieldType);
        const qint64 next = m.captured(3).toLongLong();
        const QString tableName = t->name;
        conn->writeTransaction(
            [&] {
                const qint64 maxId =
                    conn->scalarInt(QStringLiteral("SELECT max(rowid) FROM %1").arg(Quote(tableName)), 0);
                // The new value must lie above the highest row id in use, or later rows could meet
                // existing ones. With rows up to 40, COUNTER(40, 1) is refused and COUNTER(41, 1)
                // accepted. Raised inside the transaction, so the check and the write see the same
                // table.
                if (next <= maxId) RaiseJetError(jet::InvalidFieldType);
                // Deleted and inserted rather than updated, because SQLite has no row here for a
                // table that never received one.
                conn->exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = %1").arg(SqlText(tableName)));
                conn->exec(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (%1, %2)")
                               .arg(SqlText(tableName))
                               .arg(next - 1));
            },
            jet::InvalidFieldType);
        return true;
    }
    if (auto m = alterAdd.match(sql); m.hasMatch()) {
        static const QHash<QString, int> types = {
            {"TEXT", dbText},         {"CHAR", dbText},        {"VARCHAR", dbText},  {"MEMO", dbMemo},
            {"LONGTEXT", dbMemo},     {"LONG", dbLong},        {"INTEGER", dbLong},  {"INT", dbLong},
            {"SHORT", dbInteger},     {"SMALLINT", dbInteger}, {"BYTE", dbByte},     {"BIT", dbBoolean},
            {"YESNO", dbBoolean},     {"LOGICAL", dbBoolean},  {"DATETIME", dbDate}, {"DATE", dbDate},
            {"DOUBLE", dbDouble},     {"FLOAT", dbDouble},     {"SINGLE", dbSingle}, {"REAL", dbSingle},
            {"CURRENCY", dbCurrency}, {"MONEY", dbCurrency},   {"COUNTER", dbLong},  {"AUTOINCREMENT", dbLong}};
        // An unknown type name gives 0, the mark for a refused type.
        const int type = types.value(m.captured(3).toUpper(), 0);
        if (!type) RaiseJetError(jet::InvalidFieldType);
        TableDefPtr td = db.TableDefs(m.captured(1));
        Field f = td->CreateField(m.captured(2), type, m.captured(4).toInt());
        f.AllowZeroLength = true;
        td->AppendField(f);
        return true;
    }
    return false;
}

} // namespace dao::detail
