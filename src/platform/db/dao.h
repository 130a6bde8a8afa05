#pragma once
// The database layer: databases, table definitions, recordsets and Jet SQL over SQLite files,
// in the terms and with the behaviour the program's Jet/DAO code expects. No SQLite type is
// visible here; failures are thrown as VbError carrying a Jet error number (jeterrors.h).
//
// Files. A database is one SQLite file in rollback-journal mode (never WAL). Beside it the
// layer keeps a side file "<file>-mirvolock" on which every open holds an open-file-description
// lock: shared opens a read lock, exclusive opens a write lock. The side file is never deleted
// by the layer (it is not MIRVODAT.ldb/farmacos.ldb, which the start-up removes).
//
// Values. Field values are QVariant; Null is an invalid QVariant (QVariant()). Reading gives
// bool (Boolean), int (Byte, Integer, Long), double (Single, Double, Currency), QDateTime in
// local time (Date/Time) and QString (Text, Memo). Writing accepts any QVariant convertible to
// the field's type; a QDate or QDateTime for Date/Time, "" for empty text (not Null).
// Storage: dates as ISO-8601 text ("yyyy-MM-dd" when the time is midnight, otherwise
// "yyyy-MM-dd HH:mm:ss"), Booleans as 0/1, text as UTF-8, so that any SQLite tool reads them.
//
// Text comparison. Criteria (=, <>, <, >, Between, LIKE), ORDER BY, DISTINCT and unique text
// indexes ignore case, accented capitals included ("REX" = "Rex", "ÁNGEL" = "ángel") but not
// accents ("Angel" <> "Ángel"). Sorting is Spanish: letters in alphabet order whatever their
// case or accent (an accented letter right after the plain one on a tie: "Angel" < "Ángel" <
// "Bruno"), "ñ" after "n" and before "o".
// Unique text indexes are stored with SQLite's own NOCASE, which folds ASCII letters only, so
// that other tools can write the file. Recordset Update adds the check for case variants
// beyond ASCII ("ÁNGEL" beside "ángel": 3022); an action statement run by Execute gets only the
// stored index's check, so unique text fields are written through recordsets.
//
// Jet SQL. Statements, record sources and Find criteria are written in Jet's dialect (see
// jetsql.h): [bracketed] names, '...' or "..." literals with doubled quotes, #mm/dd/yyyy#
// date literals, True/False, & for concatenation, LIKE with * ? # [set] [!set] [a-z],
// IsNull(), Month(), Year(), Day(), Len(), UCase(), LCase(), Trim(), Left(), Right(), Mid(),
// Nz(), Date(), Now(). Typed text must never be spliced into SQL: every statement and criterion
// takes positional parameters "?" bound from a QVariantList.
//
// SELECT DISTINCT: the rows come back sorted by the selected columns in order (Spanish,
// case-insensitive), as Jet hands them, unless the statement has its own ORDER BY.
//
// Locks. A write waits up to LockTimeout() for another connection's lock; a lock that does not
// clear gives 3186 (row or table held by another user), or 3259 for ALTER TABLE. No read
// statement stays open between calls, so an idle workstation never blocks another one.
#include "platform/db/jeterrors.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

namespace dao {

// ---- Constants (DAO values) ----------------------------------------------------------------
enum DataType {
    dbBoolean = 1,
    dbByte = 2,
    dbInteger = 3,
    dbLong = 4,
    dbCurrency = 5,
    dbSingle = 6,
    dbDouble = 7,
    dbDate = 8,
    dbText = 10,
    dbMemo = 12,
};
// Field.Attributes
constexpr int dbFixedField = 1;
constexpr int dbVariableField = 2;
constexpr int dbAutoIncrField = 16;

enum RecordsetType {
    dbOpenDefault = 0, // a table name opens as dbOpenTable, any other source as dbOpenDynaset
    dbOpenTable = 1,
    dbOpenDynaset = 2,
    dbOpenSnapshot = 4,
    dbOpenForwardOnly = 8, // treated as a snapshot
};
// OpenRecordset and Execute options
constexpr int dbDenyWrite = 1;
constexpr int dbReadOnly = 4;
constexpr int dbAppendOnly = 8;
constexpr int dbFailOnError = 128;
constexpr int dbSeeChanges = 512;

enum EditMode { dbEditNone = 0, dbEditInProgress = 1, dbEditAdd = 2 };

// Idle option
constexpr int dbFreeLocks = 1;

// CreateDatabase / CompactDatabase options (accepted; files carry no encryption)
constexpr int dbEncrypt = 2;
constexpr int dbDecrypt = 4;
constexpr int dbVersion30 = 32;
constexpr int dbVersion40 = 64;
// Collating locale "general sort order, code page 1252".
inline const QString dbLangGeneral = QStringLiteral(";LANGID=0x0409;CP=1252;COUNTRY=0");

// The format version a database of this program reports (Database::Version()).
inline const QString CurrentFormatVersion = QStringLiteral("4.0");

inline bool IsNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

class Database;
class Recordset;
class TableDef;
using DatabasePtr = std::shared_ptr<Database>;
using RecordsetPtr = std::shared_ptr<Recordset>;
using TableDefPtr = std::shared_ptr<TableDef>;

// ---- Schema metadata -----------------------------------------------------------------------

// A field definition (TableDef::CreateField) or the description of a stored/recordset field.
struct Field {
    QString Name;
    int Type = dbText;            // DataType
    int Size = 0;                 // Text: characters (default 50); others: bytes as DAO reports
    bool Required = false;        // Null refused (3314)
    bool AllowZeroLength = false; // "" refused when False (3315); Text and Memo only
    int Attributes = 0;           // dbAutoIncrField for an autonumber (Long)
    int OrdinalPosition = 0;      // 0-based position in the table (read only)
};

// An index definition. Fields are field names in index order.
struct Index {
    QString Name;
    bool Primary = false;  // implies Unique and no Null (3058)
    bool Unique = false;   // duplicates refused (3022), text compared without case
    bool Required = false; // Null refused (3058)
    bool IgnoreNulls = false;
    QStringList Fields;
    void CreateField(const QString& name) { Fields.append(name); } // Index.CreateField + Append
};

// A table definition: new (from CreateTableDef, until Database::AppendTableDef stores it) or
// stored (from Database::TableDefs). Changes to a stored table apply at once.
class TableDef {
public:
    virtual ~TableDef() = default;
    virtual QString Name() const = 0;
    // A field definition of that type; Size defaults to 50 for Text and to the type's byte
    // size otherwise. Memo fields have Size 0.
    virtual Field CreateField(const QString& name, int type, int size = 0) const = 0;
    // Fields.Append. On a stored table the field is added to the table (rows get Null), which
    // works on a table that holds rows; 3191 when the name exists.
    virtual void AppendField(const Field& field) = 0;
    virtual Index CreateIndex(const QString& name) const = 0;
    // Indexes.Append. On a stored table the index is built at once (3022 when the rows
    // already hold duplicates).
    virtual void AppendIndex(const Index& index) = 0;
    // The entries each index of the engine's on the table holds, for a table whose rows the
    // file's own indexes are to vouch for (a damaged table may yield fewer rows than they count).
    virtual QList<long long> IndexEntryCounts() const = 0;
    // Fields in creation order, with Type, Size, Required, AllowZeroLength, Attributes.
    virtual QList<Field> Fields() const = 0;
    virtual QList<Index> Indexes() const = 0;
    // Field property changes on a stored table (Field.AllowZeroLength, Field.Required).
    virtual void SetAllowZeroLength(const QString& field, bool allow) = 0;
    virtual void SetRequired(const QString& field, bool required) = 0;
    // The field of that name (case-insensitive); 3265 when missing.
    virtual Field FieldByName(const QString& name) const = 0;
    virtual bool HasField(const QString& name) const = 0;
    virtual long long RecordCount() const = 0;
};

// ---- Reading one field -----------------------------------------------------------------------

// One field of a recordset's rows, first to last in the recordset's order, a block at a time
// (Recordset::ReadField): for a list that shows that field beside a view of the rows. It reads
// no other field, never moves the recordset and leaves a pending AddNew or Edit alone. Each
// row comes with its value as stored when its block is read and its bookmark; rows deleted
// here or elsewhere are left out. It ends when its recordset is closed, run again (Requery)
// or gone.
class FieldReader {
public:
    using RowFn = std::function<void(const QVariant& value, const QByteArray& bookmark)>;
    virtual ~FieldReader() = default;
    // Hands up to `count` further rows to row (at least one while any is left); false once no
    // row is left.
    virtual bool Read(int count, const RowFn& row) = 0;
};
using FieldReaderPtr = std::unique_ptr<FieldReader>;

// ---- Recordset -----------------------------------------------------------------------------
//
// Kinds:
// - dbOpenTable: all rows of one table in primary-key order; updatable.
// - dbOpenDynaset: the keys of the matching rows are fixed at open (and at Requery) in query
//   order; each row's values are read when it is reached, so changes made elsewhere show, and
//   a row deleted elsewhere gives 3167 when reached (Edit, field reads). Rows added through the
//   recordset appear at its end; rows added elsewhere appear only after Requery. Updatable
//   when the source is a single table without DISTINCT/GROUP BY; otherwise read-only (3027).
// - dbOpenSnapshot: a frozen copy of the rows at open; read-only (3027).
// Changes made through another connection of this process are seen at once; changes of other
// processes are seen after Idle(), Requery, Edit, or at most a second later.
//
// Position: after open the first row is current (BOF and EOF both True when there are no
// rows). MoveNext past the last row sets EOF; MovePrevious before the first sets BOF; moving
// further gives 3021. RecordCount is exact at once and counts the rows added through the
// recordset and not the deleted ones. The layer reads the keys at open, except for a whole
// table in its stored order (a table name, or "SELECT ... FROM table" with neither WHERE nor
// ORDER BY), whose keys up to the table's last one at open are read as its rows are reached;
// RecordCount, MoveLast, Find*, AbsolutePosition set and adding a row read the rest at once.
// A row deleted elsewhere before its key is read is then simply not in the recordset.
//
// Find*: criteria in Jet SQL (a WHERE clause without "WHERE"). On a match the row becomes
// current and NoMatch is False. On no match NoMatch is True and the current row stays the
// one that was current before the Find.
//
// Bookmarks are opaque and belong to their recordset: setting one from another recordset, or
// of a deleted row, gives 3159. They stay valid across Requery for rows still present.
//
// Edits: AddNew fills an autonumber at once (readable before Update); Update writes the row
// (in the open transaction if any) and leaves the current row where it was before AddNew
// (LastModified gives the added row); Edit re-reads the row (3167 when gone, 3186 when locked).
// Moving away from an edit drops it. Delete leaves no current row until a Move.
//
// What Update writes over: the picture of the row, its values as read at Edit, or as shown when
// the row was marked shown (KeepShownRow, as a record view does each time it shows a row) and
// is still current. Inside its write transaction Update then writes a field given only when
// its stored value is still the picture's; a field given its picture's value is not written
// (another user's change to it stays). A field changed elsewhere gives 3197 with nothing
// written; a row whose key fields (the primary key's, and those named at KeepShownRow) no
// longer hold the picture's values is another row: 3167, at Edit or Update.
class Recordset {
public:
    virtual ~Recordset() = default;
    virtual int Type() const = 0; // RecordsetType
    virtual QString Source() const = 0;
    virtual bool Updatable() const = 0;
    virtual bool IsOpen() const = 0;
    virtual void Close() = 0; // later calls other than IsOpen/Close give 3420

    virtual bool IsBOF() const = 0;
    virtual bool IsEOF() const = 0;
    bool HasCurrent() const { return !IsBOF() && !IsEOF(); }
    virtual void MoveFirst() = 0;
    virtual void MoveLast() = 0;
    virtual void MoveNext() = 0;
    virtual void MovePrevious() = 0;
    virtual void Move(int rows) = 0;
    virtual int RecordCount() const = 0;
    // 0-based position of the current row, -1 when there is none; setting it moves there
    // (3001 when out of range).
    virtual int AbsolutePosition() const = 0;
    virtual void SetAbsolutePosition(int position) = 0;

    virtual QByteArray Bookmark() const = 0; // 3021 without a current row
    virtual void SetBookmark(const QByteArray& bookmark) = 0;
    virtual QByteArray LastModified() const = 0; // the row last added or changed through it

    virtual void FindFirst(const QString& criteria, const QVariantList& params = {}) = 0;
    virtual void FindNext(const QString& criteria, const QVariantList& params = {}) = 0;
    virtual void FindLast(const QString& criteria, const QVariantList& params = {}) = 0;
    virtual void FindPrevious(const QString& criteria, const QVariantList& params = {}) = 0;
    virtual bool NoMatch() const = 0;

    virtual void AddNew() = 0;
    virtual void Edit() = 0;
    virtual void Update() = 0;
    // The current row's values, as now read, are what its user sees (see Edits above); also
    // fields other than the primary key's that name the row (a note's pet). Kept until
    // another row is marked, the source runs again or the row is written (the picture then
    // takes the values written).
    virtual void KeepShownRow(const QStringList& keyFields = {}) = 0;
    virtual void CancelUpdate() = 0;
    virtual void Delete() = 0;
    virtual int EditMode() const = 0; // EditMode enum
    virtual bool LockEdits() const = 0;
    virtual void SetLockEdits(bool pessimistic) = 0;
    // Runs the source again; the first row becomes current.
    virtual void Requery() = 0;

    // Fields of the current row (or of the row being added/edited). Names are
    // case-insensitive; 3265 for an unknown name; 3021 without a current row.
    virtual QVariant Value(const QString& field) const = 0;
    virtual QVariant Value(int index) const = 0;
    // Only between AddNew/Edit and Update (3020 otherwise); 3163/3314/3315 are raised by
    // Update, 13 when the value does not fit the type.
    virtual void SetValue(const QString& field, const QVariant& value) = 0;
    virtual int FieldCount() const = 0;
    virtual Field FieldInfo(int index) const = 0; // Name, Type, Size etc. of a result column
    virtual QStringList FieldNames() const = 0;
    virtual bool HasField(const QString& name) const = 0;
    // A reader of one field of every row (see FieldReader); 3265 for an unknown name.
    virtual FieldReaderPtr ReadField(const QString& field) = 0;
};

// ---- Database ------------------------------------------------------------------------------
class Database {
public:
    virtual ~Database() = default;
    virtual QString Name() const = 0; // the path it was opened with
    virtual bool IsOpen() const = 0;
    virtual bool Exclusive() const = 0;
    virtual bool ReadOnly() const = 0;
    // Format version: "4.0" for files of this layer, "3.0" for files marked as older,
    // otherwise the SQLite file's own version number text.
    virtual QString Version() const = 0;
    // Closes its recordsets and the connection; the exclusive/shared side lock is released.
    virtual void Close() = 0;

    virtual TableDefPtr CreateTableDef(const QString& name) const = 0;
    // TableDefs.Append: creates the table with its fields and indexes (3010 when it exists).
    virtual void AppendTableDef(const TableDefPtr& table) = 0;
    // TableDefs(name): a stored table (case-insensitive name); 3265 when missing.
    virtual TableDefPtr TableDefs(const QString& name) = 0;
    virtual QStringList TableNames() const = 0; // user tables, creation order
    virtual void DeleteTableDef(const QString& name) = 0;

    // source: a table name, or a Jet SELECT statement. type: RecordsetType.
    virtual RecordsetPtr OpenRecordset(const QString& source, int type = dbOpenDefault, int options = 0,
                                       const QVariantList& params = {}) = 0;
    // Runs a Jet action statement (INSERT, UPDATE, DELETE, CREATE/DROP/ALTER TABLE,
    // CREATE INDEX). Failures are raised whatever the options (dbFailOnError keeps its
    // meaning: a failed statement changes nothing). "ALTER TABLE t ALTER COLUMN c TEXT(n)"
    // resizes a text field; "ALTER TABLE t ALTER COLUMN c COUNTER(n,1)" makes the next
    // autonumber n.
    virtual void Execute(const QString& sql, int options = 0, const QVariantList& params = {}) = 0;
    virtual long long RecordsAffected() const = 0; // rows changed by the last Execute

    // Transactions on this database's connection (Workspace transactions cover every open
    // database). Rollback without BeginTrans, or CommitTrans without it, gives 3034.
    virtual void BeginTrans() = 0;
    // A transaction that takes the file's write lock at once, and the lock its commit needs,
    // waiting up to LockTimeout() for other connections' writing and reading (then 3186): a
    // read, change and write of one workstation never interleaves with another's, and a refusal
    // comes before anything is written, never at the commit. Inside an open transaction it
    // nests as BeginTrans.
    virtual void BeginWriteTrans() = 0;
    virtual void CommitTrans() = 0;
    virtual void Rollback() = 0;
    virtual bool InTransaction() const = 0;

    virtual QList<RecordsetPtr> Recordsets() const = 0; // open recordsets opened on it

    // An index of the engine's own on one field, for speed only: no Jet index (Indexes() never
    // lists it, it refuses nothing, compaction may drop it), built when missing. False when it
    // could not be built (a read-only or busy file): queries still work, only slower.
    virtual bool EnsureLookupIndex(const QString& table, const QString& field) = 0;
    // The same on a text field in the layer's own order (case-insensitive), for a bulk job on a
    // file nobody else uses meanwhile: finds and unique checks of texts beyond ASCII on the field
    // then seek instead of reading every row. SQLite without the layer cannot write or check a
    // file holding one: drop it before the file is handed over.
    virtual void CreateTextLookupIndex(const QString& table, const QString& field) = 0;
    virtual void DropTextLookupIndex(const QString& table, const QString& field) = 0;
};

// ---- Engine (DBEngine and its default workspace) -------------------------------------------

// Creates a new empty database and returns it open, shared. 3204 when the file exists;
// locale and options are accepted for their Jet meaning (no encryption is written).
DatabasePtr CreateDatabase(const QString& path, const QString& locale = dbLangGeneral, int options = dbVersion40);
// Opens a database. 3024 missing file, 3049 damaged or not a database, 3051 no permission or
// held exclusively by another connection, 3356 exclusive open refused because another
// connection (this process or another) has the file open, 3343 when its schema holds what the
// layer never makes (a view, a trigger, a generated column, a check or default of another's
// making, an index on an expression or part of a table): SQL of the file's own that would run
// on reading or writing it. connect is accepted and ignored.
DatabasePtr OpenDatabase(const QString& path, bool exclusive = false, bool readOnly = false,
                         const QString& connect = QString());
// Writes a compacted copy of source to destination (3204 when destination exists, 3024 when
// source is missing, 3356/3051 when source is open elsewhere, 3049 when source is damaged
// beyond reading, 3343 as OpenDatabase). Source must not be open in this process.
void CompactDatabase(const QString& source, const QString& destination, const QString& locale = QString(),
                     int options = 0, const QString& password = QString());

// A database file read raw, as it stands at one moment, whatever other connections do
// meanwhile: while the object lives the file's read locks are held (the side file's, as a shared
// open holds it, and the engine's own), so that a write elsewhere waits (3186 once LockTimeout()
// has passed) and an exclusive open is refused. A save left half-done by a workstation that
// stopped is undone first, as any open does. The bytes come through the engine's own handle of
// the file, so no lock of this process is lost when the reading ends.
class DatabaseFileReading {
public:
    virtual ~DatabaseFileReading() = default;
    virtual qint64 Size() const = 0;
    // Up to size bytes from offset (fewer only at the end of the file); 3051 when they cannot be read.
    virtual qint64 Read(char* into, qint64 size, qint64 offset) = 0;
};
// 3024 missing, 3049 no database, 3051 unreadable or held exclusively elsewhere, 3186 a save
// elsewhere that does not end within LockTimeout().
std::unique_ptr<DatabaseFileReading> ReadDatabaseFile(const QString& path);

// A hold of a database file against every other connection, taken without opening the file,
// so that a damaged or missing file can be held too. While it lasts every other open of the
// file (in another process, or through another hold) is refused as if the file were open
// exclusively: 3356 for an exclusive open, 3051 for a shared one. Opens and compactions of the
// file by this process go ahead under the hold and take no lock of their own; close them before
// the hold goes. Released when the object goes away.
class FileHold {
public:
    virtual ~FileHold() = default;
};
using FileHoldPtr = std::unique_ptr<FileHold>;
// 3356 when another connection has the file open, 3051 when its side file cannot be made.
FileHoldPtr HoldFile(const QString& path);

// Reads the whole file through the engine's own consistency check (every page, record and
// index entry). 3049 when anything in it is damaged or it is no database, 3343 as OpenDatabase
// (nothing of it runs), 3024 when missing,
// 3051 when it cannot be read or another connection holds it exclusively. The file is opened
// read-only and closed again; it may be open shared elsewhere.
void CheckDatabase(const QString& path);

// One pass over a table's rows in stored order, holding only the row at hand: for tables too
// large to keep. Values as Recordset::Value gives them. A read statement stays open for at most
// a chunk of rows, as with recordsets. A row whose key is not above the last one's (a damaged
// table hands rows again or out of order) raises 3049.
class RowStream {
public:
    virtual ~RowStream() = default;
    virtual bool Next() = 0; // to the next row (the first at the first call); false at the end
    virtual QVariant Value(const QString& field) const = 0; // 3265 for an unknown name
    virtual bool HasField(const QString& field) const = 0;
    virtual QStringList FieldNames() const = 0;
    // By number, for reading many rows: FieldIndex once (-1 for an unknown name), then Value.
    virtual int FieldIndex(const QString& field) const = 0;
    virtual QVariant Value(int index) const = 0;
};
// 3078 when there is no such table.
std::unique_ptr<RowStream> StreamTable(const DatabasePtr& db, const QString& table);

// Adds many rows to one stored table through one prepared statement, with the checks of
// Recordset::Update (3022, 3058, 3314, 3315, 3163, 13) and nothing kept of the rows added: for
// copying large tables, best inside a transaction. Fields by number (FieldIndex once).
class RowAppender {
public:
    virtual ~RowAppender() = default;
    virtual QStringList FieldNames() const = 0;
    virtual int FieldIndex(const QString& field) const = 0; // -1 for an unknown name
    virtual void SetValue(int field, const QVariant& value) = 0;
    // The value of the stream's current row as stored, converted only where this field needs it.
    virtual void CopyValue(int field, const RowStream& from, int fromField) = 0;
    // Stores the row and gives its key: a value given to the autonumber is stored as given. A
    // refused row (a value that does not fit its field included) raises and stores nothing.
    // The values are cleared either way.
    virtual qint64 Append() = 0;
};
// 3078 when there is no such table.
std::unique_ptr<RowAppender> AppendRows(const DatabasePtr& db, const QString& table);

// Copies every row of source that can still be read into destination, an empty database of the
// layer that the program made from its own table definitions: the rows of each of its tables
// come from the source table of the same name (by any name its schema row still gives, else the
// one with most of its fields), field by field by name (a field whose name is damaged by its
// place and type; a field the source lacks stays Null), in key order, going on after each
// stretch of rows that cannot be read (a damaged page, a file cut short). A row whose key runs
// ahead of its neighbours or whose key field has the wrong type is suspect: the keys below it
// are looked up one by one. A row with fields that cannot be read, or Null where a field may not
// be Null, is carried with those fields empty (Null, or the field's default where it may not be
// Null) and told. Nothing stored in source is run. Checks are not applied; an index the rows
// read no longer fit is left out. The reading is bounded by the
// source's size, and progress (0-100) hears how far it got; when progress answers false the
// copy stops, destination is left as it was and the report says cancelled. 3049 when not even
// the list of tables can be read, 3024 when either file is missing; what a failure leaves at
// destination is the caller's to remove. Source must not be written meanwhile.
struct PartlyReadRow {
    QString table;                  // of destination
    QStringList unreadFields;       // left empty (unreadable, or Null where it may not be)
    QHash<QString, QVariant> values; // the row as written, by field
};
struct SalvageReport {
    qint64 rowsRead = 0;
    bool unreadableRows = false; // some stretch of some table, or a whole table, could not be read
    bool cancelled = false;
    int tablesFound = 0; // tables of destination a source table was found for
    QList<PartlyReadRow> partlyRead;
};
using SalvageProgress = std::function<bool(int percent)>;
SalvageReport SalvageDatabase(const QString& source, const QString& destination,
                              const SalvageProgress& progress = {});

// DBEngine.Idle: with dbFreeLocks, recordsets see changes of other processes on their next
// move (the layer holds no read lock between calls anyway).
void Idle(int options = dbFreeLocks);
// Closes every recordset and database opened through the layer in this process; errors are
// ignored. Shared pointers still held elsewhere stay valid objects but report closed (3420).
void CloseAllDatabases();
// Databases open in this process, oldest first.
QList<DatabasePtr> OpenDatabases();

// Workspaces(0): transactions over all open databases.
void BeginTrans();
void CommitTrans();
void Rollback();

// How long a write waits for another connection's lock before 3186 (default 5000 ms).
void SetLockTimeout(int milliseconds);
int LockTimeout();

// Quotes text as a Jet literal ('O''Brien'). Prefer parameters.
QString SqlText(const QString& text);
// A Jet date literal #mm/dd/yyyy# (with " hh:nn:ss" when the time is not midnight).
QString SqlDate(const QDateTime& moment);

} // namespace dao
