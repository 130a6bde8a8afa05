/*
 * Tests the checks that bring an older clinical database up to the present fields. makeOldFile
 * builds such a file at Prog().MainDbPath, and runChecks opens it as the shared Prog().MainDb,
 * runs the three checks and closes it again. The tests then reopen the file and compare its
 * fields, rows or digest, and look at which windows and message boxes were shown. The file has to
 * be closed between these steps, as each one opens it for itself.
 */
#include "core/globals.h"
#include "core/windowutils.h"
#include "datastore/migrations.h"
#include "datastore/schema.h"
#include "fixtures.h"
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/mousepointer.h"
#include "support/testenv.h"
#include "support/looseschema.h"
#include "support/testmain.h"

#include <QFile>
#include <QTest>
#include <optional>

using namespace dao;

namespace {
// What an older MIRVODAT.MDB lacks.
struct OldFile {
    bool foto = true;
    bool aviso = true;
    bool historiaT = true;
    bool imagenes = true;
    // 10 stands for the old narrow form, which also refuses empty text in Especie, Raza, Color and
    // Peso; other sizes change only the width of Color.
    int colorSize = 15;
};

// The defaults suit an optional text field: empty text allowed, no value required. The properties
// are set before the field is appended, so they are part of it from the start.
void addField(const TableDefPtr& t, const QString& name, int type, int size, bool zl = true, bool req = false)
{
    Field f = t->CreateField(name, type, size);
    f.AllowZeroLength = zl;
    f.Required = req;
    t->AppendField(f);
}

// Builds an older clinical database with the layer: the present schema without the fields
// that older versions lacked, and a narrower Color without empty text.
void makeOldFile(const OldFile& old)
{
    // The file is built from nothing, so no field of a database already at this path can survive
    // into the old one.
    QFile::remove(Prog().MainDbPath);
    DatabasePtr db = CreateDatabase(Prog().MainDbPath);
    TableDefPtr pets = db->CreateTableDef("Identificacion");
    Field id = pets->CreateField("IDPac", dbLong);
    id.Attributes = dbAutoIncrField;
    pets->AppendField(id);
    addField(pets, "Mascotas", dbText, 21, false, true);
    addField(pets, "BirthDate", dbDate, 0, false);
    addField(pets, "Sexo", dbText, 1);
    // Only 10 counts as narrow: a Color of 12 still allows empty text, which is why its test
    // expects 10/12/1.
    const bool narrow = old.colorSize == 10;
    addField(pets, "Especie", dbText, 10, !narrow);
    addField(pets, "Raza", dbText, 25, !narrow);
    addField(pets, "Color", dbText, old.colorSize, !narrow);
    addField(pets, "Peso", dbText, 4, !narrow);
    addField(pets, "Propietario", dbText, 35, false);
    addField(pets, "Domicilio", dbText, 210);
    addField(pets, "Tel", dbText, 100);
    addField(pets, "Notas", dbMemo, 0);
    addField(pets, "ProxCita", dbText, 16);
    addField(pets, "NoDepurable", dbBoolean, 0, false);
    // Without Foto and Aviso the table has 14 fields; petFields counts 16 after the checks.
    if (old.foto) addField(pets, "Foto", dbText, 50);
    if (old.aviso) addField(pets, "Aviso", dbText, 210);
    Index pk = pets->CreateIndex("IDPac");
    pk.Primary = pk.Unique = true;
    pk.CreateField("IDPac");
    pets->AppendIndex(pk);
    db->AppendTableDef(pets);

    TableDefPtr notes = db->CreateTableDef("Historias");
    addField(notes, "IDHistoria", dbLong, 0, false, true);
    addField(notes, "IDPac", dbLong, 0, false, true);
    addField(notes, "FechaDeLaHistoria", dbDate, 0, false);
    addField(notes, "HoraDeLaHistoria", dbText, 5);
    addField(notes, "Historia", dbMemo, 0);
    if (old.historiaT) addField(notes, "HistoriaT", dbMemo, 0);
    addField(notes, "Diagnostico", dbText, 210);
    addField(notes, "Tratamiento", dbMemo, 0);
    if (old.imagenes) addField(notes, "Imagenes", dbMemo, 0);
    addField(notes, "NoDepurable", dbBoolean, 0, false);
    addField(notes, "PrimeraVez", dbBoolean, 0, false);
    Index nk = notes->CreateIndex("IDHistoria");
    nk.Primary = nk.Unique = true;
    nk.CreateField("IDHistoria");
    notes->AppendIndex(nk);
    db->AppendTableDef(notes);
    // Closed here because runChecks and the tests open the file by its path.
    db->Close();
}

// Gives a field as type/size/empty text allowed, so one comparison covers all three: a 50
// character text field that takes empty text is 10/50/1. The size is put as 0 for types other than
// text, and an absent field gives "missing" rather than an error.
QString fieldText(const TableDefPtr& t, const QString& name)
{
    if (!t->HasField(name)) return "missing";
    const Field f = t->FieldByName(name);
    return QStringLiteral("%1/%2/%3").arg(f.Type).arg(f.Type == dbText ? f.Size : 0).arg(f.AllowZeroLength);
}
} // namespace

class MigrationsTest : public mirvotest::ProgramTest {
    Q_OBJECT

    void runChecks()
    {
        // The checks take no argument and work on this shared database, so it must be open before
        // they run. CloseAllDAO then frees the file for the caller to digest or reopen.
        Prog().MainDb = OpenDatabase(Prog().MainDbPath);
        CheckIDFields();
        CheckHistFields();
        RepairColorField();
        CloseAllDAO();
    }

private slots:
    void init()
    {
        ProgramTest::init();
        fixtures::setPaths();
        ResetShowProgress();
    }
    void cleanup()
    {
        ProgramTest::cleanup();
        // Qt Test runs cleanup after a failed test too, so a progress window left up by one test
        // does not reach the next.
        UnloadProgressWindow();
    }

    void currentFileUnchanged()
    {
        fixtures::makeDatabases();
        {
            DatabasePtr db = fixtures::openMain();
            fixtures::addNote(db, {1, 1});
            // Gives the plain text a value of its own, so that a check filling it again from the
            // note would change the digest.
            db->Execute("UPDATE Historias SET HistoriaT = 'texto plano'");
            db->Close();
        }
        const QByteArray before = fixtures::digest(Prog().MainDbPath);
        runChecks();
        QCOMPARE(fixtures::digest(Prog().MainDbPath), before);
        QVERIFY(mirvotest::windows().shown().isEmpty());
        QVERIFY(mirvotest::boxes().shown().isEmpty());
    }

    // Every field a check adds is looked for on its own.
    void petFields_data()
    {
        QTest::addColumn<bool>("foto");
        QTest::addColumn<bool>("aviso");
        QTest::newRow("neither") << false << false;
        QTest::newRow("photo only") << true << false;
        QTest::newRow("alert only") << false << true;
    }
    void petFields()
    {
        QFETCH(bool, foto);
        QFETCH(bool, aviso);
        makeOldFile({foto, aviso, true, true, 15});
        runChecks();
        DatabasePtr db = fixtures::openMain();
        TableDefPtr t = db->TableDefs("Identificacion");
        QCOMPARE(fieldText(t, "Foto"), QStringLiteral("10/50/1"));
        QCOMPARE(fieldText(t, "Aviso"), QStringLiteral("10/210/1"));
        const QList<Field> fields = t->Fields();
        // The 14 fields that the old file always has plus Foto and Aviso: a field added twice or
        // lost would change the count.
        QCOMPARE(fields.size(), 16);
        db->Close();
        QVERIFY(mirvotest::boxes().shown().isEmpty());
        // The next load is quiet and changes nothing.
        const QByteArray after = fixtures::digest(Prog().MainDbPath);
        runChecks();
        QCOMPARE(fixtures::digest(Prog().MainDbPath), after);
    }

    void noteFields_data()
    {
        QTest::addColumn<bool>("historiaT");
        QTest::addColumn<bool>("imagenes");
        // Whether HistoriaT has to be filled from Historia, which happens only when the field
        // itself was missing. Adding Imagenes alone copies nothing.
        QTest::addColumn<bool>("copied");
        QTest::newRow("neither") << false << false << true;
        QTest::newRow("plain text only") << true << false << false;
        QTest::newRow("images only") << false << true << true;
    }
    void noteFields()
    {
        QFETCH(bool, historiaT);
        QFETCH(bool, imagenes);
        QFETCH(bool, copied);
        makeOldFile({true, true, historiaT, imagenes, 15});
        {
            DatabasePtr db = fixtures::openMain();
            fixtures::addNote(db, {1, 7, true, "09:00", "{\\rtf1 Otitis}"});
            // A note without text: its HistoriaT must come out as Null too, not as empty text.
            fixtures::addNote(db, {2, 7, true, "09:10", QVariant()});
            // With no WHERE clause both notes get this text, which differs from Historia; the
            // expected rows thus show that an existing HistoriaT is not overwritten.
            if (historiaT) db->Execute("UPDATE Historias SET HistoriaT = 'búsqueda'");
            db->Close();
        }
        runChecks();
        DatabasePtr db = fixtures::openMain();
        TableDefPtr t = db->TableDefs("Historias");
        QCOMPARE(fieldText(t, "HistoriaT"), QStringLiteral("12/0/1"));
        QCOMPARE(fieldText(t, "Imagenes"), QStringLiteral("12/0/1"));
        const QStringList expected =
            copied ? QStringList{"1|{\\rtf1 Otitis}", "2|Null"} : QStringList{"1|búsqueda", "2|búsqueda"};
        QCOMPARE(fixtures::rows(db, "SELECT IDHistoria, HistoriaT FROM Historias ORDER BY IDHistoria"), expected);
        db->Close();
        // The progress window belongs to the copying, so it must not appear when only Imagenes is
        // added.
        QCOMPARE(mirvotest::windows().shown().contains("frmSowProcess"), copied);
        QVERIFY(mirvotest::boxes().shown().isEmpty());
        QVERIFY(!ProgressWindow());
    }

    // With no notes to copy, the progress window is still shown exactly once and unloaded again,
    // and the fields are still added.
    void noteFieldsWithoutNotes()
    {
        makeOldFile({true, true, false, false, 15});
        runChecks();
        DatabasePtr db = fixtures::openMain();
        QVERIFY(db->TableDefs("Historias")->HasField("Imagenes"));
        db->Close();
        QCOMPARE(mirvotest::windows().shown(), QStringList{"frmSowProcess"});
        QVERIFY(!ProgressWindow());
    }

    void colorField_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("after");
        QTest::newRow("narrow") << 10 << "10/15/1";
        QTest::newRow("other size left alone") << 12 << "10/12/1";
        QTest::newRow("current") << 15 << "10/15/1";
    }
    void colorField()
    {
        QFETCH(int, size);
        QFETCH(QString, after);
        // No version made a Color of another size: the field check's rule alone is asked of it.
        std::optional<mirvotest::LooseSchema> loose;
        // Made before the file is built and kept to the end of the test, so that it covers the
        // checks and the reopening as well.
        if (size != 10 && size != 15) loose.emplace();
        makeOldFile({true, true, true, true, size});
        {
            DatabasePtr db = fixtures::openMain();
            RecordsetPtr rs = db->OpenRecordset("Identificacion", dbOpenDynaset);
            rs->AddNew();
            rs->SetValue("Mascotas", "Luna");
            rs->SetValue("Propietario", "Eva");
            // A value stored before the repair, to show that widening the field keeps its
            // contents.
            rs->SetValue("Color", "Negro");
            rs->Update();
            db->Close();
        }
        runChecks();
        DatabasePtr db = fixtures::openMain();
        TableDefPtr t = db->TableDefs("Identificacion");
        QCOMPARE(fieldText(t, "Color"), after);
        if (size == 10) {
            for (const char* name : {"Especie", "Raza", "Peso"})
                QVERIFY(t->FieldByName(name).AllowZeroLength);
            RecordsetPtr rs = db->OpenRecordset("Identificacion", dbOpenDynaset);
            QCOMPARE(rs->Value("Color").toString(), QStringLiteral("Negro"));
            rs->Edit();
            // 14 characters: too long for the old width of 10, within the new 15. The empty
            // Especie on the next line was likewise refused by the narrow file.
            rs->SetValue("Color", "Blanco y negro");
            rs->SetValue("Especie", "");
            rs->Update();
        }
        db->Close();
        QVERIFY(mirvotest::boxes().shown().isEmpty());
    }

    // The load runs the checks inside its busy stretch: they give its hourglass back as they found it.
    void checksKeepTheLoadsHourglass()
    {
        makeOldFile({false, false, false, false, 15});
        Prog().MainDb = OpenDatabase(Prog().MainDbPath);
        SetHourglass();
        CheckIDFields();
        CheckHistFields();
        EnsureNoteLookupIndex();
        // Read before the pointer is reset and verified only after the clean-up: a failing QVERIFY
        // leaves the function at once and would otherwise leave the hourglass on and the database
        // open.
        const bool busy = HourglassShown();
        SetDefaultPointer();
        CloseAllDAO();
        QVERIFY(busy);
        QVERIFY(mirvotest::boxes().shown().isEmpty());
    }

    // A database that cannot be changed: each routine reports in its own way and the load goes on.
    void failuresAreReported()
    {
        // All four fields are missing and Color is narrow, so each of the three checks has
        // something to change and runs into the read-only database opened next.
        makeOldFile({false, false, false, false, 10});
        Prog().MainDb = OpenDatabase(Prog().MainDbPath, false, true);
        mirvotest::boxes().expectMessage("Error no. *");
        CheckIDFields();
        // The message names the routine that failed, which tells the two field checks apart
        // although both begin with the same error text.
        QVERIFY(mirvotest::boxes().shown().last().text.contains(" en modDB/CreateIDFields.\r\n"));
        QVERIFY(mirvotest::boxes().shown().last().text.contains(". Error al crear campo en base de datos."));
        mirvotest::boxes().expectMessage("Error no. *");
        CheckHistFields();
        QVERIFY(mirvotest::boxes().shown().last().text.contains(" en modDB/CreateHistFields.\r\n"));
        // The Color repair reports with a fixed text and the information style, not with an error
        // number.
        mirvotest::boxes().expectMessage("Existe error al reparar el campo de otros datos.");
        RepairColorField();
        QCOMPARE(mirvotest::boxes().shown().last().style, int(vb::Information));
        // CheckHistFields failed partway, yet no progress window may be left up.
        QVERIFY(!ProgressWindow());
        CloseAllDAO();
        // Nothing was changed.
        DatabasePtr db = fixtures::openMain();
        // Read from the reopened file, so this shows what is on disk and not what the failed
        // checks held in memory.
        QVERIFY(!db->TableDefs("Identificacion")->HasField("Foto"));
        QCOMPARE(db->TableDefs("Identificacion")->FieldByName("Color").Size, 10);
        db->Close();
    }
};
MIRVO_TEST_CLASS(MigrationsTest)

#include "tst_migrations.moc"
