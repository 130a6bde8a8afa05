/*
 * Checks the two database files as EnsureDatabases leaves them, the lock files it clears away, and
 * how creation failures and closing are handled. Table layouts are turned into text lines and
 * compared with expected lines, then pairs of records are written to see which rules refuse the
 * second one and with what error number. The remaining tests remove, block or pre-create files
 * before calling the creation functions, and read the outcome from Prog(), from ProgramEnded(),
 * from the recorded message boxes and from file digests. Paths and flags in Prog() are shared
 * state, so tests that look at NewDbCreated after an earlier creation clear it first.
 */
#include "core/globals.h"
#include "datastore/schema.h"
#include "support/faults.h"
#include "fixtures.h"
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/endprogram.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace dao;

// Qt Test runs a slot once for each row of the matching _data slot, and init() before each of
// those runs, so a row must build what it needs and cannot count on the one before it.
class SchemaTest : public mirvotest::ProgramTest {
    Q_OBJECT
    QString dir;

    // Turns a field into one comparable line, with booleans as 1 or 0. The size is kept for text
    // fields only and given as 0 for the rest, so the size an engine reports for a date or memo
    // field does not affect the comparison.
    static QString describe(const Field& f)
    {
        return QStringLiteral("%1 type=%2 size=%3 req=%4 zl=%5 auto=%6")
            .arg(f.Name)
            .arg(f.Type)
            .arg(f.Type == dbText ? f.Size : 0)
            .arg(f.Required)
            .arg(f.AllowZeroLength)
            .arg((f.Attributes & dbAutoIncrField) != 0);
    }
    // The index lines in tables_data are written by hand in exactly this format, so a change here
    // has to be repeated there. Several fields would appear joined by commas in index order.
    static QString describe(const Index& i)
    {
        return QStringLiteral("%1 on %2 primary=%3 unique=%4 required=%5")
            .arg(i.Name, i.Fields.join(','))
            .arg(i.Primary)
            .arg(i.Unique)
            .arg(i.Required);
    }
    // Builds the expected line by filling a Field and passing it through describe(), so both sides
    // of the comparison share one format. For example, f("Sexo", dbText, 1, false, true) ends in
    // "size=1 req=0 zl=1 auto=0".
    static QString f(const char* name, int type, int size, bool req, bool zl, bool autoNumber = false)
    {
        Field fd;
        fd.Name = QString::fromLatin1(name);
        fd.Type = type;
        fd.Size = size;
        fd.Required = req;
        fd.AllowZeroLength = zl;
        // describe() tests just the dbAutoIncrField bit, so other attribute bits on a real field
        // make no difference to the result.
        fd.Attributes = autoNumber ? dbAutoIncrField : 0;
        return describe(fd);
    }

private slots:
    // The tests append file names directly to dir, so it has to end with a separator.
    void init()
    {
        ProgramTest::init();
        dir = AppFolder();
        fixtures::setPaths();
    }

    void tables_data()
    {
        QTest::addColumn<bool>("main");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("indexes");
        // Propietario is neither required nor open to empty text: it may be left out, but "" is
        // refused. Mascotas is required and unique without being the primary key; IDPac, the
        // primary key, is the only auto-number in these tables.
        QTest::newRow("Identificacion")
            << true << "Identificacion"
            << QStringList{f("IDPac", dbLong, 0, false, false, true),  f("Mascotas", dbText, 21, true, false),
                           f("BirthDate", dbDate, 0, false, false),    f("Sexo", dbText, 1, false, true),
                           f("Especie", dbText, 10, false, true),      f("Raza", dbText, 25, false, true),
                           f("Color", dbText, 15, false, true),        f("Peso", dbText, 4, false, true),
                           f("Propietario", dbText, 35, false, false), f("Domicilio", dbText, 210, false, true),
                           f("Tel", dbText, 100, false, true),         f("Notas", dbMemo, 0, false, true),
                           f("ProxCita", dbText, 16, false, true),     f("NoDepurable", dbBoolean, 0, false, false),
                           f("Foto", dbText, 50, false, true),         f("Aviso", dbText, 210, false, true)}
            << QStringList{"IDPac on IDPac primary=1 unique=1 required=0",
                           "Mascotas on Mascotas primary=0 unique=1 required=0"};
        // IDPac is required but has no index here, which lets one pet have many notes. IDHistoria
        // is not an auto-number, so whoever adds a note must supply its key.
        QTest::newRow("Historias") << true << "Historias"
                                   << QStringList{f("IDHistoria", dbLong, 0, true, false),
                                                  f("IDPac", dbLong, 0, true, false),
                                                  f("FechaDeLaHistoria", dbDate, 0, false, false),
                                                  f("HoraDeLaHistoria", dbText, 5, false, true),
                                                  f("Historia", dbMemo, 0, false, true),
                                                  f("HistoriaT", dbMemo, 0, false, true),
                                                  f("Diagnostico", dbText, 210, false, true),
                                                  f("Tratamiento", dbMemo, 0, false, true),
                                                  f("Imagenes", dbMemo, 0, false, false),
                                                  f("NoDepurable", dbBoolean, 0, false, false),
                                                  f("PrimeraVez", dbBoolean, 0, false, false)}
                                   << QStringList{"IDHistoria on IDHistoria primary=1 unique=1 required=0"};
        QTest::newRow("Agenda") << true << "Agenda"
                                << QStringList{f("Fecha", dbDate, 0, false, false), f("Citas", dbMemo, 0, false, true)}
                                << QStringList{"Fecha on Fecha primary=1 unique=1 required=0"};
        // The primary index is itself marked required while the field is not, so a missing name is
        // refused by the index, with 3058 and not the 3314 of a required field.
        QTest::newRow("Farmacos") << false << "Farmacos" << QStringList{f("NombreComercial", dbText, 50, false, false),
                                                                        f("NombreGenerico", dbText, 50, false, true),
                                                                        f("Descripcion", dbMemo, 0, false, true),
                                                                        f("Contraindicaciones", dbMemo, 0, false, true),
                                                                        f("Presentacion", dbMemo, 0, false, true),
                                                                        f("Laboratorio", dbText, 20, false, true)}
                                  << QStringList{"NombreComercial on NombreComercial primary=1 unique=1 required=1"};
    }
    void tables()
    {
        QFETCH(bool, main);
        QFETCH(QString, table);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, indexes);
        EnsureDatabases();
        DatabasePtr db = OpenDatabase(main ? Prog().MainDbPath : Prog().FarmacosDbPath, false, true);
        // The whole list is compared, order included, so an extra table fails the test just as a
        // missing one does.
        QCOMPARE(db->TableNames(),
                 main ? QStringList({"Identificacion", "Historias", "Agenda"}) : QStringList({"Farmacos"}));
        TableDefPtr def = db->TableDefs(table);
        QStringList gotFields;
        for (const Field& fd : def->Fields())
            gotFields << describe(fd);
        // Field order counts as part of the layout, so these lines are compared unsorted.
        QCOMPARE(gotFields, fields);
        QStringList gotIndexes;
        for (const Index& i : def->Indexes())
            gotIndexes << describe(i);
        // The order in which indexes are listed is not part of the check, so both lists are sorted
        // before they are compared.
        gotIndexes.sort();
        indexes.sort();
        QCOMPARE(gotIndexes, indexes);
        db->Close();
    }

    // The rules the other parts of the program rely on, each refusal with its Jet number.
    void refusals_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QVariantMap>("first");
        QTest::addColumn<QVariantMap>("second");
        // The number is what adding the second record raises. The first record must be accepted in
        // every row, because it is added outside the try block.
        QTest::addColumn<int>("number"); // 0: accepted
        const QVariantMap rex{{"Mascotas", "REX"}, {"Propietario", "Ana"}};
        // "REX" and "Rex" count as the same key, so the unique index on Mascotas ignores case.
        QTest::newRow("same pet name, other case")
            << "Identificacion" << rex << QVariantMap{{"Mascotas", "Rex"}, {"Propietario", "Luis"}} << 3022;
        QTest::newRow("pet without a name") << "Identificacion" << rex << QVariantMap{{"Propietario", "Luis"}} << 3314;
        QTest::newRow("empty pet name") << "Identificacion" << rex
                                        << QVariantMap{{"Mascotas", ""}, {"Propietario", "Luis"}} << 3315;
        QTest::newRow("empty owner") << "Identificacion" << rex << QVariantMap{{"Mascotas", "Tom"}, {"Propietario", ""}}
                                     << 3315;
        // Mascotas holds 21 characters, so 22 is the shortest length that is refused.
        QTest::newRow("pet name too long")
            << "Identificacion" << rex << QVariantMap{{"Mascotas", QString(22, 'a')}, {"Propietario", "Luis"}} << 3163;
        // Propietario is left out on purpose: this row also shows that a pet with no owner value
        // is accepted, while the row with an empty owner gets 3315.
        QTest::newRow("empty texts allowed")
            << "Identificacion" << rex
            << QVariantMap{{"Mascotas", "Tom"}, {"Sexo", ""}, {"Especie", ""}, {"Raza", ""},
                           {"Color", ""},       {"Peso", ""}, {"Tel", ""},     {"Domicilio", ""},
                           {"Notas", ""},       {"Foto", ""}, {"Aviso", ""}}
            << 0;
        const QVariantMap note{{"IDHistoria", 1}, {"IDPac", 5}};
        // IDHistoria is both a required field and the primary key, and the missing key is what
        // gets reported: 3058. IDPac in the next row is only a required field, so its absence
        // gives 3314.
        QTest::newRow("note without key") << "Historias" << note << QVariantMap{{"IDPac", 5}} << 3058;
        QTest::newRow("note without pet") << "Historias" << note << QVariantMap{{"IDHistoria", 2}} << 3314;
        QTest::newRow("second note of a pet, empty texts")
            << "Historias" << note
            << QVariantMap{{"IDHistoria", 2}, {"IDPac", 5},        {"HoraDeLaHistoria", ""}, {"Historia", ""},
                           {"HistoriaT", ""}, {"Diagnostico", ""}, {"Tratamiento", ""}}
            << 0;
        QTest::newRow("same note key") << "Historias" << note << QVariantMap{{"IDHistoria", 1}, {"IDPac", 6}} << 3022;
        // Imagenes may be absent, as in the accepted second note above, but not empty; a note
        // without images has to leave the field unset.
        QTest::newRow("empty image list")
            << "Historias" << note << QVariantMap{{"IDHistoria", 2}, {"IDPac", 5}, {"Imagenes", ""}} << 3315;
        QTest::newRow("same day twice") << "Agenda" << QVariantMap{{"Fecha", QDate(2025, 1, 2)}}
                                        << QVariantMap{{"Fecha", QDate(2025, 1, 2)}} << 3022;
        QTest::newRow("empty day list allowed") << "Agenda" << QVariantMap{{"Fecha", QDate(2025, 1, 2)}}
                                                << QVariantMap{{"Fecha", QDate(2025, 1, 3)}, {"Citas", ""}} << 0;
        const QVariantMap drug{{"NombreComercial", "Amoxil"}};
        QTest::newRow("same drug, other case")
            << "Farmacos" << drug << QVariantMap{{"NombreComercial", "AMOXIL"}} << 3022;
        QTest::newRow("drug without a name") << "Farmacos" << drug << QVariantMap{{"Laboratorio", "X"}} << 3058;
        QTest::newRow("empty drug name") << "Farmacos" << drug << QVariantMap{{"NombreComercial", ""}} << 3315;
    }
    void refusals()
    {
        QFETCH(QString, table);
        QFETCH(QVariantMap, first);
        QFETCH(QVariantMap, second);
        QFETCH(int, number);
        EnsureDatabases();
        DatabasePtr db = OpenDatabase(table == "Farmacos" ? Prog().FarmacosDbPath : Prog().MainDbPath);
        RecordsetPtr rs = db->OpenRecordset(table, dbOpenDynaset);
        // A refusal may come from SetValue or from Update. Both run inside the lambda, so the try
        // block around the second call catches either one.
        auto add = [&](const QVariantMap& values) {
            rs->AddNew();
            for (auto it = values.begin(); it != values.end(); ++it)
                rs->SetValue(it.key(), it.value());
            rs->Update();
        };
        add(first);
        int got = 0;
        try {
            add(second);
        } catch (const VbError& e) {
            got = e.number();
            // The refused record is still pending after the error; dropping it ends the AddNew
            // before the count is read.
            rs->CancelUpdate();
        }
        QCOMPARE(got, number);
        // Two records if the second was accepted, otherwise only the first: a refusal must leave
        // nothing behind.
        QCOMPARE(rs->RecordCount(), number == 0 ? 2 : 1);
        db->Close();
    }

    void ensureCreatesWhatIsMissing_data()
    {
        QTest::addColumn<bool>("mainThere");
        QTest::addColumn<bool>("drugsThere");
        QTest::newRow("both present") << true << true;
        QTest::newRow("drugs missing") << true << false;
        QTest::newRow("main missing") << false << true;
        QTest::newRow("both missing") << false << false;
    }
    void ensureCreatesWhatIsMissing()
    {
        QFETCH(bool, mainThere);
        QFETCH(bool, drugsThere);
        EnsureDatabases();
        // The pet sets this file apart from a newly created one, so a main database that was
        // wrongly replaced would show in the digest, and a recreated one shows as having no rows.
        fixtures::addPet(fixtures::openMain(), "Firulais");
        // Everything is closed before files are removed or digested, so no open handle interferes
        // with either.
        CloseAllDAO();
        if (!mainThere) QFile::remove(Prog().MainDbPath);
        if (!drugsThere) QFile::remove(Prog().FarmacosDbPath);
        const QByteArray mainBefore = fixtures::digest(Prog().MainDbPath);
        const QByteArray drugsBefore = fixtures::digest(Prog().FarmacosDbPath);
        // The first EnsureDatabases call created the main file and set this flag; without the
        // reset, the check below would see that earlier creation.
        Prog().NewDbCreated = false;
        EnsureDatabases();
        // The flag follows the main database alone: with only the drugs file missing, it stays
        // false even though a file was created.
        QCOMPARE(Prog().NewDbCreated, !mainThere);
        QVERIFY(!ProgramEnded());
        if (mainThere)
            QCOMPARE(fixtures::digest(Prog().MainDbPath), mainBefore);
        else
            QCOMPARE(fixtures::rowsOf(Prog().MainDbPath, "SELECT * FROM Identificacion").size(), 0);
        if (drugsThere)
            QCOMPARE(fixtures::digest(Prog().FarmacosDbPath), drugsBefore);
        else
            QCOMPARE(fixtures::rowsOf(Prog().FarmacosDbPath, "SELECT * FROM Farmacos").size(), 0);
    }

    // Only MIRVODAT.ldb and farmacos.ldb go; the engine's journal and lock files stay.
    void lockFilesRemoved()
    {
        EnsureDatabases();
        const QStringList gone{"MIRVODAT.ldb", "farmacos.ldb"};
        // The names are near misses: "MIRVODAT.LDB.txt" would be lost to a match on the beginning
        // of the name, and "otro.ldb" to a match on the extension.
        const QStringList kept{"MIRVODAT.MDB-journal", "FARMACOS.MDB-journal", "MIRVODAT.MDB-mirvolock",
                               "MIRVODAT.LDB.txt", "otro.ldb"};
        for (const QString& name : gone + kept)
            fixtures::writeFile(dir + name, "x");
        // A lock file marked read-only must be removed as well.
        QFile::setPermissions(dir + "MIRVODAT.ldb", QFile::ReadOwner);
        EnsureDatabases();
        for (const QString& name : gone)
            QVERIFY2(!QFile::exists(dir + name), qPrintable(name));
        for (const QString& name : kept)
            QVERIFY2(QFile::exists(dir + name), qPrintable(name));
        // A missing lock file is no error.
        EnsureDatabases();
        QVERIFY(mirvotest::boxes().shown().isEmpty());
    }

    void mainCreationFailureEndsTheProgram()
    {
        // The folder stays read-only while this object lives, so it has to remain in scope until
        // the last check.
        faults::ReadOnlyFolder ro(dir);
        if (!ro.ok()) QSKIP("cannot make a folder read-only here");
        // The asterisk leaves the error number and the rest of the text open; the fixed part of
        // the message is checked further down.
        mirvotest::boxes().expectMessage("Error no. *");
        EnsureDatabases();
        QVERIFY(ProgramEnded());
        QVERIFY(!Prog().NewDbCreated);
        const RecordedBox shown = mirvotest::boxes().shown().last();
        QVERIFY2(
            shown.text.contains(" en Error Fatal al crear la Base de Datos de Mirvo. \r\nCausa más probable: errores "
                                "en el disco donde se encuentra Mirvo.Imposible Continuar.."),
            qPrintable(shown.text));
        QVERIFY(!QFile::exists(Prog().MainDbPath));
    }

    void drugsCreationFailureLetsTheStartGoOn()
    {
        // With the main database already in place, the second call has only the drugs file to
        // create, so the failure can come from nowhere else.
        EnsureDatabases();
        QFile::remove(Prog().FarmacosDbPath);
        // A folder in the file's place makes the creation fail.
        QDir().mkpath(dir + "sub");
        // Only "sub" was made, not "none" below it, so the file has no folder to be created in.
        Prog().FarmacosDbPath = dir + "sub/none/FARMACOS.MDB";
        mirvotest::boxes().expectMessage("Error no. *");
        EnsureDatabases();
        // Unlike a failure with the main database, this one shows its message and lets the program
        // continue.
        QVERIFY(!ProgramEnded());
        const RecordedBox shown = mirvotest::boxes().shown().last();
        QVERIFY2(
            shown.text.contains(" en Error al crear la Base de Datos de Fármacos. Causa más probable: errores en el "
                                "disco donde se encuentra Mirvo.."),
            qPrintable(shown.text));
        QVERIFY(!QFile::exists(Prog().FarmacosDbPath));
    }

    // Two workstations start at once on an empty program folder: both find the files missing,
    // and the second one's creation meets the file the first one made. It opens that file instead
    // of failing, and never deletes it.
    void creationMeetsTheOtherWorkstationsFile_data()
    {
        QTest::addColumn<bool>("main");
        QTest::newRow("MIRVODAT.MDB") << true;
        QTest::newRow("FARMACOS.MDB") << false;
    }
    // The race is reproduced in sequence: the file is made first, then the creation function is
    // called directly, without the look for missing files that EnsureDatabases makes, so it meets
    // a file that is already there.
    void creationMeetsTheOtherWorkstationsFile()
    {
        QFETCH(bool, main);
        EnsureDatabases();
        const QString path = main ? Prog().MainDbPath : Prog().FarmacosDbPath;
        if (main) fixtures::addPet(fixtures::openMain(), "Firulais");
        CloseAllDAO();
        const QByteArray before = fixtures::digest(path);
        Prog().NewDbCreated = false;
        if (main)
            CreateMainDbase();
        else
            CreateFarmacosDbase();
        QVERIFY(!ProgramEnded());
        // Opening a file that another workstation made does not count as creating it, so the flag
        // must stay false.
        QVERIFY(!Prog().NewDbCreated);
        // An equal digest shows that the existing file was neither rewritten nor replaced by an
        // empty one.
        QCOMPARE(fixtures::digest(path), before);
    }

    void closeAll()
    {
        CloseAllDAO(); // nothing open: nothing happens
        EnsureDatabases();
        Prog().MainDb = fixtures::openMain();
        RecordsetPtr rs = Prog().MainDb->OpenRecordset("Identificacion", dbOpenDynaset);
        Prog().FarmacosDb = OpenDatabase(Prog().FarmacosDbPath);
        // CloseAllDAO clears the pointers in Prog(), so this second reference is kept to ask the
        // database object afterwards whether it was really closed and not merely let go.
        DatabasePtr held = Prog().MainDb;
        CloseAllDAO();
        QVERIFY(!Prog().MainDb);
        QVERIFY(!Prog().FarmacosDb);
        QVERIFY(!held->IsOpen());
        // The recordset was never handed to Prog(); it must still end up closed along with its
        // database.
        QVERIFY(!rs->IsOpen());
        // Nothing is left holding the file: an exclusive open works.
        OpenDatabase(Prog().MainDbPath, true)->Close();
        QVERIFY(mirvotest::boxes().shown().isEmpty());
    }
};
MIRVO_TEST_CLASS(SchemaTest)

#include "tst_schema.moc"
