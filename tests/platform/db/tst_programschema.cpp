// Files held to the program's own databases: what the program makes opens, anything else is
// refused (3343) wherever the file is opened or written, and texts read the same whatever the
// file's encoding.
#include "dbfixture.h"
#include "platform/db/tablebuilder.h"
#include "platform/sys/appfolder.h"
#include "support/craftedschema.h"
#include "support/freshfoldertest.h"
#include "support/testmain.h"
#include "support/vberrors.h"

#include <QFile>
#include <QTest>
#include <sqlite3.h>

namespace {
using namespace dao;
using mirvotest::VbErrorNumberOf;

// The sample tables of dbfixture.h as the program would describe them; Peso was narrower once.
const TableSpec& petsSpec()
{
    // A local static is built once and keeps its address, which matters because
    // SetProgramDatabases is handed pointers to these specs. The 3 at the end of Peso goes with
    // the row "an older size" below, where the field is declared with 3 instead of 4 and the file
    // must still open.
    static const TableSpec spec{"Pets",
                                {{"IDPac", dbLong, 0, false, false, true},
                                 {"Mascotas", dbText, 21, true, false, false},
                                 {"BirthDate", dbDate, 0, false, false, false},
                                 {"Sexo", dbText, 1, false, true, false},
                                 {"Peso", dbText, 4, false, false, false, 3},
                                 {"Notas", dbMemo, 0, false, true, false},
                                 {"NoDepurable", dbBoolean, 0, false, false, false},
                                 {"Foto", dbText, 50, false, true, false}},
                                {{"IDPac", true, true}, {"Mascotas", false, true}}};
    return spec;
}
const TableSpec& notesSpec()
{
    static const TableSpec spec{"Notes",
                                {{"IDHistoria", dbLong, 0, true, false, false},
                                 {"IDPac", dbLong, 0, true, false, false},
                                 {"Fecha", dbDate, 0, false, false, false},
                                 {"HistoriaT", dbMemo, 0, false, true, false}},
                                {{"IDHistoria", true, true}}};
    return spec;
}
const TableSpec& drugsSpec()
{
    // Drugs belongs to a different database than Pets and Notes. The row "tables of two databases"
    // depends on that: it adds a Drugs table to a file that already has the other two.
    static const TableSpec spec{"Drugs", {{"Name", dbText, 50, false, false, false}}, {{"Name", true, true, true}}};
    return spec;
}

QString edit(const QString& set, const QString& where)
{
    return QStringLiteral("UPDATE sqlite_master SET ") + set + QStringLiteral(" WHERE ") + where;
}

// Counts through plain SQLite, so the answer does not depend on the layer under test and can be
// had from a file the layer refuses. The result is -1 when no row comes back, which includes a
// failed open or prepare, so a failure cannot pass for a count of 0.
qint64 countOf(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
    const qint64 n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}
} // namespace

class ProgramSchemaTest : public dbtest::SampleFileTest {
    Q_OBJECT
private slots:
    void init()
    {
        SampleFileTest::init();
        // The list applies to every later open in this process, so it has to be in place before
        // the sample is made, and cleanup empties it again; otherwise the tests of other classes
        // in the same program would be held to these tables.
        SetProgramDatabases({{"MIRVODAT.MDB", {&petsSpec(), &notesSpec()}}, {"FARMACOS.MDB", {&drugsSpec()}}});
        DBTRY(dbtest::createSampleWithPets(path, {"Rex"})->Close();)
    }
    void cleanup()
    {
        SetProgramDatabases({});
        FreshFolderTest::cleanup();
    }

    // What the program makes opens: its tables, an older form, a file still being made, the
    // engine's lookup indexes and SQLite's own statistics.
    void whatTheProgramMakesOpens_data()
    {
        // Each row is a list of SQL statements run on the finished sample before it is opened
        // through the layer. An empty list leaves the file as it was made.
        QTest::addColumn<QStringList>("craft");
        QTest::newRow("as made") << QStringList{};
        // The size stands twice in a table's SQL, in the type and in its check, so both are
        // changed: VARCHAR(4) to VARCHAR(3) and <= 4 to <= 3. A check changed alone is among the
        // refused rows.
        QTest::newRow("an older size") << QStringList{"PRAGMA writable_schema = ON",
                                                      edit("sql = replace(replace(sql, 'VARCHAR(4)', 'VARCHAR(3)'), "
                                                           "'\"Peso\") <= 4', '\"Peso\") <= 3')",
                                                           "name = 'Pets'")};
        QTest::newRow("a table not yet made") << QStringList{"DROP TABLE Notes"};
        // The index name has the form table, ~lookup~, field. The refused rows hold the two near
        // misses: a UNIQUE index with a name of this form and a plain index called Otro.
        QTest::newRow("statistics and a lookup index")
            << QStringList{"CREATE INDEX \"Notes~lookup~IDPac\" ON Notes (IDPac)", "ANALYZE"};
        // NOCASE is accepted on this text field. Below, the same collation on the date field
        // BirthDate is refused, and so is an unknown collation on Sexo.
        QTest::newRow("a text field compared without case")
            << QStringList{"PRAGMA writable_schema = ON",
                           edit("sql = replace(sql, '\"Sexo\" VARCHAR(1)', '\"Sexo\" VARCHAR(1) COLLATE NOCASE')",
                                "name = 'Pets'")};
    }
    void whatTheProgramMakesOpens()
    {
        QFETCH(QStringList, craft);
        // An empty string means that all the statements ran. Without this check a statement that
        // failed would leave the good sample behind and the test would say nothing about the
        // change.
        QCOMPARE(crafted::Run(path, craft), QString());
        DBTRY({
            DatabasePtr db = OpenDatabase(path);
            dbtest::addPet(db, "Luna");
            db->Close();
            CheckDatabase(path);
        })
    }

    // Anything else is 3343 at every open, the compaction and the check; nothing of it runs.
    void anythingElseIsRefused_data()
    {
        QTest::addColumn<QStringList>("craft");
        const QString writable = QStringLiteral("PRAGMA writable_schema = ON");
        QTest::newRow("type in capitals") << QStringList{writable, edit("type = 'TABLE'", "name = 'Pets'")};
        QTest::newRow("type in mixed case") << QStringList{writable, edit("type = 'Table'", "name = 'Notes'")};
        QTest::newRow("index type in capitals")
            << QStringList{writable, edit("type = 'INDEX'", "name = 'Pets.Mascotas'")};
        // The SQL comment stands between DEFAULT and its parenthesis, so a search of the text for
        // the two side by side would miss the expression. The next row does the same with a line
        // comment, which ends at the line break inside the string.
        QTest::newRow("computed default behind a comment")
            << QStringList{writable, edit("sql = replace(sql, '\"Notas\" LONGTEXT', '\"Notas\" LONGTEXT DEFAULT /**/ "
                                          "(upper(''calculado''))')",
                                          "name = 'Pets'")};
        QTest::newRow("computed default behind a line comment")
            << QStringList{writable, edit("sql = replace(sql, '\"Notas\" LONGTEXT', '\"Notas\" LONGTEXT DEFAULT --x\n"
                                          "(upper(''calculado''))')",
                                          "name = 'Pets'")};
        // A constant default runs nothing when a row is added, yet it is refused as well: the rule
        // is what the program makes, not what would do harm.
        QTest::newRow("plain default") << QStringList{writable, edit("sql = replace(sql, '\"Notas\" LONGTEXT', "
                                                                     "'\"Notas\" LONGTEXT DEFAULT ''calculado''')",
                                                                     "name = 'Pets'")};
        QTest::newRow("generated field")
            << QStringList{"ALTER TABLE Notes ADD COLUMN Foto LONGTEXT AS (printf('calculado %d', IDPac))"};
        QTest::newRow("field of its own") << QStringList{"ALTER TABLE Notes ADD COLUMN Extra TEXT"};
        // Foto is a field the spec of Pets knows and the sample lacks, so the name alone would be
        // accepted; the type INTEGER is what fails. The row with REFERENCES uses the same field
        // with the right type and size and fails for the reference.
        QTest::newRow("field of another type") << QStringList{"ALTER TABLE Pets ADD COLUMN Foto INTEGER"};
        // Here only the check changes, from 21 to 2, while the type still says VARCHAR(21). The
        // field would look right by its type and refuse names longer than two letters.
        QTest::newRow("size check of its own")
            << QStringList{writable,
                           edit("sql = replace(sql, '\"Mascotas\") <= 21', '\"Mascotas\") <= 2')", "name = 'Pets'")};
        QTest::newRow("index of its own") << QStringList{"CREATE INDEX Otro ON Notes (Fecha)"};
        QTest::newRow("unique lookup index")
            << QStringList{"CREATE UNIQUE INDEX \"Notes~lookup~Fecha\" ON Notes (Fecha)"};
        QTest::newRow("table of its own") << QStringList{"CREATE TABLE Extra (a INTEGER)"};
        // The table is written just as drugsSpec describes it, size check included. It is refused
        // for its company: no single database in the list has Drugs together with Pets and Notes.
        QTest::newRow("tables of two databases")
            << QStringList{"CREATE TABLE Drugs (Name VARCHAR(50) CONSTRAINT \"Name:size\" CHECK (length(\"Name\") <= 50))"};
        QTest::newRow("reference to another table")
            << QStringList{"ALTER TABLE Pets ADD COLUMN Foto VARCHAR(50) REFERENCES Notes(IDHistoria)"};
        // The engine's own tables are held to the forms SQLite makes: the program writes the
        // counters at every save of a new pet, SQLite reads the statistics at every open.
        QTest::newRow("a check in the counters")
            << QStringList{writable, edit("sql = 'CREATE TABLE sqlite_sequence(name,seq CHECK (seq < 100))'",
                                          "name = 'sqlite_sequence'")};
        QTest::newRow("a default in the counters")
            << QStringList{writable, edit("sql = 'CREATE TABLE sqlite_sequence(name,seq,x DEFAULT (zeroblob(9)))'",
                                          "name = 'sqlite_sequence'")};
        QTest::newRow("a computed field in the statistics")
            << QStringList{"ANALYZE", writable,
                           edit("sql = 'CREATE TABLE sqlite_stat1(tbl,idx,s,stat AS (s || upper(s)))'",
                                "name = 'sqlite_stat1'")};
        QTest::newRow("counters under another name's case")
            << QStringList{writable, edit("name = 'SQLITE_SEQUENCE', tbl_name = 'SQLITE_SEQUENCE'",
                                          "name = 'sqlite_sequence'")};
        // SQLite does not let CREATE INDEX touch a table whose name begins with sqlite_, so the
        // index is entered straight into the schema table. ANALYZE comes first because it creates
        // sqlite_stat1.
        QTest::newRow("an index on the statistics")
            << QStringList{"ANALYZE", writable,
                           "INSERT INTO sqlite_master VALUES ('index', 'Estad', 'sqlite_stat1', 0, "
                           "'CREATE INDEX Estad ON sqlite_stat1 (length(stat))')"};
        // Each field's rules and collation are the program's: none the program does not make.
        QTest::newRow("a not-Null check on a field that may be empty")
            << QStringList{writable, edit("sql = replace(sql, '\"Notas\" LONGTEXT', '\"Notas\" LONGTEXT CONSTRAINT "
                                          "\"Notas:key\" CHECK (\"Notas\" IS NOT NULL)')",
                                          "name = 'Pets'")};
        QTest::newRow("NOT NULL on a field that may be empty")
            << QStringList{writable,
                           edit("sql = replace(sql, '\"Notas\" LONGTEXT', '\"Notas\" LONGTEXT NOT NULL')", "name = 'Pets'")};
        QTest::newRow("a collation of its own")
            << QStringList{writable,
                           edit("sql = replace(sql, '\"Sexo\" VARCHAR(1)', '\"Sexo\" VARCHAR(1) COLLATE xyz')",
                                "name = 'Pets'")};
        QTest::newRow("a date compared without case")
            << QStringList{writable, edit("sql = replace(sql, '\"BirthDate\" DATETIME', '\"BirthDate\" DATETIME "
                                          "COLLATE NOCASE')",
                                          "name = 'Pets'")};
        // The fields have the names and types of Notes. The table differs in how it is stored,
        // with no rowid, and the schema check has to look at that as well as at the fields.
        QTest::newRow("without rowid")
            << QStringList{"DROP TABLE Notes", "CREATE TABLE Notes (IDHistoria INTEGER PRIMARY KEY, IDPac INTEGER, "
                                               "Fecha DATETIME, HistoriaT LONGTEXT) WITHOUT ROWID"};
    }
    void anythingElseIsRefused()
    {
        QFETCH(QStringList, craft);
        QCOMPARE(crafted::Run(path, craft), QString());
        // The same file goes through each way in: a plain open, one with both flags set, the check
        // and the compaction. All give the same number, so no caller has to tell them apart.
        QCOMPARE(VbErrorNumberOf([&] { OpenDatabase(path); }), jet::UnrecognizedFormat);
        QCOMPARE(VbErrorNumberOf([&] { OpenDatabase(path, true, true); }), jet::UnrecognizedFormat);
        QCOMPARE(VbErrorNumberOf([&] { CheckDatabase(path); }), jet::UnrecognizedFormat);
        QCOMPARE(VbErrorNumberOf([&] { CompactDatabase(path, AppPath("compacta.mdb")); }), jet::UnrecognizedFormat);
        // A refusal leaves nothing behind: no half-written target of the compaction and no
        // connection in the list of open databases, although the file had been opened far enough
        // to read its schema.
        QVERIFY(!QFile::exists(AppPath("compacta.mdb")));
        QVERIFY(OpenDatabases().isEmpty());
    }

    // SQLite reads its statistics as it loads a file's schema: a computed field in them (heavy
    // work on each of twelve rows at every open) is refused before it is computed.
    void statisticsAreNotComputedBeforeTheAnswer()
    {
        // ANALYZE creates sqlite_stat1, and the loop adds twelve rows to it. The new definition
        // then turns stat into a computed field: for each row it would build ten million letters
        // and double them twice, to forty million, only to take the length. Five opens that
        // computed this would take a very long time, which the guard below turns into a failure.
        QStringList craft{"ANALYZE"};
        for (int i = 0; i < 12; ++i)
            craft << QStringLiteral("INSERT INTO sqlite_stat1 VALUES ('Pets', 'extra%1', '1 1')").arg(i);
        craft << "PRAGMA writable_schema = ON"
              << edit("sql = 'CREATE TABLE sqlite_stat1(tbl,idx,s,stat AS (s || length(replace(replace(printf("
                      "''%.*c'', 10000000, ''x''), ''x'', ''xx''), ''x'', ''xx''))))'",
                      "name = 'sqlite_stat1'");
        QCOMPARE(crafted::Run(path, craft), QString());
        crafted::HangGuard guard(60, "opening a file whose statistics compute");
        for (int i = 0; i < 5; ++i)
            QCOMPARE(VbErrorNumberOf([&] { OpenDatabase(path, false, true); }), jet::UnrecognizedFormat);
    }

    // A schema changed by another program while the file is open: the next write is refused
    // and stores nothing, the reading that meets it too.
    void changedWhileOpenIsRefusedAtTheNextWrite()
    {
        DatabasePtr db;
        // The connection is made while the schema is still good, and the change comes through
        // another one. So the refusals below cannot come from the check at open; the layer has to
        // notice that the schema moved under an open connection.
        DBTRY(db = OpenDatabase(path);)
        QCOMPARE(crafted::Run(path, {"PRAGMA writable_schema = ON",
                                     edit("sql = replace(sql, '\"Notas\" LONGTEXT', '\"Notas\" LONGTEXT DEFAULT "
                                          "(upper(''calculado''))')",
                                          "name = 'Pets'")}),
                 QString());
        QCOMPARE(VbErrorNumberOf([&] { dbtest::addPet(db, "Luna"); }), jet::UnrecognizedFormat);
        QCOMPARE(VbErrorNumberOf([&] { db->Execute("UPDATE Pets SET Sexo = 'M'"); }), jet::UnrecognizedFormat);
        db->Close();
        // Rex alone is left, so Luna was not stored. The second count covers both other effects:
        // Sexo would be set had the UPDATE run, and Notas would be filled had the planted default
        // been used.
        QCOMPARE(countOf(path, "SELECT count(*) FROM Pets"), 1LL);
        QCOMPARE(countOf(path, "SELECT count(*) FROM Pets WHERE Notas IS NOT NULL OR Sexo IS NOT NULL"), 0LL);
    }

    // Texts come as UTF-8 whatever the file's encoding: a UTF-16 file reads as the same texts
    // and dates.
    void textsOfAUtf16File()
    {
        // The list from init is emptied because the Notes table made here has only three fields
        // and no key, so it would not match notesSpec.
        SetProgramDatabases({});
        const QString utf16 = AppPath("utf16.mdb");
        QCOMPARE(crafted::Run(utf16, {"PRAGMA encoding = 'UTF-16le'",
                                      "CREATE TABLE Notes (IDHistoria INTEGER, Fecha DATETIME, HistoriaT LONGTEXT)",
                                      "INSERT INTO Notes VALUES (1, '2024-01-02', 'Vacuna ñandú')"}),
                 QString());
        // The text is read twice, through a recordset and through StreamTable, since each hands
        // out values in its own way. A row stream stands before its first row, so Next comes
        // before Value.
        DBTRY({
            DatabasePtr db = OpenDatabase(utf16);
            RecordsetPtr rs = db->OpenRecordset("SELECT * FROM Notes", dbOpenSnapshot);
            QCOMPARE(rs->Value("HistoriaT").toString(), QStringLiteral("Vacuna ñandú"));
            QCOMPARE(rs->Value("Fecha").toDateTime().date(), QDate(2024, 1, 2));
            std::unique_ptr<RowStream> rows = StreamTable(db, "Notes");
            QVERIFY(rows->Next());
            QCOMPARE(rows->Value("HistoriaT").toString(), QStringLiteral("Vacuna ñandú"));
            db->Close();
        })
    }
};
MIRVO_TEST_CLASS(ProgramSchemaTest)
#include "tst_programschema.moc"
