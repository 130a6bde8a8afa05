// The integrity check of the clinical database: what it deletes and rewrites, its boxes, its
// progress, and that a failure keeps nothing of the run.
#include "fixtures.h"
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "platform/ui/boxes.h"
#include "restavo/integrity.h"
#include "restavo/toolsstate.h"
#include "support/testenv.h"
#include "support/looseschema.h"
#include "support/testmain.h"

#include <QTest>

using namespace restavo;

namespace {
const QString Check = QStringLiteral("Existe un error en la Base de Datos. Trate de repararla primero.");
const QString NoOrphans = QStringLiteral("No hay problemas de integridad referencial en [MIRVODAT.MDB]. ");
const QString KeyZero = QStringLiteral("Existe un error grave en uno de los registros de la base de datos.\r\n"
                                       "Se eliminará para intentar recuperar la base de datos.");
const QString Oversized = QStringLiteral("Existe un error grave en la base de datos.*");

QString unnamedBox(int count)
{
    return QStringLiteral("Hay problemas de integridad en la base de datos [MIRVODAT.MDB]. \r\nSe encontraron %1 "
                          "identificaciones sin nombre. \r\nLas que se eliminaron, ya que un registro siempre debe "
                          "\r\nllevar nombre de la mascota. ")
        .arg(count);
}
QString orphansBox(int count)
{
    return QStringLiteral("Hay problemas de integridad referencial en [MIRVODAT.MDB]. \r\nSe encontraron %1 historias "
                          "huérfanas. \r\nLas que se eliminaron, ya que es imposible enlazarlas con \r\nla "
                          "identificación de una mascota. ")
        .arg(count);
}

// A clinical database whose pets and notes take any value: pets given as names ("<null>" for
// Null), notes as "pet|time|length" ("<null>" for Null; pets counted from 1).
void makeFixture(const QStringList& pets, const QStringList& notes)
{
    rfix::makeDatabases(0);
    rfix::looseNoteKeys();
    dao::DatabasePtr db = dao::OpenDatabase(rfix::mainDb());
    dao::TableDefPtr table = db->TableDefs(QStringLiteral("Identificacion"));
    table->SetRequired(QStringLiteral("Mascotas"), false);
    table->SetAllowZeroLength(QStringLiteral("Mascotas"), true);
    for (const QString& pet : pets)
        rfix::addPet(db, pet == "<null>" ? QVariant() : QVariant(pet));
    int id = 0;
    auto value = [](const QString& text) { return text == "<null>" ? QVariant() : QVariant(text); };
    for (const QString& note : notes) {
        const QStringList parts = note.split('|');
        const QVariant length = value(parts.value(2, "10"));
        rfix::addNote(db, {++id, value(parts[0]), value(parts[1]),
                           length.isValid() ? QVariant(QString(length.toInt(), 'h')) : QVariant()});
    }
    db->Close();
}
} // namespace

class IntegrityTest : public rfix::RestavoTest {
    Q_OBJECT
    QList<int> drawn;

private slots:
    void init()
    {
        RestavoTest::init();
        Tools().MainDbPath = rfix::mainDb();
        drawn.clear();
        RestavoWindow().showProgress = [this](int value) { drawn << value; };
    }
    void cleanup()
    {
        RestavoWindow() = RestavoWindowHooks();
        RestavoTest::cleanup();
    }

    void repairs_data()
    {
        QTest::addColumn<QStringList>("pets");
        QTest::addColumn<QStringList>("notes");
        QTest::addColumn<bool>("show");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("petsAfter");
        QTest::addColumn<QStringList>("notesAfter"); // IDHistoria|IDPac|time
        const QStringList none;
        QTest::newRow("sound, shown") << QStringList{"Rex"} << QStringList{"1|10:30"} << true << QStringList{NoOrphans}
                                      << QStringList{"1|Rex"} << QStringList{"1|1|10:30"};
        QTest::newRow("sound, not shown") << QStringList{"Rex"} << QStringList{"1|10:30"} << false << none
                                          << QStringList{"1|Rex"} << QStringList{"1|1|10:30"};
        QTest::newRow("no notes: nothing checked")
            << QStringList{"Rex", ""} << none << true << none << QStringList{"1|Rex", "2|"} << none;
        QTest::newRow("pets without a name, empty and Null")
            << QStringList{"", "Rex", "<null>"} << QStringList{"2|10:30"} << false << QStringList{unnamedBox(2)}
            << QStringList{"2|Rex"} << QStringList{"1|2|10:30"};
        QTest::newRow("orphan notes") << QStringList{"Rex"} << QStringList{"<null>|10:30", "1|10:30", "<null>|11:00"}
                                      << true << QStringList{orphansBox(2)} << QStringList{"1|Rex"}
                                      << QStringList{"2|1|10:30"};
        QTest::newRow("pet key 0, once per note")
            << QStringList{"Rex"} << QStringList{"0|10:30", "1|10:30", "0|10:30"} << false
            << QStringList{KeyZero, KeyZero} << QStringList{"1|Rex"} << QStringList{"2|1|10:30"};
        QTest::newRow("times written as hh:mm")
            << QStringList{"Rex"} << QStringList{"1|9:05", "1|09:05", "1|tarde", "1|"} << false << none
            << QStringList{"1|Rex"} << QStringList{"1|1|09:05", "2|1|09:05", "3|1|tarde", "4|1|"};
        QTest::newRow("longest note kept, one more character deleted")
            << QStringList{"Rex"} << QStringList{"1|10:30|501760", "1|10:30|501761", "1|10:30|<null>"} << false
            << QStringList{Oversized} << QStringList{"1|Rex"} << QStringList{"1|1|10:30", "3|1|10:30"};
        // A note without a time is no error: it stays as it is, and the run keeps its repairs.
        QTest::newRow("a Null time, after deletions")
            << QStringList{"", "Rex"} << QStringList{"<null>|10:30", "2|9:05", "2|<null>"} << true
            << QStringList{unnamedBox(1), orphansBox(1)} << QStringList{"2|Rex"}
            << QStringList{"2|2|09:05", "3|2|"};
        // With every note gone as an orphan there is nothing left for the last pass.
        QTest::newRow("every note an orphan")
            << QStringList{"Rex"} << QStringList{"<null>|10:30", "<null>|10:30"} << true << QStringList{orphansBox(2)}
            << QStringList{"1|Rex"} << none;
    }
    void repairs()
    {
        QFETCH(QStringList, pets);
        QFETCH(QStringList, notes);
        QFETCH(bool, show);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, petsAfter);
        QFETCH(QStringList, notesAfter);
        makeFixture(pets, notes);
        for (const QString& text : boxes)
            mirvotest::boxes().expectMessage(text);
        CheckClinicalIntegrity(show);
        QVERIFY(!Tools().CancelFlag);
        QCOMPARE(rfix::rowsOf(rfix::mainDb(), "SELECT IDPac, Mascotas FROM Identificacion ORDER BY IDPac")
                     .replaceInStrings("|Null", "|"),
                 petsAfter);
        QCOMPARE(rfix::rowsOf(rfix::mainDb(), "SELECT IDHistoria, IDPac, HoraDeLaHistoria FROM Historias ORDER BY IDHistoria")
                     .replaceInStrings(QRegularExpression("\\|Null$"), "|"),
                 notesAfter);
        for (const RecordedBox& box : mirvotest::boxes().shown())
            QCOMPARE(box.title, box.text == NoOrphans ? QStringLiteral("Restavo") : QStringLiteral("Herramientas de Mirvo"));
    }

    // A failure anywhere keeps nothing of the run, whatever its boxes said before it.
    void failuresKeepNothing_data()
    {
        QTest::addColumn<QStringList>("pets");
        QTest::addColumn<QStringList>("notes");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("statement"); // run on the file straight through SQLite
        QTest::newRow("notes but no pets") << QStringList{} << QStringList{"1|10:30"} << QStringList{Check} << QString();
        // An index of the file's own allows one note a time: 9:05 written 09:05 is refused.
        QTest::newRow("a time rewrite refused, after deletions")
            << QStringList{"", "Rex"} << QStringList{"<null>|10:30", "2|9:05", "2|09:05"}
            << QStringList{unnamedBox(1), orphansBox(1), Check}
            << QStringLiteral("CREATE UNIQUE INDEX OneNoteATime ON Historias (HoraDeLaHistoria)");
        // A pet key no Long holds (the repair by import carries such a pet under a new key): the
        // failure alone, not first a word that all is well.
        QTest::newRow("a note's pet key beyond a Long")
            << QStringList{"Rex"} << QStringList{"1|10:30", "1|11:00"} << QStringList{Check}
            << QStringLiteral("UPDATE Historias SET IDPac = 3000000000 WHERE IDHistoria = 2");
    }
    void failuresKeepNothing()
    {
        QFETCH(QStringList, pets);
        QFETCH(QStringList, notes);
        QFETCH(QStringList, boxes);
        QFETCH(QString, statement);
        // The index of the file's own is only the means of a failure here.
        const mirvotest::LooseSchema loose;
        makeFixture(pets, notes);
        if (!statement.isEmpty()) rfix::execRaw(rfix::mainDb(), {statement});
        const QStringList before = rfix::contentOf(rfix::mainDb());
        for (const QString& text : boxes)
            mirvotest::boxes().expectMessage(text);
        CheckClinicalIntegrity(true);
        QVERIFY(Tools().CancelFlag);
        QCOMPARE(mirvotest::boxes().shown().last().title, QStringLiteral("Restavo"));
        QCOMPARE(mirvotest::boxes().shown().last().style, vb::Critical | vb::OKOnly);
        QCOMPARE(rfix::contentOf(rfix::mainDb()), before);
        QVERIFY(rfix::soundDatabase(rfix::mainDb()));
    }

    // Each pass runs the bar from 0 to 100, halves rounded to even.
    void progressOfEachPass()
    {
        QStringList notes;
        for (int i = 0; i < 8; ++i)
            notes << "1|10:30";
        makeFixture({"Rex", "Luna"}, notes);
        CheckClinicalIntegrity(false);
        const QList<int> notesPass{12, 25, 38, 50, 62, 75, 88, 100};
        QCOMPARE(drawn, QList<int>({50, 100}) + notesPass + notesPass);
    }
};
MIRVO_TEST_CLASS(IntegrityTest)

#include "tst_integrity.moc"
