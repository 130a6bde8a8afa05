// What a stored table is to the layer, read from its definition: fields, indexes, the
// autonumber field; and the Yes/No fields of every table.
#include "platform/db/engine_p.h"

namespace dao::detail {

// Returns -1 when no field has the name; the second pass finds CODIGO for a field stored as
// Codigo.
int TableMeta::fieldIndex(const QString& n) const
{
    // Names mostly come spelt as stored: an exact comparison first is much cheaper.
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].Name == n) return i;
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].Name.compare(n, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// Follows the same rule as isKeyField() in the table definitions: a field counts when an index
// that is primary or required contains it, alone or with others.
bool TableMeta::inKeyIndex(const QString& field) const
{
    for (const Index& ix : indexes)
        if ((ix.Primary || ix.Required) && ix.Fields.contains(field, Qt::CaseInsensitive)) return true;
    return false;
}

// The answer goes by field name alone: a Yes/No field of one table puts its lower-case name in the
// set whatever table is meant. The set is reused while yesNoKnown holds, and checkSchema() runs
// before it is trusted.
const QSet<QString>& Conn::yesNoFields()
{
    requireOpen();
    checkSchema();
    if (yesNoKnown) return yesNo;
    yesNo.clear();
    sqlite3_stmt* st = cached(
        QStringLiteral("SELECT lower(p.name) FROM sqlite_master m, pragma_table_info(m.name) p WHERE lower(m.type) = 'table' "
                       "AND upper(p.type) IN ('BOOLEAN', 'BIT', 'YESNO', 'LOGICAL')"));
    while (sqlite3_step(st) == SQLITE_ROW)
        yesNo.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
    sqlite3_reset(st);
    yesNoKnown = true;
    return yesNo;
}

// Tries three places in turn: the last table asked for with the same spelling, the cache keyed by
// lower-case name, and then SQLite. Returns null if there is no such table, and that answer is not
// cached. The pointer belongs to the cache, not to the caller.
const TableMeta* Conn::table(const QString& name)
{
    requireOpen();
    checkSchema();
    if (lastTable && name == lastTableName) return lastTable;
    const QString key = name.toLower();
    auto it = meta.find(key);
    if (it != meta.end()) {
        lastTableName = name;
        lastTable = &*it;
        return lastTable;
    }

    sqlite3_stmt* st = cached(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE lower(type) = 'table' AND name = ? "
                                             "COLLATE NOCASE"));
    Bind(st, 1, name);
    if (sqlite3_step(st) != SQLITE_ROW) {
        sqlite3_reset(st);
        return nullptr;
    }
    TableMeta m;
    m.name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    const QString ddl = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    // The name and the DDL are copied out before the reset, which ends the life of the text SQLite
    // returned.
    sqlite3_reset(st);

    sqlite3_stmt* info = prepare(QStringLiteral("PRAGMA table_info(%1)").arg(Quote(m.name)), jet::SqlSyntax);
    int pkCount = 0;
    QString pkName;
    QString pkType;
    while (sqlite3_step(info) == SQLITE_ROW) {
        Field f;
        f.Name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info, 1)));
        const QString decl = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info, 2)));
        auto [type, size] = DaoTypeOf(decl);
        // A declared type for which DaoTypeOf gives 0 is taken as memo, which has no length limit.
        f.Type = type ? type : dbMemo;
        f.Size = size;
        f.Required = sqlite3_column_int(info, 3) != 0;
        f.OrdinalPosition = int(m.fields.size());
        // table_info does not report checks, so the name of the check written by columnSql() is
        // looked for in the DDL. A table made without that check is read as allowing empty text.
        if (f.Type == dbText || f.Type == dbMemo)
            f.AllowZeroLength =
                !ddl.contains(QStringLiteral("CONSTRAINT %1").arg(Quote(f.Name + QStringLiteral(":zl"))));
        // Column 5 is the field's place in the primary key, counted from 1, or 0 outside it. Only
        // a key of one field declared exactly INTEGER is taken as the autonumber; a key of two
        // fields leaves autoField empty.
        if (sqlite3_column_int(info, 5) > 0) {
            ++pkCount;
            pkName = f.Name;
            pkType = decl.toUpper();
        }
        m.fields.append(f);
    }
    sqlite3_finalize(info);
    if (pkCount == 1 && pkType == QLatin1String("INTEGER")) {
        m.autoField = pkName;
        m.fields[m.fieldIndex(pkName)].Attributes = dbAutoIncrField;
    }

    // Index descriptions of the layer; other files: the engine's own index list.
    bool haveMeta = false;
    // Asked first, because preparing a SELECT on a missing table is an error.
    if (scalarInt(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = '%1'").arg(IndexTable)) > 0) {
        sqlite3_stmt* ix =
            cached(QStringLiteral("SELECT IndexName, SqliteName, Fields, IsPrimary, IsUnique, IsRequired, "
                                  "IgnoreNulls FROM %1 WHERE TableName = ? COLLATE NOCASE ORDER BY rowid")
                       .arg(IndexTable));
        Bind(ix, 1, m.name);
        while (sqlite3_step(ix) == SQLITE_ROW) {
            haveMeta = true;
            Index x;
            x.Name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(ix, 0)));
            x.Fields = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(ix, 2)))
                           .split(QLatin1Char(';'), Qt::SkipEmptyParts);
            x.Primary = sqlite3_column_int(ix, 3) != 0;
            x.Unique = sqlite3_column_int(ix, 4) != 0;
            x.Required = sqlite3_column_int(ix, 5) != 0;
            x.IgnoreNulls = sqlite3_column_int(ix, 6) != 0;
            m.indexes.append(x);
            // Item i of both lists is the same index; rebuildTable() relies on it.
            m.sqliteIndexNames.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(ix, 1))));
        }
        sqlite3_reset(ix);
    }
    if (!haveMeta) {
        if (!m.autoField.isEmpty()) {
            // The rowid key has no index of its own, so index_list does not give it. It is
            // described by hand, with an empty engine name, as createIndex() would store it.
            Index x;
            x.Name = QStringLiteral("PrimaryKey");
            x.Primary = x.Unique = true;
            x.Fields = {m.autoField};
            m.indexes.append(x);
            m.sqliteIndexNames.append(QString());
        }
        sqlite3_stmt* list = prepare(QStringLiteral("PRAGMA index_list(%1)").arg(Quote(m.name)), jet::SqlSyntax);
        while (sqlite3_step(list) == SQLITE_ROW) {
            Index x;
            x.Name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list, 1)));
            if (x.Name.contains(LookupIndexMark)) continue;
            x.Unique = sqlite3_column_int(list, 2) != 0;
            x.Primary =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list, 3))) == QLatin1String("pk");
            sqlite3_stmt* cols = prepare(QStringLiteral("PRAGMA index_info(%1)").arg(Quote(x.Name)), jet::SqlSyntax);
            while (sqlite3_step(cols) == SQLITE_ROW)
                x.Fields.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(cols, 2))));
            sqlite3_finalize(cols);
            m.sqliteIndexNames.append(x.Name);
            m.indexes.append(x);
        }
        sqlite3_finalize(list);
    }
    // Comes after the indexes are read and before the insert, which stores a copy of m.
    m.caseVariantKeys = CaseVariantKeyFields(m);
    lastTableName = name;
    lastTable = &*meta.insert(key, m); // may move the others: only this one is remembered
    return lastTable;
}

} // namespace dao::detail
