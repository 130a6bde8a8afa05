// Whether a file's schema holds only what the layer makes, read through SQLite's own reading of
// it (its schema rows, table, field, index and reference lists): plain tables with the layer's
// own checks, indexes on plain fields, and, once the program has given its databases, only
// their tables, fields and indexes. Anything else in it (a view, a trigger, a generated column,
// a computed default, a check or index of another's making, a table the program never made)
// is not the program's: SQL of the file's own that would run when the program reads or writes it.
#include "platform/db/engine_p.h"
#include "platform/db/jettext_p.h"
#include "platform/db/tablebuilder.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>

namespace dao {
namespace {
std::vector<DatabaseSpec>& programDatabases()
{
    static std::vector<DatabaseSpec> databases;
    return databases;
}
} // namespace

void SetProgramDatabases(std::vector<DatabaseSpec> databases) { programDatabases() = std::move(databases); }

} // namespace dao

namespace dao::detail {
bool IsProgramName(const QString& name)
{
    const auto same = [&name](const char* other) { return name.compare(QLatin1String(other), Qt::CaseInsensitive) == 0; };
    for (const DatabaseSpec& database : programDatabases())
        for (const TableSpec* table : database.tables) {
            if (same(table->name)) return true;
            if (std::any_of(table->fields.begin(), table->fields.end(),
                            [&same](const FieldSpec& field) { return same(field.name); }))
                return true;
        }
    return false;
}

void RaiseChangedElsewhere(const QString& path, const QString& what)
{
    RaiseJetError(jet::UnrecognizedFormat, JetErrorText(jet::UnrecognizedFormat) + QStringLiteral(" [") +
                                               QFileInfo(path).fileName() + QStringLiteral("] ") + what);
}

void RaiseNotFound(const QString& path, const QString& name, int number, const QString& description)
{
    if (!path.isEmpty() && IsProgramName(name)) RaiseChangedElsewhere(path, QStringLiteral("Le falta: ") + name + u'.');
    RaiseJetError(number, description);
}
} // namespace dao::detail

namespace dao::detail {
namespace {
using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

Statement prepared(sqlite3* db, const QString& sql, const QStringList& arguments = {})
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        RaiseJetError(jet::DatabaseDamaged);
    }
    for (int i = 0; i < arguments.size(); ++i)
        Bind(st, i + 1, arguments[i]);
    return Statement(st, sqlite3_finalize);
}

QString textOf(sqlite3_stmt* st, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)));
}

// The rows of a query as texts (Null as a null QString); a file that cannot answer is damaged.
QList<QStringList> rowsOf(sqlite3* db, const QString& sql, const QStringList& arguments = {})
{
    Statement st = prepared(db, sql, arguments);
    QList<QStringList> rows;
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        QStringList row;
        for (int i = 0; i < sqlite3_column_count(st.get()); ++i)
            row << (sqlite3_column_type(st.get(), i) == SQLITE_NULL ? QString() : textOf(st.get(), i));
        rows.append(row);
    }
    if (rc != SQLITE_DONE) RaiseJetError(jet::DatabaseDamaged);
    return rows;
}

// The words of an SQL text outside quotes and comments, each with where it ends.
struct Word {
    QString text;
    qsizetype end;
};
QList<Word> wordsOf(const QString& sql)
{
    QList<Word> words;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const QChar ch = sql.at(i);
        if (ch == u'\'' || ch == u'"' || ch == u'`' || ch == u'[') {
            const QChar close = ch == u'[' ? QChar(u']') : ch;
            ++i;
            while (i < n && sql.at(i) != close)
                ++i;
            ++i;
        } else if (sql.mid(i, 2) == QLatin1String("--")) {
            while (i < n && sql.at(i) != u'\n')
                ++i;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype close = sql.indexOf(QLatin1String("*/"), i + 2);
            i = close < 0 ? n : close + 2;
        } else if (ch.isLetter() || ch == u'_') {
            const qsizetype start = i;
            while (i < n && (sql.at(i).isLetterOrNumber() || sql.at(i) == u'_' || sql.at(i) == u'$'))
                ++i;
            words.append({sql.mid(start, i - start).toUpper(), i});
        } else {
            ++i;
        }
    }
    return words;
}

// The one expression between the parenthesis that opens at or after `from` and the one that
// closes it; empty when there is none or a list.
QString parenthesised(const QString& sql, qsizetype from)
{
    const qsizetype open = sql.indexOf(u'(', from);
    if (open < 0) return QString();
    const auto items = listItems(sql, open);
    if (items.size() != 1) return QString();
    return sql.mid(items[0].first, items[0].second - items[0].first);
}

// A check the layer writes on a field: its length, no empty text, no Null in a key.
struct OwnCheck {
    enum Kind { None, Size, NotEmpty, NotNull } kind = None;
    QString field;
    int size = 0;
};
OwnCheck ownCheck(const QString& expression)
{
    static const QRegularExpression own(
        QStringLiteral(R"(^(?:length\(("(?:[^"]|"")+")\) <= (\d+)|("(?:[^"]|"")+") <> ''|("(?:[^"]|"")+") IS NOT NULL)$)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = own.match(expression.simplified());
    if (!m.hasMatch()) return {};
    if (m.hasCaptured(1)) return {OwnCheck::Size, Unquoted(m.captured(1)), m.captured(2).toInt()};
    if (m.hasCaptured(3)) return {OwnCheck::NotEmpty, Unquoted(m.captured(3))};
    return {OwnCheck::NotNull, Unquoted(m.captured(4))};
}

// The checks of a CREATE TABLE text; a check that is none of the layer's comes back as None.
QList<OwnCheck> checksOf(const QString& sql)
{
    QList<OwnCheck> checks;
    const QList<Word> words = wordsOf(sql);
    for (const Word& word : words)
        if (word.text == QLatin1String("CHECK")) checks << ownCheck(parenthesised(sql, word.end));
    return checks;
}

struct SchemaRow {
    QString type, name, table, sql;
};

// Whether a default as SQLite keeps it (the text of its value or expression) is a plain value: a
// number, a text, a blob, Null, True or False, the moment, or a bare word (read as a text).
bool plainValue(const QString& text)
{
    static const QRegularExpression plain(
        QStringLiteral(R"(^(?:[+-]?\s*(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?|[+-]?\s*0[xX][0-9a-fA-F]+|'(?:[^']|'')*')"
                       R"(|[xX]'[0-9a-fA-F]*'|NULL|TRUE|FALSE|CURRENT_(?:DATE|TIME|TIMESTAMP)|[A-Za-z_][A-Za-z0-9_]*)$)"),
        QRegularExpression::CaseInsensitiveOption);
    return plain.match(text.trimmed()).hasMatch();
}

// A field as SQLite reads the table's definition.
struct Column {
    QString name, declared;
    QString collation; // as declared, BINARY when none is
    bool hasDefault = false, computedDefault = false, key = false, hidden = false, notNull = false;
};
QList<Column> columnsOf(sqlite3* db, const QString& table)
{
    QList<Column> columns;
    for (const QStringList& row : rowsOf(
             db, QStringLiteral("SELECT name, type, dflt_value, pk, hidden, \"notnull\" FROM pragma_table_xinfo(?)"),
             {table})) {
        Column c{row[0], row[1], {}};
        c.hasDefault = !row[2].isNull();
        c.computedDefault = c.hasDefault && !plainValue(row[2]);
        c.key = row[3].toInt() > 0;
        c.hidden = row[4].toInt() != 0;
        c.notNull = row[5].toInt() != 0;
        const char* collation = nullptr;
        if (!c.hidden && sqlite3_table_column_metadata(db, "main", table.toUtf8().constData(),
                                                       c.name.toUtf8().constData(), nullptr, &collation, nullptr,
                                                       nullptr, nullptr) == SQLITE_OK &&
            collation)
            c.collation = QString::fromUtf8(collation).toUpper();
        columns << c;
    }
    return columns;
}

// An index as SQLite reads it.
struct IndexInfo {
    QString name;
    bool unique = false, partial = false, constraint = false, expression = false;
    QStringList fields, collations;
};
QList<IndexInfo> indexesOf(sqlite3* db, const QString& table)
{
    QList<IndexInfo> indexes;
    for (const QStringList& row :
         rowsOf(db, QStringLiteral("SELECT name, \"unique\", origin, partial FROM pragma_index_list(?)"), {table})) {
        IndexInfo ix{row[0], row[1].toInt() != 0, row[3].toInt() != 0, row[2] != QLatin1String("c"), false, {}, {}};
        for (const QStringList& key :
             rowsOf(db, QStringLiteral("SELECT cid, name, coll FROM pragma_index_xinfo(?) WHERE key = 1"), {ix.name})) {
            if (key[0].toInt() == -2) ix.expression = true;
            ix.fields << key[1];
            ix.collations << key[2].toUpper();
        }
        indexes << ix;
    }
    return indexes;
}

QString item(const QString& what, const QString& name) { return what + QStringLiteral(" (") + name + u')'; }

bool isSqliteTable(const QString& name) { return name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive); }

// What in one plain table would run as SQL of its own, whatever the program's databases.
QString foreignInTable(sqlite3* db, const SchemaRow& table, QList<Column>& columns)
{
    // A virtual table's fields are not even asked for: that would run the code behind it.
    static const QRegularExpression createTable(QStringLiteral(R"(^\s*CREATE\s+TABLE\b)"),
                                                QRegularExpression::CaseInsensitiveOption);
    if (!createTable.match(table.sql).hasMatch()) return item(QStringLiteral("tabla virtual"), table.name);
    columns = columnsOf(db, table.name);
    const QList<QStringList> list =
        rowsOf(db, QStringLiteral("SELECT wr FROM pragma_table_list WHERE name = ? AND schema = 'main'"), {table.name});
    if (!list.isEmpty() && list[0][0].toInt() != 0) return item(QStringLiteral("tabla sin rowid"), table.name);
    for (const Column& c : columns) {
        if (c.hidden) return item(QStringLiteral("campo calculado"), table.name + u'.' + c.name);
        if (c.computedDefault)
            return item(QStringLiteral("valor predeterminado calculado"), table.name + u'.' + c.name);
    }
    for (const OwnCheck& check : checksOf(table.sql))
        if (check.kind == OwnCheck::None) return item(QStringLiteral("regla de validación"), table.name);
    if (!rowsOf(db, QStringLiteral("SELECT 1 FROM pragma_foreign_key_list(?)"), {table.name}).isEmpty())
        return item(QStringLiteral("referencia a otra tabla"), table.name);
    for (const IndexInfo& ix : indexesOf(db, table.name)) {
        if (ix.expression) return item(QStringLiteral("índice calculado"), ix.name);
        if (ix.partial) return item(QStringLiteral("índice parcial"), ix.name);
    }
    return QString();
}

const FieldSpec* fieldNamed(const TableSpec& table, const QString& name)
{
    for (const FieldSpec& f : table.fields)
        if (name.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}

const TableSpec* tableNamed(const DatabaseSpec& database, const QString& name)
{
    for (const TableSpec* t : database.tables)
        if (name.compare(QLatin1String(t->name), Qt::CaseInsensitive) == 0) return t;
    return nullptr;
}

bool isText(int type) { return type == dbText || type == dbMemo; }

// Whether the field is that of the table's primary index.
bool primaryField(const TableSpec& table, const FieldSpec& field)
{
    return std::any_of(table.indexes.begin(), table.indexes.end(), [&field](const IndexSpec& ix) {
        return ix.primary && std::strcmp(ix.name, field.name) == 0;
    });
}

// Whether the layer refuses Null in the field: a required one, or the field of a primary or
// required index.
bool nullRefused(const TableSpec& table, const FieldSpec& field)
{
    return field.required || std::any_of(table.indexes.begin(), table.indexes.end(), [&field](const IndexSpec& ix) {
               return (ix.primary || ix.required) && std::strcmp(ix.name, field.name) == 0;
           });
}

// A field of the file against its description: its type and size (or an earlier version's),
// no default, Null refused only where the program refuses it, text compared as the layer
// compares it (without case, or as stored), the autonumber the table's key, and no other key
// than the primary index's field (older files hold it as the table's key).
bool fieldAsMade(const TableSpec& table, const FieldSpec& spec, const Column& c)
{
    const auto [type, size] = DaoTypeOf(c.declared);
    if (type != spec.type || c.hasDefault) return false;
    if (c.notNull && !nullRefused(table, spec)) return false;
    if (c.collation != QLatin1String("BINARY") && !(isText(type) && c.collation == QLatin1String("NOCASE")))
        return false;
    if (type == dbText && size != spec.size && !(spec.olderSize > 0 && size == spec.olderSize)) return false;
    if (spec.autoNumber) return c.key && c.declared.trimmed().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
    return !c.key || primaryField(table, spec);
}

// The checks a table holds, each the layer's own for a field of the table as it stands, a
// not-Null one only where the program refuses Null. (Empty text refused where the program
// allows it is an earlier version's form, which Mirvo's start repairs.)
bool checksAsMade(const QString& sql, const TableSpec& spec, const QList<Column>& columns)
{
    for (const OwnCheck& check : checksOf(sql)) {
        const FieldSpec* field = fieldNamed(spec, check.field);
        const auto column = std::find_if(columns.begin(), columns.end(), [&check](const Column& c) {
            return c.name.compare(check.field, Qt::CaseInsensitive) == 0;
        });
        if (!field || column == columns.end()) return false;
        if (check.kind == OwnCheck::Size && (field->type != dbText || DaoTypeOf(column->declared).second != check.size))
            return false;
        if (check.kind == OwnCheck::NotEmpty && !isText(field->type)) return false;
        if (check.kind == OwnCheck::NotNull && !nullRefused(spec, *field)) return false;
    }
    return true;
}

// An index the layer makes on the table: a description's ("Table.Index" on its one field, text
// compared without case), or one of the engine's own for speed (never unique).
bool indexAsMade(const TableSpec& spec, const IndexInfo& ix)
{
    if (ix.fields.isEmpty()) return false;
    // Older files hold the primary index's field as the table's key.
    if (ix.constraint) {
        const FieldSpec* field = ix.fields.size() == 1 ? fieldNamed(spec, ix.fields[0]) : nullptr;
        return field && primaryField(spec, *field);
    }
    if (ix.name.contains(LookupIndexMark)) {
        if (ix.unique) return false;
        for (const QString& field : ix.fields)
            if (!fieldNamed(spec, field)) return false;
        return true;
    }
    for (const IndexSpec& own : spec.indexes) {
        if (ix.name.compare(QLatin1String(spec.name) + u'.' + QLatin1String(own.name), Qt::CaseInsensitive) != 0)
            continue;
        const FieldSpec* field = fieldNamed(spec, ix.fields[0]);
        return ix.fields.size() == 1 && field && ix.fields[0].compare(QLatin1String(own.name), Qt::CaseInsensitive) == 0 &&
               ix.unique == (own.unique || own.primary) &&
               ix.collations[0] == (isText(field->type) ? QLatin1String("NOCASE") : QLatin1String("BINARY"));
    }
    return false;
}

// How one table of the program's differs from its description; empty when it is as made.
QString tableDeviation(sqlite3* db, const SchemaRow& table, const TableSpec& spec, const QList<Column>& columns)
{
    for (const Column& c : columns) {
        const FieldSpec* field = fieldNamed(spec, c.name);
        if (!field) return item(QStringLiteral("campo ajeno"), table.name + u'.' + c.name);
        if (!fieldAsMade(spec, *field, c)) return item(QStringLiteral("campo alterado"), table.name + u'.' + c.name);
    }
    if (!checksAsMade(table.sql, spec, columns)) return item(QStringLiteral("regla de validación"), table.name);
    for (const IndexInfo& ix : indexesOf(db, table.name))
        if (!indexAsMade(spec, ix)) return item(QStringLiteral("índice ajeno"), ix.name);
    return QString();
}

// The layer's own description of indexes: its fields and nothing else.
QString indexTableDeviation(sqlite3* db, const SchemaRow& table, const QList<Column>& columns)
{
    static const QStringList own{QStringLiteral("TableName"), QStringLiteral("IndexName"),
                                 QStringLiteral("SqliteName"), QStringLiteral("Fields"),
                                 QStringLiteral("IsPrimary"), QStringLiteral("IsUnique"),
                                 QStringLiteral("IsRequired"), QStringLiteral("IgnoreNulls")};
    if (columns.size() != own.size()) return item(QStringLiteral("tabla alterada"), table.name);
    for (const Column& c : columns)
        if (!own.contains(c.name, Qt::CaseInsensitive) || c.hasDefault || c.collation != QLatin1String("BINARY"))
            return item(QStringLiteral("tabla alterada"), table.name);
    if (!checksOf(table.sql).isEmpty()) return item(QStringLiteral("regla de validación"), table.name);
    for (const IndexInfo& ix : indexesOf(db, table.name))
        if (!ix.constraint) return item(QStringLiteral("índice ajeno"), ix.name);
    return QString();
}

// The program's database whose tables the file's are (all of one database), or none.
const DatabaseSpec* databaseOf(const QList<SchemaRow>& tables)
{
    for (const DatabaseSpec& database : programDatabases()) {
        const bool all = std::all_of(tables.begin(), tables.end(), [&database](const SchemaRow& t) {
            return t.name.compare(IndexTable, Qt::CaseInsensitive) == 0 || tableNamed(database, t.name);
        });
        if (all) return &database;
    }
    return nullptr;
}
} // namespace

QString ForeignEngineItem(const StoredSchemaRow& row)
{
    // What SQLite keeps of its own in a file, as SQLite makes it: its counters (every autonumber
    // save writes them) and its statistics (read at every open).
    static const QHash<QString, QString> forms{
        {QStringLiteral("sqlite_sequence"), QStringLiteral("CREATE TABLE sqlite_sequence(name,seq)")},
        {QStringLiteral("sqlite_stat1"), QStringLiteral("CREATE TABLE sqlite_stat1(tbl,idx,stat)")},
        {QStringLiteral("sqlite_stat4"), QStringLiteral("CREATE TABLE sqlite_stat4(tbl,idx,neq,nlt,ndlt,sample)")}};
    const bool ownName = isSqliteTable(row.name), ownTable = isSqliteTable(row.table);
    if (!ownName && !ownTable) return QString();
    if (row.type == QLatin1String("index")) {
        // The index SQLite makes for a unique or key field of the file's own table.
        if (!ownTable && row.sql.isEmpty() && row.name.startsWith(QLatin1String("sqlite_autoindex_"))) return QString();
        return item(QStringLiteral("índice ajeno"), row.name);
    }
    const auto form = forms.constFind(row.name);
    if (row.type == QLatin1String("table") && form != forms.cend() && row.table == row.name && row.sql == *form)
        return QString();
    return item(form != forms.cend() ? QStringLiteral("tabla alterada") : QStringLiteral("tabla ajena"), row.name);
}

void RaiseForeignSchema(const QString& path, const QString& foreign)
{
    RaiseJetError(jet::UnrecognizedFormat, JetErrorText(jet::UnrecognizedFormat) + QStringLiteral(" [") +
                                               QFileInfo(path).fileName() + QStringLiteral("] Contiene: ") + foreign +
                                               u'.');
}

QString ForeignSchemaItem(sqlite3* db)
{
    QList<SchemaRow> tables;
    for (const QStringList& row : rowsOf(db, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master"))) {
        const SchemaRow r{row[0], row[1], row[2], row[3]};
        // The type as SQLite itself writes it; another spelling is none of the program's.
        if (r.type.compare(QLatin1String("view"), Qt::CaseInsensitive) == 0) return item(QStringLiteral("vista"), r.name);
        if (r.type.compare(QLatin1String("trigger"), Qt::CaseInsensitive) == 0)
            return item(QStringLiteral("desencadenador"), r.name);
        if (r.type != QLatin1String("table") && r.type != QLatin1String("index"))
            return item(QStringLiteral("elemento de tipo \"") + r.type + u'"', r.name);
        // SQLite makes of a row what its text says: an index row must hold an index.
        static const QRegularExpression createIndex(QStringLiteral(R"(^\s*CREATE\s+(?:UNIQUE\s+)?INDEX\b)"),
                                                    QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression createTableOrVirtual(QStringLiteral(R"(^\s*CREATE\s+(?:VIRTUAL\s+)?TABLE\b)"),
                                                            QRegularExpression::CaseInsensitiveOption);
        if (r.type == QLatin1String("index") && !r.sql.isNull() && !createIndex.match(r.sql).hasMatch())
            return item(QStringLiteral("elemento ajeno"), r.name);
        if (r.type == QLatin1String("table") && !createTableOrVirtual.match(r.sql).hasMatch())
            return item(QStringLiteral("elemento ajeno"), r.name);
        if (const QString engine = ForeignEngineItem({r.type, r.name, r.table, r.sql}); !engine.isEmpty())
            return engine;
        if (r.type == QLatin1String("table") && !isSqliteTable(r.name)) tables << r;
    }
    QList<QList<Column>> columns;
    for (const SchemaRow& table : tables) {
        columns.append(QList<Column>());
        if (const QString foreign = foreignInTable(db, table, columns.last()); !foreign.isEmpty()) return foreign;
    }
    if (programDatabases().empty()) return QString();
    const DatabaseSpec* database = databaseOf(tables);
    if (!database) {
        for (const SchemaRow& table : tables)
            if (table.name.compare(IndexTable, Qt::CaseInsensitive) != 0 &&
                std::none_of(programDatabases().begin(), programDatabases().end(),
                             [&table](const DatabaseSpec& d) { return tableNamed(d, table.name) != nullptr; }))
                return item(QStringLiteral("tabla ajena"), table.name);
        return QStringLiteral("tablas de bases de datos distintas");
    }
    for (int i = 0; i < tables.size(); ++i) {
        const SchemaRow& table = tables[i];
        const QString deviation = table.name.compare(IndexTable, Qt::CaseInsensitive) == 0
                                      ? indexTableDeviation(db, table, columns[i])
                                      : tableDeviation(db, table, *tableNamed(*database, table.name), columns[i]);
        if (!deviation.isEmpty()) return deviation;
    }
    return QString();
}

} // namespace dao::detail
