// Databases: opening and its Jet numbers, table definitions, refusals, alterations,
// compaction, copies, transactions and parameters.
#include "dbfixture.h"
#include "platform/db/jetsql.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/vbconv.h"
#include "support/craftedschema.h"
#include "support/freshfoldertest.h"
#include "support/testenv.h"
#include "support/testmain.h"
#include "support/vberrors.h"

#include <QFile>
#include <QTest>
#include <sqlite3.h>
#include <unistd.h>

using mirvotest::VbErrorNumberOf;

namespace {
// A plain SQLite connection, as any other tool would open the file.
struct RawDb {
    // Stays null until the constructor has run. sqlite3_open normally hands out a handle even when
    // it fails, and sqlite3_close accepts null, so the destructor can close without asking.
    sqlite3* db = nullptr;
    // The result of opening is not looked at: a file that cannot be opened shows up as an "error:
    // " text from the first query. sqlite3_open creates a missing file, so the path should be that
    // of a database already made.
    explicit RawDb(const QString& path) { sqlite3_open(QFile::encodeName(path).constData(), &db); }
    ~RawDb() { sqlite3_close(db); }
    // Gives the first column of the first row. Failures come back as text starting with "error: ",
    // so a comparison that fails prints SQLite's own message. A statement that yields no row takes
    // the same path, and a NULL value gives a null string.
    QString text(const QString& sql)
    {
        // Remains null when preparing fails, which sqlite3_finalize accepts, so there is a single
        // way out.
        sqlite3_stmt* st = nullptr;
        QString out;
        // The step runs only if the statement was prepared. The column's bytes belong to the
        // statement and die with it, hence the copy into a QString before finalizing.
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        else
            out = QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db));
        // Must come after the text or the message has been copied. A statement left unfinalized
        // would also make sqlite3_close refuse to close the connection, which would keep the file
        // in use for the rest of the test.
        sqlite3_finalize(st);
        return out;
    }
    // Returns the SQLite result code instead of a text, so that a test can tell SQLITE_CONSTRAINT
    // from other failures. Rows are discarded, as there is no callback.
    int exec(const QString& sql) { return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr); }
};
} // namespace

// Each slot makes its own database below AppPath, and a slot with a _data twin runs once per row.
// Rows reuse the same file name, and CreateDatabase refuses a file that exists, so the tests
// depend on starting each run in an empty folder. VbErrorNumberOf turns a raised error into its
// number, with 0 for no error.
class DatabaseTest : public mirvotest::FreshFolderTest {
    Q_OBJECT
private slots:
    void openingRefusals()
    {
        // The sample is created further down because the first check needs this path to be absent.
        const QString path = AppPath("MIRVODAT.MDB");
        QCOMPARE(VbErrorNumberOf([&] { dao::OpenDatabase(path); }), jet::FileNotFound);
        // Contents without an SQLite header: the file exists, so the number has to be the one for
        // damage and not the one for a missing file.
        QFile junk(AppPath("junk.mdb"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, 'x'));
        junk.close();
        QCOMPARE(VbErrorNumberOf([&] { dao::OpenDatabase(AppPath("junk.mdb")); }), jet::DatabaseDamaged);
        // SQLite itself takes a file of zero bytes for a valid empty database and would open it.
        // The refusal therefore has to come from the layer.
        QFile empty(AppPath("empty.mdb"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QCOMPARE(VbErrorNumberOf([&] { dao::OpenDatabase(AppPath("empty.mdb")); }), jet::DatabaseDamaged);

        DBTRY(dbtest::createSample(path)->Close();)
        QCOMPARE(VbErrorNumberOf([&] { dao::CreateDatabase(path); }), jet::DatabaseExists);
        // A missing parent folder has a number of its own, apart from the one for a target that
        // already exists.
        QCOMPARE(VbErrorNumberOf([&] { dao::CreateDatabase(AppPath("no/such/folder/x.mdb")); }), jet::InvalidPath);
        // A bare name resolves against the program folder.
        DBTRY(dao::OpenDatabase("MIRVODAT.MDB")->Close();)
        QVERIFY(QFile::exists(path + "-mirvolock"));
        // The lock file is named after the whole database name plus "-mirvolock". It remains after
        // a writable open, while no file with Jet's .ldb extension appears.
        QVERIFY(!QFile::exists(AppPath("MIRVODAT.ldb")));
    }

    // A file whose schema runs SQL of its own is no database of the program's: it is not opened,
    // compacted or checked (3343), and nothing of it runs meanwhile, an endless view included.
    void fileDefinedSqlRefused_data()
    {
        // Statements run on the sample after the layer has closed it. Each row adds one kind of
        // schema entry that makes SQLite evaluate an expression, run a statement or call a module
        // on behalf of the file.
        QTest::addColumn<QStringList>("craft");
        QTest::newRow("table replaced by an endless view")
            << crafted::TableAsEndlessView("Pets", {"IDPac", "Mascotas", "Notas"});
        QTest::newRow("trigger") << QStringList{"CREATE TRIGGER t AFTER INSERT ON Notes BEGIN DELETE FROM Pets; END"};
        // Without the word STORED a generated column is virtual, so each reading of it would build
        // a blob of 300,000,000 bytes. ALTER TABLE can add only virtual columns, which is why the
        // stored kind in the next row needs a new table.
        QTest::newRow("virtual generated column")
            << QStringList{"ALTER TABLE Notes ADD COLUMN Big AS (zeroblob(300000000))"};
        QTest::newRow("stored generated column")
            << QStringList{"CREATE TABLE Extra (a INTEGER, b INTEGER GENERATED ALWAYS AS (a * 2) STORED)"};
        // The check is called "a:size", yet a refusal is expected: a constraint's name on its own
        // does not make it acceptable.
        QTest::newRow("check of its own")
            << QStringList{"CREATE TABLE Extra (a TEXT CONSTRAINT \"a:size\" CHECK (length(zeroblob(99999999)) > 0))"};
        // The parentheses make this default an expression, evaluated when a row is inserted. Plain
        // constants as defaults are accepted, as ownSchemaOpens shows.
        QTest::newRow("computed default") << QStringList{"CREATE TABLE Extra (a BLOB DEFAULT (zeroblob(99999999)))"};
        QTest::newRow("index on an expression") << QStringList{"CREATE INDEX ix ON Notes (length(HistoriaT))"};
        // The indexed column is an ordinary one here. It is the WHERE clause, evaluated at each
        // write to the table, that makes the file refused.
        QTest::newRow("partial index") << QStringList{"CREATE INDEX ix ON Notes (IDPac) WHERE IDPac > 0"};
        // Needs an SQLite built with FTS4. Without that module the crafting itself fails, before
        // any refusal is tried.
        QTest::newRow("virtual table") << QStringList{"CREATE VIRTUAL TABLE Extra USING fts4(a)"};
    }
    // Builds a good database, closes it, alters it from outside and then tries each way in:
    // shared, exclusive and read-only, check and compaction. All four must give the same number,
    // so a new entry point that reads the schema belongs in this list.
    void fileDefinedSqlRefused()
    {
        QFETCH(QStringList, craft);
        const QString path = AppPath("MIRVODAT.MDB");
        DBTRY(dbtest::createSampleWithPets(path, {"Rex"})->Close();)
        QCOMPARE(crafted::Run(path, craft), QString());
        // Set up after the crafting, so that it covers only the layer's own calls. If one of them
        // evaluated the endless view it would not return, and the guard turns that into a failure
        // instead of a run that hangs.
        crafted::HangGuard guard(60, "opening a crafted file");
        QCOMPARE(VbErrorNumberOf([&] { dao::OpenDatabase(path); }), jet::UnrecognizedFormat);
        QCOMPARE(VbErrorNumberOf([&] { dao::OpenDatabase(path, true, true); }), jet::UnrecognizedFormat);
        QCOMPARE(VbErrorNumberOf([&] { dao::CheckDatabase(path); }), jet::UnrecognizedFormat);
        QCOMPARE(VbErrorNumberOf([&] { dao::CompactDatabase(path, AppPath("compacta.mdb")); }),
                 jet::UnrecognizedFormat);
        // The refusal must leave no target behind, since a half-made file could later be taken for
        // a good compacted copy.
        QVERIFY(!QFile::exists(AppPath("compacta.mdb")));
        // Refused without a lock left behind.
        QVERIFY(dao::OpenDatabases().isEmpty());
        // Taking the hold succeeds only if the four refused calls gave theirs back. It is released
        // when the row ends.
        dao::FileHoldPtr hold = dao::HoldFile(path);
    }

    // What the layer makes itself opens: its own checks, plain defaults, its indexes.
    void ownSchemaOpens()
    {
        // The counterpart of fileDefinedSqlRefused, there to keep the refusal from growing too
        // strict. Constant defaults, a signed number among them, and an index with NOCASE must
        // pass. ANALYZE adds SQLite's own statistics table to the file, which must not count as
        // foreign either.
        const QString path = AppPath("MIRVODAT.MDB");
        DBTRY(dbtest::createSample(path)->Close();)
        QCOMPARE(crafted::Run(path, {"CREATE TABLE Extra (a INTEGER DEFAULT 0, b TEXT DEFAULT 'x', c REAL DEFAULT -1.5)",
                                     "CREATE INDEX ix ON Extra (b COLLATE NOCASE, a)", "ANALYZE"}),
                 QString());
        DBTRY(dao::OpenDatabase(path)->Close();)
    }

    // Views and triggers put into the file while it is open do not run either: the next write
    // is refused (3343) and stores nothing.
    void fileDefinedSqlAddedWhileOpenDoesNotRun()
    {
        // The schema was acceptable when the file was opened, so a check made only at opening
        // would miss what a second connection adds here. The trigger sits on Pets, but the insert
        // into Notes is refused as well: the refusal concerns the whole file, not just the table
        // with the trigger. For the view any error will do, as long as the reading ends.
        const QString path = AppPath("MIRVODAT.MDB");
        DBTRY({
            dao::DatabasePtr db = dbtest::createSample(path);
            db->Execute("INSERT INTO Notes (IDHistoria, IDPac) VALUES (1, 1)");
            QCOMPARE(crafted::Run(path, {"CREATE VIEW Endless AS " + crafted::EndlessRows() + "SELECT i FROM n ORDER BY i",
                                         "CREATE TRIGGER t AFTER INSERT ON Pets BEGIN DELETE FROM Notes; END"}),
                     QString());
            crafted::HangGuard guard(60, "reading a view");
            QVERIFY(VbErrorNumberOf([&] { db->OpenRecordset("SELECT * FROM Endless", dao::dbOpenSnapshot); }) != 0);
            QCOMPARE(VbErrorNumberOf([&] { dbtest::addPet(db, "Rex"); }), jet::UnrecognizedFormat);
            QCOMPARE(VbErrorNumberOf([&] { db->Execute("INSERT INTO Notes (IDHistoria, IDPac) VALUES (2, 1)"); }),
                     jet::UnrecognizedFormat);
            db->Close();
        })
        QCOMPARE(crafted::Count(path, "SELECT count(*) FROM Notes"), 1);
        // One note was stored before the trigger arrived. Had the refused writes gone through,
        // there would be a pet here and the count of notes would be 0 after the trigger, or 1
        // again after the second insert, so both counts are needed to tell the cases apart.
        QCOMPARE(crafted::Count(path, "SELECT count(*) FROM Pets"), 0);
    }

    // A lock file goes when it served only readings, or when what it locked is gone, and nobody
    // holds it any more; a live database keeps its own. The exclusion holds on a new lock file.
    void lockFileGoesWithWhatItLocked()
    {
        // Follows one lock file through its life: kept after a writable use, removed after a
        // reading, made anew by an exclusive open, kept again, and removed at last with its
        // database.
        const QString path = AppPath("MIRVODAT.CPY");
        const QString lock = path + "-mirvolock";
        DBTRY(dbtest::createSample(path)->Close();)
        QVERIFY(QFile::exists(lock));
        // The arguments after the path are exclusive and read-only, in that order.
        dao::DatabasePtr reading = dao::OpenDatabase(path, false, true);
        // The check takes and gives back its own hold while the reading is still open. Removing
        // the lock file at that point would let a later open lock a new file and miss the reading.
        DBTRY(dao::CheckDatabase(path);)
        QVERIFY(QFile::exists(lock)); // still held by the reading
        reading->Close();
        // The last holder only read, so the file goes, even though it had been left there by the
        // writable use before.
        QVERIFY(!QFile::exists(lock));
        dao::DatabasePtr exclusive = dao::OpenDatabase(path, true);
        // The exclusive open had to create the lock file again. A reading must still find it
        // locked, which shows that removal does not break the exclusion.
        QCOMPARE(VbErrorNumberOf([&] { dao::OpenDatabase(path, false, true); }), jet::CannotOpen);
        exclusive->Close();
        QVERIFY(QFile::exists(lock));
        // What it locked is gone: a missing database, a temporary file removed.
        const QString missing = AppPath("NADA.MDB");
        // Holding a file does not require that it exists: 0 means that no error was raised. The
        // hold is dropped at once by reset, and the next line sees what that leaves behind.
        QCOMPARE(VbErrorNumberOf([&] { dao::HoldFile(missing).reset(); }), 0);
        QVERIFY(!QFile::exists(missing + "-mirvolock"));
        dao::DatabasePtr temporary = dao::OpenDatabase(path, true);
        // Removed while still open, which Unix allows. The order matters: with the database gone
        // before Close, the lock file has nothing left to serve, whereas the earlier Close of an
        // exclusive open kept it.
        QFile::remove(path);
        temporary->Close();
        QVERIFY(!QFile::exists(lock));
    }

    // Exclusive opens keep out every other connection of this process too.
    void exclusiveInOneProcess()
    {
        // POSIX record locks belong to the process and do not conflict between two connections
        // inside it, so exclusion cannot rest on them alone. Closing any descriptor of a file even
        // drops such locks, which makes opens and closes side by side worth testing.
        const QString path = AppPath("MIRVODAT.MDB");
        DBTRY(dbtest::createSample(path)->Close();)
        dao::DatabasePtr shared = dao::OpenDatabase(path);
        dao::DatabasePtr second = dao::OpenDatabase(path); // several shared connections side by side
        // The number depends on what the caller asked for: an exclusive request that meets other
        // users gets ExclusiveByOther, while a shared or read-only request that meets an exclusive
        // user gets CannotOpen.
        QCOMPARE(VbErrorNumberOf([&] { dao::OpenDatabase(path, true); }), jet::ExclusiveByOther);
        shared->Close();
        second->Close();
        dao::DatabasePtr exclusive = dao::OpenDatabase(path, true);
        QVERIFY(exclusive->Exclusive());
        QCOMPARE(VbErrorNumberOf([&] { dao::OpenDatabase(path); }), jet::CannotOpen);
        QCOMPARE(VbErrorNumberOf([&] { dao::OpenDatabase(path, true); }), jet::ExclusiveByOther);
        // Reading only is no exemption from someone else's exclusive use.
        QCOMPARE(VbErrorNumberOf([&] { dao::OpenDatabase(path, false, true); }), jet::CannotOpen);
        exclusive->Close();
        DBTRY(dao::OpenDatabase(path)->Close();)
        // Releasing the last reference without Close frees the file too.
        {
            // Unused on purpose: leaving the block drops the only reference, and the exclusive
            // open after it succeeds only if that freed the file.
            dao::DatabasePtr released = dao::OpenDatabase(path, true);
        }
        DBTRY(dao::OpenDatabase(path, true)->Close();)
    }

    // Covers two different things: a database opened for reading by choice, whose writes are
    // refused one by one, and a file that the system does not let us write, whose ordinary open is
    // refused as a whole.
    void readOnlyOpen()
    {
        const QString path = AppPath("MIRVODAT.MDB");
        DBTRY(dbtest::createSample(path)->Close();)
        dao::DatabasePtr ro = dao::OpenDatabase(path, false, true);
        QVERIFY(ro->ReadOnly());
        QCOMPARE(VbErrorNumberOf([&] { ro->Execute("DELETE FROM Pets"); }), jet::UpdateNotAllowed);
        // Opening a table for reading works as usual. The refusal comes at AddNew, before any
        // value is set, and not only at Update.
        dao::RecordsetPtr rs = ro->OpenRecordset("Pets");
        QVERIFY(!rs->Updatable());
        QCOMPARE(VbErrorNumberOf([&] { rs->AddNew(); }), jet::UpdateNotAllowed);
        // The superuser is not bound by permission bits, so for root the open would succeed and
        // the check would mean nothing.
        if (::geteuid() != 0) {
            ro->Close();
            QFile::setPermissions(path, QFileDevice::ReadOwner);
            // An ordinary open does not quietly turn into a read-only one. The caller has to ask
            // for that.
            QCOMPARE(VbErrorNumberOf([&] { dao::OpenDatabase(path); }), jet::CannotOpen);
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }

    // The sample is closed and opened again so that the definitions come from the file and not
    // from the objects that created it. Each field is written as name, type, size and three flags:
    // "Mascotas 10 21 R--" is a text (10) of 21 characters, required, without zero-length values
    // and not a counter. A memo reports size 0, and the primary key is not marked as required.
    void schemaMetadata()
    {
        DBTRY({
            dao::DatabasePtr db = dbtest::createSample(AppPath("m.mdb"));
            db->Close();
            db = dao::OpenDatabase(AppPath("m.mdb"));
            QCOMPARE(db->Version(), QString("4.0"));
            QCOMPARE(db->TableNames(), QStringList({"Pets", "Notes"}));
            dao::TableDefPtr t = db->TableDefs("pets"); // names ignore case
            QCOMPARE(t->Name(), QString("Pets"));
            const QList<dao::Field> f = t->Fields();
            QStringList got;
            for (const dao::Field& x : f)
                got << QStringLiteral("%1 %2 %3 %4%5%6")
                           .arg(x.Name)
                           .arg(x.Type)
                           .arg(x.Size)
                           .arg(x.Required ? "R" : "-")
                           .arg(x.AllowZeroLength ? "Z" : "-")
                           .arg(x.Attributes == dao::dbAutoIncrField ? "A" : "-");
            QCOMPARE(got, QStringList({"IDPac 4 4 --A", "Mascotas 10 21 R--", "BirthDate 8 8 ---", "Sexo 10 1 -Z-",
                                       "Peso 10 4 ---", "Notas 12 0 -Z-", "NoDepurable 1 1 ---"}));
            const QList<dao::Index> ix = t->Indexes();
            QCOMPARE(ix.size(), 2);
            QCOMPARE(ix[0].Name, QString("IDPac"));
            QVERIFY(ix[0].Primary && ix[0].Unique);
            QCOMPARE(ix[0].Fields, QStringList{"IDPac"});
            QCOMPARE(ix[1].Name, QString("Mascotas"));
            QVERIFY(!ix[1].Primary && ix[1].Unique);
            QCOMPARE(VbErrorNumberOf([&] { db->TableDefs("Nada"); }), jet::ItemNotFound);
            // A recordset's fields give names and sizes in table order.
            dao::RecordsetPtr rs = db->OpenRecordset("Pets");
            QCOMPARE(rs->Type(), int(dao::dbOpenTable));
            QCOMPARE(rs->FieldCount(), 7);
            QCOMPARE(rs->FieldInfo(1).Name, QString("Mascotas"));
            QCOMPARE(rs->FieldInfo(1).Size, 21);
            QCOMPARE(rs->FieldInfo(6).Type, int(dao::dbBoolean));
        })
    }

    // Each refusal with its Jet number, through a recordset and through SQL.
    void refusals_data()
    {
        // Each row sets one field to one value and gives the expected number, where 0 means
        // accepted. The table already holds "Rex" and "ángel".
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("number");
        QTest::newRow("duplicate name, other case") << "Mascotas" << QVariant("rEX") << jet::DuplicateKey;
        // SQLite's NOCASE folds only the letters A to Z, so the clash between "ÁNGEL" and "ángel"
        // has to be found by the recordset itself.
        QTest::newRow("duplicate name, accented capital") << "Mascotas" << QVariant("ÁNGEL") << jet::DuplicateKey;
        // One character more than the 21 that the field holds. The last row, with exactly 21,
        // marks the other side of the limit.
        QTest::newRow("name too long") << "Mascotas" << QVariant(QString(22, 'a')) << jet::FieldTooSmall;
        QTest::newRow("null in required") << "Mascotas" << QVariant() << jet::NullInRequired;
        QTest::newRow("zero-length refused") << "Peso" << QVariant("") << jet::ZeroLength;
        QTest::newRow("text too long") << "Sexo" << QVariant("MH") << jet::FieldTooSmall;
        // Case is ignored but accents are not: "Angel" and "ángel" can live side by side.
        QTest::newRow("accented name is another name") << "Mascotas" << QVariant("Angel") << 0;
        QTest::newRow("zero-length allowed") << "Sexo" << QVariant("") << 0;
        // 21 letters ñ take 42 bytes in UTF-8, so a limit counted in bytes would refuse them.
        QTest::newRow("length counts characters") << "Mascotas" << QVariant(QString(21, QChar(0xF1))) << 0;
    }
    // Runs each value twice, by recordset and by SQL, to keep the two paths giving the same
    // number. The recordset is opened with a condition that matches no pet, because AddNew needs
    // no current row. The tested value is set last and so replaces "Toby" or "10" when the row is
    // about that field. After a refusal the edit mode is still dbEditAdd, so a caller can correct
    // the value and call Update again.
    void refusals()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(int, number);
        dao::DatabasePtr db = dbtest::createSample(AppPath("r.mdb"));
        DBTRY(dbtest::addPet(db, "Rex"); dbtest::addPet(db, "ángel");)
        // Through a recordset: the pet "Toby" gets the value.
        DBTRY({
            dao::RecordsetPtr rs =
                db->OpenRecordset("SELECT * FROM Pets WHERE Mascotas = ?", dao::dbOpenDynaset, 0, {QString("x")});
            rs->AddNew();
            rs->SetValue("Mascotas", "Toby");
            rs->SetValue("Peso", "10");
            rs->SetValue(field, value);
            QCOMPARE(VbErrorNumberOf([&] { rs->Update(); }), number);
            QCOMPARE(rs->EditMode(), number ? int(dao::dbEditAdd) : int(dao::dbEditNone));
        })
        // Through SQL, the same refusal (a case variant beyond ASCII is seen only by recordsets).
        if (number == 0 || value.toString() == QString::fromUtf8("ÁNGEL")) return;
        // The update needs a row of its own: giving "rEX" to Zeus collides with Rex, whereas
        // giving it to Rex himself would collide with nothing.
        dbtest::addPet(db, "Zeus");
        // A field name cannot be a parameter, so it is put into the statement in brackets, while
        // the value travels as one.
        QCOMPARE(VbErrorNumberOf([&] {
                     db->Execute(QStringLiteral("UPDATE Pets SET [%1] = ? WHERE Mascotas = 'Zeus'").arg(field),
                                 dao::dbFailOnError, {value});
                 }),
                 number);
    }

    // Keys made with Jet DDL through Execute ignore the case of text, as the keys of table
    // definitions do; keys on numbers and non-key fields are left alone.
    void ddlKeysIgnoreCase_data()
    {
        // Each row gives the statements to run, then the table and the field that receive three
        // spellings of the same text.
        QTest::addColumn<QStringList>("ddl");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("refused"); // a second row differing in case alone
        QTest::newRow("primary key on the field")
            << QStringList{"CREATE TABLE Claves (Nombre TEXT(20) PRIMARY KEY, Nota MEMO)"} << "Claves"
            << "Nombre" << true;
        QTest::newRow("primary key constraint")
            << QStringList{"CREATE TABLE Claves (Nombre TEXT(20), Nota MEMO, CONSTRAINT pk PRIMARY KEY (Nombre))"}
            << "Claves"
            << "Nombre" << true;
        // Here the table exists before its key does, so ignoring case has to come with the index
        // statement. The blanks in the names and the DESC must survive the translation.
        QTest::newRow("unique index, names with blanks")
            << QStringList{"CREATE TABLE [Mis Claves] ([Mi Nombre] VARCHAR(20), Nota MEMO, Veces LONG)",
                           "CREATE UNIQUE INDEX [Por nombre] ON [Mis Claves] ([Mi Nombre] DESC)"}
            << "Mis Claves"
            << "Mi Nombre" << true;
        // The text field is in no key, so its spellings may repeat. Veces gets 1 and 2 from the
        // recordset and Null from the SQL insert, which keeps the unique index on it out of the
        // way.
        QTest::newRow("unique index on a number, none on the text")
            << QStringList{"CREATE TABLE Claves (Nombre TEXT(20), Veces LONG)",
                           "CREATE UNIQUE INDEX v ON Claves (Veces)"}
            << "Claves"
            << "Nombre" << false;
        // A collation written in the statement wins over the default for keys, so the three
        // spellings are three different keys.
        QTest::newRow("own collation kept")
            << QStringList{"CREATE TABLE Claves (Nombre TEXT(20) COLLATE BINARY PRIMARY KEY)"} << "Claves"
            << "Nombre" << false;
    }
    // "Field Type" goes in first and must be accepted. "Field type" is only prepared inside the
    // block, so that its Update can be compared with the expected number afterwards. "FIELD TYPE"
    // then takes the SQL path, which must agree with the recordset.
    void ddlKeysIgnoreCase()
    {
        QFETCH(QStringList, ddl);
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(bool, refused);
        dao::DatabasePtr db = dao::CreateDatabase(AppPath("ddl.mdb"));
        dao::RecordsetPtr rs;
        DBTRY({
            for (const QString& statement : ddl)
                db->Execute(statement);
            rs = db->OpenRecordset(table, dao::dbOpenDynaset);
            rs->AddNew();
            rs->SetValue(field, "Field Type");
            if (rs->HasField("Veces")) rs->SetValue("Veces", 1);
            rs->Update();
            rs->AddNew();
            rs->SetValue(field, "Field type");
            if (rs->HasField("Veces")) rs->SetValue("Veces", 2);
        })
        const int number = refused ? jet::DuplicateKey : 0;
        QCOMPARE(VbErrorNumberOf([&] { rs->Update(); }), number);
        QCOMPARE(VbErrorNumberOf([&] {
                     db->Execute(QStringLiteral("INSERT INTO [%1] ([%2]) VALUES ('FIELD TYPE')").arg(table, field),
                                 dao::dbFailOnError);
                 }),
                 number);
    }

    // Separates two refusals that look alike: Null in a key gives NullInIndex, while Null in a
    // required field outside the key gives NullInRequired. For Notes the key is IDHistoria and the
    // required field IDPac.
    void nullInKeyIndex()
    {
        // The first Update fails for lack of IDHistoria, but the new row stays pending: setting 7
        // and calling Update again stores it with the IDPac given before. The SQL insert of 7 then
        // proves that it was stored. In the second block the refusal has to be added by the layer,
        // because SQLite by itself accepts NULL in a primary key that is not an integer one.
        dao::DatabasePtr db = dbtest::createSample(AppPath("k.mdb"));
        DBTRY({
            dao::RecordsetPtr rs = db->OpenRecordset("Notes", dao::dbOpenDynaset);
            rs->AddNew();
            rs->SetValue("IDPac", 1);
            QCOMPARE(VbErrorNumberOf([&] { rs->Update(); }), jet::NullInIndex);
            rs->SetValue("IDHistoria", 7);
            rs->Update();
            QCOMPARE(VbErrorNumberOf([&] { db->Execute("INSERT INTO Notes (IDHistoria, IDPac) VALUES (7, 2)"); }),
                     jet::DuplicateKey);
            QCOMPARE(VbErrorNumberOf([&] { db->Execute("INSERT INTO Notes (IDHistoria) VALUES (8)"); }),
                     jet::NullInRequired);
            QCOMPARE(VbErrorNumberOf([&] { db->Execute("INSERT INTO Notes (IDPac) VALUES (8)"); }), jet::NullInIndex);
        })
        // A primary key that is not required: the index still refuses Null.
        DBTRY({
            dao::TableDefPtr t = db->CreateTableDef("Agenda");
            t->AppendField(t->CreateField("Fecha", dao::dbDate));
            dao::Index ix = t->CreateIndex("Fecha");
            ix.Primary = ix.Unique = true;
            ix.CreateField("Fecha");
            t->AppendIndex(ix);
            db->AppendTableDef(t);
            QVERIFY(!db->TableDefs("Agenda")->FieldByName("Fecha").Required);
            QCOMPARE(VbErrorNumberOf([&] { db->Execute("INSERT INTO Agenda (Fecha) VALUES (NULL)"); }),
                     jet::NullInIndex);
            db->Execute("INSERT INTO Agenda (Fecha) VALUES (#12/20/2030#)");
            QCOMPARE(VbErrorNumberOf([&] { db->Execute("INSERT INTO Agenda (Fecha) VALUES (#12/20/2030#)"); }),
                     jet::DuplicateKey);
        })
    }

    // Values go in as the caller's types and are stored so that any SQLite tool reads them.
    void storageForOtherTools()
    {
        // Writes through the layer, then reads and writes through plain SQLite. The second half
        // would fail if the schema used a function or collation that only the layer's connections
        // register.
        const QString path = AppPath("t.mdb");
        DBTRY({
            dao::DatabasePtr db = dbtest::createSample(path);
            dao::RecordsetPtr rs = db->OpenRecordset("Pets");
            rs->AddNew();
            rs->SetValue("Mascotas", "Rex");
            rs->SetValue("BirthDate", QDate(2020, 3, 15));
            rs->SetValue("NoDepurable", true);
            rs->Update();
            rs->AddNew();
            rs->SetValue("Mascotas", "Misi");
            rs->SetValue("BirthDate", QDateTime(QDate(2021, 12, 1), QTime(9, 30)));
            rs->SetValue("NoDepurable", false);
            rs->Update();
            rs->MoveFirst();
            QCOMPARE(rs->Value("BirthDate").toDateTime(), QDateTime(QDate(2020, 3, 15), QTime(0, 0)));
            QCOMPARE(rs->Value("NoDepurable"), QVariant(true));
            QCOMPARE(CInt(rs->Value("NoDepurable")), -1); // read as a number, Jet's True
            db->Execute("UPDATE Pets SET NoDepurable = True WHERE Mascotas = 'Misi'");
            db->Execute("INSERT INTO Pets (Mascotas, Peso, NoDepurable) VALUES ('Kira', '2', True)");
            QCOMPARE(VbErrorNumberOf([&] {
                         // The mismatch is raised when the value is set, not at Update, so the
                         // edit is still open afterwards and has to be cancelled.
                         rs->Edit();
                         rs->SetValue("BirthDate", "no es fecha");
                     }),
                     int(vberr::TypeMismatch));
            rs->CancelUpdate();
            db->Close();
        })
        RawDb raw(path);
        // A date at midnight is stored without a time, and the layer reads it back as midnight.
        // With a time, as for Misi, the text has seconds too. Both forms sort correctly as text.
        QCOMPARE(raw.text("SELECT BirthDate FROM Pets WHERE Mascotas = 'Rex'"), QString("2020-03-15"));
        QCOMPARE(raw.text("SELECT BirthDate FROM Pets WHERE Mascotas = 'Misi'"), QString("2021-12-01 09:30:00"));
        // True is stored as 1, although CInt gives -1 for it. The three rows got it in three ways:
        // Rex by recordset, Misi by an UPDATE after starting as False, Kira by an INSERT.
        QCOMPARE(raw.text("SELECT group_concat(NoDepurable) FROM Pets"), QString("1,1,1"));
        // Another tool reads, sorts and writes without any function or collation of the layer.
        QCOMPARE(raw.text("SELECT group_concat(Mascotas) FROM (SELECT Mascotas FROM Pets ORDER BY Mascotas)"),
                 QString("Kira,Misi,Rex"));
        QCOMPARE(raw.exec("INSERT INTO Pets (Mascotas, Peso) VALUES ('Toby', '3')"), SQLITE_OK);
        // The key's disregard for case is part of the file itself, so it binds other tools as
        // well.
        QCOMPARE(raw.exec("INSERT INTO Pets (Mascotas, Peso) VALUES ('TOBY', '3')"), SQLITE_CONSTRAINT);
        // The name has 28 characters and the field holds 21. SQLite does not enforce declared
        // lengths, so only a constraint in the schema can refuse it.
        QCOMPARE(raw.exec("INSERT INTO Pets (Mascotas, Peso) VALUES ('Larguísimo nombre de mascota', '3')"),
                 SQLITE_CONSTRAINT);
        QCOMPARE(raw.text("PRAGMA integrity_check"), QString("ok"));
        QCOMPARE(raw.text("PRAGMA journal_mode"), QString("delete"));
    }

    // A file another tool left in WAL mode is used in the rollback journal again.
    void walFileBackToRollbackJournal_data()
    {
        // Both ways of opening are tried because leaving WAL mode requires that no other
        // connection is using the file.
        QTest::addColumn<bool>("exclusive");
        QTest::newRow("shared open") << false;
        QTest::newRow("exclusive open") << true;
    }
    // WAL mode is recorded in the file's header, so an open that did nothing about it would carry
    // on in that mode.
    void walFileBackToRollbackJournal()
    {
        QFETCH(bool, exclusive);
        const QString path = AppPath("w.mdb");
        DBTRY(dbtest::createSample(path)->Close();)
        {
            // The block closes the plain connection before the layer opens the file. Left open, it
            // could keep the journal mode from being changed.
            RawDb raw(path);
            QCOMPARE(raw.text("PRAGMA journal_mode = WAL"), QString("wal"));
        }
        // The "-wal" file is looked for after a write and before Close, since SQLite normally
        // deletes it when the last connection closes.
        DBTRY({
            dao::DatabasePtr db = dao::OpenDatabase(path, exclusive);
            dbtest::addPet(db, "Rex");
            QVERIFY(!QFile::exists(path + "-wal"));
            db->Close();
        })
        RawDb raw(path);
        QCOMPARE(raw.text("PRAGMA journal_mode"), QString("delete"));
        QCOMPARE(raw.text("SELECT Mascotas FROM Pets"), QString("Rex"));
    }

    // SQLite has no statement that changes a column's type, so widening Sexo from 1 to 15 has to
    // be shown to keep everything else: its zero-length setting, the eight fields, the place of
    // Foto (7, counted from 0), the unique name and the counter. Adding "FOTO" after "Foto" is
    // refused because field names ignore case.
    void appendFieldAndAlterColumn()
    {
        // The counter goes like this: Rex gets 1, Misi gets 2 and is deleted, the refused "REX"
        // uses up 3, and Toby gets 4. A counter worked out from the highest stored number would
        // give 2 instead.
        DBTRY({
            dao::DatabasePtr db = dbtest::createSample(AppPath("a.mdb"));
            dbtest::addPet(db, "Rex");
            dbtest::addPet(db, "Misi");
            db->Execute("DELETE FROM Pets WHERE Mascotas = 'Misi'");
            dao::TableDefPtr t = db->TableDefs("Pets");
            dao::Field foto = t->CreateField("Foto", dao::dbText, 50);
            foto.AllowZeroLength = true;
            t->AppendField(foto);
            QCOMPARE(VbErrorNumberOf([&] { t->AppendField(t->CreateField("FOTO", dao::dbText, 50)); }),
                     jet::FieldExists);
            dao::RecordsetPtr rs = db->OpenRecordset("Pets");
            QCOMPARE(rs->FieldNames().last(), QString("Foto"));
            QVERIFY(dao::IsNull(rs->Value("Foto")));
            rs->Close();

            // Widening a text field keeps rows, indexes and the counter.
            db->Execute("ALTER TABLE Pets ALTER COLUMN Sexo TEXT(15)", dao::dbFailOnError);
            const dao::Field sexo = db->TableDefs("Pets")->FieldByName("Sexo");
            QCOMPARE(sexo.Size, 15);
            QVERIFY(sexo.AllowZeroLength);
            QCOMPARE(db->TableDefs("Pets")->Fields().size(), 8);
            QCOMPARE(db->TableDefs("Pets")->FieldByName("Foto").OrdinalPosition, 7);
            QCOMPARE(VbErrorNumberOf([&] { dbtest::addPet(db, "REX"); }), jet::DuplicateKey);
            // The number shown by the refused AddNew is not given again.
            QCOMPARE(dbtest::addPet(db, "Toby"), 4);

            // Zero-length text allowed afterwards on a stored field.
            QCOMPARE(VbErrorNumberOf([&] { db->Execute("UPDATE Pets SET Peso = '' WHERE Mascotas = 'Rex'"); }),
                     jet::ZeroLength);
            db->TableDefs("Pets")->SetAllowZeroLength("Peso", true);
            db->Execute("UPDATE Pets SET Peso = '' WHERE Mascotas = 'Rex'");
            QCOMPARE(db->RecordsAffected(), 1LL);
            QVERIFY(db->TableDefs("Pets")->FieldByName("Peso").AllowZeroLength);
        })
    }

    // Rex and Misi have 1 and 2. After the reseed to 100, Toby and Zeus get 100 and 101.
    void counterReseed()
    {
        dao::DatabasePtr db = dbtest::createSample(AppPath("c.mdb"));
        DBTRY({
            dbtest::addPet(db, "Rex");
            dbtest::addPet(db, "Misi");
            db->Execute("ALTER TABLE Pets ALTER COLUMN IDPac COUNTER (100,1)", dao::dbFailOnError);
            QCOMPARE(dbtest::addPet(db, "Toby"), 100);
            QCOMPARE(dbtest::addPet(db, "Zeus"), 101);
        })
        // A counter below the highest number would give duplicates: refused.
        QCOMPARE(VbErrorNumberOf([&] { db->Execute("ALTER TABLE Pets ALTER COLUMN IDPac COUNTER (5,1)", 128); }),
                 jet::InvalidFieldType);
        // Refused for another reason than the 5 above: Mascotas is a text field and cannot become
        // a counter, whatever its seed.
        QCOMPARE(VbErrorNumberOf([&] { db->Execute("ALTER TABLE Pets ALTER COLUMN Mascotas COUNTER (500,1)", 128); }),
                 jet::InvalidFieldType);
        // 102 shows that neither refused statement moved the counter.
        QCOMPARE(dbtest::addPet(db, "Kira"), 102);
    }

    // Fills the file with 50 pets of 4000 characters each and deletes 40 of them. Deleted rows
    // leave free pages inside the file, so only the compacted copy gets smaller, and the last
    // check wants it below half the size. Compaction is refused while the database is open, hence
    // the Close before copying.
    void compactAndCopy()
    {
        const QString path = AppPath("MIRVODAT.MDB");
        DBTRY({
            dao::DatabasePtr db = dbtest::createSample(path);
            dao::RecordsetPtr rs = db->OpenRecordset("Pets");
            for (int i = 0; i < 50; ++i) {
                rs->AddNew();
                rs->SetValue("Mascotas", QStringLiteral("Pet %1").arg(i));
                // Long notes make the deleted rows weigh more than the fixed cost of the schema,
                // so that the comparison of sizes at the end is clear.
                rs->SetValue("Notas", QString(4000, QChar('a' + i % 26)));
                rs->Update();
            }
            db->Execute("DELETE FROM Pets WHERE IDPac > 10");
            QCOMPARE(VbErrorNumberOf([&] { dao::CompactDatabase(path, AppPath("MIRVODAT.BAK")); }),
                     jet::ExclusiveByOther);
            db->Close();
        })
        QVERIFY(QFile::copy(path, AppPath("MIRVODAT.CPY")));
        // A plain copy of the closed file is a complete database: it opens under another name and
        // extension with the ten remaining pets. It then serves as an existing target, which
        // compaction refuses to overwrite.
        DBTRY({
            dao::DatabasePtr copy = dao::OpenDatabase(AppPath("MIRVODAT.CPY"));
            QCOMPARE(copy->TableDefs("Pets")->RecordCount(), 10LL);
            copy->Close();
        })
        QCOMPARE(VbErrorNumberOf([&] { dao::CompactDatabase(path, AppPath("MIRVODAT.CPY")); }), jet::DatabaseExists);
        QCOMPARE(VbErrorNumberOf([&] { dao::CompactDatabase(AppPath("NADA.MDB"), AppPath("x.mdb")); }),
                 jet::FileNotFound);
        // The counter is carried over separately from the rows: the highest pet left has number
        // 10, but the new one gets 51, because 50 had been given before the deletion.
        DBTRY({
            dao::CompactDatabase(path, AppPath("compacta.mdb"), dao::dbLangGeneral, dao::dbVersion40 | dao::dbEncrypt);
            dao::DatabasePtr c = dao::OpenDatabase(AppPath("compacta.mdb"));
            QCOMPARE(c->Version(), QString("4.0"));
            QCOMPARE(c->TableDefs("Pets")->RecordCount(), 10LL);
            QCOMPARE(c->TableDefs("Pets")->Indexes().size(), 2);
            // The counter goes on after the highest number ever given.
            QCOMPARE(dbtest::addPet(c, "Nuevo"), 51);
        })
        QVERIFY(QFileInfo(AppPath("compacta.mdb")).size() * 2 < QFileInfo(path).size());
    }

    // Goes through the global calls first and the database's own calls after them, and ends with
    // both refusing to finish a transaction that was not begun.
    void transactions()
    {
        dao::DatabasePtr db = dbtest::createSample(AppPath("tx.mdb"));
        // By name the order is Misi, Rex, Toby, so the recordset edits Misi and deletes Toby, and
        // the rollback must undo these along with the UPDATE. In the nested part the inner
        // rollback brings back only Misi, and the outer commit keeps Toby deleted, which leaves 2
        // pets.
        DBTRY({
            for (const char* n : {"Rex", "Misi", "Toby"})
                dbtest::addPet(db, n);
            dao::BeginTrans();
            db->Execute("UPDATE Pets SET NoDepurable = True WHERE Mascotas <> 'Rex'");
            QCOMPARE(db->RecordsAffected(), 2LL);
            dao::RecordsetPtr rs = db->OpenRecordset("SELECT * FROM Pets ORDER BY Mascotas", dao::dbOpenDynaset);
            rs->Edit();
            rs->SetValue("Sexo", "H");
            rs->Update();
            rs->MoveLast();
            rs->Delete();
            dao::Rollback();
            QCOMPARE(db->OpenRecordset("SELECT * FROM Pets WHERE NoDepurable = True")->RecordCount(), 0);
            QCOMPARE(db->TableDefs("Pets")->RecordCount(), 3LL);
            QVERIFY(dao::IsNull(db->OpenRecordset("SELECT Sexo FROM Pets WHERE Mascotas = 'Misi'")->Value(0)));

            db->BeginTrans();
            db->Execute("DELETE FROM Pets WHERE Mascotas = 'Toby'");
            db->BeginTrans(); // nested
            db->Execute("DELETE FROM Pets WHERE Mascotas = 'Misi'");
            db->Rollback();
            db->CommitTrans();
            QCOMPARE(db->TableDefs("Pets")->RecordCount(), 2LL);
            QVERIFY(!db->InTransaction());
        })
        QCOMPARE(VbErrorNumberOf([&] { db->CommitTrans(); }), jet::NoTransaction);
        QCOMPARE(VbErrorNumberOf([&] { dao::Rollback(); }), jet::NoTransaction);
    }

    // A write transaction holds the file from its start: another one waits for it (3186 when it
    // does not end in time), and so does a reading, so that nothing can refuse its commit.
    void writeTransactionHoldsTheFile()
    {
        // Two connections to one file stand in for two users.
        dao::DatabasePtr db = dbtest::createSample(AppPath("wt.mdb"));
        dao::DatabasePtr other = dao::OpenDatabase(AppPath("wt.mdb"));
        // The timeout belongs to the layer and not to one connection, so it is remembered here and
        // put back at the end. The short one keeps the expected refusals from slowing the test.
        const int timeout = dao::LockTimeout();
        dao::SetLockTimeout(100);
        // A refused BeginWriteTrans must leave no transaction behind on that connection. A plain
        // BeginTrans succeeds because it does not take the file yet; it is the reading after it
        // that meets the lock. The nested rollback gives nothing free, and once the outer commit
        // has ended, the other connection gets the file and finds Pets empty.
        DBTRY({
            dbtest::addPet(db, "Rex");
            db->BeginWriteTrans();
            QCOMPARE(VbErrorNumberOf([&] { other->BeginWriteTrans(); }), jet::RecordLocked);
            QVERIFY(!other->InTransaction());
            other->BeginTrans();
            QCOMPARE(VbErrorNumberOf([&] { other->OpenRecordset("SELECT Mascotas FROM Pets", dao::dbOpenSnapshot); }),
                     jet::RecordLocked);
            other->Rollback();
            db->Execute("DELETE FROM Pets");
            db->BeginWriteTrans(); // nested
            db->Rollback();
            db->CommitTrans();
            other->BeginWriteTrans();
            QVERIFY(other->OpenRecordset("SELECT Mascotas FROM Pets", dao::dbOpenSnapshot)->IsEOF());
            other->CommitTrans();
        })
        dao::SetLockTimeout(timeout);
    }

    // CloseAllDatabases closes databases and recordsets that callers still hold. Their pointers
    // remain usable, and later calls give NotOpen instead of reaching a closed connection.
    void closeAll()
    {
        dao::DatabasePtr db = dbtest::createSample(AppPath("ca.mdb"));
        dao::DatabasePtr other = dao::OpenDatabase(AppPath("ca.mdb"));
        dao::RecordsetPtr rs = other->OpenRecordset("Pets");
        // A second owner of the same recordset, not a second recordset, which is why the list of
        // open ones below has size 1.
        dao::RecordsetPtr owner2 = rs; // shared by two owners
        QCOMPARE(dao::OpenDatabases().size(), 2);
        QCOMPARE(other->Recordsets().size(), 1);
        rs = other->OpenRecordset("Notes"); // reassigning one owner closes nothing
        QVERIFY(owner2->IsOpen());
        dao::CloseAllDatabases();
        QVERIFY(!db->IsOpen());
        QVERIFY(!owner2->IsOpen());
        // Recordsets are closed along with their database, so both kinds of object answer with the
        // same number.
        QCOMPARE(VbErrorNumberOf([&] { owner2->MoveFirst(); }), jet::NotOpen);
        QCOMPARE(VbErrorNumberOf([&] { db->Execute("DELETE FROM Pets"); }), jet::NotOpen);
        QCOMPARE(dao::OpenDatabases().size(), 0);
        // An exclusive open succeeds only when nobody holds the file, so it proves that both
        // connections really let go of it.
        DBTRY(dao::OpenDatabase(AppPath("ca.mdb"), true)->Close();)
    }

    // Typed text never changes a statement: quotes, brackets and wildcards travel as values.
    void typedTextThroughParameters_data()
    {
        // Each text would mean something if it were pasted into a statement: the end of a literal,
        // a field name, a pattern, a second statement or a date.
        QTest::addColumn<QString>("typed");
        QTest::newRow("quote") << "O'Brien";
        QTest::newRow("double quote") << "Rex \"el\"";
        QTest::newRow("brackets") << "[Mascotas]";
        // Mixes Jet's wildcards with those of SQLite's LIKE, so escaping has to cover both sets.
        QTest::newRow("wildcards") << "*?#%_";
        QTest::newRow("statement") << "x'; DROP TABLE Pets; --";
        QTest::newRow("date-like") << "#12/20/2030#";
    }
    // The name is cut to 21 characters because Mascotas refuses more: the DROP TABLE text has 23.
    // Notas takes it whole, and the comparisons for equality and LIKE use that full text. Rex is
    // pet 1, so FindFirst must stop at 2. The list of tables at the end shows that nothing in the
    // text was run.
    void typedTextThroughParameters()
    {
        QFETCH(QString, typed);
        DBTRY({
            dao::DatabasePtr db = dbtest::createSample(AppPath("p.mdb"));
            dbtest::addPet(db, "Rex");
            db->Execute("INSERT INTO Pets (Mascotas, Notas) VALUES (?, ?)", dao::dbFailOnError,
                        {typed.left(21), typed});
            QCOMPARE(db->RecordsAffected(), 1LL);
            dao::RecordsetPtr rs = db->OpenRecordset("SELECT * FROM Pets WHERE Notas = ? OR Mascotas = ?",
                                                     dao::dbOpenDynaset, 0, {typed, QString("nadie")});
            QCOMPARE(rs->RecordCount(), 1);
            QCOMPARE(rs->Value("Notas").toString(), typed);
            dao::RecordsetPtr all = db->OpenRecordset("SELECT * FROM Pets ORDER BY IDPac", dao::dbOpenDynaset);
            all->FindFirst("Mascotas = ?", {typed.left(21)});
            QVERIFY(!all->NoMatch());
            QCOMPARE(all->Value("IDPac").toInt(), 2);
            // Inside a LIKE pattern, escaped, the text matches itself and nothing else.
            dao::RecordsetPtr like = db->OpenRecordset("SELECT * FROM Pets WHERE Notas Like ?", dao::dbOpenSnapshot, 0,
                                                       {"*" + dao::LikeEscape(typed) + "*"});
            QCOMPARE(like->RecordCount(), 1);
            QCOMPARE(db->TableNames(), QStringList({"Pets", "Notes"}));
        })
    }

    // A misspelt name, bracketed or not, is an unknown name (3061), never a text that matches
    // nothing; double-quoted Jet texts still compare as texts.
    void unknownNamesRefused_data()
    {
        // SQLite takes a double-quoted name that matches no column for a text. If a bracketed name
        // were simply passed on in double quotes, a misspelling would compare two texts and find
        // nothing, without any error.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("number");
        QTest::newRow("bracketed") << "SELECT * FROM Pets WHERE [Mascota] = 'Rex'" << jet::TooFewParameters;
        QTest::newRow("bare") << "SELECT * FROM Pets WHERE Mascota = 'Rex'" << jet::TooFewParameters;
        QTest::newRow("double-quoted text") << "SELECT * FROM Pets WHERE Mascotas = \"Rex\"" << 0;
    }
    // The inner comparison is reached only when the query opens, so the rows with a number stop
    // before it. The accepted row must find Rex, which proves that the quoted text was compared as
    // a text.
    void unknownNamesRefused()
    {
        QFETCH(QString, sql);
        QFETCH(int, number);
        dao::DatabasePtr db = dbtest::createSample(AppPath("u.mdb"));
        DBTRY(dbtest::addPet(db, "Rex");)
        QCOMPARE(VbErrorNumberOf([&] { QCOMPARE(db->OpenRecordset(sql, dao::dbOpenSnapshot)->RecordCount(), 1); }),
                 number);
    }

    // A lookup index serves queries on its field, twice built is once, is no Jet index (listed
    // nowhere, refuses nothing) and is never attempted on a read-only file.
    void lookupIndex()
    {
        // Two notes share IDPac 7, which a unique index would not allow. The second call also
        // returns true, and the table definition goes on listing one index. On the read-only
        // connection the answer is false instead of an error, so a caller can ask without first
        // checking how the file was opened.
        const QString path = AppPath("l.mdb");
        DBTRY({
            dao::DatabasePtr db = dbtest::createSample(path);
            db->Execute("INSERT INTO Notes (IDHistoria, IDPac) VALUES (1, 7), (2, 7)");
            QVERIFY(db->EnsureLookupIndex("Notes", "IDPac"));
            QVERIFY(db->EnsureLookupIndex("Notes", "IDPac"));
            QCOMPARE(db->TableDefs("Notes")->Indexes().size(), 1);
            QCOMPARE(db->OpenRecordset("SELECT * FROM Notes WHERE IDPac = 7", dao::dbOpenSnapshot)->RecordCount(), 2);
            db->Close();
            dao::DatabasePtr ro = dao::OpenDatabase(path, false, true);
            QVERIFY(!ro->EnsureLookupIndex("Pets", "Sexo"));
            ro->Close();
        })
        RawDb raw(path);
        // Done by hand because RawDb::text reads only the first column of the first row.
        sqlite3_stmt* st = nullptr; // the plan's detail is its fourth column
        sqlite3_prepare_v2(raw.db, "EXPLAIN QUERY PLAN SELECT * FROM Notes WHERE IDPac = 7", -1, &st, nullptr);
        QString plan;
        // A plan can have several rows, so their details are joined before searching.
        while (sqlite3_step(st) == SQLITE_ROW)
            plan += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
        sqlite3_finalize(st);
        // SELECT * needs columns that are not in the index, so SQLite words the plan as "USING
        // INDEX" and not as a covering one. A full scan would not contain these words, and the
        // plan is printed if the check fails.
        QVERIFY2(plan.contains("USING INDEX"), qPrintable(plan));
        // Confirms in the file itself that the request on the read-only connection created nothing
        // for Pets.
        QCOMPARE(raw.text("SELECT count(*) FROM sqlite_master WHERE tbl_name = 'Pets' AND name LIKE '%lookup%'"), "0");
    }
};

// Q_OBJECT stands in a .cpp file here, so the code generated by moc has to be included after the
// complete class, as the last line does.
MIRVO_TEST_CLASS(DatabaseTest)
#include "tst_database.moc"
