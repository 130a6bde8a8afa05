#pragma once
// Internal to the database layer: connections, stored-table metadata, and the classes behind
// the public interface. Only the layer's own .cpp files include this.
#include "platform/db/dao.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <vector>

namespace dao::detail {

// Writes by any connection of this process bump the write generation; recordsets compare it to
// know when their cached rows may be stale.
void BumpWriteGeneration();
// Schema changes made through the layer in this process.
void BumpSchemaGeneration();

// DAO description of one stored table, read from its definition.
struct TableMeta {
    QString name;
    QList<Field> fields;
    QList<Index> indexes;
    QStringList sqliteIndexNames; // parallel to indexes ("" for the rowid key)
    QString autoField;            // autonumber field, or empty
    // The text fields that are a unique index alone, whose case variants beyond ASCII the
    // stored index cannot see (CheckCaseVariants).
    QList<int> caseVariantKeys;
    int fieldIndex(const QString& name) const;
    bool inKeyIndex(const QString& field) const; // field of a primary or required index
};

struct Conn {
    sqlite3* db = nullptr;
    QString path;
    bool exclusive = false;
    bool readOnly = false;
    int lockFd = -1;
    int txnDepth = 0;
    quint64 externalGen = 0;
    qint64 dataVersion = -1;
    quint64 idleSeen = 0;
    QElapsedTimer lastCheck;
    QHash<QString, TableMeta> meta;
    QString lastTableName; // the name of the last table() answer, as asked
    const TableMeta* lastTable = nullptr;
    qint64 metaSchemaVersion = -1;
    qint64 ownSchemaVersion = -1; // the schema version last found to hold only what the layer makes
    quint64 schemaGenSeen = 0;
    QElapsedTimer schemaCheck;
    QSet<QString> yesNo; // the Yes/No fields of every table, lower case
    bool yesNoKnown = false;
    QHash<QString, sqlite3_stmt*> stmtCache;
    // The keys of the last whole table sorted by one text field, in that order, with the
    // table and field ("table|field") and the exact generation they were read at.
    QString textOrderOf;
    quint64 textOrderGen = 0;
    std::vector<qint64> textOrderKeys;

    ~Conn();
    void close();
    bool isOpen() const { return db != nullptr; }
    void requireOpen() const;
    // The generation rows cached from this connection must carry to be current.
    quint64 generation();
    // The same, with the file's changes by other connections looked at now.
    quint64 exactGeneration();
    // A cached prepared statement (reset, bindings cleared).
    sqlite3_stmt* cached(const QString& sql);
    sqlite3_stmt* prepare(const QString& sql, int jetNumberOnError);
    // Runs a statement without results; raises on failure.
    void exec(const QString& sql, int jetNumberOnError = jet::SqlSyntax);
    qint64 scalarInt(const QString& sql, qint64 fallback = 0);
    const TableMeta* table(const QString& name); // null when no such table
    // The names of every table's Yes/No fields (lower case), which criteria compare as Jet does.
    const QSet<QString>& yesNoFields();
    void invalidateMeta();
    // 3343 when the schema (at this version; -2: read it) holds anything the layer does not make
    // (ForeignSchemaItem); looked at again only when the version changed. Every write starts
    // with it, so nothing another program put into the file meanwhile runs.
    void requireOwnSchema(qint64 version = -2);
    // Forgets the stored definitions when the schema changed (see table()).
    void checkSchema();
    // Runs fn in a write transaction of its own (or a savepoint in the open one).
    // A single statement needs none: it is atomic by itself and waits for locks on its own.
    void writeTransaction(const std::function<void()>& fn, int lockNumber = jet::RecordLocked,
                          bool singleStatement = false);
};
using ConnPtr = std::shared_ptr<Conn>;
// The open connection behind a database of the layer (3420 when closed).
ConnPtr ConnOf(const DatabasePtr& db);
// A database of the layer over an open connection, named as the program gave it (database.cpp).
DatabasePtr MakeDatabase(const ConnPtr& conn, const QString& name);
// A database path as given: a relative one is in the program folder (opening.cpp).
QString resolve(const QString& path);
// The marks of a file the layer creates: its application id ("MRVO") and format version.
constexpr int ApplicationId = 0x4D52564F;
constexpr int UserVersion40 = 4000;

// Raises the Jet number for a failed SQLite call on db (constraint names decoded with table).
[[noreturn]] void RaiseFromSqlite(sqlite3* db, int rc, int fallback, const TableMeta* table = nullptr,
                                  int lockNumber = jet::RecordLocked);
void Bind(sqlite3_stmt* st, int index, const QVariant& v);
void BindAll(sqlite3_stmt* st, const QVariantList& params);
// Storage form of a value for a field of the given DAO type (13 when it does not fit).
QVariant ToStorage(const QVariant& v, int daoType);
// Caller form of a stored column value.
QVariant FromColumn(sqlite3_stmt* st, int col, int daoType);
QVariant FromStored(int sqliteType, qint64 i, double d, const QByteArray& text, int daoType);
QVariant FromStored(int sqliteType, qint64 i, double d, const char* text, int bytes, int daoType);
// DAO type and size of a declared SQLite column type.
std::pair<int, int> DaoTypeOf(const QString& declType);
QString Quote(const QString& name); // "name"
// The engine's indexes on the table: the Jet ones and the layer's speed-only ones.
QStringList EngineIndexesOf(Conn& c, const QString& table);

// Stored dates as text: "yyyy-MM-dd", with " HH:mm:ss" when there is a time; and back.
QString isoOf(const QDate& d);
QString isoOf(const QDateTime& dt);
QDateTime parseStoredDate(const QString& s);

// A date in one of the forms the layer stores, read by hand from its characters (UTF-8 bytes or
// UTF-16 units): none for any other text or for a day or time that does not exist.
struct StoredDateParts {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool midnight() const { return hour == 0 && minute == 0 && second == 0; }
};
template <class Char> std::optional<StoredDateParts> ReadStoredDateForm(const Char* p, qsizetype n)
{
    const auto digits = [p](int at, int count) {
        int value = 0;
        for (int k = at; k < at + count; ++k) {
            if (p[k] < Char('0') || p[k] > Char('9')) return -1;
            value = value * 10 + int(p[k] - Char('0'));
        }
        return value;
    };
    if (n != 10 && n != 19) return std::nullopt;
    if (p[4] != Char('-') || p[7] != Char('-')) return std::nullopt;
    StoredDateParts d{digits(0, 4), digits(5, 2), digits(8, 2)};
    if (n == 19) {
        if (p[10] != Char(' ') || p[13] != Char(':') || p[16] != Char(':')) return std::nullopt;
        d.hour = digits(11, 2), d.minute = digits(14, 2), d.second = digits(17, 2);
    }
    if (!QDate::isValid(d.year, d.month, d.day) || !QTime::isValid(d.hour, d.minute, d.second)) return std::nullopt;
    return d;
}

// Checks before a row is written (fieldrules.cpp). The rules of one field's value: 3058 for a
// Null in a key, 3314 in a required field, 3315 for an empty text where none is allowed, 3163 for
// a text longer than the field (textUnits: its length in UTF-16 units).
void CheckFieldRule(const TableMeta& meta, int fi, bool isNull, qsizetype textUnits);
bool IsAscii(const QString& s);
// TableMeta::caseVariantKeys of a table read; CheckCaseVariants raises 3022 when another row
// than exceptRowid holds a case variant of s in such a field.
QList<int> CaseVariantKeyFields(const TableMeta& meta);
void CheckCaseVariants(Conn& conn, const TableMeta& meta, int fi, const QString& s, qint64 exceptRowid);
// Autonumbers: the next one for a row being added (kept from other additions of this process
// until stored; 6 when it would pass a Long), and one stored, which later ones go beyond.
qint64 ReserveAutoNumber(Conn& conn, const TableMeta& meta);
void AutoNumberStored(const Conn& conn, const TableMeta& meta, qint64 key);

// The items of the parenthesised list of an SQL text that opens at `open` (a "("), as [begin, end)
// ranges; quoted text is passed over.
std::vector<std::pair<qsizetype, qsizetype>> listItems(const QString& sql, qsizetype open);

// What the file's schema holds beyond what the layer makes, or beyond the program's databases once
// given (SetProgramDatabases; ownschema.cpp): the first such item, named ("vista (Identificacion)"),
// or empty. Such a file is not opened (3343).
QString ForeignSchemaItem(sqlite3* db);
// A row of a file's schema (sqlite_master).
struct StoredSchemaRow {
    QString type, name, table, sql;
};
// The schema rows as the file's pages hold them, read without SQLite (rawschema.cpp): nothing of
// the file's own is parsed or computed. None when the pages do not read as a schema.
std::optional<QList<StoredSchemaRow>> ReadSchemaRows(const QString& path);
// A table or index of the engine's own names (sqlite_...) that is not what SQLite itself makes
// (its counters and statistics, each in the one form SQLite gives it; the indexes it makes for a
// unique field), named as ForeignSchemaItem names it; empty for the file's other rows.
QString ForeignEngineItem(const StoredSchemaRow& row);
// 3343 for a file whose schema holds the item, naming both.
[[noreturn]] void RaiseForeignSchema(const QString& path, const QString& item);
// Whether the name is one of a table or field of the program's databases (SetProgramDatabases).
bool IsProgramName(const QString& name);
// A table or field the statement needs is not in the file at path: when it is one of the
// program's, the file is no longer that database of the program (another program took it away
// while it was open): 3343, naming the file; otherwise the number and description given.
[[noreturn]] void RaiseNotFound(const QString& path, const QString& name, int number, const QString& description);
// 3343 for the file at path, whose tables another program changed while it was open (what: how).
[[noreturn]] void RaiseChangedElsewhere(const QString& path, const QString& what);

// Registers the SQL functions of Jet and the collation on a new connection (jetfunctions.cpp).
void registerFunctions(sqlite3* db);

// Table definitions (tabledefs.cpp). IndexTable holds the layer's index descriptions.
extern const QString IndexTable;
// In the names of the engine's own lookup indexes (Database::EnsureLookupIndex), never Jet's.
extern const QString LookupIndexMark;
void ensureIndexTable(Conn& c);
// Rebuilds a stored table with new field definitions (rows, indexes and counter kept).
void rebuildTable(Conn& c, const TableMeta& old, const QList<Field>& fields, int lockNumber);
TableDefPtr MakeTableDef(const ConnPtr& conn, const QString& name, bool stored);
// Creates the table of a new definition (TableDefs.Append); raises 3001 for a foreign one.
void StoreTableDef(TableDef* table);
// A CREATE TABLE or CREATE INDEX of Jet DDL with its text fields compared without regard to case
// (NOCASE), as the keys of table definitions are; other statements as they are.
QString DdlTextKeysIgnoreCase(Conn& c, const QString& sql);
// The ALTER TABLE statements of Jet the layer carries out itself (jetalter.cpp): true when sql
// was one of them, and it was done.
bool ExecuteJetAlter(Database& db, const ConnPtr& conn, const QString& sql);

// Opens a recordset on conn (recordset.cpp).
RecordsetPtr MakeRecordset(const ConnPtr& conn, const QString& source, int type, int options,
                           const QVariantList& params);

} // namespace dao::detail
