#pragma once
// The Jet error numbers the database layer raises, as VbError(number, description).
// Callers tell expected failures apart by these numbers.
#include "platform/sys/vberror.h"

#include <QString>

namespace jet {
constexpr int NoCurrentRecord = 3021;       // no current row (BOF/EOF, or after this recordset's Delete)
constexpr int UpdateWithoutEdit = 3020;     // Update or CancelUpdate without AddNew or Edit
constexpr int DuplicateKey = 3022;          // duplicate value in a unique index
constexpr int FileNotFound = 3024;          // database file not found
constexpr int NotAPassword = 3031;          // kept for callers; SQLite files carry no password
constexpr int OperationNotSupported = 3032; // e.g. AddNew on a table that cannot be written
constexpr int DatabaseDamaged = 3049;       // damaged file, or not a database at all
// A database holding what the program does not make; its description names the file between
// brackets ("... [MIRVODAT.MDB] Contiene: ...").
constexpr int UnrecognizedFormat = 3343;
constexpr int CannotOpen = 3051;            // permission, or held exclusively by another user
constexpr int NullInIndex = 3058;           // Null in a primary or required index
constexpr int SyntaxError = 3075;           // error in an expression or criterion
constexpr int InvalidBookmark = 3159;       // bookmark of another recordset, or of nothing
constexpr int FieldTooSmall = 3163;         // text longer than the field's Size
constexpr int RecordDeleted = 3167;         // the row was deleted (by another user; a bookmark to a deleted row)
constexpr int UpdateNotAllowed = 3027;      // recordset or database is read-only
constexpr int TableExists = 3010;           // table already exists
constexpr int FieldExists = 3191;           // field defined twice
constexpr int RecordLocked = 3186;          // a lock held by another user did not clear
constexpr int DataChanged = 3197;           // row changed by another user since Edit
constexpr int DatabaseExists = 3204;        // CreateDatabase/CompactDatabase target exists
constexpr int InvalidFieldType = 3259;      // ALTER refused: bad type, or table locked
constexpr int ItemNotFound = 3265;          // no table, field or index of that name
constexpr int NullInRequired = 3314;        // Null in a Required field
constexpr int ZeroLength = 3315;            // "" in a field that does not allow zero-length text
constexpr int ExclusiveByOther = 3356;      // exclusive open refused: file in use elsewhere
constexpr int NotOpen = 3420;               // object closed or no longer set
constexpr int SqlSyntax = 3144;             // syntax error in UPDATE statement (and other SQL)
constexpr int CantOpenMore = 3048;          // too many databases open
constexpr int DiskIO = 3043;                // disk or network error
constexpr int DiskFull = 3035;              // out of space
constexpr int InvalidArgument = 3001;       // e.g. AbsolutePosition out of range
constexpr int NoTransaction = 3034;         // CommitTrans/Rollback without BeginTrans
constexpr int InvalidPath = 3044;           // folder of the file does not exist
constexpr int CannotExecuteSelect = 3065;   // Execute of a query that returns rows
constexpr int TooFewParameters = 3061;      // unknown name in a query (Jet reads it as a parameter)
constexpr int TableNotFound = 3078;         // no table or query of that name
} // namespace jet

namespace dao {
// Spanish description of a Jet error number (as the engine's localised messages read).
QString JetErrorText(int number);
// The standard Spanish text of an error number, Jet's (3000-3999) or the run-time's: what a box
// shows instead of a description that may carry the engine's own English words.
QString StandardErrorText(int number);
// Throws VbError(number, JetErrorText(number)) or the given description.
[[noreturn]] void RaiseJetError(int number, const QString& description = QString());
} // namespace dao
