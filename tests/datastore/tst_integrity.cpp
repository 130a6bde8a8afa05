/*
 * Runs CheckDbIntegrity against freshly made databases and checks the message boxes it raises, the
 * rows it leaves behind and the state it ends in. A typical test fills the main database through
 * fixtures, closes it, announces the expected boxes, runs the pass and then reads notes and pets
 * back as text rows. Hooks installed before each test replace the tools window, so its closing and
 * reopening are recorded as strings instead of happening on screen. The cases cover an empty notes
 * table, intact data, orphaned notes, badly written times, notes that must be deleted, and a pass
 * that fails on a locked file.
 */
#include "core/globals.h"
#include "core/shared/notesizelimit.h"
#include "core/windowutils.h"
#include "datastore/integrity.h"
#include "datastore/schema.h"
#include "datastore/toolshooks.h"
#include "fixtures.h"
#include "platform/db/dao.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>

using namespace dao;

namespace {
const QString NoProblems = "No hay problemas de integridad referencial en [MIRVODAT.MDB]. ";
// The number is that of orphaned notes, not of the pets created for them: four notes pointing at
// two missing pets give 4.
QString orphans(int j)
{
    return QStringLiteral("Hay problemas de integridad referencial en [MIRVODAT.MDB]. Se encontraron %1 notas de "
                          "consulta huérfanas. A las que se les asignaron nombres de mascotas AA_MascotaXX.\r\n"
                          "Revíselas con Mirvo y si los datos no son útiles puede eliminarlas.")
        .arg(j);
}
const QString NoKey = "Existe un error grave en uno de los registros de la base de datos.\r\nSe eliminará para "
                      "intentar recuperar la base de datos.";
const QString TooLarge = "Existe un error grave en la base de datos.\r\nExiste una gran cantidad de datos en un "
                         "historial \r\nposiblemente debido a que se guardó una imagen grande.\r\nSe eliminará el "
                         "historial para \r\nintentar recuperar la base de datos.";
const QString Failure = "Existe un error en la Base de Datos. Trate de repararla primero.";
} // namespace

// The hooks set in init append to toolsCalls, so its order shows how far a pass got: "close" then
// "show" for one that ran through, "close" alone for one that failed.
class IntegrityTest : public mirvotest::ProgramTest {
    Q_OBJECT
    QStringList toolsCalls;

    // Gives one "IDHistoria|IDPac|HoraDeLaHistoria" string per note, with a Null time reading as
    // "Null". The ORDER BY lets tests compare whole lists.
    static QStringList notes()
    {
        return fixtures::rowsOf(Prog().MainDbPath, "SELECT IDHistoria, IDPac, HoraDeLaHistoria FROM Historias ORDER BY "
                                                   "IDHistoria");
    }
    static QStringList pets()
    {
        return fixtures::rowsOf(Prog().MainDbPath, "SELECT IDPac, Mascotas FROM Identificacion ORDER BY IDPac");
    }

private slots:
    void init()
    {
        ProgramTest::init();
        ResetShowProgress();
        fixtures::makeDatabases();
        toolsCalls.clear();
        // The lambdas capture this test object, so cleanup must replace the hooks before they can
        // outlive it.
        ToolsWindow().close = [this] { toolsCalls << "close"; };
        ToolsWindow().showModal = [this] {
            toolsCalls << "show";
            // An exclusive open succeeds only if the pass has already closed its own database by
            // the time the tools window returns.
            OpenDatabase(Prog().MainDbPath, true)->Close(); // nothing of the pass holds the file
        };
    }
    void cleanup()
    {
        ToolsWindow() = {};
        // Undoes the short timeout of failureRollsBack, which would otherwise carry over into
        // later tests.
        dao::SetLockTimeout(5000);
        ProgramTest::cleanup();
        UnloadProgressWindow();
    }

    // With a pet but no notes the pass ends early: even when asked to tell, it raises no box,
    // leaves the tools window alone and never shows the progress window.
    void noNotesShowsNothing()
    {
        fixtures::addPet(fixtures::openMain(), "Rex");
        CloseAllDAO();
        CheckDbIntegrity(true);
        QVERIFY(mirvotest::boxes().shown().isEmpty());
        QVERIFY(toolsCalls.isEmpty());
        QVERIFY(mirvotest::windows().shown().isEmpty());
    }

    void nothingWrong_data()
    {
        QTest::addColumn<bool>("show");
        QTest::newRow("asked to tell") << true;
        QTest::newRow("silent") << false;
    }
    void nothingWrong()
    {
        QFETCH(bool, show);
        DatabasePtr db = fixtures::openMain();
        const qint64 rex = fixtures::addPet(db, "Rex");
        fixtures::addNote(db, {1, rex, true, "09:05"});
        db->Close();
        // Taken after Close, so the digest already includes the rows written above. Comparing it
        // at the end shows that a pass with nothing to correct leaves the file's contents
        // unchanged.
        const QByteArray before = fixtures::digest(Prog().MainDbPath);
        if (show) mirvotest::boxes().expectMessage(NoProblems);
        CheckDbIntegrity(show);
        if (show) QCOMPARE(mirvotest::boxes().shown().last().style, int(vb::Information));
        QCOMPARE(toolsCalls, QStringList({"close", "show"}));
        // The progress window must have been shown during the pass and be gone once it returns.
        QVERIFY(mirvotest::windows().shown().contains("frmSowProcess"));
        QVERIFY(!ProgressWindow());
        QCOMPARE(notes(), QStringList{"1|1|09:05"});
        QVERIFY(!Prog().CancelFlag);
        QCOMPARE(fixtures::digest(Prog().MainDbPath), before);
    }

    // Every note of a missing pet gets the same new pet, however the notes lie in the pass;
    // the numbering starts at 1, or continues after the highest rescued pet already in the file,
    // in any case, and a second run goes on from there.
    void orphansGetNewPets_data()
    {
        QTest::addColumn<QString>("existing"); // a second pet already in the file
        QTest::addColumn<QStringList>("rescued");
        QTest::newRow("first run") << "Luna" << QStringList({"3|AA_Mascota1", "4|AA_Mascota2", "5|AA_Mascota3"});
        QTest::newRow("after an earlier run")
            << "aa_mascota4" << QStringList({"3|AA_Mascota5", "4|AA_Mascota6", "5|AA_Mascota7"});
        // The trailing "b" and the space keep this name out of the numbering, so the count starts
        // at 1 and not at 10.
        QTest::newRow("a name that only looks alike")
            << "AA_Mascota 9b" << QStringList({"3|AA_Mascota1", "4|AA_Mascota2", "5|AA_Mascota3"});
    }
    void orphansGetNewPets()
    {
        QFETCH(QString, existing);
        QFETCH(QStringList, rescued);
        DatabasePtr db = fixtures::openMain();
        const qint64 rex = fixtures::addPet(db, "Rex");
        fixtures::addPet(db, existing);
        fixtures::addNote(db, {1, rex});
        // Pets 7 and 9 don't exist. Notes 2, 4 and 6 share pet 7 with other notes in between,
        // which checks that the pass remembers the replacement it made: 7 becomes 3 and 9 becomes
        // 4.
        fixtures::addNote(db, {2, 7});
        fixtures::addNote(db, {3, 9});
        fixtures::addNote(db, {4, 7});
        fixtures::addNote(db, {5, rex});
        fixtures::addNote(db, {6, 7, true, "9:5"});
        db->Close();
        // The orphan message is expected although the argument is false; that flag silences only
        // the "no problems" message.
        mirvotest::boxes().expectMessage(orphans(4));
        CheckDbIntegrity(false);
        QCOMPARE(mirvotest::boxes().shown().last().style, int(vb::Critical));
        // Only the first two rescued names exist yet; the third belongs to the second run below.
        QCOMPARE(pets(), QStringList({"1|Rex", "2|" + existing}) + rescued.mid(0, 2));
        // Note 6 is corrected twice in one pass: it gets pet 3, and its time "9:5" becomes
        // "09:05".
        QCOMPARE(notes(), QStringList({"1|1|10:30", "2|3|10:30", "3|4|10:30", "4|3|10:30", "5|1|10:30", "6|3|09:05"}));
        QCOMPARE(toolsCalls, QStringList({"close", "show"}));

        // A second run that finds new orphans goes on with the numbering.
        db = fixtures::openMain();
        fixtures::addNote(db, {7, 40});
        db->Close();
        mirvotest::boxes().expectMessage(orphans(1));
        CheckDbIntegrity(false);
        QCOMPARE(pets().last(), rescued.last());
        QVERIFY(!Prog().CancelFlag);
    }

    // Times are rewritten as hh:mm; what is no time, and a Null time, stays as it is.
    void noteTimes_data()
    {
        QTest::addColumn<QVariant>("time");
        QTest::addColumn<QString>("after");
        QTest::newRow("leading zero missing") << QVariant("9:05") << "09:05";
        QTest::newRow("already right") << QVariant("16:30") << "16:30";
        QTest::newRow("no time") << QVariant("tarde") << "tarde";
        QTest::newRow("empty") << QVariant("") << "";
        QTest::newRow("Null") << QVariant() << "Null";
    }
    void noteTimes()
    {
        QFETCH(QVariant, time);
        QFETCH(QString, after);
        DatabasePtr db = fixtures::openMain();
        const qint64 rex = fixtures::addPet(db, "Rex");
        fixtures::addNote(db, {1, rex, true, time});
        // A second note with a correctable time shows that the pass carries on after whatever the
        // first one holds.
        fixtures::addNote(db, {2, rex, true, "8:00"});
        db->Close();
        CheckDbIntegrity(false);
        QCOMPARE(notes(), QStringList({"1|1|" + after, "2|1|08:00"}));
        QVERIFY(!Prog().CancelFlag);
    }

    void notesWithoutKeyOrTooLarge()
    {
        fixtures::looseNoteKeys();
        DatabasePtr db = fixtures::openMain();
        const qint64 rex = fixtures::addPet(db, "Rex");
        // A Null or 0 pet counts as a missing key, not as an orphan: the note is deleted and no
        // rescue pet is made, hence the single pet and the final "no problems" message.
        fixtures::addNote(db, {1, QVariant()});
        fixtures::addNote(db, {2, 0});
        fixtures::addNote(db, {3, rex, true, "10:30", QString(kMaxNoteRtfLength + 1, 'x')});
        // The limit is inclusive: a text of exactly kMaxNoteRtfLength characters stays, one
        // character more deletes the note. A Null text, as in note 5, is accepted too.
        fixtures::addNote(db, {4, rex, true, "10:30", QString(kMaxNoteRtfLength, 'x')});
        fixtures::addNote(db, {5, rex, true, "10:30", QVariant()});
        db->Close();
        mirvotest::boxes().expectMessage(NoKey).expectMessage(NoKey).expectMessage(TooLarge).expectMessage(NoProblems);
        // The bar counts every note passed, the deleted ones too.
        QStringList progress;
        {
            // Samples the progress window at the moment each box appears; "none" would mean it was
            // missing or hidden by then.
            fixtures::WatchingBoxes watch([&](const MessageBoxRequest&) {
                FrmSowProcess* w = ProgressWindow();
                progress << (w && w->isVisible()
                                 ? QStringLiteral("%1 %2").arg(w->lblTrabajando->text()).arg(w->ProgressBar->value())
                                 : QStringLiteral("none"));
            });
            CheckDbIntegrity(true);
        }
        // The value is the share of the five notes finished before the box: 0 at note 1, 1/5 = 20
        // at note 2, 2/5 = 40 at note 3, and 100 at the closing message.
        QCOMPARE(progress, QStringList({"Procesando datos... 0", "Procesando datos... 20", "Procesando datos... 40",
                                        "Procesando datos... 100"}));
        QCOMPARE(notes(), QStringList({"4|1|10:30", "5|1|10:30"}));
        QCOMPARE(pets(), QStringList{"1|Rex"});
    }

    // A failure rolls the whole pass back, closes the database and the progress window.
    void failureRollsBack()
    {
        DatabasePtr db = fixtures::openMain();
        fixtures::addNote(db, {1, 7, true, "9:05"});
        fixtures::addNote(db, {2, 8, true, "9:05"});
        db->Close();
        // Shortens the wait for the locked file so the failure comes quickly.
        dao::SetLockTimeout(200);
        {
            // The lock lives only in this block. It has to be released before the checks below
            // read the tables and open the file exclusively.
            fixtures::OtherProcessLock other(Prog().MainDbPath, true);
            QVERIFY(other.ok());
            mirvotest::boxes().expectMessage(Failure);
            CheckDbIntegrity(true);
        }
        QVERIFY(Prog().CancelFlag);
        QCOMPARE(mirvotest::boxes().shown().last().style, int(vb::Critical));
        // A failed pass doesn't go on to show the tools window again.
        QCOMPARE(toolsCalls, QStringList{"close"});
        QVERIFY(!ProgressWindow());
        // Neither rescue pets nor corrected times may remain: both notes keep their missing pets
        // and "9:05".
        QVERIFY(pets().isEmpty());
        QCOMPARE(notes(), QStringList({"1|7|9:05", "2|8|9:05"}));
        OpenDatabase(Prog().MainDbPath, true)->Close();
    }
};
// The class with Q_OBJECT is declared in a .cpp, so the moc output has to be included at the end,
// after the class definition.
MIRVO_TEST_CLASS(IntegrityTest)

#include "tst_integrity.moc"
