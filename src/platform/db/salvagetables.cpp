// The damaged file's tables and the new file's, and which fills which: found by every name a
// schema row still gives, by the fields a table holds, and a field by its name or its place.
#include "platform/db/salvage_p.h"

#include <QRegularExpression>

namespace dao::salvage {
namespace {
// Reads the fields from a SELECT that is prepared and not stepped here, so no row of a damaged
// table has to be readable. A statement that does not prepare gives an empty list, which
// PlainTablesOf takes to mean that the name leads nowhere.
QList<ColumnDef> columnsOf(sqlite3* db, const QString& table)
{
    QList<ColumnDef> columns;
    Statement st = tryPrepare(db, QStringLiteral("SELECT * FROM %1").arg(quoted(table)));
    if (!st) return columns;
    QStringList computed;
    for (const QStringList& row :
         textRows(db, QStringLiteral("SELECT name FROM pragma_table_xinfo(%1) WHERE hidden <> 0").arg(quoted(table))))
        computed << row[0];
    for (int i = 0; i < sqlite3_column_count(st.get()); ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(st.get(), i));
        // Upper case lets FieldsFor compare types with a plain equality. A column declared without
        // a type gives a null pointer here, which becomes an empty type.
        columns.append({name, QString::fromUtf8(sqlite3_column_decltype(st.get(), i)).trimmed().toUpper(),
                        computed.contains(name, Qt::CaseInsensitive)});
    }
    return columns;
}

// A table without rowid is read by its key when that is one integer field.
QString rowKeyOf(sqlite3* db, const QString& table)
{
    const QString literal = QLatin1Char('\'') + QString(table).replace('\'', "''") + QLatin1Char('\'');
    const QList<QStringList> list =
        textRows(db, QStringLiteral("SELECT wr FROM pragma_table_list WHERE name = %1 AND schema = 'main'").arg(literal));
    if (list.isEmpty() || list[0][0] != QLatin1String("1")) return QStringLiteral("rowid");
    const QList<QStringList> key =
        textRows(db, QStringLiteral("SELECT name, upper(type) FROM pragma_table_info(%1) WHERE pk > 0").arg(literal));
    // A key of several fields, or one whose type has no INT in it, gives an empty string: there is
    // no single integer to read the rows by.
    if (key.size() != 1 || !key[0][1].contains(QLatin1String("INT"))) return QString();
    return quoted(key[0][0]);
}

int columnNamed(const QList<ColumnDef>& columns, const QString& name)
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// The name a table's definition gives it, unquoted.
QString definedName(const QString& sql)
{
    // The name may stand in double quotes, brackets or backticks, or be bare, in which case it
    // ends at a space or at the opening parenthesis.
    static const QRegularExpression created(
        QStringLiteral(R"(^\s*CREATE\s+TABLE\s+(?:IF\s+NOT\s+EXISTS\s+)?("(?:[^"]|"")*"|\[[^\]]*\]|`(?:[^`]|``)*`|[^\s(]+))"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = created.match(sql);
    if (!m.hasMatch()) return {};
    QString name = m.captured(1);
    const QChar open = name.at(0);
    // A quote inside a quoted name is written twice, so "a""b" gives a"b. Brackets have no such
    // escape and are only cut off.
    if (open == u'"' || open == u'`') return name.mid(1, name.size() - 2).replace(QString(2, open), QString(open));
    if (open == u'[') return name.mid(1, name.size() - 2);
    return name;
}
} // namespace

QList<SourceTable> PlainTablesOf(sqlite3* db)
{
    // TABLE must follow CREATE directly, which leaves out indexes, views, triggers and virtual
    // tables.
    static const QRegularExpression plainTable(QStringLiteral(R"(^\s*CREATE\s+TABLE\b)"),
                                               QRegularExpression::CaseInsensitiveOption);
    QList<SourceTable> tables;
    QStringList taken;
    // By the definition: a damaged type does not stop SQLite reading the table.
    for (const QStringList& row :
         textRows(db, QStringLiteral("SELECT name, tbl_name, sql FROM sqlite_master WHERE sql IS NOT NULL"))) {
        if (!plainTable.match(row[2]).hasMatch()) continue;
        SourceTable table;
        // Damage may have spoiled one of the three names and not the others. The one in the
        // definition is tried first, and all distinct ones are kept for SourcesFor to match.
        for (const QString& name : {definedName(row[2]), row[0], row[1]})
            if (!name.isEmpty() && !table.names.contains(name, Qt::CaseInsensitive)) table.names << name;
        for (const QString& name : std::as_const(table.names)) {
            table.columns = columnsOf(db, name);
            if (table.columns.isEmpty()) continue;
            table.name = name;
            break;
        }
        // Two schema rows can lead to one table; the second is dropped so that its rows are not
        // read twice.
        if (table.name.isEmpty() || taken.contains(table.name, Qt::CaseInsensitive)) continue;
        taken << table.name;
        table.key = rowKeyOf(db, table.name);
        tables.append(table);
    }
    return tables;
}

QList<TargetTable> TablesToFill(sqlite3* db)
{
    QList<TargetTable> tables;
    for (const QStringList& row : textRows(db, QStringLiteral("SELECT name FROM sqlite_master WHERE lower(type) = 'table' "
                                                              "AND substr(name, 1, 7) <> 'sqlite_' AND substr(name, "
                                                              "1, 4) <> 'MSys'"))) {
        TargetTable table{row[0], columnsOf(db, row[0]), {}, {}, {}};
        const QString literal = QLatin1Char('\'') + QString(table.name).replace('\'', "''") + QLatin1Char('\'');
        for (const QStringList& info :
             textRows(db, QStringLiteral("SELECT \"notnull\", ifnull(dflt_value, '') FROM pragma_table_info(%1) ORDER "
                                         "BY cid").arg(literal))) {
            table.notNull << (info[0] == QLatin1String("1"));
            table.defaults << info[1];
        }
        // The list includes the indexes SQLite makes itself for UNIQUE and PRIMARY KEY, but an
        // INTEGER PRIMARY KEY that is the rowid has none and does not appear.
        for (const QStringList& key :
             textRows(db, QStringLiteral("SELECT i.name FROM pragma_index_list(%1) l, pragma_index_info(l.name) i "
                                         "WHERE l.\"unique\"").arg(literal)))
            table.keyColumns << key[0];
        tables.append(table);
    }
    return tables;
}

// Gives, for each target, the index of its source or -1; a source fills one target at most. Names
// are settled for all targets first, or a match by fields could claim a table that a later target
// has by name.
QList<int> SourcesFor(const QList<TargetTable>& targets, const QList<SourceTable>& sources)
{
    QList<int> chosen(targets.size(), -1);
    QList<bool> claimed(sources.size(), false);
    for (int t = 0; t < targets.size(); ++t)
        for (int s = 0; s < sources.size() && chosen[t] < 0; ++s)
            if (!claimed[s] && sources[s].names.contains(targets[t].name, Qt::CaseInsensitive))
                chosen[t] = s, claimed[s] = true;
    for (int t = 0; t < targets.size(); ++t) {
        if (chosen[t] >= 0) continue;
        int best = -1;
        // More than half the target's fields must be shared: of 5 fields 5 / 2 is 2, so 3 are
        // needed, and of 4 also 3. On a tie the earlier source stays.
        qsizetype bestShared = targets[t].columns.size() / 2;
        for (int s = 0; s < sources.size(); ++s) {
            if (claimed[s]) continue;
            qsizetype shared = 0;
            for (const ColumnDef& column : targets[t].columns)
                if (columnNamed(sources[s].columns, column.name) >= 0) ++shared;
            if (shared > bestShared) best = s, bestShared = shared;
        }
        if (best >= 0) chosen[t] = best, claimed[best] = true;
    }
    return chosen;
}

QList<int> FieldsFor(const QList<ColumnDef>& target, const QList<ColumnDef>& source)
{
    QList<int> from(target.size(), -1);
    QList<bool> used(source.size(), false);
    for (int t = 0; t < target.size(); ++t) {
        const int s = columnNamed(source, target[t].name);
        if (s >= 0 && !used[s]) from[t] = s, used[s] = true;
    }
    int lastTarget = -1, lastSource = -1;
    for (int t = 0; t < target.size(); ++t) {
        if (from[t] >= 0) {
            lastTarget = t, lastSource = from[t];
            continue;
        }
        // Counts on from the last field matched by name. With target A, B, C and source A, X, C,
        // field B gets 0 + (1 - 0) = 1, which is X. Before the first match both marks are -1, so a
        // field gets its own position.
        const int s = lastSource + (t - lastTarget);
        // Place alone is weak evidence, so the declared types must be equal as well.
        if (s < 0 || s >= source.size() || used[s] || source[s].type != target[t].type) continue;
        if (columnNamed(target, source[s].name) >= 0) continue; // a field of its own name
        from[t] = s, used[s] = true;
    }
    // Computed fields are cleared last: until then they hold their place for the count and keep
    // their target from taking a neighbour by position.
    for (int& s : from)
        if (s >= 0 && source[s].computed) s = -1;
    return from;
}

} // namespace dao::salvage
