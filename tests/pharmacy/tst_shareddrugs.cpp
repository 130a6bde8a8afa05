// Two workstations on one drug: the drug window shows "Amoxil"; its user types; meanwhile
// another workstation (a second connection to the catalogue) changes or deletes that drug; then
// the window saves in one of its ways. A save writes only what its user changed, and only over
// what its user saw.
#include "pharmacy/drugfixture.h"
#include "platform/db/dao.h"
#include "platform/ui/boxes.h"
#include "support/drugwindowaccess.h"
#include "support/testmain.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {
// Comes up in the ways that leave the drug or the window, and not for Alt+C, which saves without
// asking.
const QString kAskSave = QStringLiteral("¿Desea guardar los cambios efectuados a este fármaco?.+");
// The refusal when both users changed the same field. Its last sentence is carried out by the end
// of bothChangeOneDrug: go to another drug, answer No, and the other workstation's text is shown.
const QString kChangedElsewhere = QStringLiteral(
    "Otra estación de trabajo cambió este fármaco mientras tanto.\r\n"
    "No se guardó nada: se conserva lo que guardó la otra estación, y lo que usted escribió sigue en pantalla.\r\n"
    "Para ver lo guardado, pase a otro fármaco y responda «No» a guardar los cambios.");
// Expected for a deleted drug, and also when a new row has since taken the same name.
const QString kDeleted = QStringLiteral("El registro se ha eliminado.");
// The text both users start from. kMine must stay equal to this plus what the test types, since
// the window's text and the stored one are both compared with it.
const QString kDescription = QStringLiteral("Antibiótico");
const QString kMine = QStringLiteral("Antibiótico (A: tomar con alimentos)");
const QString kTheirs = QStringLiteral("Antibiótico (B: dosis 10 mg/kg)");

// Looks the drug up by name, so it finds a row that was deleted and added again. With no such row
// it gives an invalid QVariant, which is what the "deleted" rows expect.
QVariant storedValue(const QString& name, const QString& field)
{
    dao::RecordsetPtr rs = Prog().FarmacosDb->OpenRecordset(
        QStringLiteral("SELECT * FROM Farmacos WHERE NombreComercial = ?"), dao::dbOpenSnapshot, 0, {name});
    return rs->IsEOF() ? QVariant() : rs->Value(field);
}

// The other workstation: its own connection to the catalogue file.
void otherWorkstation(const QString& change)
{
    // Opened by path instead of using Prog().FarmacosDb, so the change reaches the file without
    // passing through the connection the program holds.
    dao::DatabasePtr other = dao::OpenDatabase(Prog().FarmacosDbPath);
    if (change == QLatin1String("same field"))
        other->Execute(QStringLiteral("UPDATE Farmacos SET Descripcion = ? WHERE NombreComercial = 'Amoxil'"), 0,
                       {kTheirs});
    else if (change == QLatin1String("another field"))
        other->Execute(
            QStringLiteral("UPDATE Farmacos SET Presentacion = 'Cápsulas 500 mg' WHERE NombreComercial = 'Amoxil'"));
    else
        other->Execute(QStringLiteral("DELETE FROM Farmacos WHERE NombreComercial = 'Amoxil'"));
    // This case has already gone through the DELETE of the last branch above. The INSERT then
    // makes a new record that shares just the name with the one on screen.
    if (change == QLatin1String("deleted, added again"))
        other->Execute(QStringLiteral("INSERT INTO Farmacos (NombreComercial, Descripcion, Presentacion) VALUES "
                                      "('Amoxil', ?, 'Suspensión')"),
                       0, {kTheirs});
    // The change is complete and this connection closed before the window tries to save.
    other->Close();
}
} // namespace

// Runs one scenario over 24 data rows: six ways of saving, each against four changes made by the
// other workstation. Each row checks the boxes shown, what the window keeps on screen after a
// refusal, and what the catalogue holds at the end.
class SharedDrug : public drugfixture::DrugWindowFixture {
    Q_OBJECT
private slots:
    // The catalogue opened by its toolbar key, or from a note's prescription ("Receta", then
    // "Fármacos"), whose way back to the prescription ("Recetas") saves too.
    void bothChangeOneDrug_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("message");  // empty: no box
        QTest::addColumn<QVariant>("stored"); // Descripcion of Amoxil afterwards (invalid: gone)
        // These texts name the data rows and also steer the test, which compares them literally. A
        // new way needs its own branch in bothChangeOneDrug, or it ends in QFAIL. "Recetas"
        // appears just with the "Receta: " prefix, because it leads back to the prescription
        // panel.
        for (const char* way : {"Alt+C", "Siguiente, Sí", "Historiales, Sí", "Receta: Alt+C", "Receta: Siguiente, Sí",
                                "Receta: Recetas, Sí"}) {
            QTest::addRow("same field, %s", way) << "same field" << way << kChangedElsewhere << QVariant(kTheirs);
            // Different fields do not conflict: the save goes through without a message, and both
            // changes must be in the row afterwards.
            QTest::addRow("another field, %s", way) << "another field" << way << QString() << QVariant(kMine);
            QTest::addRow("deleted, %s", way) << "deleted" << way << kDeleted << QVariant();
            // The new row must not be taken for the one the user was editing, so the other
            // workstation's description stays.
            QTest::addRow("deleted, added again, %s", way)
                << "deleted, added again" << way << kDeleted << QVariant(kTheirs);
        }
    }
    void bothChangeOneDrug()
    {
        QFETCH(QString, change);
        QFETCH(QString, way);
        QFETCH(QString, message);
        QFETCH(QVariant, stored);
        // The second drug gives Next somewhere to go, and Previous a way back to Amoxil.
        drugfixture::makeDrugCatalogue({{QStringLiteral("Amoxil"), QStringLiteral("Tabletas\r\n")},
                                        {QStringLiteral("Penicilina"), QStringLiteral("Ampolletas\r\n")}});
        Prog().FarmacosDb->Execute(QStringLiteral("UPDATE Farmacos SET Descripcion = ?"), 0, {kDescription});
        const bool prescription = way.startsWith(QLatin1String("Receta: "));
        // Drops the eight characters of "Receta: ", so "Receta: Alt+C" becomes "Alt+C" and shares
        // its branch with the plain way.
        if (prescription) way = way.mid(8);
        // A failed check or a return inside this function leaves just the function, so the stored
        // values below are compared in either case.
        drugfixture::openDrugWindow([&](FrmFarmacos* f) {
            if (prescription) {
                QCOMPARE(Inside(f).frontPanel(), Inside(f)->fraRecipe);
                QTest::mouseClick(Inside(f)->cmdToFarmacos, Qt::LeftButton);
            }
            QCOMPARE(Inside(f).frontPanel(), Inside(f)->fraFarmacos);
            QCOMPARE(Inside(f)->txtNombreComercial->text(), QStringLiteral("Amoxil"));
            Inside(f)->txtDescripcion->setFocus();
            // Typing has to start at the end: "Antibiótico" plus the typed text then gives kMine.
            Inside(f)->txtDescripcion->moveCursor(QTextCursor::End);
            QTest::keyClicks(Inside(f)->txtDescripcion, QStringLiteral(" (A: tomar con alimentos)"));
            // The order matters: the window has already loaded the old description and holds an
            // unsaved edit when the row changes under it.
            otherWorkstation(change);

            // The answers are set up before the click or key, because the boxes appear while it is
            // being handled. The question comes first and the refusal follows the Yes.
            if (way != QLatin1String("Alt+C")) mirvotest::boxes().expectMessage(kAskSave, vb::Yes);
            if (!message.isEmpty()) mirvotest::boxes().expectMessage(message);
            if (way == QLatin1String("Alt+C"))
                mirvotest::accessKey(f, Qt::Key_C);
            else if (way == QStringLiteral("Siguiente, Sí"))
                QTest::mouseClick(Inside(f)->cmdNextFarma, Qt::LeftButton);
            else if (way == QStringLiteral("Recetas, Sí"))
                QTest::mouseClick(Inside(f)->cmdBackToRecipe, Qt::LeftButton);
            else if (way == QStringLiteral("Historiales, Sí"))
                QTest::mouseClick(Inside(f)->cmdBackTofrmHistoria, Qt::LeftButton);
            else
                QFAIL(qPrintable(QStringLiteral("no such way: ") + way));
            // A save that went through may leave the drug or the window, so the on-screen checks
            // below do not apply.
            if (message.isEmpty()) {
                if (way == QStringLiteral("Recetas, Sí")) QCOMPARE(Inside(f).frontPanel(), Inside(f)->fraRecipe);
                return;
            }
            // Refused: the window stays on the drug with what its user typed.
            QVERIFY(f->isVisible());
            QCOMPARE(Inside(f).frontPanel(), Inside(f)->fraFarmacos);
            QCOMPARE(Inside(f)->txtNombreComercial->text(), QStringLiteral("Amoxil"));
            QCOMPARE(Inside(f)->txtDescripcion->toPlainText(), kMine);
            // After a deletion the check on screen ends here; the comparison with the stored
            // version is for the same-field conflict.
            if (message != kChangedElsewhere) return;
            // Passing on and answering No shows what is stored.
            mirvotest::boxes().expectMessage(kAskSave, vb::No);
            // No drops the typed text. Next goes to the other drug and Previous comes back to
            // Amoxil, which must now show the stored description. One question is expected for the
            // two moves, since nothing is typed in between.
            QTest::mouseClick(Inside(f)->cmdNextFarma, Qt::LeftButton);
            QTest::mouseClick(Inside(f)->cmdPreviousFarma, Qt::LeftButton);
            QCOMPARE(Inside(f)->txtNombreComercial->text(), QStringLiteral("Amoxil"));
            QCOMPARE(Inside(f)->txtDescripcion->toPlainText(), kTheirs);
        }, prescription ? 10 : 1); // the prescription's state, or the catalogue's
        // For "another field" this must be kMine, while the check after it makes sure the save did
        // not write back the Presentacion the window had loaded earlier.
        QCOMPARE(storedValue(QStringLiteral("Amoxil"), QStringLiteral("Descripcion")), stored);
        if (change == QLatin1String("another field"))
            QCOMPARE(storedValue(QStringLiteral("Amoxil"), QStringLiteral("Presentacion")).toString(),
                     QStringLiteral("Cápsulas 500 mg"));
    }
};

MIRVO_TEST_CLASS(SharedDrug)
#include "tst_shareddrugs.moc"
