/*
 * Finds rows that a table's indexes still hold but a plain read of the table does not yield, and
 * rebuilds what it can of them from the indexed fields. The row ids the table gives are collected
 * first, then each engine index made only of table fields is read and its unknown ids are merged
 * into one map. The result is partial: a field in none of those indexes is absent from the row,
 * unless it is the one stored as the row id.
 */
#include "platform/db/indexedrows.h"

#include "platform/db/engine_p.h"

#include <QMap>
#include <QSet>

namespace dao {
using namespace detail;

namespace {
// The table's fields an index holds, in its order; none for an index on anything but fields.
QList<Field> indexFields(Conn& c, const QString& index, const TableMeta& table)
{
    sqlite3_stmt* info = c.prepare(
        QStringLiteral("SELECT name FROM pragma_index_info(%1) ORDER BY seqno").arg(SqlText(index)), jet::DatabaseDamaged);
    QList<Field> fields;
    bool onFields = true;
    while (sqlite3_step(info) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(info, 0));
        // SQLite gives a null name for an expression or the rowid, which counts as no field.
        const int at = name ? table.fieldIndex(QString::fromUtf8(name)) : -1;
        if (at < 0) onFields = false;
        else fields << table.fields[at];
    }
    sqlite3_finalize(info);
    // One such column rejects the whole index.
    return onFields ? fields : QList<Field>();
}

// The row ids a plain read of the table yields, as far as it gets.
QSet<qint64> rowIdsYielded(Conn& c, const TableMeta& table)
{
    // NOT INDEXED keeps SQLite from answering out of a covering index, which would yield the very
    // ids that are to be found missing.
    sqlite3_stmt* st = c.prepare(QStringLiteral("SELECT rowid FROM %1 NOT INDEXED").arg(Quote(table.name)),
                                 jet::DatabaseDamaged);
    QSet<qint64> ids;
    while (sqlite3_step(st) == SQLITE_ROW)
        ids.insert(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    return ids;
}

// The field stored as the row's id, empty when none is.
QString rowIdField(const TableMeta& table)
{
    for (int i = 0; i < table.indexes.size(); ++i)
        if (table.sqliteIndexNames.value(i).isEmpty() && table.indexes[i].Fields.size() == 1)
            return table.indexes[i].Fields[0];
    return {};
}
} // namespace

QList<QVariantMap> RowsOnlyIndexed(const DatabasePtr& db, const QString& tableName)
{
    const ConnPtr c = ConnOf(db);
    const TableMeta* found = c->table(tableName);
    if (!found) RaiseJetError(jet::ItemNotFound);
    // Copied because the pointer leads into the connection's cached definitions, which are
    // forgotten when the schema changes.
    const TableMeta table = *found;
    const QSet<qint64> yielded = rowIdsYielded(*c, table);
    QMap<qint64, QVariantMap> rows;
    for (const QString& index : EngineIndexesOf(*c, table.name)) {
        const QList<Field> fields = indexFields(*c, index, table);
        if (fields.isEmpty()) continue;
        QStringList columns{QStringLiteral("rowid")};
        for (const Field& f : fields)
            columns << Quote(f.Name);
        // Every column asked for is in the index itself, so SQLite can answer from it without
        // visiting the table's rows.
        sqlite3_stmt* st = c->prepare(QStringLiteral("SELECT %1 FROM %2 INDEXED BY %3")
                                          .arg(columns.join(QStringLiteral(", ")), Quote(table.name), Quote(index)),
                                      jet::DatabaseDamaged);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const qint64 id = sqlite3_column_int64(st, 0);
            if (yielded.contains(id)) continue;
            // Creates the row at its first index and extends it at later ones: if one index gives
            // id 5 a name and another a date, row 5 ends with both.
            QVariantMap& row = rows[id];
            // Column 0 is the row id, so field i is in column i + 1.
            for (int i = 0; i < fields.size(); ++i)
                row.insert(fields[i].Name, FromColumn(st, i + 1, fields[i].Type));
        }
        sqlite3_finalize(st);
    }
    // The row id key has no index of its own to read, so its value comes from the map key.
    if (const QString idField = rowIdField(table); !idField.isEmpty())
        for (auto it = rows.begin(); it != rows.end(); ++it)
            it->insert(idField, QVariant(it.key()));
    // QMap keeps its keys sorted, so the rows come in ascending row id.
    return rows.values();
}
} // namespace dao
