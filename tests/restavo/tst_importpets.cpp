// The pets and notes steps of the repair by import, from old files written straight with SQLite where the
// layer would refuse them (two pets named alike, keys out of range, a column missing).
#include "fixtures.h"
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "restavo/importagenda.h"
#include "restavo/importnotes.h"
#include "restavo/importpets.h"
#include "restavo/newdatabase.h"
#include "support/looseschema.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QFile>
#include <QTest>
#include <sqlite3.h>

using namespace restavo;
// Checks how pets, notes and agenda days move from an old file into a newly created one. A test
// writes the old rows as raw SQL into tables without constraints, creates an empty new file, runs
// a transfer between the two, then compares the returned counts and the rows stored. Pets go
// first: the PetsTransfer they return maps old keys to new ones, and TransferNotes takes it to
// attach notes to the right pet. The agenda test stands apart, as it needs no pets. SameName
// decides whether clashing rows are merged or treated as separate rows.
Q_DECLARE_METATYPE(restavo::SameName)

namespace {
// An old file whose pets table keeps no unique name index and no key checks.
void makeLooseOldFile(const QString& path)
{
    // Starts from the full set of tables, so those not replaced below, Agenda among them, still
    // exist in the old file.
    CreateMainDbase(path);
    // The rename frees the name for a table that takes NULL, zero, repeated and oversized keys.
    // Columns such as BirthDate, Especie and Aviso, which CreateMainDbase makes, are absent from
    // it, so a transfer that relied on them would fail here.
    rfix::execRaw(path, {QStringLiteral("ALTER TABLE Identificacion RENAME TO OldPets"),
                   QStringLiteral("CREATE TABLE Identificacion (IDPac INTEGER, Mascotas TEXT, Propietario TEXT, "
                                  "Peso TEXT, ProxCita TEXT, NoDepurable INTEGER, Notas TEXT)"),
                   QStringLiteral("DROP TABLE OldPets"), QStringLiteral("DROP TABLE Historias"),
                   // an older notes table: no HistoriaT, no key checks
                   QStringLiteral("CREATE TABLE Historias (IDHistoria INTEGER, IDPac INTEGER, FechaDeLaHistoria "
                                  "DATETIME, HoraDeLaHistoria TEXT, Historia TEXT, Diagnostico TEXT, Imagenes TEXT, "
                                  "PrimeraVez INTEGER)")});
}

// The key and proxCita go into the INSERT unquoted, so "NULL" and "3000000000" work as they are,
// while an appointment text must bring its own quotes: "''" is empty text. The name is plain text,
// quoted and escaped by transfer().
struct PetRow {
    QString key; // SQL literal
    QString name;
    QString proxCita = QStringLiteral("NULL");
};

// Gives one line per pet in key order, as "key name [ProxCita] keep [Peso]", with "-" in place of
// "keep" when NoDepurable is off. Null and empty text both print as []. transfer() inserts every
// old row with NoDepurable 0, so an expected "keep" shows that the transfer turned the flag on.
QStringList petsOf(const dao::DatabasePtr& db)
{
    dao::RecordsetPtr rs = db->OpenRecordset(
        QStringLiteral("SELECT IDPac, Mascotas, ProxCita, NoDepurable, Peso FROM Identificacion ORDER BY IDPac"));
    QStringList out;
    for (; !rs->IsEOF(); rs->MoveNext())
        out << QStringLiteral("%1 %2 [%3] %4 [%5]")
                   .arg(rs->Value(0).toString(), rs->Value(1).toString(), rs->Value(2).toString(),
                        rs->Value(3).toBool() ? "keep" : "-", rs->Value(4).toString());
    return out;
}
} // namespace
// Lets QTest columns and QFETCH carry QList<PetRow>. It stands outside the unnamed namespace
// because the macro specialises a Qt template, which has to happen at global scope.
Q_DECLARE_METATYPE(PetRow)

class ImportPetsTest : public mirvotest::ProgramTest {
    Q_OBJECT
    QString oldPath, newPath;
    // Held through a pointer so that its life starts after ProgramTest::init() and ends before
    // ProgramTest::cleanup(), spanning each test and each data row.
    std::unique_ptr<mirvotest::LooseSchema> loose;

    // Fills the old file with pets and notes but moves only the pets. A test about notes passes
    // the returned value to TransferNotes itself, with both files opened again from oldPath and
    // newPath.
    PetsTransfer transfer(const QList<PetRow>& rows, const QStringList& notes = {},
                          SameName sameName = SameName::Join)
    {
        makeLooseOldFile(oldPath);
        QStringList inserts;
        // A quote in a name is doubled for SQL, so O'Brien is written as 'O''Brien'.
        for (const PetRow& r : rows)
            inserts << QStringLiteral("INSERT INTO Identificacion (IDPac, Mascotas, Propietario, Peso, ProxCita, "
                                      "NoDepurable) VALUES (%1, '%2', 'Ana', '', %3, 0)")
                           .arg(r.key, QString(r.name).replace("'", "''"), r.proxCita);
        // Each entry is a ready list of seven SQL values in the column order below, starting with
        // the note's key and its pet's old key. PrimeraVez is not given and stays NULL.
        for (const QString& values : notes)
            inserts << QStringLiteral("INSERT INTO Historias (IDHistoria, IDPac, FechaDeLaHistoria, "
                                      "HoraDeLaHistoria, Historia, Diagnostico, Imagenes) VALUES (%1)")
                           .arg(values);
        rfix::execRaw(oldPath, inserts);
        // CreateMainDbase throws when a file already stands at the path, so transfer() can be
        // called only once in a test.
        CreateMainDbase(newPath);
        return TransferPets(dao::OpenDatabase(oldPath), dao::OpenDatabase(newPath), {}, {}, sameName);
    }

private slots:
    void init()
    {
        ProgramTest::init();
        oldPath = AppFolder() + "MIRVODAT3.mdb";
        newPath = AppFolder() + "NUEVO.MDB";
        // The transfers' rules on an old file of any shape: the import itself reads a file the
        // program did not make through the salvage.
        loose = std::make_unique<mirvotest::LooseSchema>();
    }
    void cleanup()
    {
        loose.reset();
        ProgramTest::cleanup();
    }

    void petsKeepTheirNumbers()
    {
        // The rows are inserted out of key order, to show that numbers come from the old keys and
        // not from the order of reading.
        const PetsTransfer t = transfer({{"20", "Rex", "'05/03/2024 9:5'"}, {"3", "O'Brien"}, {"8", "Luna", "''"}});
        QCOMPARE(t.added, 3);
        QCOMPARE(t.leftBehind, 0);
        // The 14-character appointment "05/03/2024 9:5" arrives padded to "05/03/2024 09:05". The
        // NULL and the empty one both read back as [].
        QCOMPARE(petsOf(dao::OpenDatabase(newPath)),
                 QStringList({"3 O'Brien [] keep []", "8 Luna [] keep []", "20 Rex [05/03/2024 09:05] keep []"}));
        for (int key : {3, 8, 20}) {
            QCOMPARE(t.byOldKey.value(key).newKey, key);
            QVERIFY(!t.byOldKey.value(key).merged);
        }
    }

    void unusableKeysGoAboveEveryOldKey()
    {
        // Only 7 and 12 are usable here. NULL, 0, the second 7 and 3000000000, which is over the
        // Long limit of 2147483647, each need a new number, yet all six pets are carried.
        const PetsTransfer t = transfer({{"NULL", "Sin número"}, {"0", "Cero"}, {"7", "Tom"}, {"7", "Otro siete"},
                                         {"3000000000", "Enorme"}, {"12", "Max"}});
        QCOMPARE(t.added, 6);
        const QStringList pets = petsOf(dao::OpenDatabase(newPath));
        QCOMPARE(pets.mid(0, 2), QStringList({"7 Tom [] keep []", "12 Max [] keep []"}));
        // The list is in key order, so after 7 and 12 come the four renumbered pets. Their exact
        // numbers are left open; they only have to lie above 12, the highest usable old key.
        for (const QString& row : pets.mid(2))
            QVERIFY2(row.section(' ', 0, 0).toLongLong() > 12, qPrintable(row));
        // When an old key is repeated, the map keeps the pet that held on to it, Tom, and not the
        // one renumbered. Notes written under 7 therefore go to Tom.
        QCOMPARE(t.byOldKey.value(7).newKey, 7);
    }

    void petsNamedAlikeAreJoined()
    {
        // Names are matched without regard to case, accented letters included: "ángel" and "ÁNGEL"
        // are one name. Four rows become two pets.
        const PetsTransfer t = transfer({{"2", "Rex"}, {"5", "REX"}, {"6", "ángel"}, {"9", "ÁNGEL"}});
        QCOMPARE(t.added, 2);
        // The joined pet's old key leads to the surviving pet, 5 to 2, with merged set, so its
        // notes can still find a home.
        QCOMPARE(t.byOldKey.value(5).newKey, 2);
        QVERIFY(t.byOldKey.value(5).merged);
        QCOMPARE(t.byOldKey.value(9).newKey, 6);
        QVERIFY(t.byOldKey.value(9).merged);
    }

    // Read row by row, each key is a pet of its own: a later pet of a name already carried keeps
    // its key under the name marked (cut to leave room for the mark), never joined.
    void petsNamedAlikeKeptApartWhenReadRowByRow_data()
    {
        QTest::addColumn<QList<PetRow>>("rows");
        QTest::addColumn<QStringList>("carried");
        QTest::newRow("two of one name")
            << QList<PetRow>{{"5", "Firulais"}, {"401", "FIRULAIS"}}
            << QStringList{"5 Firulais [] keep []", "401 FIRULAIS (2) [] keep []"};
        // The mark must itself be free: "Rex (2)" would clash with the existing "rex (2)", so key
        // 7 takes "Rex (3)".
        QTest::newRow("three, one named as the mark")
            << QList<PetRow>{{"2", "Rex"}, {"3", "rex (2)"}, {"7", "Rex"}}
            << QStringList{"2 Rex [] keep []", "3 rex (2) [] keep []", "7 Rex (3) [] keep []"};
        // The name has 21 characters, the most the field takes. The mark " (2)" needs 4, so the
        // name is cut to its first 17, "Firulais de la Si", and the result is 21 again.
        QTest::newRow("a full-length name")
            << QList<PetRow>{{"1", "Firulais de la Sierra"}, {"9", "Firulais de la Sierra"}}
            << QStringList{"1 Firulais de la Sierra [] keep []", "9 Firulais de la Si (2) [] keep []"};
    }
    void petsNamedAlikeKeptApartWhenReadRowByRow()
    {
        QFETCH(QList<PetRow>, rows);
        QFETCH(QStringList, carried);
        const PetsTransfer t = transfer(rows, {}, SameName::KeepApart);
        QCOMPARE(petsOf(dao::OpenDatabase(newPath)), carried);
        QCOMPARE(t.added, int(rows.size()));
        // Each data row has exactly one pet whose name must change; in the row of three that is
        // key 7, since "rex (2)" is carried as it stands.
        QCOMPARE(t.renamed.size(), 1);
        for (const PetRow& row : rows) {
            QCOMPARE(t.byOldKey.value(row.key.toInt()).newKey, row.key.toInt());
            QVERIFY(!t.byOldKey.value(row.key.toInt()).merged);
        }
    }

    // A pet whose key no Long holds, or below 1, is carried under a new key: its notes follow it.
    void notesFollowAPetGivenANewKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("beyond a Long") << "3000000000";
        QTest::newRow("zero") << "0";
        QTest::newRow("negative") << "-5";
    }
    void notesFollowAPetGivenANewKey()
    {
        QFETCH(QString, key);
        // Both notes name the pet by its unusable old key, so they can reach it only through the
        // map returned by the pets step.
        const PetsTransfer pets = transfer({{"4", "Tom"}, {key, "Enorme"}},
                                           {"10, " + key + ", '2024-05-06 00:00:00', '10:30', 'a', NULL, NULL",
                                            "11, " + key + ", '2024-05-07 00:00:00', '10:30', 'b', NULL, NULL"});
        const NotesTransfer t = TransferNotes(dao::OpenDatabase(oldPath), dao::OpenDatabase(newPath), pets, true);
        QCOMPARE(t.leftBehind, 0);
        QCOMPARE(t.added, 2);
        // The join proves that the notes carry the key the pet was really stored under, without
        // fixing which number that is.
        QCOMPARE(rfix::rowsOf(newPath, "SELECT Historia, Mascotas FROM Historias INNER JOIN Identificacion ON "
                                       "Historias.IDPac = Identificacion.IDPac ORDER BY IDHistoria"),
                 QStringList({"a|Enorme", "b|Enorme"}));
    }

    void aRowTheNewFileRefusesIsCountedAndItsNotesGoNowhere()
    {
        // A name of 30 characters does not fit the 21 of its field. The row is refused whole
        // rather than cut, since cutting is done only to make room for a mark.
        const PetsTransfer t = transfer({{"4", QString(30, 'x')}, {"5", "Rex"}});
        QCOMPARE(t.added, 1);
        QCOMPARE(t.leftBehind, 1);
        // With no entry in byOldKey, the pet's notes have nowhere to go. Its name and owner stay
        // in leftOut, from which the notes step can tell whose notes were lost.
        QVERIFY(!t.byOldKey.contains(4));
        QCOMPARE(t.leftOut.value(4).name, QString(30, 'x'));
        QCOMPARE(t.leftOut.value(4).owner, QStringLiteral("Ana"));
        QCOMPARE(t.byOldKey.value(5).newKey, 5);
    }

    // Gives one line per note in key order. The diagnosis appears only as its length, such as
    // d210, and a Null one as d0; Imagenes prints "null" so that Null can be told from empty text.
    QStringList notesOf(const QString& path)
    {
        dao::RecordsetPtr rs = dao::OpenDatabase(path)->OpenRecordset(QStringLiteral(
            "SELECT IDHistoria, IDPac, FechaDeLaHistoria, HoraDeLaHistoria, Historia, Diagnostico, Imagenes "
            "FROM Historias ORDER BY IDHistoria"));
        QStringList out;
        for (; !rs->IsEOF(); rs->MoveNext())
            out << QStringLiteral("%1 %2 %3 %4 %5 d%6 %7")
                       .arg(rs->Value(0).toString(), rs->Value(1).toString(),
                            rs->Value(2).toDateTime().toString("yyyy-MM-dd"), rs->Value(3).toString(),
                            rs->Value(4).toString(), QString::number(rs->Value(5).toString().size()),
                            rs->Value(6).isNull() ? "null" : rs->Value(6).toString());
        return out;
    }

    // Every note not carried is counted and told, with its pet's name and owner and why.
    void notesFollowTheirPetsUnderTheirOwnNumbers()
    {
        const QString longDiagnosis = QString(250, 'x');
        // Pet 9 is joined to 8 because the names match, and pet 4 is refused for its long name.
        // Pet 99, which note 61 points to, does not exist at all.
        const PetsTransfer pets = transfer(
            {{"3", "Tom"}, {"8", "Rex"}, {"9", "REX"}, {"4", QString(30, 'x')}},
            {"50, 3, '2024-05-06 18:45:00', '10:30', 'a', 'corto', '50_01.jpg'",
             "7, 8, '1899-12-30 00:00:00', '11:00', 'b', '" + longDiagnosis + "', ''",
             "NULL, 8, NULL, '12:00', 'c', NULL, NULL",
             "50, 8, '2024-01-02 00:00:00', '09:00', 'd', NULL, NULL", // a taken number
             "60, 4, '2024-01-02 00:00:00', '09:00', 'refused pet', NULL, NULL",
             "61, 99, '2024-01-02 00:00:00', '09:00', 'no pet', NULL, NULL",
             // pet 9 joins Rex: the same day and time is Rex's already, another time is added
             "70, 9, '2024-01-02 00:00:00', '09:00', 'dup', NULL, NULL",
             "71, 9, '2024-01-02 00:00:00', '09:30', 'e', NULL, NULL",
             "40, 3, '2024-01-03 00:00:00', '10:30:15', 'too long a time', NULL, NULL"});
        QStringList leftOut;
        const NotesTransfer t =
            TransferNotes(dao::OpenDatabase(oldPath), dao::OpenDatabase(newPath), pets, true, {},
                          [&](const LeftOutRow& r) {
                              leftOut << QStringList{r.table, r.key, r.petName, r.owner, r.noteDate, r.reason}.join('|');
                          });
        // Nine notes went in. Five are added; 60, 61 and 40 are left behind; and 70, which repeats
        // a day and time Rex already has, is in neither count. The two bad dates belong to notes
        // that were still added.
        QCOMPARE(t.added, 5);
        QCOMPARE(t.badDates, 2);
        QCOMPARE(t.leftBehind, 3);
        // Rows are reported in the order they were inserted, so 40 comes last. Note 60 can name
        // its refused pet through leftOut, while 61 has neither a name nor an owner to give.
        QCOMPARE(leftOut, QStringList({"Historias|60|" + QString(30, 'x') + "|Ana|02/01/2024|Su mascota no pudo guardarse.",
                                       "Historias|61|||02/01/2024|Su mascota no existe.",
                                       "Historias|40|Tom|Ana|03/01/2024|El campo es demasiado pequeño para aceptar la "
                                       "cantidad de datos que intentó agregar. (HoraDeLaHistoria)"}));
        // Notes 7, 50 and 71 keep their numbers. The one without a key and the second 50 are
        // numbered above the highest, as 72 and 73. The zero date becomes 1980-01-01 at 00:00, but
        // the NULL date keeps its own 12:00. The empty Imagenes of note 7 is stored as Null.
        QCOMPARE(notesOf(newPath), QStringList({"7 8 1980-01-01 00:00 b d210 null", "50 3 2024-05-06 10:30 a d5 50_01.jpg",
                                                "71 8 2024-01-02 09:30 e d0 null", "72 8 1980-01-01 12:00 c d0 null",
                                                "73 8 2024-01-02 09:00 d d0 null"}));
    }

    void agendaDaysAreCopied_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("leftBehind");
        QTest::addColumn<SameName>("sameDay");
        QTest::newRow("empty") << QStringList() << QStringList() << 0 << SameName::Join;
        // A day with empty text is still a day and is copied; its expected line ends in the space
        // that separates date and text.
        QTest::newRow("three days") << QStringList({"'2024-01-02 00:00:00', '09:00 Rex'",
                                                    "'2024-01-03 00:00:00', 'No hay citas'",
                                                    "'2024-01-04 00:00:00', ''"})
                                    << QStringList({"2024-01-02 09:00 Rex", "2024-01-03 No hay citas", "2024-01-04 "})
                                    << 0 << SameName::Join;
        // When days are joined, the later row replaces the text of the first and does not count as
        // left behind. The 1 is for the row without a date, which cannot be stored.
        QTest::newRow("a day twice, one without date")
            << QStringList({"'2024-01-02 00:00:00', 'first'", "'2024-01-02 00:00:00', 'second'", "NULL, 'lost'"})
            << QStringList({"2024-01-02 second"}) << 1 << SameName::Join;
        // Read row by row, two rows of one day are two rows: the later one is left out, not
        // written over the first.
        QTest::newRow("a day twice, read row by row")
            << QStringList({"'2024-01-02 00:00:00', 'first'", "'2024-01-02 00:00:00', 'second'"})
            << QStringList({"2024-01-02 first"}) << 1 << SameName::KeepApart;
    }
    void agendaDaysAreCopied()
    {
        QFETCH(QStringList, rows);
        QFETCH(QStringList, expected);
        QFETCH(int, leftBehind);
        QFETCH(SameName, sameDay);
        makeLooseOldFile(oldPath);
        // The Agenda made by CreateMainDbase has a unique key on Fecha, so it is replaced by one
        // that accepts a repeated or NULL day.
        QStringList inserts{QStringLiteral("DROP TABLE Agenda"), QStringLiteral("CREATE TABLE Agenda (Fecha DATETIME, Citas TEXT)")};
        for (const QString& values : rows)
            inserts << QStringLiteral("INSERT INTO Agenda (Fecha, Citas) VALUES (%1)").arg(values);
        rfix::execRaw(oldPath, inserts);
        CreateMainDbase(newPath);
        int told = 0;
        const AgendaTransfer t = TransferAgendaDays(dao::OpenDatabase(oldPath), dao::OpenDatabase(newPath),
                                                    [&](const LeftOutRow& r) {
                                                        // A failed QCOMPARE returns from the lambda only, so
                                                        // the row is then not counted in told either.
                                                        QCOMPARE(r.table, QStringLiteral("Agenda"));
                                                        ++told;
                                                    },
                                                    sameDay);
        QCOMPARE(t.days, int(expected.size()));
        QCOMPARE(t.leftBehind, leftBehind);
        // Each row left behind must be reported once, neither silently dropped nor told twice.
        QCOMPARE(told, leftBehind);
        dao::RecordsetPtr rs = dao::OpenDatabase(newPath)->OpenRecordset(QStringLiteral("SELECT * FROM Agenda ORDER BY Fecha"));
        QStringList days;
        for (; !rs->IsEOF(); rs->MoveNext())
            days << rs->Value(0).toDateTime().toString("yyyy-MM-dd") + ' ' + rs->Value(1).toString();
        QCOMPARE(days, expected);
    }
};
MIRVO_TEST_CLASS(ImportPetsTest)

#include "tst_importpets.moc"
