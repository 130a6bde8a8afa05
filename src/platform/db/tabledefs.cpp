// Table definitions over SQLite: the DDL of Jet fields and indexes, the description of the
// layer's indexes, table rebuilds for changed fields, and the TableDef class.
#include "platform/db/engine_p.h"
#include "platform/db/jettext_p.h"

#include <QRegularExpression>
#include <functional>

namespace dao::detail {

const QString IndexTable = QStringLiteral("MSysMirvoIndexes");
const QString LookupIndexMark = QStringLiteral("~lookup~");

namespace {

// Writes one column of a CREATE TABLE or ADD COLUMN. Rules that SQLite does not enforce by type,
// such as text length, become named checks, and the names matter: Conn::table() looks for ":zl" in
// the stored DDL to tell whether empty text is allowed. keyNull asks for a check against NULL on a
// key field that is not Required itself.
QString columnSql(const Field& f, bool keyNull)
{
    QString decl;
    switch (f.Type) {
    case dbBoolean: decl = QStringLiteral("BOOLEAN"); break;
    case dbByte: decl = QStringLiteral("TINYINT"); break;
    case dbInteger: decl = QStringLiteral("SMALLINT"); break;
    case dbLong: decl = QStringLiteral("INTEGER"); break;
    case dbCurrency: decl = QStringLiteral("CURRENCY"); break;
    case dbSingle: decl = QStringLiteral("FLOAT"); break;
    case dbDouble: decl = QStringLiteral("DOUBLE"); break;
    case dbDate: decl = QStringLiteral("DATETIME"); break;
    case dbText: decl = QStringLiteral("VARCHAR(%1)").arg(f.Size > 0 ? f.Size : 50); break;
    case dbMemo: decl = QStringLiteral("LONGTEXT"); break;
    default: RaiseJetError(jet::InvalidFieldType);
    }
    const QString q = Quote(f.Name);
    QString s = q + QLatin1Char(' ') + decl;
    // SQLite takes AUTOINCREMENT only on an INTEGER PRIMARY KEY, so the mark counts for dbLong
    // alone. The early return leaves out NOT NULL and the checks, which a rowid key has no use
    // for.
    if ((f.Attributes & dbAutoIncrField) && f.Type == dbLong) return s + QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
    if (f.Required) s += QStringLiteral(" NOT NULL");
    // A check that yields NULL passes in SQLite, so a field left NULL satisfies this one and the
    // next. A text field of size 0 gets VARCHAR(50) and a limit of 50 here too.
    if (f.Type == dbText)
        s += QStringLiteral(" CONSTRAINT %1 CHECK (length(%2) <= %3)")
                 .arg(Quote(f.Name + QStringLiteral(":size")), q)
                 .arg(f.Size > 0 ? f.Size : 50);
    if ((f.Type == dbText || f.Type == dbMemo) && !f.AllowZeroLength)
        s += QStringLiteral(" CONSTRAINT %1 CHECK (%2 <> '')").arg(Quote(f.Name + QStringLiteral(":zl")), q);
    // A check instead of NOT NULL, because Conn::table() reads Required back from the NOT NULL
    // flag: the field refuses NULL yet is still reported as not Required.
    if (keyNull && !f.Required)
        s += QStringLiteral(" CONSTRAINT %1 CHECK (%2 IS NOT NULL)").arg(Quote(f.Name + QStringLiteral(":key")), q);
    return s;
}

bool isKeyField(const QList<Index>& indexes, const QString& field)
{
    for (const Index& ix : indexes)
        if ((ix.Primary || ix.Required) && ix.Fields.contains(field, Qt::CaseInsensitive)) return true;
    return false;
}

QString createTableSql(const QString& sqlName, const QList<Field>& fields, const QList<Index>& indexes)
{
    QStringList cols;
    for (const Field& f : fields)
        cols << columnSql(f, isKeyField(indexes, f.Name));
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(Quote(sqlName), cols.join(QStringLiteral(", ")));
}

QString autoFieldOf(const QList<Field>& fields)
{
    for (const Field& f : fields)
        if ((f.Attributes & dbAutoIncrField) && f.Type == dbLong) return f.Name;
    return QString();
}

// Builds one index (and records its description).
void createIndex(Conn& c, const QString& table, const QList<Field>& fields, const Index& ix, const QString& autoField)
{
    if (ix.Fields.isEmpty())
        RaiseJetError(jet::InvalidArgument, QStringLiteral("El índice %1 no tiene campos.").arg(ix.Name));
    QString sqliteName;
    // A lone autonumber field is the rowid, which SQLite already keeps unique and ordered. No
    // index is made for it; only the description is stored, with an empty SqliteName that
    // rebuildTable() later skips.
    const bool rowidKey = ix.Fields.size() == 1 && ix.Fields[0].compare(autoField, Qt::CaseInsensitive) == 0;
    if (!rowidKey) {
        // SQLite index names are shared by the whole database, so the table name goes in front:
        // the PrimaryKey of Clientes and that of Ventas become Clientes.PrimaryKey and
        // Ventas.PrimaryKey.
        sqliteName = table + QLatin1Char('.') + ix.Name;
        QStringList cols;
        for (const QString& fn : ix.Fields) {
            int type = 0;
            for (const Field& f : fields)
                if (f.Name.compare(fn, Qt::CaseInsensitive) == 0) type = f.Type;
            if (!type) RaiseJetError(jet::ItemNotFound, QStringLiteral("No existe el campo %1.").arg(fn));
            // NOCASE makes a unique index treat ABC and abc as the same key; SQLite folds only the
            // letters A to Z this way.
            cols << Quote(fn) + ((type == dbText || type == dbMemo) ? QStringLiteral(" COLLATE NOCASE") : QString());
        }
        c.exec(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                   .arg((ix.Unique || ix.Primary) ? QStringLiteral("UNIQUE ") : QString(), Quote(sqliteName),
                        Quote(table), cols.join(QStringLiteral(", "))),
               jet::DuplicateKey);
    }
    sqlite3_stmt* st = c.cached(QStringLiteral("INSERT OR REPLACE INTO %1 (TableName, IndexName, SqliteName, Fields, "
                                               "IsPrimary, IsUnique, IsRequired, IgnoreNulls) VALUES (?,?,?,?,?,?,?,?)")
                                    .arg(IndexTable));
    BindAll(st, {table, ix.Name, sqliteName, ix.Fields.join(QLatin1Char(';')), int(ix.Primary),
                 int(ix.Unique || ix.Primary), int(ix.Required), int(ix.IgnoreNulls)});
    const int rc = sqlite3_step(st);
    // Reset before the error check, so the cached statement is ready for its next use even when
    // this raises.
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) RaiseFromSqlite(c.db, rc, jet::SqlSyntax);
}

bool isTextType(int type) { return type == dbText || type == dbMemo; }

} // namespace

// Splits the parenthesised list that starts at open into positions from begin up to, but not
// including, the comma or closing parenthesis. For "CREATE TABLE t (a, b(2))" with open 15 it
// gives {16, 17} and {18, 23}: the inner parentheses raise the depth to 2, so nothing in them
// splits. If the list is never closed, its last item is missing.
std::vector<std::pair<qsizetype, qsizetype>> listItems(const QString& sql, qsizetype open)
{
    std::vector<std::pair<qsizetype, qsizetype>> items;
    int depth = 0;
    QChar quote;
    qsizetype begin = open + 1;
    for (qsizetype i = open; i < sql.size(); ++i) {
        const QChar ch = sql.at(i);
        // Commas and parentheses inside quotes are skipped. A doubled quote closes and at once
        // reopens the quoted text, so 'it''s, ok' stays whole.
        if (!quote.isNull()) {
            if (ch == quote) quote = QChar();
        } else if (ch == u'\'' || ch == u'"') {
            quote = ch;
        } else if (ch == u'(') {
            ++depth;
        } else if (ch == u')' && --depth == 0) {
            items.push_back({begin, i});
            break;
        } else if (ch == u',' && depth == 1) {
            items.push_back({begin, i});
            begin = i + 1;
        }
    }
    return items;
}

// Adds COLLATE NOCASE to text columns in a CREATE TABLE or CREATE INDEX, so that keys on them
// ignore case as the indexes from createIndex() do. Items that name a collation keep it, and other
// statements come back unchanged.
QString DdlTextKeysIgnoreCase(Conn& c, const QString& sql)
{
    static const QRegularExpression createTable(QStringLiteral(R"(^\s*CREATE\s+TABLE\s+[^(]+\()"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression createIndex(
        QStringLiteral(R"(^\s*CREATE\s+(?:UNIQUE\s+)?INDEX\s+.+?\s+ON\s+("(?:[^"]|"")+"|\w+)\s*\()"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tableConstraint(QStringLiteral(R"(^\s*(CONSTRAINT|PRIMARY|UNIQUE|CHECK|FOREIGN)\b)"),
                                                    QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression columnDef(QStringLiteral(R"(^\s*("(?:[^"]|"")+"|\S+)\s+(\w+(?:\s*\(\s*\d+\s*\))?))"));
    static const QRegularExpression indexedColumn(QStringLiteral(R"(^\s*("(?:[^"]|"")+"|\w+))"));
    static const QRegularExpression collation(QStringLiteral(R"(\bCOLLATE\b)"), QRegularExpression::CaseInsensitiveOption);
    const QString noCase = QStringLiteral(" COLLATE NOCASE");
    QString out = sql;
    if (const auto m = createTable.match(sql); m.hasMatch()) {
        const auto items = listItems(sql, m.capturedEnd() - 1);
        // Last item first: the positions were measured in sql, and an insertion into out shifts
        // only what follows it. Going forward, the second insertion would land 15 characters too
        // early.
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            const QString item = sql.mid(it->first, it->second - it->first);
            if (tableConstraint.match(item).hasMatch() || collation.match(item).hasMatch()) continue;
            const auto col = columnDef.match(item);
            if (col.hasMatch() && isTextType(DaoTypeOf(col.captured(2)).first)) out.insert(it->second, noCase);
        }
    } else if (const auto m = createIndex.match(sql); m.hasMatch()) {
        const TableMeta* table = c.table(Unquoted(m.captured(1)));
        if (!table) return sql;
        const auto items = listItems(sql, m.capturedEnd() - 1);
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            const QString item = sql.mid(it->first, it->second - it->first);
            const auto col = indexedColumn.match(item);
            if (!col.hasMatch() || collation.match(item).hasMatch()) continue;
            const int f = table->fieldIndex(Unquoted(col.captured(1)));
            // Right behind the name, because SQLite wants COLLATE before ASC or DESC: (Name DESC)
            // becomes (Name COLLATE NOCASE DESC).
            if (f >= 0 && isTextType(table->fields[f].Type)) out.insert(it->first + col.capturedEnd(1), noCase);
        }
    }
    return out;
}

// Must run before createIndex(), which writes a description here even for a rowid key. The table
// keeps its rowid, by which Conn::table() lists the indexes in the order they were stored.
void ensureIndexTable(Conn& c)
{
    c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (TableName TEXT NOT NULL, IndexName TEXT NOT NULL, "
                          "SqliteName TEXT, Fields TEXT NOT NULL, IsPrimary INTEGER NOT NULL, IsUnique INTEGER NOT "
                          "NULL, IsRequired INTEGER NOT NULL, IgnoreNulls INTEGER NOT NULL, PRIMARY KEY (TableName, "
                          "IndexName))")
               .arg(IndexTable));
}

// Rebuilds a stored table with new field definitions (rows, indexes and counter kept).
void rebuildTable(Conn& c, const TableMeta& old, const QList<Field>& fields, int lockNumber)
{
    // SQLite cannot change the constraints of a column in place, so the rows go through a new
    // table that takes the old name. One transaction covers it all, since between the drop and the
    // rename no table has that name.
    c.writeTransaction(
        [&] {
            const QString tmp = old.name + QStringLiteral("__rebuild");
            // Read before DROP TABLE, which also removes the table's row from sqlite_sequence.
            const qint64 seq = c.scalarInt(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = '%1'")
                                               .arg(QString(old.name).replace(QLatin1Char('\''), QLatin1String("''"))),
                                           -1);
            // Given old.indexes so that key fields get their ":key" checks again.
            c.exec(createTableSql(tmp, fields, old.indexes), jet::InvalidFieldType);
            QStringList cols;
            for (const Field& f : fields)
                if (old.fieldIndex(f.Name) >= 0) cols << Quote(f.Name);
            // SQLite tests the new constraints on each copied row: an empty text stops the copy
            // when AllowZeroLength has just been turned off, and a NULL does when Required has
            // been turned on.
            c.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3")
                       .arg(Quote(tmp), cols.join(QStringLiteral(", ")), Quote(old.name)),
                   jet::InvalidFieldType);
            c.exec(QStringLiteral("DROP TABLE %1").arg(Quote(old.name)), jet::InvalidFieldType);
            c.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(Quote(tmp), Quote(old.name)),
                   jet::InvalidFieldType);
            const QString autoField = autoFieldOf(fields);
            for (int i = 0; i < old.indexes.size(); ++i)
                if (!old.sqliteIndexNames[i].isEmpty()) {
                    // Dropping the old table dropped its indexes too and freed their names. They
                    // are made again under those names, so the descriptions in IndexTable stay
                    // right without being touched.
                    QStringList ixCols;
                    for (const QString& fn : old.indexes[i].Fields) {
                        int type = 0;
                        for (const Field& f : fields)
                            if (f.Name.compare(fn, Qt::CaseInsensitive) == 0) type = f.Type;
                        ixCols << Quote(fn) + ((type == dbText || type == dbMemo) ? QStringLiteral(" COLLATE NOCASE")
                                                                                  : QString());
                    }
                    c.exec(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                               .arg((old.indexes[i].Unique || old.indexes[i].Primary) ? QStringLiteral("UNIQUE ")
                                                                                      : QString(),
                                    Quote(old.sqliteIndexNames[i]), Quote(old.name), ixCols.join(QStringLiteral(", "))),
                           jet::DuplicateKey);
                }
            // The copy sets the counter by the highest number copied, which may be lower than one
            // already given out. With rows up to 40 and seq 57, max keeps 57 and the next record
            // gets 58, so the number of a deleted record is not used again.
            if (seq >= 0 && !autoField.isEmpty())
                c.exec(QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, %1) WHERE name = %2")
                           .arg(seq)
                           .arg(SqlText(old.name)));
            c.invalidateMeta();
        },
        lockNumber);
    c.invalidateMeta();
}

// Lists SQLite's own index names, including those it makes for PRIMARY KEY and UNIQUE constraints,
// not the names that Indexes() gives.
QStringList EngineIndexesOf(Conn& c, const QString& table)
{
    sqlite3_stmt* list =
        c.prepare(QStringLiteral("SELECT name FROM pragma_index_list(%1)").arg(SqlText(table)), jet::DatabaseDamaged);
    QStringList names;
    while (sqlite3_step(list) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
    sqlite3_finalize(list);
    return names;
}

namespace {

// Has two states. Until store() runs, the fields and indexes are a draft in m_fields and
// m_indexes, and changing them touches no file. Once m_stored is true the lists stay empty: reads
// go to the connection's metadata and changes straight to the database.
class TableDefImpl : public TableDef {
public:
    TableDefImpl(ConnPtr conn, QString name, bool stored)
        : m_conn(std::move(conn)), m_name(std::move(name)), m_stored(stored)
    {}

    QString Name() const override { return m_stored ? meta().name : m_name; }

    // size counts only for text, where 0 or less means 50; the other types have a fixed size. The
    // field joins the table only through AppendField().
    Field CreateField(const QString& name, int type, int size) const override
    {
        Field f;
        f.Name = name;
        f.Type = type;
        switch (type) {
        case dbText: f.Size = size > 0 ? size : 50; break;
        case dbMemo: f.Size = 0; break;
        case dbBoolean:
        case dbByte: f.Size = 1; break;
        case dbInteger: f.Size = 2; break;
        case dbLong:
        case dbSingle: f.Size = 4; break;
        case dbCurrency:
        case dbDouble:
        case dbDate: f.Size = 8; break;
        default: RaiseJetError(jet::InvalidFieldType);
        }
        return f;
    }

    void AppendField(const Field& field) override
    {
        if (field.Name.isEmpty()) RaiseJetError(jet::InvalidArgument);
        if (!m_stored) {
            for (const Field& f : m_fields)
                if (f.Name.compare(field.Name, Qt::CaseInsensitive) == 0) RaiseJetError(jet::FieldExists);
            Field f = field;
            f.OrdinalPosition = int(m_fields.size());
            m_fields.append(f);
            return;
        }
        const TableMeta& m = meta();
        if (m.fieldIndex(field.Name) >= 0) RaiseJetError(jet::FieldExists);
        // SQLite's ADD COLUMN accepts neither a PRIMARY KEY column nor a NOT NULL one without a
        // default, so these go through a rebuild.
        if (field.Required || (field.Attributes & dbAutoIncrField)) {
            QList<Field> fields = m.fields;
            fields.append(field);
            rebuildTable(*m_conn, m, fields, jet::RecordLocked);
            return;
        }
        m_conn->writeTransaction([&] {
            // keyNull is false because no index can hold a field that did not exist until now. The
            // column's checks do not stand in the way of stored rows: they see NULL there and
            // pass.
            m_conn->exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(Quote(m.name), columnSql(field, false)),
                         jet::InvalidFieldType);
        });
        m_conn->invalidateMeta();
    }

    Index CreateIndex(const QString& name) const override
    {
        Index x;
        x.Name = name;
        return x;
    }

    void AppendIndex(const Index& index) override
    {
        if (!m_stored) {
            for (const Index& x : m_indexes)
                if (x.Name.compare(index.Name, Qt::CaseInsensitive) == 0) RaiseJetError(jet::FieldExists);
            // The index's fields are not looked at yet; createIndex() does so when the table is
            // stored, so an index may be appended before its fields.
            m_indexes.append(index);
            return;
        }
        // A copy, since the schema changes below while m is still in use.
        const TableMeta m = meta();
        for (const Index& x : m.indexes)
            if (x.Name.compare(index.Name, Qt::CaseInsensitive) == 0) RaiseJetError(jet::FieldExists);
        m_conn->writeTransaction([&] {
            ensureIndexTable(*m_conn);
            createIndex(*m_conn, m.name, m.fields, index, m.autoField);
        });
        m_conn->invalidateMeta();
    }

    QList<Field> Fields() const override { return m_stored ? meta().fields : m_fields; }
    QList<Index> Indexes() const override { return m_stored ? meta().indexes : m_indexes; }

    void SetAllowZeroLength(const QString& field, bool allow) override
    {
        changeField(field, [&](Field& f) { f.AllowZeroLength = allow; });
    }
    void SetRequired(const QString& field, bool required) override
    {
        changeField(field, [&](Field& f) { f.Required = required; });
    }

    Field FieldByName(const QString& name) const override
    {
        for (const Field& f : Fields())
            if (f.Name.compare(name, Qt::CaseInsensitive) == 0) return f;
        RaiseJetError(jet::ItemNotFound);
    }
    bool HasField(const QString& name) const override
    {
        for (const Field& f : Fields())
            if (f.Name.compare(name, Qt::CaseInsensitive) == 0) return true;
        return false;
    }
    // INDEXED BY makes SQLite count through the named index instead of one it picks. A full index
    // has an entry for each row, NULL or not, so the counts match RecordCount() while index and
    // table agree. The order is that of EngineIndexesOf(), not of Indexes().
    QList<long long> IndexEntryCounts() const override
    {
        QList<long long> counts;
        if (!m_stored) return counts;
        const QString table = Quote(meta().name);
        for (const QString& name : EngineIndexesOf(*m_conn, meta().name))
            counts << m_conn->scalarInt(QStringLiteral("SELECT count(*) FROM %1 INDEXED BY %2").arg(table, Quote(name)), -1);
        return counts;
    }

    long long RecordCount() const override
    {
        if (!m_stored) return 0;
        return m_conn->scalarInt(QStringLiteral("SELECT count(*) FROM %1").arg(Quote(meta().name)));
    }

    // Creates the table (TableDefs.Append).
    void store()
    {
        if (m_stored) RaiseJetError(jet::TableExists);
        if (m_fields.isEmpty())
            RaiseJetError(jet::InvalidArgument, QStringLiteral("La tabla %1 no tiene campos.").arg(m_name));
        if (m_conn->table(m_name)) RaiseJetError(jet::TableExists);
        m_conn->writeTransaction([&] {
            ensureIndexTable(*m_conn);
            m_conn->exec(createTableSql(m_name, m_fields, m_indexes), jet::InvalidFieldType);
            const QString autoField = autoFieldOf(m_fields);
            for (const Index& ix : m_indexes)
                createIndex(*m_conn, m_name, m_fields, ix, autoField);
        });
        m_conn->invalidateMeta();
        // Reached only when nothing above raised, so a failed store keeps the draft. From here
        // Fields() and Indexes() read the metadata, and the lists are no longer needed.
        m_stored = true;
        m_fields.clear();
        m_indexes.clear();
    }

private:
    // Looked up anew on each call, so a table dropped meanwhile raises ItemNotFound. The reference
    // points into the connection's cache, where a later table() call that adds an entry may move
    // it.
    const TableMeta& meta() const
    {
        const TableMeta* m = m_conn->table(m_name);
        if (!m) RaiseJetError(jet::ItemNotFound);
        return *m;
    }

    void changeField(const QString& field, const std::function<void(Field&)>& change)
    {
        if (!m_stored) {
            for (Field& f : m_fields)
                if (f.Name.compare(field, Qt::CaseInsensitive) == 0) {
                    change(f);
                    return;
                }
            RaiseJetError(jet::ItemNotFound);
        }
        const TableMeta m = meta();
        QList<Field> fields = m.fields;
        const int i = m.fieldIndex(field);
        if (i < 0) RaiseJetError(jet::ItemNotFound);
        const Field before = fields[i];
        change(fields[i]);
        // Only these two flags are compared, so a change to another property of a stored field
        // would end here without effect. Setting a flag to the value it already has costs no
        // rebuild.
        if (fields[i].Required == before.Required && fields[i].AllowZeroLength == before.AllowZeroLength) return;
        rebuildTable(*m_conn, m, fields, jet::RecordLocked);
    }

    ConnPtr m_conn;
    QString m_name;
    bool m_stored;
    QList<Field> m_fields;
    QList<Index> m_indexes;
};

} // namespace

TableDefPtr MakeTableDef(const ConnPtr& conn, const QString& name, bool stored)
{
    return std::make_shared<TableDefImpl>(conn, name, stored);
}

void StoreTableDef(TableDef* table)
{
    // The cast gives null for a null pointer and for another TableDef class, and both raise
    // InvalidArgument.
    auto* t = dynamic_cast<TableDefImpl*>(table);
    if (!t) RaiseJetError(jet::InvalidArgument);
    t->store();
}

} // namespace dao::detail
