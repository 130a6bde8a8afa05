#include "core/globals.h"
#include "core/windowutils.h"
#include "datastore/compact.h"
#include "platform/sys/dbfiles.h"
#include "datastore/purge.h"
#include "datastore/schema.h"
#include "datastore/toolshooks.h"
#include "fixtures.h"
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/vberror.h"
#include "support/testenv.h"
#include "support/looseschema.h"
#include "support/testmain.h"

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <sqlite3.h>

using namespace dao;
Q_DECLARE_METATYPE(fixtures::OtherProcessLock::Mode)

namespace {
const QString FirstQuestion =
    "Esta opción le permitirá eliminar todos las mascotas y sus notas de consulta, que NO tengan la marca  No "
    "depurable.\r\nLos datos eliminados no son recuperables.\r\nLe recomendamos que antes de eliminarlas efectúe una "
    "copia de su base de datos [MIRVODAT.MDB].";
const QString ErrorMessage = "Existe un error en la Base de Datos.Se recomienda repararla antes de proceder a una "
                             "depuración.Inténtelo otra vez.";
} // namespace

class PurgeTest : public mirvotest::ProgramTest {
    Q_OBJECT
    QStringList toolsCalls;

    // Pets: Rex (marked, one marked note), Luna (marked, only an unmarked note), Toby (marked, no
    // note), Kira (unmarked, one marked note). A marked note of a pet that does not exist.
    void makeFixture(bool allNotesMarked = false, bool looseNoteKeys = false)
    {
        fixtures::makeDatabases();
        if (looseNoteKeys) fixtures::looseNoteKeys();
        DatabasePtr db = fixtures::openMain();
        const qint64 rex = fixtures::addPet(db, "Rex");
        const qint64 luna = fixtures::addPet(db, "Luna");
        fixtures::addPet(db, "Toby");
        const qint64 kira = fixtures::addPet(db, "Kira", false);
        fixtures::addNote(db, {1, rex, true});
        fixtures::addNote(db, {2, luna, allNotesMarked});
        fixtures::addNote(db, {3, kira, true});
        fixtures::addNote(db, {4, 99, true});
        db->Close();
    }
    static QStringList pets()
    {
        return fixtures::rowsOf(Prog().MainDbPath, "SELECT Mascotas FROM Identificacion ORDER BY Mascotas");
    }
    static QStringList notes()
    {
        return fixtures::rowsOf(Prog().MainDbPath, "SELECT IDHistoria, IDPac FROM Historias ORDER BY IDHistoria");
    }
    static QString counts(int h, int d)
    {
        return QStringLiteral("Se eliminarán %1 notas de consulta y %2 mascotas.").arg(h).arg(d);
    }

private slots:
    void init()
    {
        ProgramTest::init();
        ResetShowProgress();
        toolsCalls.clear();
        ToolsWindow().close = [this] { toolsCalls << "close"; };
        ToolsWindow().showModal = [this] {
            toolsCalls << "show";
            // The pass is over: nothing of it may still hold the database.
            OpenDatabase(Prog().MainDbPath, true)->Close();
        };
    }
    void cleanup()
    {
        ToolsWindow() = {};
        dao::SetLockTimeout(5000);
        ProgramTest::cleanup();
        UnloadProgressWindow();
    }

    void cancelAtFirstQuestion()
    {
        makeFixture();
        const QByteArray before = fixtures::digest(Prog().MainDbPath);
        mirvotest::boxes().expectMessage(FirstQuestion, vb::Cancel);
        PurgeDbase();
        const RecordedBox box = mirvotest::boxes().shown().first();
        QCOMPARE(box.style, vb::Critical | vb::OKCancel | vb::DefaultButton2);
        QCOMPARE(box.title, QStringLiteral("Mirvo"));
        QCOMPARE(Prog().LastAnswer, int(vb::Cancel));
        QCOMPARE(fixtures::digest(Prog().MainDbPath), before);
        QVERIFY(toolsCalls.isEmpty());
    }

    // A pet survives only when marked and still owning a note; the marked note of an unmarked
    // pet stays without its pet.
    void purgeCommitted()
    {
        makeFixture();
        mirvotest::boxes()
            .expectMessage(FirstQuestion)
            .expectMessage(counts(1, 3))
            .expectMessage("Operación Completa.");
        QString progress; // what the progress window shows when the counts are asked about
        {
            fixtures::WatchingBoxes watch([&](const MessageBoxRequest& r) {
                if (!r.prompt.startsWith("Se eliminarán")) return;
                if (FrmSowProcess* w = ProgressWindow())
                    progress = QStringLiteral("%1 %2 %3")
                                   .arg(w->isVisible())
                                   .arg(w->lblTrabajando->text())
                                   .arg(w->ProgressBar->value());
            });
            PurgeDbase();
        }
        QCOMPARE(progress, QStringLiteral("1 Procesando datos... 100"));
        QCOMPARE(pets(), QStringList{"Rex"});
        QCOMPARE(notes(), QStringList({"1|1", "3|4", "4|99"}));
        QCOMPARE(toolsCalls, QStringList({"close", "show"}));
        QVERIFY(mirvotest::windows().shown().contains("frmSowProcess"));
        QVERIFY(!ProgressWindow());
        QVERIFY(QFile::exists(AppPath("MIRVODAT.BAK"))); // compacted
        QCOMPARE(mirvotest::boxes().shown()[1].style, vb::Critical | vb::OKCancel | vb::DefaultButton2);
        QCOMPARE(mirvotest::boxes().shown()[2].style, int(vb::Information));
        QCOMPARE(Prog().CurrentSQL,
                 QStringLiteral("DELETE FROM Identificacion WHERE Identificacion.NoDepurable = False"));
    }

    void cancelAtSecondQuestion()
    {
        makeFixture();
        const QStringList petsBefore = pets();
        const QStringList marks =
            fixtures::rowsOf(Prog().MainDbPath, "SELECT Mascotas, NoDepurable FROM Identificacion");
        mirvotest::boxes().expectMessage(FirstQuestion).expectMessage(counts(1, 3), vb::Cancel);
        PurgeDbase();
        QCOMPARE(pets(), petsBefore);
        QCOMPARE(fixtures::rowsOf(Prog().MainDbPath, "SELECT Mascotas, NoDepurable FROM Identificacion"), marks);
        QCOMPARE(notes().size(), 4);
        QVERIFY(!QFile::exists(AppPath("MIRVODAT.BAK")));
        QCOMPARE(toolsCalls, QStringList({"close", "show"}));
    }

    void allNotesMarked()
    {
        makeFixture(true);
        mirvotest::boxes()
            .expectMessage(FirstQuestion)
            .expectMessage(counts(0, 2))
            .expectMessage("Operación Completa.");
        PurgeDbase();
        QCOMPARE(pets(), QStringList({"Luna", "Rex"}));
        QCOMPARE(notes().size(), 4);
    }

    // No note marked: every note and every pet goes, without the progress window and with the
    // tools window left open.
    void nothingMarked()
    {
        fixtures::makeDatabases();
        DatabasePtr db = fixtures::openMain();
        const qint64 a = fixtures::addPet(db, "Rex");
        fixtures::addPet(db, "Luna");
        fixtures::addNote(db, {1, a, false});
        fixtures::addNote(db, {2, a, false});
        db->Close();
        mirvotest::boxes()
            .expectMessage(FirstQuestion)
            .expectMessage(counts(2, 2))
            .expectMessage("Operación Completa.");
        PurgeDbase();
        QVERIFY(pets().isEmpty());
        QVERIFY(notes().isEmpty());
        QVERIFY(toolsCalls.isEmpty());
        QVERIFY(!mirvotest::windows().shown().contains("frmSowProcess"));
    }

    void emptyPetsTable_data()
    {
        QTest::addColumn<bool>("withNotes");
        QTest::newRow("no pets, no notes") << false;
        QTest::newRow("no pets, orphan notes") << true;
    }
    void emptyPetsTable()
    {
        QFETCH(bool, withNotes);
        fixtures::makeDatabases();
        if (withNotes) {
            DatabasePtr db = fixtures::openMain();
            fixtures::addNote(db, {1, 5, true});
            fixtures::addNote(db, {2, 5, false});
            db->Close();
        }
        mirvotest::boxes()
            .expectMessage(FirstQuestion)
            .expectMessage(counts(withNotes ? 1 : 0, 0))
            .expectMessage("Operación Completa.");
        PurgeDbase();
        QCOMPARE(notes(), withNotes ? QStringList{"1|5"} : QStringList{});
    }

    // The deletions are kept, but a failed compaction is not reported as a completed purge.
    void failedCompaction()
    {
        makeFixture();
        const QString bak = AppPath("MIRVODAT.BAK");
        dbfiles::SetWriteHookForTests([bak](const QString& t, qint64) {
            if (t == bak) RaiseVbError(vberr::DiskFull);
        });
        mirvotest::boxes()
            .expectMessage(FirstQuestion)
            .expectMessage(counts(1, 3))
            .expectMessage("Error no. 61 en copiado de MIRVODAT.MDB a MIRVODAT.BAK.*");
        PurgeDbase();
        QVERIFY(Prog().CancelFlag);
        QCOMPARE(pets(), QStringList{"Rex"});
        QCOMPARE(toolsCalls, QStringList({"close", "show"}));
    }

    // Another workstation has the database open (showing a record, saving one, or Restavo holding
    // it): the purge is refused before anything is deleted, as "Reparar y compactar" is.
    void refusedWhileOpenElsewhere_data()
    {
        QTest::addColumn<fixtures::OtherProcessLock::Mode>("mode");
        QTest::newRow("open") << fixtures::OtherProcessLock::Mode::Shared;
        QTest::newRow("saving") << fixtures::OtherProcessLock::Mode::Writing;
        QTest::newRow("held by Restavo") << fixtures::OtherProcessLock::Mode::Held;
    }
    void refusedWhileOpenElsewhere()
    {
        QFETCH(fixtures::OtherProcessLock::Mode, mode);
        makeFixture();
        const QByteArray before = fixtures::digest(Prog().MainDbPath);
        {
            fixtures::OtherProcessLock other(Prog().MainDbPath, mode);
            QVERIFY(other.ok());
            mirvotest::boxes().expectMessage(FirstQuestion).expectMessage(
                "Otro equipo de computo está usando la base de datos.\r\nNo es posible depurar la base de datos.");
            PurgeDbase();
            QCOMPARE(mirvotest::boxes().shown().last().style, vb::Critical | vb::OKOnly);
        }
        QVERIFY(!ProgressWindow());
        QVERIFY(toolsCalls.isEmpty());
        QCOMPARE(fixtures::digest(Prog().MainDbPath), before);
        QVERIFY(!QFile::exists(AppPath("MIRVODAT.BAK")));
        OpenDatabase(Prog().MainDbPath, true)->Close(); // nothing left open
    }

    // A workstation that opens the database while the counts are asked about cannot, until the
    // purge has ended with its compaction.
    void nobodyOpensItDuringThePurge()
    {
        makeFixture();
        int refused = 0;
        {
            fixtures::WatchingBoxes watch([&](const MessageBoxRequest& r) {
                if (!r.prompt.startsWith("Se eliminarán")) return;
                fixtures::OtherProcessLock other(Prog().MainDbPath, fixtures::OtherProcessLock::Mode::Shared);
                refused += !other.ok();
            });
            mirvotest::boxes()
                .expectMessage(FirstQuestion)
                .expectMessage(counts(1, 3))
                .expectMessage("Operación Completa.");
            PurgeDbase();
        }
        QCOMPARE(refused, 1);
        QCOMPARE(pets(), QStringList{"Rex"});
        fixtures::OtherProcessLock after(Prog().MainDbPath, fixtures::OtherProcessLock::Mode::Shared);
        QVERIFY(after.ok());
    }

    // A failure while the pets are looked at one by one, behind the progress window: nothing is
    // kept, the progress window goes, the tools window is not shown again, the file is closed.
    void failureDuringThePetPass()
    {
        makeFixture();
        const QStringList marks =
            fixtures::rowsOf(Prog().MainDbPath, "SELECT Mascotas, NoDepurable FROM Identificacion");
        // The index of the file's own is only the means of a failure here.
        const mirvotest::LooseSchema loose;
        {
            sqlite3* raw = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(Prog().MainDbPath).constData(), &raw), SQLITE_OK);
            // An index of the file's own allows one unmarked pet an owner: Toby's unmarking, after
            // Luna's, is refused.
            QCOMPARE(sqlite3_exec(raw,
                                  "UPDATE Identificacion SET Propietario = Mascotas; "
                                  "UPDATE Identificacion SET Propietario = 'Kira' WHERE Mascotas = 'Toby'; "
                                  "CREATE UNIQUE INDEX OneUnmarkedPet ON Identificacion (NoDepurable, Propietario)",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
            sqlite3_close(raw);
        }
        mirvotest::boxes().expectMessage(FirstQuestion).expectMessage(ErrorMessage);
        PurgeDbase();
        QCOMPARE(toolsCalls, QStringList{"close"});
        QVERIFY(mirvotest::windows().shown().contains("frmSowProcess"));
        QVERIFY(!ProgressWindow());
        QCOMPARE(fixtures::rowsOf(Prog().MainDbPath, "SELECT Mascotas, NoDepurable FROM Identificacion"), marks);
        QCOMPARE(notes().size(), 4);
        QVERIFY(!QFile::exists(AppPath("MIRVODAT.BAK")));
        OpenDatabase(Prog().MainDbPath, true)->Close(); // nothing left open
    }

    // Marked notes without a pet key stay, and do not keep any pet.
    void keylessNotes()
    {
        makeFixture(false, true);
        DatabasePtr db = fixtures::openMain();
        fixtures::addNote(db, {5, QVariant(), true});
        fixtures::addNote(db, {6, QVariant(), false});
        db->Close();
        mirvotest::boxes()
            .expectMessage(FirstQuestion)
            .expectMessage(counts(2, 3))
            .expectMessage("Operación Completa.");
        PurgeDbase();
        QCOMPARE(pets(), QStringList{"Rex"});
        QCOMPARE(notes(), QStringList({"1|1", "3|4", "4|99", "5|Null"}));
    }

    void missingDatabase()
    {
        fixtures::setPaths();
        mirvotest::boxes().expectMessage(FirstQuestion).expectMessage(ErrorMessage);
        PurgeDbase();
        QVERIFY(!QFile::exists(Prog().MainDbPath));
    }
};
MIRVO_TEST_CLASS(PurgeTest)

#include "tst_purge.moc"
