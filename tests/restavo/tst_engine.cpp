// Restavo's maintenance engine called directly: its boxes in order, what each operation leaves
// of the database and its copies, and the hold that keeps Mirvo out.
#include "fixtures.h"
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/dbfiles.h"
#include "platform/sys/mousepointer.h"
#include "platform/ui/boxes.h"
#include "restavo/engine.h"
#include "restavo/toolsstate.h"
#include "support/craftedschema.h"
#include "support/damagedfile.h"
#include "support/faults.h"
#include "support/testenv.h"
#include "support/testmain.h"
#include "support/watchingboxes.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <sqlite3.h>

using namespace restavo;

namespace {
// The bare file name, as the engine is given it here; checks on the file itself use the full path
// from rfix::mainDb().
const QString Main = QStringLiteral("MIRVODAT.MDB");

// Changes the number straight through SQLite, past the database layer, so that the tables and rows
// stay as they were and the version mark alone differs.
void setUserVersion(const QString& path, int version)
{
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db, QStringLiteral("PRAGMA user_version = %1").arg(version).toUtf8().constData(), nullptr, nullptr,
                 nullptr);
    sqlite3_close(db);
}

// A pet added by "Mirvo" after a backup.
void addLatePet()
{
    dao::DatabasePtr db = dao::OpenDatabase(rfix::mainDb());
    rfix::addPet(db, QStringLiteral("Tardío"));
    db->Close();
}

// Texts of the boxes recorded so far, in the order they were shown, so first() is the opening
// prompt and last() the final report.
QStringList boxTexts()
{
    QStringList out;
    for (const RecordedBox& box : mirvotest::boxes().shown())
        out << box.text;
    return out;
}
} // namespace

// Each test queues the boxes it expects, calls one engine operation, then compares files by digest
// (the same bytes) or by contentOf (the same rows, whatever the layout). The engine reaches the
// window through the hooks in RestavoWindow(), which init points at the two counters below.
class EngineTest : public rfix::RestavoTest {
    Q_OBJECT
    QString dir, bak, cpy, bk2;
    // How many times the engine asked for the force buttons to be enabled.
    int forceEnabled = 0;
    // The values that reached the progress hook, in order; a call that draws nothing adds nothing.
    QList<int> drawn;

private slots:
    void init()
    {
        // The base goes first: it prepares the program folder and resets the tools' state, so the
        // paths and MainDbPath set below have to come after it.
        RestavoTest::init();
        dir = AppFolder();
        Tools().MainDbPath = rfix::mainDb();
        bak = dir + "MIRVODAT.BAK";
        cpy = dir + "MIRVODAT.CPY";
        bk2 = dir + "MIRVODAT.BK2";
        forceEnabled = 0;
        drawn.clear();
        RestavoWindow().enableForceButtons = [this] { ++forceEnabled; };
        RestavoWindow().showProgress = [this](int value) { drawn << value; };
    }
    void cleanup()
    {
        // The hooks capture this object, so they are replaced by empty ones before the base cleans
        // up.
        RestavoWindow() = RestavoWindowHooks();
        RestavoTest::cleanup();
    }

    void showErrorLines_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("text");
        QTest::newRow("52") << 52 << "ERROR: Nombre de archivo incorrecto.";
        QTest::newRow("53") << 53 << "ERROR: No se encontró el archivo.";
        QTest::newRow("57") << 57 << "ERROR: I/O Error.";
        QTest::newRow("61") << 61 << "ERROR: Disco lleno.";
        QTest::newRow("64") << 64 << "ERROR: Nombre de archivo incorrecto.";
        QTest::newRow("71") << 71 << "ERROR: La unidad de discos no está lista.";
        QTest::newRow("3024") << 3024
                              << "No se encuentra La Base de Datos. Verifique que las bases de datos [MIRVODAT.MDB] y "
                                 "[FARMACOS.MDB] se encuentren en el mismo folder que el programa de consulta y este "
                                 "programa.";
        // A number without a line of its own gets the general form, built from the number, the
        // operation's name and the detail passed in: 3356, "copiado de A a B" and "En uso" give
        // this text.
        QTest::newRow("other") << 3356 << "Error no. 3356 en copiado de A a B.\r\nEn uso";
    }
    void showErrorLines()
    {
        QFETCH(int, number);
        QFETCH(QString, text);
        // The busy pointer is set on purpose, so that the last check proves ShowError puts the
        // normal one back.
        SetHourglass();
        mirvotest::boxes().expectMessage(text);
        ShowError(QStringLiteral("copiado de A a B"), number, QStringLiteral("En uso"));
        const RecordedBox box = mirvotest::boxes().shown().last();
        QCOMPARE(box.title, QStringLiteral("Restavo"));
        QCOMPARE(box.style, vb::Exclamation | vb::OKOnly);
        // The text shown is also kept in the tools' state, where it can be read after the box is
        // gone.
        QCOMPARE(Tools().MessageText, text);
        QVERIFY(!HourglassShown());
    }

    void progressIsClampedAndDrawnOnce()
    {
        int value = 150;
        // The argument is taken by reference and written back clamped: 150 becomes 100. The second
        // call passes that 100 again and draws nothing, and -7 becomes 0, which leaves the two
        // drawn values 100 and 0.
        ShowProgress(value);
        QCOMPARE(value, 100);
        ShowProgress(value);
        int below = -7;
        ShowProgress(below);
        QCOMPARE(below, 0);
        QCOMPARE(drawn, QList<int>({100, 0}));
    }

    void versionTexts_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("version");
        QTest::newRow("this program's file") << "sound" << "2000";
        QTest::newRow("marked as the older format") << "older" << "97";
        QTest::newRow("another database") << "other" << "Se ignora";
        QTest::newRow("no database") << "junk" << "Error al obtener versión.";
        QTest::newRow("missing") << "missing" << "Error al obtener versión.";
    }
    void versionTexts()
    {
        QFETCH(QString, file);
        QFETCH(QString, version);
        // Every row but "missing" starts from a real database; the next lines then change its
        // version number or, for "junk", overwrite it with 4096 bytes that are no database at all.
        // The last two rows expect the error text as the return value, not an exception.
        if (file != "missing") rfix::makeDatabases();
        if (file == "older") setUserVersion(rfix::mainDb(), 3000);
        if (file == "other") setUserVersion(rfix::mainDb(), 0);
        if (file == "junk") rfix::writeFile(rfix::mainDb(), QByteArray(4096, 'x'));
        QCOMPARE(GetDbVersion(rfix::mainDb()), version);
    }

    // An empty path: nothing shown, nothing touched, the normal pointer.
    void emptyPath()
    {
        rfix::makeDatabases();
        const QByteArray before = rfix::digest(rfix::mainDb());
        SetHourglass();
        CompactRepairDbase(QString(), true, false);
        BackupDbase(QString(), true);
        RestoreDbase(QString(), true);
        QVERIFY(mirvotest::boxes().shown().isEmpty());
        QVERIFY(!HourglassShown());
        QCOMPARE(rfix::digest(rfix::mainDb()), before);
        // Exactly two names: a safety copy, a backup or a replaced copy beside them would raise
        // the count.
        QCOMPARE(QDir(dir).entryList(QDir::Files).filter(QStringLiteral("MIRVODAT")).size(), 2); // MDB, lock
    }

    void compactionAsked()
    {
        rfix::makeDatabases(40);
        dao::DatabasePtr db = dao::OpenDatabase(rfix::mainDb());
        // Forty notes of 4000 characters are written and 35 of them deleted, which leaves the file
        // with plenty of free space. Without that the size comparison at the end would have
        // nothing to show.
        db->Execute("UPDATE Historias SET Historia = ?", 0, {QString(4000, 'n')});
        db->Execute("DELETE FROM Historias WHERE IDHistoria > 5");
        db->Close();
        const QStringList rows = rfix::contentOf(rfix::mainDb());
        const QByteArray before = rfix::digest(rfix::mainDb());
        // A BAK is already there, so the test also shows that the safety copy replaces an older
        // one.
        rfix::writeFile(bak, "an older safety copy");
        mirvotest::boxes()
            .expectMessage("Su base de datos MIRVODAT.MDB\r\n se copiará. MIRVODAT.BAK")
            .expectMessage("Compactación y reparación completa.");
        CompactRepairDbase(Main, true, false);
        const auto shown = mirvotest::boxes().shown();
        QCOMPARE(shown[0].title, QStringLiteral("Compactando la Base de Datos"));
        QCOMPARE(shown[0].style, vb::Information | vb::OKCancel);
        QCOMPARE(shown[1].title, QStringLiteral("Herramientas de Mirvo"));
        QVERIFY(!Tools().CancelFlag);
        // The safety copy is byte for byte the file from before the compaction, while the
        // compacted file is compared by rows, since its layout changes.
        QCOMPARE(rfix::digest(bak), before);
        QVERIFY(rfix::soundDatabase(rfix::mainDb()));
        QCOMPARE(rfix::contentOf(rfix::mainDb()), rows);
        // BAK still has the old size, so it serves as the measure for the compacted file.
        QVERIFY(QFileInfo(rfix::mainDb()).size() < QFileInfo(bak).size());
        QCOMPARE(faults::temporaryFiles(dir), QStringList());
    }

    // Cancel at the prompt: nothing copied, the flag as the caller left it.
    void compactionCancelled()
    {
        rfix::makeDatabases();
        const QByteArray before = rfix::digest(rfix::mainDb());
        mirvotest::boxes().expectMessage("Su base de datos *", vb::Cancel);
        CompactRepairDbase(Main, true, false);
        // Cancel at the prompt is not reported through CancelFlag; a file in use is, as busyFile
        // checks.
        QVERIFY(!Tools().CancelFlag);
        QCOMPARE(rfix::digest(rfix::mainDb()), before);
        QVERIFY(!QFile::exists(bak));
    }

    // A damage the compaction copies as it reads (a notes leaf written over another) is found in
    // the compacted copy and told in the program's words alone; nothing is replaced.
    void damageFoundInTheCompactedCopyIsToldPlainly()
    {
        // No pets are made, so id 1 is free for the row inserted below.
        rfix::makeDatabases(0);
        // The recursive query counts from 1 to 300 and printf repeats 'x' 200 times, about 60,000
        // characters in all. At SQLite's usual page sizes that spreads the notes over several leaf
        // pages, which the next step needs to write one over another.
        rfix::execRaw(rfix::mainDb(),
                      {"INSERT INTO Identificacion (IDPac, Mascotas, Propietario) VALUES (1, 'Rex', 'Ana')",
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) INSERT INTO "
                       "Historias (IDHistoria, IDPac, Historia) SELECT i, 1, printf('%.*c', 200, 'x') FROM n"});
        damage::leafOverLeaf(rfix::mainDb(), "Historias", 1, 2);
        const QByteArray before = rfix::digest(rfix::mainDb());
        // The second text has no star at the end, so any engine detail added after the standard
        // wording of 3049 would fail the test.
        mirvotest::boxes()
            .expectMessage("Su base de datos MIRVODAT.MDB\r\n se copiará. MIRVODAT.BAK")
            .expectMessage("Error no. 3049 en compactado de la base de datos.\r\n" + dao::JetErrorText(3049));
        CompactRepairDbase(Main, true, false);
        QCOMPARE(rfix::digest(rfix::mainDb()), before);
    }

    // Skipping the open test shows none of its boxes, even on a file it would have refused.
    void skipShowsNoOpenTestBox()
    {
        rfix::makeDatabases();
        rfix::damageNotesTable(rfix::mainDb());
        const QByteArray before = rfix::digest(rfix::mainDb());
        mirvotest::boxes()
            .expectMessage("Su base de datos MIRVODAT.MDB\r\n se copiará. MIRVODAT.BAK")
            .expectMessage("Error no. 3049 en compactado de la base de datos.\r\n" + dao::JetErrorText(3049));
        // The last argument is what skips the open test. The damage is then met by the compaction
        // itself, after the prompt and the safety copy.
        CompactRepairDbase(Main, true, true);
        QVERIFY(!Tools().CancelFlag);
        QCOMPARE(forceEnabled, 0);
        QCOMPARE(rfix::digest(rfix::mainDb()), before);
        // The safety copy is taken as plain bytes before the compaction fails, so it carries the
        // same damage as the database.
        QCOMPARE(rfix::digest(bak), before);
    }

    // Another process has the file open, idle, as Mirvo does: each operation is refused
    // before it asks anything, and nothing is written.
    void busyFile_data()
    {
        QTest::addColumn<QString>("operation");
        // The texts are in the order they must appear; a star stands for any remaining text.
        QTest::addColumn<QStringList>("boxes");
        const QString busy = "Otro equipo de computo está usando la base de datos.\r\n"
                             "No es posible hacer copia de la base de datos.";
        // The ordinary compaction stops at its open test, and its second box points to the force
        // buttons, which is why the test below expects them to be enabled in this row.
        QTest::newRow("compaction")
            << "compact"
            << QStringList{busy, "Se generó un error al intentar abrir la base de datos MIRVODAT.MDB\r\n"
                                 "Cierre por favor todas las aplicaciones que tenga abiertas.\r\n"
                                 "Antes de volver a intentarlo o elija botones de 'Forzar reparación'."};
        QTest::newRow("backup") << "backup"
                                << QStringList{busy, "Error no. 3356 en BackupDbase/Error respaldando datos.\r\n*"};
        QTest::newRow("restore") << "restore"
                                 << QStringList{busy, "Error no. 3356 en Error recuperando base de datos.\r\n*"};
        // With the open test skipped, the prompt does come first here. The refusal follows at the
        // safety copy, and its text no longer offers the force buttons.
        QTest::newRow("forced compaction")
            << "force"
            << QStringList{"Su base de datos *", "Se generó un error al intentar abrir la base de datos MIRVODAT.MDB\r\n"
                                                 "Cierre por favor todas las aplicaciones que tenga abiertas.\r\n"
                                                 "Antes de volver a intentarlo."};
    }
    void busyFile()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, boxes);
        rfix::makeDatabases();
        // The content is no database, but none of the operations should get as far as looking at
        // it; the digest below shows it untouched.
        rfix::writeFile(cpy, "backup");
        const QByteArray before = rfix::digest(rfix::mainDb());
        // The object has to live until the end of the test: its destructor ends the other process,
        // and the file would no longer be in use.
        const auto other = rfix::OtherProcess::holdingOpen(rfix::mainDb());
        QVERIFY(other->ok());
        for (const QString& text : boxes)
            mirvotest::boxes().expectMessage(text);
        if (operation == "compact") CompactRepairDbase(Main, true, false);
        if (operation == "force") CompactRepairDbase(Main, true, true);
        if (operation == "backup") BackupDbase(Main, true);
        if (operation == "restore") RestoreDbase(Main, true);
        // Both compactions report the refusal through CancelFlag, while backup and restore tell it
        // by their boxes and leave the flag alone.
        QCOMPARE(Tools().CancelFlag, operation == "compact" || operation == "force");
        // The forced compaction does not enable the buttons again, since it is what they start.
        QCOMPARE(forceEnabled, operation == "compact" ? 1 : 0);
        QCOMPARE(rfix::digest(rfix::mainDb()), before);
        QCOMPARE(rfix::digest(cpy), rfix::digestOf("backup"));
        QVERIFY(!QFile::exists(bak));
        QVERIFY(!QFile::exists(bk2));
    }

    // While the prompt is on screen the file is held: Mirvo's open is refused.
    void promptsHoldTheFile_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("compaction") << "compact";
        QTest::newRow("forced compaction, at its safety copy") << "force";
        QTest::newRow("backup") << "backup";
        QTest::newRow("restore") << "restore";
    }
    void promptsHoldTheFile()
    {
        QFETCH(QString, operation);
        rfix::makeDatabases();
        // A restore needs a backup copy to reach its final report; the other operations run with
        // it there too.
        dbfiles::ReplaceWithCopy(rfix::mainDb(), cpy);
        // Error numbers by the first 12 characters of the box on screen. That is enough to tell a
        // restore's prompt from its report: "Restaurando:" against "Restauración".
        QMap<QString, int> openErrors;
        // While each box is up, another process tries to open the database. It has to be another
        // process, because the hold is meant to keep other programs out.
        mirvotest::WatchingBoxes watch(
            [&](const MessageBoxRequest& r) { openErrors[r.prompt.left(12)] = rfix::OtherProcess::openError(rfix::mainDb()); });
        mirvotest::boxes().expectMessage("*");
        mirvotest::boxes().expectMessage("*");
        // A restore asks twice before it reports, so it needs a third box.
        if (operation == "restore") mirvotest::boxes().expectMessage("*");
        if (operation == "compact") CompactRepairDbase(Main, true, false);
        if (operation == "force") CompactRepairDbase(Main, true, true);
        if (operation == "backup") BackupDbase(Main, true);
        if (operation == "restore") RestoreDbase(Main, true);
        const QStringList shown = boxTexts();
        // "complet" fits both "completo" and "completa", so every operation must have ended with
        // its success report. Otherwise the numbers below would describe a refused run.
        QVERIFY2(shown.last().contains("complet"), qPrintable(shown.join(" / ")));
        // The forced compaction takes the hold only after its prompt.
        const QString prompt = shown.first().left(12);
        // 0 means the other process could open the file. An ordinary compaction, a backup and a
        // restore must already hold it at their first prompt.
        QCOMPARE(openErrors.value(prompt), operation == "force" ? 0 : int(jet::CannotOpen));
        QCOMPARE(openErrors.value(shown.last().left(12)), 0); // released before the report
        // Asked again after the operation has returned, so that a hold kept past its end is
        // noticed.
        QCOMPARE(rfix::OtherProcess::openError(rfix::mainDb()), 0);
    }

    // Backup, then a restore, then a second restore that undoes the first.
    void backupAndRestoreRoundTrip()
    {
        rfix::makeDatabases();
        const QStringList backedUp = rfix::contentOf(rfix::mainDb());
        // An older file under the backup's name must give way to the new backup.
        rfix::writeFile(cpy, "an older backup");
        mirvotest::boxes()
            .expectMessage("Su base de datos [MIRVODAT.MDB]\r\n se copiará a [MIRVODAT.CPY]")
            .expectMessage("Respaldo completo de [MIRVODAT.MDB]");
        BackupDbase(Main, true);
        QCOMPARE(mirvotest::boxes().shown()[0].title, QStringLiteral("Respaldando la Base de Datos: MIRVODAT.MDB"));
        QCOMPARE(mirvotest::boxes().shown()[0].style, vb::Exclamation | vb::OKCancel);
        QCOMPARE(rfix::contentOf(cpy), backedUp);

        // From here two states can be told apart: backedUp without the late pet and later with it.
        addLatePet();
        const QStringList later = rfix::contentOf(rfix::mainDb());
        // The prompt shows the backup's own file date. It is read before the restore, which
        // replaces that file.
        const QString date = QFileInfo(cpy).lastModified().toString("dd/MM/yyyy HH:mm:ss");
        mirvotest::boxes()
            .expectMessage("Restaurando: MIRVODAT.CPY de fecha " + date +
                               "\r\nEsta opción repone la actual base de datos con la copia de respaldo. Puede perder "
                               "\r\nlos últimos datos que anotó. ÚSESE SOLO COMO ÚLTIMO RECURSO.")
            .expectMessage("Su base de datos [MIRVODAT.CPY]\r\n se copiará a [MIRVODAT.MDB]")
            .expectMessage("Restauración completa de [MIRVODAT.MDB]\r\n"
                           "La base de datos reemplazada se conserva en MIRVODAT.BK2.");
        RestoreDbase(Main, true);
        QCOMPARE(rfix::contentOf(rfix::mainDb()), backedUp);
        // The replaced database ends up in two places: BK2 keeps it, and it also becomes the new
        // backup copy. The second is what lets another restore undo this one.
        QCOMPARE(rfix::contentOf(bk2), later);
        QCOMPARE(rfix::contentOf(cpy), later);

        mirvotest::boxes().expectMessage("Restaurando: *").expectMessage("Su base de datos *").expectMessage("Restauración completa*");
        RestoreDbase(Main, true);
        // The two states have changed places again: the late pet is back in the database and the
        // backup is without it.
        QCOMPARE(rfix::contentOf(rfix::mainDb()), later);
        QCOMPARE(rfix::contentOf(cpy), backedUp);
        QVERIFY(rfix::soundDatabase(rfix::mainDb()));
        // The BK2 the first restore wrote held what is now in place: nothing more is kept.
        QCOMPARE(QDir(dir).entryList({"MIRVODAT-*"}, QDir::Files), QStringList());
    }

    // No backup copy: both prompts still come (the first without a date), then the refusal.
    void restoreWithoutBackup()
    {
        rfix::makeDatabases();
        const QByteArray before = rfix::digest(rfix::mainDb());
        mirvotest::boxes()
            .expectMessage("Restaurando: MIRVODAT.CPY de fecha \r\n*")
            .expectMessage("Su base de datos [MIRVODAT.CPY]*")
            .expectMessage("No encuentro archivos de respaldo. Respalde sus datos primero.");
        RestoreDbase(Main, true);
        QCOMPARE(rfix::digest(rfix::mainDb()), before);
        // The refusal comes before the current database is set aside, so no replaced copy appears.
        QVERIFY(!QFile::exists(bk2));
    }

    // A missing or damaged database is restored from the backup copy, which stays the backup.
    void restoreReplacesWhatIsLost_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("missing") << "missing";
        QTest::newRow("damaged") << "damaged";
    }
    void restoreReplacesWhatIsLost()
    {
        QFETCH(QString, state);
        rfix::makeDatabases();
        dbfiles::ReplaceWithCopy(rfix::mainDb(), cpy);
        const QByteArray backup = rfix::digest(cpy);
        // An older BK2 shows the difference between the two rows: a damaged database takes its
        // place, but a missing one leaves nothing to keep, and the older file stays.
        rfix::writeFile(bk2, "an older replaced copy");
        if (state == "missing") QFile::remove(rfix::mainDb());
        if (state == "damaged") rfix::damageNotesTable(rfix::mainDb());
        // Used in the "damaged" row alone; in the other there is no file to digest.
        const QByteArray damaged = rfix::digest(rfix::mainDb());
        mirvotest::boxes().expectMessage("Restaurando: *").expectMessage("Su base de datos *").expectMessage("Restauración completa*");
        RestoreDbase(Main, true);
        QCOMPARE(rfix::digest(rfix::mainDb()), backup);
        // Unlike in the round trip, the replaced file does not become the backup: a damaged
        // database must not push out the good copy.
        QCOMPARE(rfix::digest(cpy), backup);
        if (state == "damaged") QCOMPARE(rfix::digest(bk2), damaged);
        else QCOMPARE(rfix::digest(bk2), rfix::digestOf("an older replaced copy"));
    }

    // A backup copy that is no sound database never replaces the database, nor a damaged
    // database a good backup.
    void damagedCopiesReplaceNothing_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("message");
        QTest::newRow("restore of a damaged backup")
            << "restore" << "Error no. 3049 en Error recuperando base de datos.\r\n" + dao::JetErrorText(3049);
        QTest::newRow("backup of a database cut in half") << "backup" << "*";
    }
    void damagedCopiesReplaceNothing()
    {
        QFETCH(QString, operation);
        QFETCH(QString, message);
        rfix::makeDatabases();
        dbfiles::ReplaceWithCopy(rfix::mainDb(), cpy);
        // The side that is read gets cut, the backup for a restore and the database for a backup,
        // while the file that would be replaced stays whole.
        if (operation == "restore") rfix::cutInHalf(cpy);
        else rfix::cutInHalf(rfix::mainDb());
        const QByteArray db = rfix::digest(rfix::mainDb()), copy = rfix::digest(cpy);
        if (operation == "restore") {
            // A restore finds the damage after both of its prompts.
            mirvotest::boxes().expectMessage("Restaurando: *").expectMessage("Su base de datos *").expectMessage(message);
            RestoreDbase(Main, true);
        } else {
            // A single box is expected: the backup is refused without asking first.
            mirvotest::boxes().expectMessage(message);
            BackupDbase(Main, true);
            // The expected text in this row is just a star, which a success report would match
            // too, so that is ruled out here.
            QVERIFY2(!boxTexts().join("/").contains("completo"), qPrintable(boxTexts().join(" / ")));
        }
        QCOMPARE(rfix::digest(rfix::mainDb()), db);
        QCOMPARE(rfix::digest(cpy), copy);
    }

    // A copy that opens as a sound database but is not that database of the program is refused:
    // nothing is replaced.
    void restoreRefusesACopyNotOfTheProgram_data() { crafted::AddForeignCopyRows(); }
    void restoreRefusesACopyNotOfTheProgram()
    {
        QFETCH(int, copy);
        // The row carries an index into the list of crafted copies; the entry also names the
        // database that the copy pretends to belong to.
        const crafted::ForeignCopy foreign = crafted::ForeignCopies()[copy];
        rfix::makeDatabases();
        // Called with false, the backup shows no prompt, so no box is queued for it.
        BackupDbase(foreign.database, false);
        // Makes MIRVODAT.MDB differ from a backup just taken, so that a wrong replacement would
        // change its digest.
        addLatePet();
        const QString copyPath = crafted::MakeForeignCopy(dir, foreign);
        QVERIFY(!copyPath.isEmpty());
        // Both databases are recorded, not just the one being restored, since neither may change.
        const QByteArray main = rfix::digest(rfix::mainDb()), drugs = rfix::digest(rfix::drugDb()),
                         copyBefore = rfix::digest(copyPath);
        mirvotest::boxes()
            .expectMessage("Restaurando: *")
            .expectMessage("Su base de datos *")
            .expectMessage("Error no. 3343 en Error recuperando base de datos.\r\n" + dao::JetErrorText(3343) + "*");
        RestoreDbase(foreign.database, true);
        QCOMPARE(rfix::digest(rfix::mainDb()), main);
        QCOMPARE(rfix::digest(rfix::drugDb()), drugs);
        QCOMPARE(rfix::digest(copyPath), copyBefore);
        // The refusal comes before anything is set aside, for either database.
        QCOMPARE(QDir(dir).entryList({"*.BK2"}), QStringList());
        QVERIFY(!boxTexts().join("/").contains("completa"));
    }

    // A failure while writing any new file: the database and its last good copy survive, and
    // nothing is reported done.
    void faultsKeepTheDatabaseAndItsCopy_data()
    {
        QTest::addColumn<QString>("operation");
        // The name, within the program folder, of the file whose writing fails. An empty message
        // in the last column means that the operation is still expected to succeed.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message");
        QTest::newRow("compaction, safety copy") << "compact" << "MIRVODAT.BAK"
                                                 << "ERROR: Disco lleno.";
        QTest::newRow("compaction, compacted file") << "compact" << "MIRVODAT.MDB.compact.partial"
                                                    << "ERROR: Disco lleno.";
        QTest::newRow("backup copy") << "backup" << "MIRVODAT.CPY" << "ERROR: Disco lleno.";
        QTest::newRow("restore, replaced copy") << "restore" << "MIRVODAT.BK2" << "ERROR: Disco lleno.";
        QTest::newRow("restore, database") << "restore" << "MIRVODAT.MDB" << "ERROR: Disco lleno.";
        // The new backup copy is written last, when the database is already restored, so its
        // failure does not undo the restore or show an error.
        QTest::newRow("restore, new backup copy") << "restore" << "MIRVODAT.CPY" << "";
    }
    void faultsKeepTheDatabaseAndItsCopy()
    {
        QFETCH(QString, operation);
        QFETCH(QString, target);
        QFETCH(QString, message);
        rfix::makeDatabases();
        dbfiles::ReplaceWithCopy(rfix::mainDb(), cpy);
        dbfiles::ReplaceWithCopy(rfix::mainDb(), bak);
        // The database now differs from both copies, so the checks can tell which of the two
        // states each file ended in.
        addLatePet();
        const QStringList db = rfix::contentOf(rfix::mainDb()), copy = rfix::contentOf(cpy);
        const QByteArray bakBefore = rfix::digest(bak);
        // Raises "disk full" when the engine starts on the target, with 0 bytes written; other
        // files are written as usual. The lambda refers to this test's local variables, so it must
        // be removed before the test ends.
        dbfiles::SetWriteHookForTests([&](const QString& t, qint64 written) {
            if (t == dir + target && written == 0) RaiseVbError(vberr::DiskFull);
        });
        if (operation == "compact") {
            mirvotest::boxes().expectMessage("Su base de datos *").expectMessage(message);
            CompactRepairDbase(Main, true, false);
        } else if (operation == "backup") {
            mirvotest::boxes().expectMessage("Su base de datos *").expectMessage(message);
            BackupDbase(Main, true);
        } else {
            mirvotest::boxes().expectMessage("Restaurando: *").expectMessage("Su base de datos *");
            if (message.isEmpty())
                mirvotest::boxes().expectMessage("Restauración completa*");
            else
                mirvotest::boxes().expectMessage(message);
            RestoreDbase(Main, true);
        }
        // Removed before the checks, which look at the files as the failed operation left them.
        dbfiles::SetWriteHookForTests({});
        QVERIFY(rfix::soundDatabase(rfix::mainDb()));
        if (operation == "restore" && message.isEmpty()) {
            // Only the last step failed: the restore is done, and the backup copy stays.
            QCOMPARE(rfix::contentOf(rfix::mainDb()), copy);
            QCOMPARE(rfix::contentOf(cpy), copy);
        } else {
            QCOMPARE(rfix::contentOf(rfix::mainDb()), db);
            QCOMPARE(rfix::contentOf(cpy), copy);
        }
        // In the excepted row the safety copy had already succeeded before the compacted file
        // failed, so BAK rightly holds the newer state with the late pet.
        if (target != "MIRVODAT.MDB.compact.partial") QCOMPARE(rfix::digest(bak), bakBefore);
        QCOMPARE(faults::temporaryFiles(dir), QStringList());
    }

    // What a killed operation left (of any operation, journal included) goes once the
    // database is held; a hot journal of a temporary file never meets a later check.
    void leftoversOfKilledOperationsGo_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("compaction") << "compact";
        QTest::newRow("backup") << "backup";
        QTest::newRow("restore") << "restore";
    }
    void leftoversOfKilledOperationsGo()
    {
        QFETCH(QString, operation);
        rfix::makeDatabases();
        dbfiles::ReplaceWithCopy(rfix::mainDb(), cpy);
        // Temporary files of all three operations are planted whichever one runs, each with the
        // journal name SQLite would look for beside it. A journal left behind could be applied to
        // a later file of the same name.
        for (const QString& left : {dbfiles::TemporaryNameFor(rfix::mainDb(), "restore"),
                                    dbfiles::TemporaryNameFor(rfix::mainDb(), "compact"),
                                    dbfiles::TemporaryNameFor(cpy, "backup")}) {
            rfix::writeFile(left, "half a copy");
            rfix::writeFile(left + "-journal", "a hot journal");
        }
        // Makes sure the helper recognises the planted names; otherwise the empty list at the end
        // would prove nothing.
        QVERIFY(!faults::temporaryFiles(dir).isEmpty());
        // The restore has one prompt more than the others, and it must be queued ahead of the
        // shared ones.
        if (operation == "restore") mirvotest::boxes().expectMessage("Restaurando: *");
        const QString done = operation == "compact" ? "Compactación y reparación completa."
                             : operation == "backup" ? "Respaldo completo de [MIRVODAT.MDB]"
                                                     : "Restauración completa de [MIRVODAT.MDB]\r\n*";
        mirvotest::boxes().expectMessage("Su base de datos *").expectMessage(done);
        if (operation == "compact") CompactRepairDbase(Main, true, false);
        if (operation == "backup") BackupDbase(Main, true);
        if (operation == "restore") RestoreDbase(Main, true);
        QCOMPARE(faults::temporaryFiles(dir), QStringList());
        QVERIFY(rfix::soundDatabase(rfix::mainDb()));
    }

    // A folder that cannot be written: the safety copy is refused as a file in use was.
    void readOnlyFolderRefusesTheSafetyCopy()
    {
        rfix::makeDatabases();
        const QByteArray before = rfix::digest(rfix::mainDb());
        faults::ReadOnlyFolder readOnly(dir);
        if (!readOnly.ok()) QSKIP("cannot make a folder read-only here");
        // The open test passes and the prompt is shown; the refusal comes when BAK cannot be
        // written. Its text is the one a forced compaction gives on a busy file, without the force
        // buttons.
        mirvotest::boxes()
            .expectMessage("Su base de datos *")
            .expectMessage("Se generó un error al intentar abrir la base de datos MIRVODAT.MDB\r\n"
                           "Cierre por favor todas las aplicaciones que tenga abiertas.\r\nAntes de volver a intentarlo.");
        CompactRepairDbase(Main, true, false);
        // The caller sees the same sign as for a file in use.
        QVERIFY(Tools().CancelFlag);
        QCOMPARE(rfix::digest(rfix::mainDb()), before);
    }
};
MIRVO_TEST_CLASS(EngineTest)

#include "tst_engine.moc"
