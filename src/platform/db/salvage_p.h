#pragma once
// Internal to the database layer: what the salvage of a damaged file shares between its reading
// of rows and its finding of tables and fields.
#include "platform/db/jeterrors.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <sqlite3.h>

namespace dao::salvage {
using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

inline bool isReadError(int rc)
{
    const int primary = rc & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_IOERR;
}

[[noreturn]] inline void raiseFor(int rc)
{
    if (isReadError(rc)) RaiseJetError(jet::DatabaseDamaged);
    if ((rc & 0xFF) == SQLITE_FULL) RaiseJetError(jet::DiskFull);
    RaiseJetError(jet::DiskIO);
}

inline Statement tryPrepare(sqlite3* db, const QString& sql)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) sqlite3_finalize(st), st = nullptr;
    return Statement(st, sqlite3_finalize);
}

inline Statement prepare(sqlite3* db, const QString& sql)
{
    Statement st = tryPrepare(db, sql);
    if (!st) raiseFor(sqlite3_extended_errcode(db));
    return st;
}

inline void exec(sqlite3* db, const QString& sql)
{
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        raiseFor(sqlite3_extended_errcode(db));
}

inline QString quoted(const QString& name) { return QLatin1Char('"') + QString(name).replace('"', "\"\"") + QLatin1Char('"'); }

inline QString textOf(sqlite3_stmt* st, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)));
}

// The rows of a query as texts; a read error raises 3049.
inline QList<QStringList> textRows(sqlite3* db, const QString& sql)
{
    Statement st = prepare(db, sql);
    QList<QStringList> rows;
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        QStringList row;
        for (int i = 0; i < sqlite3_column_count(st.get()); ++i)
            row << textOf(st.get(), i);
        rows.append(row);
    }
    if (rc != SQLITE_DONE) RaiseJetError(jet::DatabaseDamaged);
    return rows;
}

// A field as a table's definition gives it.
struct ColumnDef {
    QString name;
    QString type;          // as declared, in capitals
    bool computed = false; // a generated column: reading it would run the file's own SQL
};

// A plain table of the damaged file: the name SQLite reads it by, every name its schema row
// gives (its own, its table's, its definition's; one damaged byte may have changed any, or its
// type) and its fields. Virtual tables (code of an extension) are left out, and so are tables
// that cannot be read at all.
struct SourceTable {
    QString name;
    QStringList names;
    QList<ColumnDef> columns;
    // What its rows are read in order of and sought by: "rowid", or for a table without rowid its
    // one integer key field (quoted); empty when it has neither.
    QString key = QStringLiteral("rowid");
};
QList<SourceTable> PlainTablesOf(sqlite3* db);

// A table the program made in the new file, with its fields and those its unique indexes key on.
struct TargetTable {
    QString name;
    QList<ColumnDef> columns;
    QList<bool> notNull;
    QStringList defaults; // the fields' default expressions, empty for none
    QStringList keyColumns;
};
// The tables the program made in the new file, the layer's own left out; read before its
// indexes are set aside.
QList<TargetTable> TablesToFill(sqlite3* db);

// Which damaged table fills each target: the one any of whose names is the target's, else,
// among the rest, the one holding most of the target's fields (more than half of them); -1 for
// none.
QList<int> SourcesFor(const QList<TargetTable>& targets, const QList<SourceTable>& sources);

// The source field each target field is filled from (-1: none): by name, then a field whose
// name is damaged by its type and its place counted from the last field matched by name. A
// computed source field fills nothing.
QList<int> FieldsFor(const QList<ColumnDef>& target, const QList<ColumnDef>& source);

} // namespace dao::salvage
