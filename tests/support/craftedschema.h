#pragma once
// Crafted database files: SQL of the file's own put into a file of the program (a view in place
// of a table, a trigger, a generated column ...), straight through SQLite as any other tool
// would, and a guard that turns a hang into a failure. For tests that link SQLite.
#include <QFile>
#include <QString>
#include <QList>
#include <QStringList>
#include <QTest>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sqlite3.h>
#include <thread>

namespace crafted {

// An endless query: every read of the view runs for ever and fills the temporary folder when
// sorted.
inline QString EndlessRows()
{
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) ");
}

// The table replaced by a view of the same name over an endless query, whose columns are named
// as the table's were (values: the row number).
inline QStringList TableAsEndlessView(const QString& table, const QStringList& columns)
{
    QStringList selected;
    for (const QString& column : columns)
        selected << QStringLiteral("i AS \"%1\"").arg(column);
    return {QStringLiteral("DROP TABLE \"%1\"").arg(table),
            QStringLiteral("CREATE VIEW \"%1\" AS ").arg(table) + EndlessRows() + QStringLiteral("SELECT ") +
                selected.join(QStringLiteral(", ")) + QStringLiteral(" FROM n")};
}

// A program-made clinical file changed by hand, each in a way SQLite reads without a word: the
// type of a schema row in capitals or mixed case, computed fields and defaults (behind comments
// too), an index on an expression, a view, a check of its own, a table without rowid, or other
// tables altogether. Each name with its statements (for Run); "computed" is what a computed
// field or default would store in a pet's Notas, empty where none would.
struct Craft {
    const char* name;
    QStringList statements;
};
inline QString SchemaEdit(const QString& set, const QString& where)
{
    return QStringLiteral("UPDATE sqlite_master SET ") + set + QStringLiteral(" WHERE ") + where;
}
inline QList<Craft> ProgramFileCrafts()
{
    const QString writable = QStringLiteral("PRAGMA writable_schema = ON");
    const QString pets = QStringLiteral("name = 'Identificacion'");
    const auto withNotas = [&](const QString& notas) {
        return SchemaEdit(QStringLiteral("sql = replace(sql, '\"Notas\" LONGTEXT', '\"Notas\" LONGTEXT ") + notas +
                              u'\'' + u')',
                          pets);
    };
    const QString computedNotas =
        QStringLiteral("ALTER TABLE Identificacion ADD COLUMN Notas LONGTEXT AS (printf('calculado %d', IDPac))");
    const QString petColumns = QStringLiteral(
        "\"IDPac\" INTEGER PRIMARY KEY, \"Mascotas\" VARCHAR(21), \"BirthDate\" DATETIME, \"Sexo\" VARCHAR(1), "
        "\"Especie\" VARCHAR(10), \"Raza\" VARCHAR(25), \"Color\" VARCHAR(15), \"Peso\" VARCHAR(4), "
        "\"Propietario\" VARCHAR(35), \"Domicilio\" VARCHAR(210), \"Tel\" VARCHAR(100), \"Notas\" LONGTEXT, "
        "\"ProxCita\" VARCHAR(16), \"NoDepurable\" BOOLEAN, \"Foto\" VARCHAR(50), \"Aviso\" VARCHAR(210)");
    return {
        {"pets typed TABLE, Notas computed",
         {QStringLiteral("ALTER TABLE Identificacion DROP COLUMN Notas"), computedNotas, writable,
          SchemaEdit(QStringLiteral("type = 'TABLE'"), pets)}},
        {"pets typed Table, Notas computed",
         {QStringLiteral("ALTER TABLE Identificacion DROP COLUMN Notas"), computedNotas, writable,
          SchemaEdit(QStringLiteral("type = 'Table'"), pets)}},
        {"pets typed tAbLe, a check of its own",
         {writable, SchemaEdit(QStringLiteral("type = 'tAbLe', sql = replace(sql, 'length(\"Mascotas\") <= 21', "
                                              "'length(\"Mascotas\") > 3')"),
                               pets)}},
        {"a computed default behind a block comment",
         {writable, withNotas(QStringLiteral("DEFAULT /**/ (printf(''%.*c'', 5000000, ''x''))"))}},
        {"a computed default behind a line comment",
         {writable, withNotas(QStringLiteral("DEFAULT --x\n(upper(''por defecto calculado''))"))}},
        {"an expression index typed INDEX",
         {QStringLiteral("CREATE INDEX calculado ON Identificacion (length(Mascotas) / 0)"), writable,
          SchemaEdit(QStringLiteral("type = 'INDEX'"), QStringLiteral("name = 'calculado'"))}},
        {"a view typed VIEW",
         {QStringLiteral("CREATE VIEW Vista AS SELECT Mascotas FROM Identificacion"), writable,
          SchemaEdit(QStringLiteral("type = 'VIEW'"), QStringLiteral("name = 'Vista'"))}},
        {"a size check of its own",
         {writable, SchemaEdit(QStringLiteral("sql = replace(sql, 'length(\"Mascotas\") <= 21', "
                                              "'length(\"Mascotas\") <= 2')"),
                               pets)}},
        {"a field of its own",
         {QStringLiteral("ALTER TABLE Historias ADD COLUMN Extra TEXT")}},
        {"pets without rowid",
         {QStringLiteral("CREATE TABLE Sin (") + petColumns + QStringLiteral(") WITHOUT ROWID"),
          QStringLiteral("INSERT INTO Sin SELECT IDPac, Mascotas, BirthDate, Sexo, Especie, Raza, Color, Peso, "
                         "Propietario, Domicilio, Tel, Notas, ProxCita, NoDepurable, Foto, Aviso FROM Identificacion"),
          QStringLiteral("DROP TABLE Identificacion"), QStringLiteral("ALTER TABLE Sin RENAME TO Identificacion")}},
        {"other tables",
         {QStringLiteral("DROP TABLE Historias"), QStringLiteral("DROP TABLE Agenda"),
          QStringLiteral("DROP TABLE Identificacion"), QStringLiteral("DROP TABLE MSysMirvoIndexes"),
          QStringLiteral("CREATE TABLE Clientes (Id INTEGER PRIMARY KEY, Nombre TEXT, Notas TEXT)"),
          QStringLiteral("INSERT INTO Clientes VALUES (1, 'Ana', 'otra cosa')")}},
    };
}


// Runs the statements on the file; an empty answer when all ran, else SQLite's message.
inline QString Run(const QString& path, const QStringList& statements)
{
    sqlite3* db = nullptr;
    QString failure;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) failure = QStringLiteral("cannot open");
    for (const QString& sql : statements) {
        if (!failure.isEmpty()) break;
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            failure = sql + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db));
    }
    // A schema written by hand takes effect on the connections already open once its version
    // changes, as a tool that edits it would change it.
    if (failure.isEmpty() && statements.join(u';').contains(QLatin1String("writable_schema"))) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA schema_version", -1, &st, nullptr);
        const qint64 version = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
        sqlite3_finalize(st);
        sqlite3_exec(db, QStringLiteral("PRAGMA schema_version = %1").arg(version + 1).toUtf8().constData(), nullptr,
                     nullptr, nullptr);
    }
    sqlite3_close(db);
    return failure;
}

// Backup copies that open as sound databases but are not that database of the program (a view
// of their own, a table of their own, none, one of its tables missing, the other database),
// for the restores' refusal. A copy is made in the folder as "<database's base>.CPY": from the
// folder's file copyOf (a new file when empty), then the statements run on it.
struct ForeignCopy {
    const char* name;
    const char* database; // the restored file: "MIRVODAT.MDB" or "FARMACOS.MDB"
    const char* copyOf;
    QStringList statements;
};
inline QList<ForeignCopy> ForeignCopies()
{
    const char* main = "MIRVODAT.MDB";
    const char* drugs = "FARMACOS.MDB";
    return {
        {"a view of its own", main, main, {QStringLiteral("CREATE VIEW Vista AS SELECT 1")}},
        {"one table x", main, "", {QStringLiteral("CREATE TABLE x (a)")}},
        {"no table", main, "", {QStringLiteral("PRAGMA user_version = 1")}},
        {"the notes table missing", main, main, {QStringLiteral("DROP TABLE Historias")}},
        {"the drug catalogue", main, drugs, {}},
        {"drugs: one table x", drugs, "", {QStringLiteral("CREATE TABLE x (a)")}},
        {"drugs: the clinical database", drugs, main, {}},
    };
}
// A test's data: one row for each of ForeignCopies(), its index in the column "copy".
inline void AddForeignCopyRows()
{
    QTest::addColumn<int>("copy");
    const QList<ForeignCopy> copies = ForeignCopies();
    for (int i = 0; i < copies.size(); ++i)
        QTest::newRow(copies[i].name) << i;
}
// Makes the copy in folder (ending in '/'); its path, empty when it could not be made.
inline QString MakeForeignCopy(const QString& folder, const ForeignCopy& copy)
{
    const QString path = folder + QString::fromLatin1(copy.database).section(u'.', 0, 0) + QStringLiteral(".CPY");
    QFile::remove(path);
    if (*copy.copyOf && !QFile::copy(folder + QString::fromLatin1(copy.copyOf), path)) return {};
    return Run(path, copy.statements).isEmpty() && QFile::exists(path) ? path : QString();
}

// The number a query of one number answers on the file, read straight through SQLite; -1 when
// it cannot answer.
inline qint64 Count(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    qint64 n = -1;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}

// Ends the test program with a failure when it is still alive after the given time: a test of
// something that must not hang fails instead of hanging the suite.
class HangGuard {
public:
    HangGuard(int seconds, const char* what) : m_what(what)
    {
        m_thread = std::thread([this, seconds] {
            std::unique_lock lock(m_mutex);
            if (m_done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_finished; })) return;
            std::fprintf(stderr, "FAIL!  : %s did not end within %d s\n", m_what, seconds);
            std::fflush(stderr);
            std::_Exit(3);
        });
    }
    ~HangGuard()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    const char* m_what;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

} // namespace crafted
