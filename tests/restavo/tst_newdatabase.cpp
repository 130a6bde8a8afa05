// Restavo's creator of an empty clinical database: the tables Mirvo reads, the rows the
// engine refuses in them, and a file already at the path left alone.
#include "fixtures.h"
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "platform/db/jeterrors.h"
#include "restavo/newdatabase.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QFile>
#include <QTest>

using namespace restavo;

namespace {
// Checks the empty clinical database that CreateMainDbase makes, first by its shape and then by
// how it treats rows. The helpers turn a table's fields and indexes into text that can be compared
// at once, and storePet turns a refused row into an error number, so a test can state the expected
// outcome as one value. Each test creates its own file at the path set in init(), which must be
// free, since creation refuses an existing file.
QStringList fieldNames(const dao::TableDefPtr& table)
{
    QStringList names;
    for (const dao::Field& f : table->Fields())
        names << f.Name;
    return names;
}

// Writes each index as name(fields), then P for primary and U for unique, as in "IDPac(IDPac)PU".
// Sorting makes the result independent of the order in which the engine lists them.
QString describeIndexes(const dao::TableDefPtr& table)
{
    QStringList out;
    for (const dao::Index& i : table->Indexes())
        out << QStringLiteral("%1(%2)%3%4").arg(i.Name, i.Fields.join(','), i.Primary ? "P" : "", i.Unique ? "U" : "");
    out.sort();
    return out.join(' ');
}

// Adds a pet with the given fields set and gives the engine's error number, 0 when stored.
int storePet(const dao::DatabasePtr& db, const QVariantMap& values)
{
    try {
        dao::RecordsetPtr rs = db->OpenRecordset(QStringLiteral("Identificacion"), dao::dbOpenTable);
        rs->AddNew();
        for (auto it = values.begin(); it != values.end(); ++it)
            rs->SetValue(it.key(), it.value());
        // A refused Update leaves the new row pending, so it is cancelled before the same
        // exception is passed on to the outer catch, which turns it into a number. Anything other
        // than a VbError leaves storePet and fails the test.
        try {
            rs->Update();
        } catch (...) {
            rs->CancelUpdate();
            throw;
        }
        return 0;
    } catch (const VbError& e) {
        return e.number();
    }
}
} // namespace

class NewDatabaseTest : public mirvotest::ProgramTest {
    Q_OBJECT
    QString path;

private slots:
    void init()
    {
        ProgramTest::init();
        path = AppFolder() + "NUEVO.MDB";
    }

    void tablesInTheirOrderWithTheirKeys()
    {
        CreateMainDbase(path);
        dao::DatabasePtr db = dao::OpenDatabase(path);
        const dao::TableDefPtr pets = db->TableDefs(QStringLiteral("Identificacion"));
        QCOMPARE(fieldNames(pets), QStringList({"IDPac", "Mascotas", "BirthDate", "Sexo", "Especie", "Raza", "Color",
                                                "Peso", "Propietario", "Domicilio", "Tel", "ProxCita", "NoDepurable",
                                                "Notas", "Foto", "Aviso"}));
        // The mask isolates the counter flag from any other attributes the field may have.
        QCOMPARE(pets->Fields().at(0).Attributes & dao::dbAutoIncrField, dao::dbAutoIncrField);
        QCOMPARE(describeIndexes(pets), QStringLiteral("IDPac(IDPac)PU Mascotas(Mascotas)U"));

        const dao::TableDefPtr notes = db->TableDefs(QStringLiteral("Historias"));
        QCOMPARE(fieldNames(notes),
                 QStringList({"IDHistoria", "IDPac", "FechaDeLaHistoria", "HoraDeLaHistoria", "Historia", "HistoriaT",
                              "Diagnostico", "Tratamiento", "Imagenes", "NoDepurable", "PrimeraVez"}));
        // Unlike IDPac, a note's key does not count by itself, so whoever adds a note must supply
        // a unique IDHistoria.
        QCOMPARE(notes->Fields().at(0).Attributes & dao::dbAutoIncrField, 0);
        QCOMPARE(describeIndexes(notes), QStringLiteral("IDHistoria(IDHistoria)PU"));

        const dao::TableDefPtr agenda = db->TableDefs(QStringLiteral("Agenda"));
        QCOMPARE(fieldNames(agenda), QStringList({"Fecha", "Citas"}));
        QCOMPARE(describeIndexes(agenda), QStringLiteral("Fecha(Fecha)PU"));

        for (const char* table : {"Identificacion", "Historias", "Agenda"})
            QCOMPARE(db->OpenRecordset(QString::fromLatin1(table), dao::dbOpenTable)->RecordCount(), 0);
    }

    void petsTheEngineStoresOrRefuses_data()
    {
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<int>("error");
        const QVariantMap rex{{"Mascotas", "Rex"}, {"Propietario", "Ana"}};
        // Copies the valid pet and replaces or adds a single field, so that any error can come
        // only from that field.
        auto with = [&](const char* field, const QVariant& value) {
            QVariantMap m = rex;
            m.insert(QString::fromLatin1(field), value);
            return m;
        };
        QTest::newRow("plain") << rex << 0;
        // Mirvo stores an emptied box as empty text: these must take it.
        QTest::newRow("empty Especie") << with("Especie", QString("")) << 0;
        QTest::newRow("empty Peso") << with("Peso", QString("")) << 0;
        QTest::newRow("null Raza") << with("Raza", QVariant()) << 0;
        // Propietario refuses the empty text that Especie and Peso accept, and with a different
        // error from the one for a name left out altogether.
        QTest::newRow("empty Propietario") << with("Propietario", QString("")) << int(jet::ZeroLength);
        QTest::newRow("no name") << QVariantMap{{"Propietario", "Ana"}} << int(jet::NullInRequired);
        // One character over the limit: the field holds 21.
        QTest::newRow("Mascotas too long") << with("Mascotas", QString(22, 'x')) << int(jet::FieldTooSmall);
    }
    void petsTheEngineStoresOrRefuses()
    {
        QFETCH(QVariantMap, values);
        QFETCH(int, error);
        CreateMainDbase(path);
        dao::DatabasePtr db = dao::OpenDatabase(path);
        QCOMPARE(storePet(db, values), error);
    }

    void twoPetsCannotShareAName()
    {
        CreateMainDbase(path);
        dao::DatabasePtr db = dao::OpenDatabase(path);
        QCOMPARE(storePet(db, {{"Mascotas", "Rex"}, {"Propietario", "Ana"}}), 0);
        // The owner differs and the name differs only in case, so the refusal shows that the
        // unique index covers the name alone and ignores case.
        QCOMPARE(storePet(db, {{"Mascotas", "REX"}, {"Propietario", "Luis"}}), int(jet::DuplicateKey));
        QCOMPARE(db->OpenRecordset(QStringLiteral("Identificacion"), dao::dbOpenTable)->RecordCount(), 1);
    }

    // The import keeps each pet's number: a number given is stored, a taken one refused, and
    // the counter goes on above the highest (a refused row may use up a number, as Jet's do).
    void aPetKeepsTheNumberItIsGiven()
    {
        CreateMainDbase(path);
        dao::DatabasePtr db = dao::OpenDatabase(path);
        QCOMPARE(storePet(db, {{"IDPac", 20}, {"Mascotas", "Rex"}, {"Propietario", "Ana"}}), 0);
        // A lower number given after 20 is accepted, and it must not pull the counter back, or
        // Luna would later be numbered below Rex.
        QCOMPARE(storePet(db, {{"IDPac", 3}, {"Mascotas", "Tom"}, {"Propietario", "Ana"}}), 0);
        // Fido is a new name, so the duplicate can only be the number 20.
        QCOMPARE(storePet(db, {{"IDPac", 20}, {"Mascotas", "Fido"}, {"Propietario", "Luis"}}), int(jet::DuplicateKey));
        QCOMPARE(storePet(db, {{"Mascotas", "Luna"}, {"Propietario", "Eva"}}), 0);
        dao::RecordsetPtr rs = db->OpenRecordset(QStringLiteral("SELECT IDPac, Mascotas FROM Identificacion ORDER BY IDPac"));
        QStringList rows;
        for (; !rs->IsEOF(); rs->MoveNext())
            rows << rs->Value(1).toString();
        // The rows come in key order, so Luna in last place is enough to show a number above 20
        // without fixing which.
        QCOMPARE(rows, QStringList({"Tom", "Rex", "Luna"})); // Luna numbered above 20
        // The loop left the recordset past its last row, so it has to go back before a value can
        // be read.
        rs->MoveFirst();
        QCOMPARE(rs->Value(0).toInt(), 3);
    }

    void aFileAlreadyThereIsLeftAlone()
    {
        // The content is deliberately no database, so the creator has to refuse because a file
        // exists, whatever is in it.
        rfix::writeFile(path, "not a database");
        try {
            CreateMainDbase(path);
            // Reached only when nothing was thrown; QFAIL then ends the test before the content is
            // compared.
            QFAIL("created over an existing file");
        } catch (const VbError& e) {
            QCOMPARE(e.number(), int(jet::DatabaseExists));
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The error alone is not enough: the old bytes must still be there, neither emptied nor
        // overwritten before the refusal.
        QCOMPARE(file.readAll(), QByteArray("not a database"));
    }
};
MIRVO_TEST_CLASS(NewDatabaseTest)

#include "tst_newdatabase.moc"
