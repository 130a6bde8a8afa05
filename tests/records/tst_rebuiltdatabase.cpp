// A clinical database rebuilt by Restavo's "Reparar por importación", opened by Mirvo's start:
// its pets, notes and agenda where they were, photos and clinical images still naming their
// files, a weight that can be emptied, and new keys that name no file of another pet or note.
#include "tst_petfixture.h"

#include "platform/db/keymarks.h"
#include "reports/noteimages.h"
#include "restavo/frmrestavo.h"
#include "restavo/repairbyimport.h"
#include "restavo/toolsstate.h"
#include "support/testmain.h"

#include <QDir>
#include <QImage>
#include <QLabel>

using namespace notefixture;
using namespace petfixture;

namespace {
QString images(const QStringList& files)
{
    NoteImageList list;
    for (const QString& file : files)
        list.append({file, QStringLiteral("Radiografía")});
    return WriteImageList(list);
}

QStringList rowsOf(const QString& sql)
{
    QStringList out;
    dao::DatabasePtr db = dao::OpenDatabase(mainDbPath());
    const dao::RecordsetPtr rs = db->OpenRecordset(sql, dao::dbOpenSnapshot);
    for (; rs->HasCurrent(); rs->MoveNext()) {
        QStringList cells;
        for (int i = 0; i < rs->FieldCount(); ++i)
            cells << rs->Value(i).toString();
        out << cells.join(QLatin1Char('|'));
    }
    db->Close();
    return out;
}

const QString PhotosAndImages = QStringLiteral(
    "SELECT 'pet', IDPac, Foto FROM Identificacion UNION ALL SELECT 'note', IDHistoria, Imagenes FROM Historias");
} // namespace

class RebuiltDatabaseTest : public notefixture::MainWindowFixture {
    Q_OBJECT
private slots:
    void mirvoOpensTheRebuiltFile()
    {
        makeDatabases({"Bruno", "Luna", "Zeus"},
                      {{5, 2, QDate(2024, 5, 6), "10:30", "Vacuna", "Sano", "Ninguno", images({"5_01.jpg", "5_02.jpg"})},
                       {40, 2, QDate(2024, 6, 1), "11:00", "Revisión", "", "", QString()},
                       {9, 3, QDate(2024, 5, 7), "09:15", "Cojera", "Esguince", "Reposo", images({"9_01.jpg"})}});
        executeElsewhere("UPDATE Identificacion SET Foto = 'Dueño@' & IDPac & '.jpg', Peso = '4'");
        executeElsewhere("INSERT INTO Agenda (Fecha, Citas) VALUES (#05/06/2024#, '10:00 Luna')");
        executeElsewhere("DELETE FROM Identificacion WHERE Mascotas = 'Zeus'"); // a gap in the keys
        executeElsewhere("DELETE FROM Historias WHERE IDPac = 3");
        const QStringList before = rowsOf(PhotosAndImages);
        const QStringList agenda = rowsOf("SELECT Fecha, Citas FROM Agenda");

        {
            restavo::ResetTools();
            restavo::FrmRestavo tools;
            tools.load();
            mirvotest::boxes()
                .expectMessage("Transferencia exitosa de 2 mascotasy 2 historiales.")
                .expectMessage("Importación Exitosa de la Agenda.")
                .expectMessage("Reparación por importación completa.");
            restavo::RepairByImport(tools);
        }
        QVERIFY(QFile::exists(AppFolder() + "MIRVODAT3.mdb"));
        QCOMPARE(rowsOf(PhotosAndImages), before);
        QCOMPARE(rowsOf("SELECT Fecha, Citas FROM Agenda"), agenda);

        // The photos the pets name are in their folder, as the practice has them.
        QDir().mkpath(AppFolder() + "Fotos");
        for (const char* photo : {"Dueño@1.jpg", "Dueño@2.jpg"}) {
            QImage picture(8, 8, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            QVERIFY(picture.save(AppFolder() + "Fotos/" + QString::fromUtf8(photo), "JPG"));
        }
        QVERIFY(startProgram());
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Bruno"));
        QCOMPARE(storedNoteCount(2), 2);
        // Weights emptied are stored as Mirvo stores them.
        retype(Inside(w)->txtPeso, QString());
        QTest::mouseClick(Inside(w)->cmdEditID, Qt::LeftButton);
        QCOMPARE(storedPet("Bruno").value("Peso").toString(), QString());

        // The keys the next note and pet get name none of the files of the others.
        const int nextNote = rowsOf("SELECT Max(IDHistoria) FROM Historias").first().toInt() + 1;
        QTest::mouseClick(Inside(w)->cmdNewID, Qt::LeftButton);
        const QString nextPet = Inside(w)->lblIDPacID->text();
        QTest::mouseClick(Inside(w)->cmdCancelID, Qt::LeftButton);
        QCOMPARE(nextPet, QStringLiteral("4")); // Zeus's number, given once, is not given again
        for (const QString& row : before) {
            QVERIFY2(!row.contains(QStringLiteral("@%1.jpg").arg(nextPet)), qPrintable(row));
            QVERIFY2(!row.contains(QStringLiteral("%1_").arg(nextNote)), qPrintable(row));
        }
        exitProgram();
    }

    // The newest pet (with its note) or note deleted, then a repair or compaction: the next pet and note still
    // take numbers never given (their photos and images are named by them).
    void numbersGivenOnceThroughRepairs_data()
    {
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<QString>("repair");
        for (const char* deleted : {"pet", "note"})
            for (const char* repair : {"Restavo's compaction", "repair by import", "Mirvo's exit"})
                QTest::addRow("%s deleted, %s", deleted, repair) << deleted << repair;
    }
    void numbersGivenOnceThroughRepairs()
    {
        QFETCH(QString, deleted);
        QFETCH(QString, repair);
        makeDatabases({"Bruno", "Luna", "Rex"}, {{1, 1, QDate(2024, 5, 6), "10:30", "Vacuna", "Sano", "Nada"},
                                                 {2, 2, QDate(2024, 5, 7), "11:00", "Cojera", "Esguince", "Reposo"},
                                                 {3, 3, QDate(2024, 5, 8), "12:00", "Tos", "Gripe", "Jarabe"}});
        // Numbers 3 were given by the program before the deletion.
        {
            dao::DatabasePtr db = dao::OpenDatabase(mainDbPath());
            dao::RaiseKeyMark(db, "Historias", 3);
            db->Close();
        }
        executeElsewhere("INSERT INTO Agenda (Fecha, Citas) VALUES (#05/06/2024#, '10:00 Luna')");
        executeElsewhere("DELETE FROM Historias WHERE IDHistoria = 3"); // Rex's only note
        if (deleted == "pet") executeElsewhere("DELETE FROM Identificacion WHERE IDPac = 3");
        CloseAllDAO();

        if (repair == "Mirvo's exit") {
            QVERIFY(startProgram());
            exitProgram();
        } else {
            restavo::ResetTools();
            restavo::FrmRestavo tools;
            tools.load();
            mirvotest::boxes()
                .expectMessage("Su base de datos MIRVODAT.MDB\r\n se copiará. MIRVODAT.BAK")
                .expectMessage("Compactación y reparación completa.")
                .expectMessage("No hay problemas de integridad referencial en [MIRVODAT.MDB]. ");
            tools.cmdRepairConsulta_Click();
            if (repair == "repair by import") {
                mirvotest::boxes()
                    .expectMessage(deleted == "pet" ? "Transferencia exitosa de 2 mascotasy 2 historiales."
                                                    : "Transferencia exitosa de 3 mascotasy 2 historiales.")
                    .expectMessage("Importación Exitosa de la Agenda.")
                    .expectMessage("Reparación por importación completa.");
                restavo::RepairByImport(tools);
            }
        }
        ResetProgramState();

        QVERIFY(startProgram());
        QTest::mouseClick(Inside(w)->cmdNewID, Qt::LeftButton);
        QCOMPARE(Inside(w)->lblIDPacID->text(), QStringLiteral("4"));
        QTest::mouseClick(Inside(w)->cmdCancelID, Qt::LeftButton);
        openNotesOf("Bruno");
        QTest::mouseClick(Inside(w)->cmdNewHist, Qt::LeftButton);
        QCOMPARE(Inside(w)->lblIDHistoria->text(), QStringLiteral("4"));
        QTest::mouseClick(Inside(w)->cmdCancelHist, Qt::LeftButton);
        exitProgram();
    }
};
MIRVO_TEST_CLASS(RebuiltDatabaseTest)

#include "tst_rebuiltdatabase.moc"
