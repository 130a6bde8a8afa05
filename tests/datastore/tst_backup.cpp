/*
 * Runs the backup, restore, compact and monthly copy functions on real database files and judges
 * them by file digests, by pet names read back and by the message boxes they raise. A backup
 * writes the CPY and BK3 beside the database and the BK4 in the Documents folder; a restore puts
 * the CPY in place of the database and keeps the replaced file as BK2. Tests queue the boxes they
 * expect before the call, because the boxes are answered while it runs. Failures come from a write
 * hook, read-only folders, a second process or a small disk.
 */
#include "core/filehelpers.h"
#include "core/globals.h"
#include "datastore/backup.h"
#include "datastore/compact.h"
#include "platform/sys/dbfiles.h"
#include "datastore/schema.h"
#include "support/craftedschema.h"
#include "support/faults.h"
#include "fixtures.h"
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/vberror.h"
#include "platform/ui/longworkwindow.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

using namespace dao;

// Pet names mark the generation of a file: Firulais is there from the start, and a test adds Nube
// or another name after a backup, so the names in a file tell whether it holds the data from
// before or after that backup.
class BackupTest : public fixtures::CopiesTest {
    Q_OBJECT
    QString drugs;

    // ORDER BY gives the names a fixed order, so a test can compare the whole list: Firulais comes
    // before Nube whatever order the rows were stored in.
    static QStringList pets(const QString& path)
    {
        return fixtures::rowsOf(path, "SELECT Mascotas FROM Identificacion ORDER BY Mascotas");
    }
    // Writes over the cells of the file's page `page` (from 1), as a failing disk would: the
    // file still opens, its check finds the damage.
    static void damagePage(const QString& path, int page)
    {
        // A QVERIFY that fails here leaves only this helper: the failure is recorded, but the
        // calling test goes on to its next line.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QByteArray header = file.read(100);
        // Bytes 16 and 17 of the header hold the page size, high byte first: 0x10 0x00 gives 4096.
        // The value 1 stands for 65536, which does not fit in two bytes.
        const int pageSize = (uchar(header[16]) << 8 | uchar(header[17])) == 1 ? 65536
                                                                                  : uchar(header[16]) << 8 | uchar(header[17]);
        // With pages of 4096 bytes, page 2 starts at 4096 and the writing at 4108, for 2048 bytes.
        // The page's first twelve bytes stay as they were. Use page 2 or later: on page 1 the same
        // offset falls inside the file header read above.
        QVERIFY(file.seek(qint64(page - 1) * pageSize + 12));
        file.write(QByteArray(pageSize / 2, char(0x55)));
    }
    // Copies the database to path and backs the copy up; false when it could not be copied.
    bool copyAndBackUp(const QString& path) const
    {
        // QFile::copy does not overwrite, so a file already at path also gives false. True tells
        // only that the copy was made: how the backup went must be read from Prog().CancelFlag, as
        // the callers do.
        if (!QFile::copy(db, path)) return false;
        BackupDbase(path, false);
        return true;
    }
    // Makes each later write to target fail as on a full disk, which the boxes report as error 61.
    // The path is compared as text, so it must be spelled just as the code under test spells it.
    void failOn(const QString& target)
    {
        // The target is captured by value because the hook is called after this function has
        // returned.
        dbfiles::SetWriteHookForTests([target](const QString& t, qint64) {
            if (t == target) RaiseVbError(vberr::DiskFull);
        });
    }

private slots:
    // Hides the base class's init rather than extending it, so the base one has to be called by
    // hand; without that call there would be no databases, no paths and no Firulais.
    void init()
    {
        // Has to come first: it sets the FarmacosDbPath that the next line reads.
        CopiesTest::init();
        drugs = Prog().FarmacosDbPath;
    }

    void silentBackupCreatesTheDocumentsFolder()
    {
        // Shows that the folder is not there beforehand, so finding the BK4 in it later proves
        // that the backup created it.
        QVERIFY(!QFileInfo::exists(respaldo));
        // Set to true on purpose: finding it false after the call proves that the backup cleared
        // it, not that it was never touched.
        Prog().CancelFlag = true;
        BackupDbase(db, false);
        QVERIFY(!Prog().CancelFlag);
        QVERIFY(mirvotest::boxes().shown().isEmpty());
        const QByteArray original = fixtures::digest(db);
        for (const QString& copy : {dir + "MIRVODAT.CPY", dir + "MIRVODAT.BK3", respaldo + "MIRVODAT.BK4"}) {
            // Equal digests prove a copy made byte for byte; the query after it proves that the
            // copy opens as a database, and the last check that no temporary file stayed beside
            // it.
            QCOMPARE(fixtures::digest(copy), original);
            QCOMPARE(pets(copy), QStringList{"Firulais"});
            QCOMPARE(faults::temporaryFiles(QFileInfo(copy).path()), QStringList());
        }
        // The copy keeps the date of the database (the monthly copy compares them).
        QCOMPARE(QFileInfo(dir + "MIRVODAT.CPY").lastModified(), QFileInfo(db).lastModified());
    }

    // Each copy of a backup shows the progress window while it is written, naming the database,
    // the copy and what is left; the window closes with the backup, whose copies are unchanged.
    void theProgressWindowShowsWhileACopyIsWritten()
    {
        QStringList seen;
        // The hook runs inside the backup, while a copy is being written, which is the moment when
        // the window can be seen from a test.
        dbfiles::SetWriteHookForTests([&seen](const QString&, qint64 written) {
            const FrmLongWork* window = LongWorkWindow();
            // Only the call with nothing written yet is noted, which gives one entry for each copy
            // however many pieces it is written in. Of the remaining-time label only the first
            // word is kept, since the rest can change from run to run.
            if (written == 0 && window && window->isVisible())
                seen << window->windowTitle() + '|' + window->lblTrabajando->text() + '|' +
                            window->lblFalta->text().section(' ', 0, 0);
        });
        BackupDbase(db, false);
        // The hook holds a reference to the local list, so it must be gone before this function
        // returns; a later write would otherwise append to a list that no longer exists.
        dbfiles::SetWriteHookForTests({});
        QVERIFY(!Prog().CancelFlag);
        // Also fixes the order of the copies: BK3, then BK4, then CPY. A change of that order in
        // the backup breaks this comparison.
        QCOMPARE(seen, (QStringList{"Mirvo|Copiando MIRVODAT.MDB a MIRVODAT.BK3...|Faltan",
                                    "Mirvo|Copiando MIRVODAT.MDB a MIRVODAT.BK4...|Faltan",
                                    "Mirvo|Copiando MIRVODAT.MDB a MIRVODAT.CPY...|Faltan"}));
        QVERIFY(!LongWorkWindow());
        const QByteArray original = fixtures::digest(db);
        for (const QString& copy : {dir + "MIRVODAT.CPY", dir + "MIRVODAT.BK3", respaldo + "MIRVODAT.BK4"})
            QCOMPARE(fixtures::digest(copy), original);
        QVERIFY(mirvotest::boxes().shown().isEmpty());
    }

    void askedBackupOfTheDrugs()
    {
        // The first box is the question, the second the closing report. The expected texts hold
        // full paths, so a copy announced for the wrong folder or name does not match.
        mirvotest::boxes()
            .expectMessage("Su base de datos [" + drugs + "]\r\n se copiará a [" + dir + "FARMACOS.CPY]")
            .expectMessage("Respaldo completo de [" + drugs + "]");
        BackupDbase(drugs, true);
        QVERIFY(!Prog().CancelFlag);
        QCOMPARE(mirvotest::boxes().shown()[0].title, "Respaldando la Base de Datos: " + drugs);
        QCOMPARE(mirvotest::boxes().shown()[0].style, vb::Information | vb::OKCancel);
        for (const QString& copy : {dir + "FARMACOS.CPY", dir + "FARMACOS.BK3", respaldo + "FARMACOS.BK4"})
            QCOMPARE(fixtures::digest(copy), fixtures::digest(drugs));
        // The drugs' backup must leave the main database alone: none of the main database's copies
        // may appear, in either folder.
        for (const QString& copy : {dir + "MIRVODAT.CPY", dir + "MIRVODAT.BK3", respaldo + "MIRVODAT.BK4"})
            QVERIFY(!QFile::exists(copy));
    }

    void cancelAndEmptyPath()
    {
        // The star matches the rest of the text, and the second argument is the button the test
        // presses.
        mirvotest::boxes().expectMessage("Su base de datos *", vb::Cancel);
        BackupDbase(db, true);
        QVERIFY(Prog().CancelFlag);
        QVERIFY(!QFile::exists(dir + "MIRVODAT.CPY"));
        // The folder for the BK4 is missing too, so a cancelled backup stops before it creates
        // anything.
        QVERIFY(!QFileInfo::exists(respaldo));
        BackupDbase("", true);
        // The flag was true from the cancelled call, so false here shows that this call cleared
        // it. The count of boxes is still one, so it asked nothing either.
        QVERIFY(!Prog().CancelFlag);
        QCOMPARE(mirvotest::boxes().shown().size(), 1);
    }

    void lockTestRefusals_data()
    {
        // A %1 in a message stands for the path of the database, filled in by the test. The row
        // for a database open elsewhere has none, as that box does not name the file.
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("icon");
        QTest::newRow("missing") << "missing"
                                 << "No se encuentra la base de datos.%1" << int(vb::Exclamation);
        QTest::newRow("no database") << "garbage"
                                     << "Se generó un error desconocido al intentar abrir\r\nla base de datos. No es "
                                        "posible copiarla.%1"
                                     << int(vb::Exclamation);
        QTest::newRow("open elsewhere") << "other"
                                        << "Otro equipo de computo está usando la base de datos.\r\nNo es posible "
                                           "hacer copia de la base de datos."
                                        << int(vb::Critical);
        QTest::newRow("no permission to write it") << "readonly"
                                                   << "Se generó un error desconocido al intentar abrir\r\nla base "
                                                      "de datos. No es posible copiarla.%1"
                                                   << int(vb::Exclamation);
    }
    void lockTestRefusals()
    {
        QFETCH(QString, situation);
        QFETCH(QString, message);
        QFETCH(int, icon);
        // The backup runs before the lock or the unreadable file is set up, so that there is a
        // good CPY which the refused backup could spoil.
        BackupDbase(db, false); // an older backup that must survive
        const QByteArray older = fixtures::digest(dir + "MIRVODAT.CPY");
        // The row "missing" never creates this file, and that absence is the situation it tests.
        const QString path = dir + "OTRA.MDB";
        if (situation == "garbage") fixtures::writeFile(path, QByteArray(4096, 'q'));
        std::unique_ptr<faults::ReadOnlyFolder> readOnly;
        if (situation == "readonly") {
            QVERIFY(QFile::copy(db, path));
            // Given the path of a file here, not of a folder: it is the database itself that
            // cannot be written. The object is kept in a pointer outside the block so that the
            // state lasts until the test ends.
            readOnly = std::make_unique<faults::ReadOnlyFolder>(path);
            if (!readOnly->ok()) QSKIP("cannot make a file read-only here");
        }
        std::unique_ptr<fixtures::OtherProcessLock> other;
        QString target = path;
        if (situation == "other") {
            // This row works on the main database itself, held exclusively by the other process;
            // the CPY that must survive is then the very file that the backup would replace.
            target = db;
            other = std::make_unique<fixtures::OtherProcessLock>(db);
            QVERIFY(other->ok());
        }
        // arg() is called only where there is a %1 to fill; without a place marker it would print
        // a warning and change nothing.
        mirvotest::boxes().expectMessage(message.contains("%1") ? message.arg(target) : message);
        BackupDbase(target, true);
        QVERIFY(Prog().CancelFlag);
        QCOMPARE(mirvotest::boxes().shown().last().style, icon);
        // A refused backup must not leave even a partial copy under the final name.
        QVERIFY(!QFile::exists(dir + "OTRA.CPY"));
        QCOMPARE(fixtures::digest(dir + "MIRVODAT.CPY"), older);
    }

    // Each copy is written whole and checked before it replaces the older one.
    void failedCopyKeepsTheOlderOne_data()
    {
        QTest::addColumn<QString>("failing");
        // The rows "CPY" and "BK3" give a file name in the program folder, while "BK4" is a short
        // name that copyPath() turns into a path in the Documents folder.
        QTest::newRow("CPY") << "MIRVODAT.CPY";
        QTest::newRow("BK3") << "MIRVODAT.BK3";
        QTest::newRow("BK4") << "BK4";
    }
    void failedCopyKeepsTheOlderOne()
    {
        QFETCH(QString, failing);
        BackupDbase(db, false);
        // Taken before Nube is added, so it is the digest of what the first backup put in every
        // copy. The target must still have it at the end.
        const QByteArray older = fixtures::digest(db);
        addPet("Nube");
        const QString target = copyPath(failing);
        failOn(target);
        mirvotest::boxes().expectMessage("Error no. 61 en BackupDbase/Respaldando datos.*");
        // With BK3 failing, for example, BK3 still lists Firulais alone while CPY and BK4 list
        // Firulais and Nube: one failed copy does not stop the others, yet the flag reports the
        // backup as not complete.
        BackupDbase(db, false);
        QVERIFY(Prog().CancelFlag);
        for (const QString& copy : {dir + "MIRVODAT.CPY", dir + "MIRVODAT.BK3", respaldo + "MIRVODAT.BK4"}) {
            if (copy == target)
                QCOMPARE(pets(copy), QStringList{"Firulais"});
            else
                QCOMPARE(pets(copy), QStringList({"Firulais", "Nube"}));
        }
        QCOMPARE(fixtures::digest(target), older);
    }

    // Without a way to make the Documents folder's "Respaldo QZ" the two copies beside the
    // database are still made, and the failure is told.
    void documentsFolderReadOnly()
    {
        // The Documents folder itself is made read-only, so the copies' folder cannot be created
        // in it; the box then shows error 76.
        faults::ReadOnlyFolder ro(GetMyDocumentsPath());
        if (!ro.ok()) QSKIP("cannot make a folder read-only here");
        mirvotest::boxes().expectMessage("Error no. 76 en BackupDbase/Respaldando datos.*");
        BackupDbase(db, false);
        // The flag is set although two copies were made: it reports a failure in any of the three,
        // not that nothing was copied.
        QVERIFY(Prog().CancelFlag);
        QVERIFY(QFile::exists(dir + "MIRVODAT.CPY"));
        QVERIFY(QFile::exists(dir + "MIRVODAT.BK3"));
    }

    void programFolderReadOnly()
    {
        // Both the CPY and the BK3 belong in this folder, so neither can be written; the box shows
        // error 70. The database must still open and keep its pet.
        faults::ReadOnlyFolder ro(dir);
        if (!ro.ok()) QSKIP("cannot make a folder read-only here");
        mirvotest::boxes().expectMessage("Error no. 70 en BackupDbase/Respaldando datos.*");
        BackupDbase(db, false);
        QVERIFY(Prog().CancelFlag);
        QVERIFY(!QFile::exists(dir + "MIRVODAT.CPY"));
        QCOMPARE(pets(db), QStringList{"Firulais"});
    }

    // Databases in a folder whose name holds a "." (/home/ana.lopez): every copy is made beside
    // its own database under its own name, and the two databases never share one.
    void folderWithADot()
    {
        // If the extension were cut at the first dot of the path, the copy of
        // ana.lopez/MIRVODAT.MDB would become ana.CPY one folder up, and both databases would
        // share it.
        const QString folder = dir + "ana.lopez/";
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(db, folder + "MIRVODAT.MDB"));
        QVERIFY(QFile::copy(drugs, folder + "FARMACOS.MDB"));
        BackupDbase(folder + "MIRVODAT.MDB", false);
        QVERIFY(!Prog().CancelFlag);
        BackupDbase(folder + "FARMACOS.MDB", false);
        QVERIFY(!Prog().CancelFlag);
        mirvotest::boxes().expectMessage("Restaurando: " + folder + "MIRVODAT.CPY de fecha *");
        RestoreDbase(folder + "MIRVODAT.MDB", false);
        // Compacting is run as well because it makes a file name of its own: the FARMACOS.BAK in
        // the list below comes from it, as the MIRVODAT.BK2 comes from the restore.
        CompactRepairDbase(folder + "FARMACOS.MDB", false);
        QVERIFY(!Prog().CancelFlag);
        // (the side lock files of the databases themselves are the database layer's)
        const QRegularExpression copyName("^[A-Z]+\\.[A-Z0-9]{3}$");
        // The whole list is compared, so a stray file with a name of this form fails the test as
        // surely as a missing one. There is no FARMACOS.BK2, since only the main database was
        // restored.
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name).filter(copyName),
                 QStringList({"FARMACOS.BAK", "FARMACOS.BK3", "FARMACOS.CPY", "FARMACOS.MDB", "MIRVODAT.BK2",
                              "MIRVODAT.BK3", "MIRVODAT.CPY", "MIRVODAT.MDB"}));
        // The BK4 copies go to the one Documents folder wherever the database lies, told apart by
        // the database's name alone.
        QCOMPARE(QDir(respaldo).entryList(QDir::Files, QDir::Name), QStringList({"FARMACOS.BK4", "MIRVODAT.BK4"}));
        // Nothing is left of the copies' temporary files.
        QCOMPARE(QDir(folder).entryList({"*.partial*"}, QDir::Files), QStringList());
        // Looks in the parent folder for files whose name was cut at the folder's dot, such as
        // ana.CPY.
        QCOMPARE(QDir(dir).entryList({"ana.*"}, QDir::Files), QStringList());
        QCOMPARE(pets(folder + "MIRVODAT.CPY"), QStringList{"Firulais"});
        // The query for Farmacos succeeds only on a copy of the drugs database, so the two CPY
        // files were not mixed up.
        QCOMPARE(fixtures::rowsOf(folder + "FARMACOS.CPY", "SELECT count(*) FROM Farmacos"), QStringList{"0"});
    }

    // ---- Restore ----

    void restoreAndRestoreAgain()
    {
        BackupDbase(db, false);
        addPet("Nube");
        // Read before the restore, because the restore replaces the CPY and the warning shows the
        // date of the one being restored.
        const QString cpyDate = QFileInfo(dir + "MIRVODAT.CPY").lastModified().toString("dd/MM/yyyy HH:mm:ss");
        const QString warning = "Restaurando: " + dir + "MIRVODAT.CPY de fecha " + cpyDate +
                                "\r\nEsta opción repone la actual base de datos con la copia de respaldo. Puede "
                                "perder \r\nlos últimos datos que anotó. ÚSESE SOLO COMO ÚLTIMO RECURSO.";
        mirvotest::boxes()
            .expectMessage(warning)
            .expectMessage("Su base de datos [" + dir + "MIRVODAT.CPY]\r\n se copiará a [" + db + "]")
            .expectMessage("Restauración completa de [" + db +
                           "]\r\nLa base de datos reemplazada se conserva en MIRVODAT.BK2.");
        // Unlike a backup, which clears the flag, a restore must leave it as found; starting from
        // true makes a change visible.
        Prog().CancelFlag = true;
        RestoreDbase(db, true);
        QVERIFY(Prog().CancelFlag); // left alone
        const auto shown = mirvotest::boxes().shown();
        QCOMPARE(shown[0].title, QStringLiteral("Restaurando la Base de Datos"));
        QCOMPARE(shown[0].style, vb::Critical | vb::OKCancel);
        QCOMPARE(shown[1].title, QStringLiteral("Restaurando la Base de Datos"));
        QCOMPARE(pets(db), QStringList{"Firulais"});
        // The restore works as an exchange. Before it the database had Firulais and Nube and the
        // CPY only Firulais; after it the database has Firulais, and both BK2 and CPY hold the two
        // pets.
        QCOMPARE(pets(dir + "MIRVODAT.BK2"), QStringList({"Firulais", "Nube"}));
        QCOMPARE(pets(dir + "MIRVODAT.CPY"), QStringList({"Firulais", "Nube"}));
        // A second restore undoes the first.
        mirvotest::boxes().expectMessage("Restaurando: *");
        // Run without the closing boxes, so only the warning is expected. The CPY now holds the
        // data the first restore replaced, and exchanging once more brings Nube back.
        RestoreDbase(db, false);
        QCOMPARE(pets(db), QStringList({"Firulais", "Nube"}));
        QCOMPARE(pets(dir + "MIRVODAT.CPY"), QStringList{"Firulais"});
        // The BK2 the first restore wrote held the data that is now in place: nothing more is kept.
        QCOMPARE(QDir(dir).entryList({"MIRVODAT-*"}, QDir::Files), QStringList());
        // Nothing is left beside the copies that were only opened to be checked.
        QCOMPARE(QDir(dir).entryList({"MIRVODAT.[CB]*-mirvolock"}, QDir::Files | QDir::Hidden), QStringList());
    }

    // After a restore the monthly copy goes on, month after month, and the data the restore
    // replaced stays in the BK2, which no copy overwrites.
    void monthlyCopyGoesOnAfterARestore()
    {
        const QString cpy = dir + "MIRVODAT.CPY";
        BackupDbase(db, false);
        addPet("Zeus");
        mirvotest::boxes().expectMessage("Restaurando: *");
        RestoreDbase(db, false);
        QCOMPARE(pets(db), QStringList{"Firulais"});
        // Kept to compare in each round below: the backups may renew CPY, BK3 and BK4 but not this
        // file.
        const QByteArray replaced = fixtures::digest(dir + "MIRVODAT.BK2");
        QCOMPARE(pets(dir + "MIRVODAT.BK2"), QStringList({"Firulais", "Zeus"}));
        // One fixed starting moment for the loop, so that each round's date falls a whole month
        // after the one before it.
        const QDateTime restoredAt = QDateTime::currentDateTime();
        for (int month = 1; month <= 3; ++month) {
            addPet(QStringLiteral("Mes %1").arg(month));
            // Has to follow addPet(), as writing to the database sets a new modification time.
            // Since a copy takes over the database's date, the CPY of round 1 carries month 1 and
            // round 2 is again seen as a new month.
            fixtures::setModified(db, restoredAt.addMonths(month));
            mirvotest::boxes()
                .expectMessage("Su base de datos [" + db + "]*")
                .expectMessage("Respaldo completo de [" + db + "]")
                .expectMessage("Se efectuó copia mensual automática*")
                .expectMessage("Muy importante:*");
            MonthlyCopy(cpy, db);
            for (const QString& copy : {cpy, dir + "MIRVODAT.BK3", respaldo + "MIRVODAT.BK4"})
                QCOMPARE(fixtures::digest(copy), fixtures::digest(db));
            QCOMPARE(fixtures::digest(dir + "MIRVODAT.BK2"), replaced);
        }
        // In the month of the last copy nothing more is asked.
        MonthlyCopy(cpy, db);
    }

    // A restore never overwrites the only copy of a database: the damaged file the first restore
    // kept in the BK2 goes to the first free numbered name at the second, and each closing box
    // says where the replaced files are.
    void secondRestoreKeepsWhatTheFirstKept_data()
    {
        // The column holds the database's name without extension; the test builds both the path
        // and the BK2 name from it.
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("taken"); // a file already there under the first numbered name
        QTest::addColumn<QString>("keptAs");
        QTest::newRow("main") << "MIRVODAT" << QString() << "MIRVODAT-2.BK2";
        // With MIRVODAT-2.BK2 in use, the kept file must go on to MIRVODAT-3.BK2 and leave the
        // other untouched.
        QTest::newRow("main, number taken") << "MIRVODAT" << "MIRVODAT-2.BK2" << "MIRVODAT-3.BK2";
        QTest::newRow("drugs") << "FARMACOS" << QString() << "FARMACOS-2.BK2";
    }
    void secondRestoreKeepsWhatTheFirstKept()
    {
        QFETCH(QString, database);
        QFETCH(QString, taken);
        QFETCH(QString, keptAs);
        const QString path = database == "MIRVODAT" ? db : drugs;
        const QString bk2 = dir + database + ".BK2";
        BackupDbase(path, false);
        const QByteArray backup = fixtures::digest(path);
        // Fills the database with bytes that are no database. From here on this content exists
        // nowhere else, so losing it would lose the only copy.
        fixtures::writeFile(path, QByteArray(8192, 'q'));
        const QByteArray damaged = fixtures::digest(path);
        if (!taken.isEmpty()) fixtures::writeFile(dir + taken, "an earlier restore's");
        const QString done = "Restauración completa de [" + path + "]\r\nLa base de datos reemplazada se conserva en " +
                             database + ".BK2.";
        mirvotest::boxes().expectMessage("Restaurando: *").expectMessage("Su base de datos *").expectMessage(done);
        // After this the database equals the backup and the BK2 holds the damaged bytes.
        RestoreDbase(path, true);
        QCOMPARE(fixtures::digest(path), backup);
        QCOMPARE(fixtures::digest(bk2), damaged);

        mirvotest::boxes()
            .expectMessage("Restaurando: *")
            .expectMessage("Su base de datos *")
            .expectMessage(done + "\r\nLa que se conservaba de la restauración anterior pasó a " + keptAs + ".");
        // The BK2 is needed for the file replaced now, which equals the backup, so the damaged one
        // moves to the numbered name. In restoreAndRestoreAgain no numbered file appears, because
        // there the BK2's data is the data put in place.
        RestoreDbase(path, true);
        QCOMPARE(fixtures::digest(path), backup);
        QCOMPARE(fixtures::digest(bk2), backup);
        QCOMPARE(fixtures::digest(dir + keptAs), damaged);
        if (!taken.isEmpty())
            QCOMPARE(fixtures::digest(dir + taken),
                     QCryptographicHash::hash("an earlier restore's", QCryptographicHash::Sha1).toHex());
        QCOMPARE(faults::temporaryFiles(dir), QStringList());
    }

    void restoreMissingDatabaseKeepsTheCopy()
    {
        BackupDbase(db, false);
        // Stands in for what an earlier restore kept. With the database gone there is nothing to
        // replace, so neither this file nor the CPY may change.
        fixtures::writeFile(dir + "MIRVODAT.BK2", "older safety copy");
        QFile::remove(db);
        mirvotest::boxes().expectMessage("Restaurando: *");
        RestoreDbase(db, false);
        QCOMPARE(pets(db), QStringList{"Firulais"});
        QCOMPARE(pets(dir + "MIRVODAT.CPY"), QStringList{"Firulais"});
        QCOMPARE(fixtures::digest(dir + "MIRVODAT.BK2"),
                 QCryptographicHash::hash("older safety copy", QCryptographicHash::Sha1).toHex());
    }

    // A damaged database is what the restore is for.
    void restoreDamagedDatabase()
    {
        BackupDbase(db, false);
        fixtures::writeFile(db, QByteArray(4096, 'q'));
        mirvotest::boxes().expectMessage("Restaurando: *");
        RestoreDbase(db, false);
        QCOMPARE(pets(db), QStringList{"Firulais"});
        // The size identifies the file: 4096 is the length of the damaged content written above,
        // so the damaged file was kept and not thrown away.
        QCOMPARE(QFileInfo(dir + "MIRVODAT.BK2").size(), 4096);
        // The damaged file does not replace the last good backup.
        QCOMPARE(pets(dir + "MIRVODAT.CPY"), QStringList{"Firulais"});
    }

    void restoreWithoutCopy_data()
    {
        // The answers are the buttons pressed at the warning and at the confirmation; a second
        // answer of 0 means that the confirmation is never reached.
        QTest::addColumn<int>("firstAnswer");
        QTest::addColumn<int>("secondAnswer");
        QTest::addColumn<bool>("notFound");
        // Both questions are answered OK before the missing copy is reported, so the program asks
        // first and looks for the copy afterwards.
        QTest::newRow("no copy") << int(vb::OK) << int(vb::OK) << true;
        QTest::newRow("cancel at the warning") << int(vb::Cancel) << 0 << false;
        QTest::newRow("cancel at the confirmation") << int(vb::OK) << int(vb::Cancel) << false;
    }
    void restoreWithoutCopy()
    {
        QFETCH(int, firstAnswer);
        QFETCH(int, secondAnswer);
        QFETCH(bool, notFound);
        if (!notFound) BackupDbase(db, false);
        // Makes the database differ from the copy, so that a restore that ran in spite of the
        // cancel would change the digest.
        addPet("Nube");
        const QByteArray before = fixtures::digest(db);
        mirvotest::boxes().expectMessage("Restaurando: *", firstAnswer);
        if (secondAnswer) mirvotest::boxes().expectMessage("Su base de datos *", secondAnswer);
        if (notFound)
            mirvotest::boxes().expectMessage("No encuentro archivos de respaldo. Respalde sus datos primero.");
        RestoreDbase(db, true);
        if (notFound) QCOMPARE(mirvotest::boxes().shown().last().style, int(vb::Exclamation));
        QCOMPARE(fixtures::digest(db), before);
        // Stopping at either question must come before the safety copy is written.
        QVERIFY(!QFile::exists(dir + "MIRVODAT.BK2"));
    }

    // Restore stops when the safety copy cannot be made, when the copy is not sound, or when
    // another process has the database open; the database stays as it was.
    void restoreFaults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("safety copy fails") << "bk2"
                                           << "Error no. 61 en Error recuperando base de datos.*";
        // Here the safety copy succeeds and the failure comes at the next step, the write to the
        // database's own path; the database must still be whole.
        QTest::newRow("copy over the database fails") << "db"
                                                      << "Error no. 61 en Error recuperando base de datos.*";
        QTest::newRow("damaged copy") << "cpy"
                                      << "Error no. 3049 en Error recuperando base de datos.*";
        // The box says the engine's number in Spanish, never the engine's own English words.
        QTest::newRow("copy damaged inside") << "cpy-page"
                                             << "Error no. 3049 en Error recuperando base de datos.\r\n" +
                                                    dao::JetErrorText(3049) + "\r\n*";
        QTest::newRow("open elsewhere") << "other"
                                        << "Error no. 3356 en Error recuperando base de datos.\r\n*";
        QTest::newRow("no permission to write it") << "readonly"
                                                   << "Error no. 3051 en Error recuperando base de datos.\r\n*";
    }
    void restoreFaults()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        BackupDbase(db, false);
        addPet("Nube");
        const QByteArray before = fixtures::digest(db);
        // Done before the digest below is taken, so that the comparison at the end checks that the
        // restore left the damaged copy just as it found it.
        if (fault == "cpy-page") damagePage(dir + "MIRVODAT.CPY", 2);
        // Left empty for the row "cpy", whose copy is overwritten only further down and is not
        // compared at the end.
        const QByteArray cpyBefore = fault == "cpy" ? QByteArray() : fixtures::digest(dir + "MIRVODAT.CPY");
        std::unique_ptr<fixtures::OtherProcessLock> other;
        if (fault == "bk2") failOn(dir + "MIRVODAT.BK2");
        if (fault == "db") failOn(db);
        if (fault == "cpy") fixtures::writeFile(dir + "MIRVODAT.CPY", QByteArray(4096, 'q'));
        std::unique_ptr<faults::ReadOnlyFolder> readOnly;
        if (fault == "readonly") {
            readOnly = std::make_unique<faults::ReadOnlyFolder>(db);
            if (!readOnly->ok()) QSKIP("cannot make a file read-only here");
        }
        // A database held elsewhere or not writable is refused before the warning is shown, so for
        // these two rows the error is the only box expected.
        if (fault == "other") {
            other = std::make_unique<fixtures::OtherProcessLock>(db);
            QVERIFY(other->ok());
        } else if (fault != "readonly") {
            mirvotest::boxes().expectMessage("Restaurando: *");
        }
        mirvotest::boxes().expectMessage(message);
        RestoreDbase(db, false);
        // The other process holds the database exclusively and must let go before the digest and
        // the query below can read it; the read-only state is lifted for the same reason of
        // leaving the file as it was.
        other.reset();
        readOnly.reset();
        QCOMPARE(fixtures::digest(db), before);
        QCOMPARE(pets(db), QStringList({"Firulais", "Nube"}));
        if (fault != "cpy") QCOMPARE(fixtures::digest(dir + "MIRVODAT.CPY"), cpyBefore);
    }

    // A copy that opens as a sound database but is not that database of the program (a view or
    // table of its own, no table, one missing, the other database) is refused as a crafted one
    // is: nothing is replaced.
    void restoreRefusesACopyNotOfTheProgram_data() { crafted::AddForeignCopyRows(); }
    void restoreRefusesACopyNotOfTheProgram()
    {
        // The row carries only an index into the list of foreign copies, which also says which of
        // the two databases it is meant to replace.
        QFETCH(int, copy);
        const crafted::ForeignCopy foreign = crafted::ForeignCopies()[copy];
        const QString target = dir + foreign.database;
        // The real backup comes first and the foreign copy is made afterwards; the pet added in
        // between keeps the main database different from its backup.
        BackupDbase(target, false);
        addPet("Nube");
        const QString cpy = crafted::MakeForeignCopy(dir, foreign);
        // An empty path from the helper means that the copy could not be made, and the refusal
        // would then be tested against the wrong file.
        QVERIFY(!cpy.isEmpty());
        // Both databases are recorded, not only the target, because one kind of foreign copy is
        // the other database of the program.
        const QByteArray before = fixtures::digest(db), drugsBefore = fixtures::digest(drugs),
                         cpyBefore = fixtures::digest(cpy);
        mirvotest::boxes()
            .expectMessage("Restaurando: *")
            .expectMessage("Error no. 3343 en Error recuperando base de datos.\r\n" + dao::JetErrorText(3343) + "\r\n*");
        RestoreDbase(target, false);
        QCOMPARE(fixtures::digest(db), before);
        QCOMPARE(fixtures::digest(drugs), drugsBefore);
        QCOMPARE(fixtures::digest(cpy), cpyBefore);
        // No BK2 may exist: the copy is judged before the safety copy is made, so a refusal leaves
        // no trace in the folder.
        QCOMPARE(QDir(dir).entryList({"*.BK2"}), QStringList());
        QCOMPARE(pets(db), QStringList({"Firulais", "Nube"}));
    }

    // Another program that takes the database while the restore's warning is up (Restavo's
    // import holds even a damaged file): nothing is replaced.
    void restoreOfADatabaseTakenMeanwhile_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("sound") << false;
        QTest::newRow("damaged") << true;
    }
    void restoreOfADatabaseTakenMeanwhile()
    {
        QFETCH(bool, damaged);
        BackupDbase(db, false);
        if (damaged) fixtures::writeFile(db, QByteArray(8192, 'q'));
        else addPet("Nube");
        const QByteArray before = fixtures::digest(db), cpyBefore = fixtures::digest(dir + "MIRVODAT.CPY");
        // Declared outside the block so that the lock, taken in the middle of the restore,
        // outlives the callback and lasts until the restore has ended.
        std::unique_ptr<fixtures::OtherProcessLock> other;
        {
            // The callback runs as each box comes up, so the database is free when the restore
            // starts and taken by the time the warning is answered. A check made only before the
            // warning would miss this.
            fixtures::WatchingBoxes watch([&](const MessageBoxRequest& r) {
                // The error box also passes through here; without this test a second lock would be
                // started on a file already held.
                if (!r.prompt.startsWith("Restaurando:")) return;
                // Held mode takes the file without opening it as a database, so it also works in
                // the row where the content is damaged.
                other = std::make_unique<fixtures::OtherProcessLock>(db, fixtures::OtherProcessLock::Mode::Held);
                QVERIFY(other->ok());
            });
            mirvotest::boxes()
                .expectMessage("Restaurando: *")
                .expectMessage("Error no. 3356 en Error recuperando base de datos*");
            RestoreDbase(db, false);
        }
        other.reset();
        QCOMPARE(fixtures::digest(db), before);
        QCOMPARE(fixtures::digest(dir + "MIRVODAT.CPY"), cpyBefore);
        // The refusal comes before the safety copy, so nothing was written at all.
        QVERIFY(!QFile::exists(dir + "MIRVODAT.BK2"));
    }

    // A real small file system that fills up at a backup's copies, at the restore's safety copy
    // or at its copy over the database: the database and the older copies stay as they were.
    void realFullDisk_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<double>("room"); // free space left, in database sizes
        QTest::addColumn<QString>("message");
        // Half a database size is too little for even one copy.
        QTest::newRow("backup") << "backup" << 0.5 << "Error no. 61 en BackupDbase/Respaldando datos.*";
        QTest::newRow("restore, safety copy")
            << "restore" << 0.5 << "Error no. 61 en Error recuperando base de datos.*";
        // Room for one and a half databases lets the safety copy through and leaves about half a
        // size, so the copy over the database is the one that runs out.
        QTest::newRow("restore, copy over the database")
            << "restore" << 1.5 << "Error no. 61 en Error recuperando base de datos.*";
    }
    void realFullDisk()
    {
        QFETCH(QString, operation);
        QFETCH(double, room);
        QFETCH(QString, message);
        const QString small = dir + "small/";
        faults::SmallDisk disk(small, 2048);
        if (!disk.ok()) QSKIP("mounting a small file system is not allowed here");
        const QString path = small + "MIRVODAT.MDB";
        // The database and its CPY and BK3 lie on the small disk, but the BK4 goes to the
        // Documents folder outside it.
        QVERIFY(copyAndBackUp(path));
        QVERIFY(!Prog().CancelFlag);
        {
            // addPet(name) of the base class writes to the main database, so this one is opened by
            // its path. It is closed before the digest is taken, so that the file is complete by
            // then.
            DatabasePtr d = OpenDatabase(path);
            fixtures::addPet(d, "Nube");
            d->Close();
        }
        const QByteArray before = fixtures::digest(path);
        const QByteArray cpyBefore = fixtures::digest(small + "MIRVODAT.CPY");
        const QByteArray bk3Before = fixtures::digest(small + "MIRVODAT.BK3");
        // Done last, after the first copies and the new pet are written, since those need room
        // themselves. For a database of 100000 bytes and a room of 0.5, 50000 bytes stay free.
        QVERIFY(disk.leaveFree(qint64(QFileInfo(path).size() * room)));
        if (operation == "restore") mirvotest::boxes().expectMessage("Restaurando: *");
        mirvotest::boxes().expectMessage(message);
        if (operation == "backup") {
            BackupDbase(path, false);
            QVERIFY(Prog().CancelFlag);
            // The BK4 is not on the full disk, so it gets the new data even though the backup as a
            // whole is reported as failed.
            QCOMPARE(pets(respaldo + "MIRVODAT.BK4"), QStringList({"Firulais", "Nube"}));
        } else {
            RestoreDbase(path, false);
        }
        QCOMPARE(fixtures::digest(path), before);
        QCOMPARE(pets(path), QStringList({"Firulais", "Nube"}));
        QCOMPARE(fixtures::digest(small + "MIRVODAT.CPY"), cpyBefore);
        QCOMPARE(fixtures::digest(small + "MIRVODAT.BK3"), bk3Before);
        QCOMPARE(QDir(small).entryList({"*.partial*"}, QDir::Files), QStringList());
    }

    // A disk that fills up at the restore's copy over the database, after the restore moved
    // aside the damaged file an earlier restore kept: the box says where that file went.
    void fullDiskBoxSaysWhereTheEarlierCopyWent()
    {
        const QString small = dir + "small/";
        faults::SmallDisk disk(small, 2048);
        if (!disk.ok()) QSKIP("mounting a small file system is not allowed here");
        const QString path = small + "MIRVODAT.MDB";
        QVERIFY(copyAndBackUp(path));
        // This content goes to the BK2 at the first restore and is the file whose later place the
        // box has to tell.
        fixtures::writeFile(path, QByteArray(8192, 'q'));
        mirvotest::boxes().expectMessage("Restaurando: *");
        RestoreDbase(path, false); // the damaged file is kept in the BK2
        {
            DatabasePtr d = OpenDatabase(path);
            fixtures::addPet(d, "Nube");
            d->Close();
        }
        const QByteArray before = fixtures::digest(path);
        // Enough for the new safety copy but not for the copy over the database as well. The
        // failure therefore comes after the earlier BK2 was moved to its numbered name.
        QVERIFY(disk.leaveFree(qint64(QFileInfo(path).size() * 1.5)));
        mirvotest::boxes()
            .expectMessage("Restaurando: *")
            .expectMessage("Error no. 61 en Error recuperando base de datos.\r\n" + VbErrorText(61) +
                           "\r\nLa base de datos que se conservaba de la restauración anterior pasó a "
                           "MIRVODAT-2.BK2.\r\n*");
        RestoreDbase(path, false);
        QCOMPARE(fixtures::digest(path), before);
        // 8192 is the length of the damaged content, so the file at the name given in the box is
        // the one the first restore kept.
        QCOMPARE(QFileInfo(small + "MIRVODAT-2.BK2").size(), 8192);
    }

    // ---- Monthly copy ----

    void monthly_data()
    {
        QTest::addColumn<bool>("copyThere");
        QTest::addColumn<QDate>("dbDate");
        QTest::addColumn<QDate>("copyDate");
        QTest::addColumn<bool>("newDb");
        QTest::addColumn<int>("answer"); // to the backup's confirmation; 0: not asked
        QTest::addColumn<bool>("copied");
        // The first copy is made without asking: no box is expected, yet the copy must equal the
        // database.
        QTest::newRow("no copy yet") << false << QDate(2025, 2, 3) << QDate() << false << 0 << true;
        QTest::newRow("same month") << true << QDate(2025, 2, 20) << QDate(2025, 2, 3) << false << 0 << false;
        QTest::newRow("same month of another year")
            << true << QDate(2025, 3, 2) << QDate(2024, 3, 30) << false << 0 << false;
        // One day apart is enough when the month changes: 31 January against 1 February asks for a
        // new copy, while 3 and 20 February do not.
        QTest::newRow("another month") << true << QDate(2025, 2, 1) << QDate(2025, 1, 31) << false << int(vb::OK)
                                       << true;
        QTest::newRow("another month, declined")
            << true << QDate(2025, 2, 1) << QDate(2025, 1, 31) << false << int(vb::Cancel) << false;
        // A database the program has just created is not copied over the older copy, and nothing
        // is asked, although the months differ.
        QTest::newRow("another month, new database")
            << true << QDate(2025, 2, 1) << QDate(2025, 1, 31) << true << 0 << false;
    }
    void monthly()
    {
        QFETCH(bool, copyThere);
        QFETCH(QDate, dbDate);
        QFETCH(QDate, copyDate);
        QFETCH(bool, newDb);
        QFETCH(int, answer);
        QFETCH(bool, copied);
        const QString cpy = dir + "MIRVODAT.CPY";
        if (copyThere) {
            fixtures::writeFile(cpy, "older copy");
            // Set after writing, because writing the file gives it the present time.
            fixtures::setModified(cpy, QDateTime(copyDate, QTime(12, 0)));
        }
        fixtures::setModified(db, QDateTime(dbDate, QTime(12, 0)));
        Prog().NewDbCreated = newDb;
        if (answer) {
            mirvotest::boxes().expectMessage("Su base de datos [" + db + "]*", answer);
            if (answer == vb::OK) {
                mirvotest::boxes()
                    .expectMessage("Respaldo completo de [" + db + "]")
                    .expectMessage("Se efectuó copia mensual automática\r\nde la base de datos.");
            }
            // Expected after a declined backup as well as after a completed one, so it stands
            // outside the test for OK.
            mirvotest::boxes().expectMessage(
                "Muy importante:\r\nSe recomienda proceder a efectuar un respaldo\r\na un dispositivo de almacenaje "
                "externo USB.");
        }
        MonthlyCopy(cpy, db);
        if (answer)
            QCOMPARE(mirvotest::boxes().shown().last().style, int(vb::Critical));
        else
            QVERIFY(mirvotest::boxes().shown().isEmpty());
        // One comparison serves both outcomes: the older copy is a short text, so the digests are
        // equal only if the database was really copied over it.
        QCOMPARE(fixtures::digest(cpy) == fixtures::digest(db), copied);
    }

    void monthlyWithoutDatabase()
    {
        fixtures::writeFile(dir + "FARMACOS.CPY", "older copy");
        // With an older copy present and the database gone, the monthly copy has to report error
        // 53 in a box of its own and advise a manual backup.
        QFile::remove(drugs);
        mirvotest::boxes().expectMessage(
            "Se generó un error: 53\r\nal hacer la copia automática de la base de datos.\r\n"
            "Se recomienda efectuar un respaldo de las base de datos en forma manual.");
        MonthlyCopy(dir + "FARMACOS.CPY", drugs);
    }
};
// The class is declared with Q_OBJECT in this source file, so the moc output has to be included
// here, after the class, for its slots to be found and run.
MIRVO_TEST_CLASS(BackupTest)

#include "tst_backup.moc"
