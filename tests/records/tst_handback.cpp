// Two workstations on one note's treatment: A turns Bruno's note into a prescription (the real
// drug window); while A composes, another workstation (a second connection) changes or deletes
// that note; then A carries the prescription back. The treatment is written only over the one
// A handed to the drug window, and B's work is never lost without a word.
#include "tst_drugwindowfixture.h"

#include "core/windowutils.h"
#include "pharmacy/frmfarmacos.h"
#include "platform/sys/clock.h"
#include "platform/sys/vbtimer.h"
#include "platform/ui/boundcontrols.h"
#include "platform/ui/richtextbox.h"
#include "support/drugwindowaccess.h"
#include "support/testmain.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace notefixture;

namespace {
const QString kRecipe = QStringLiteral("Amoxicilina 500 mg cada 12 h");
const QString kTheirs = QStringLiteral("Tto de B");
const QString kChanged = QStringLiteral(
    "Otra estación de trabajo cambió esta nota de consulta mientras tanto.\r\n"
    "No se guardó nada: se conserva lo que guardó la otra estación, y lo que usted escribió sigue en pantalla.\r\n"
    "«Refrescar datos» muestra lo guardado.");
// The note shown is gone: nothing is written, into it or into the note now in its place.
const QString kGone = QStringLiteral(
    "La nota de consulta que muestra fue eliminada en otra estación de trabajo.\r\n"
    "La receta no se guardó en ninguna nota; sigue en el tratamiento en pantalla.");
const QString kPetGone = QStringLiteral("La mascota que muestra fue eliminada en otra estación de trabajo.");
const QString kCarry = QStringLiteral(
    "¿Desea que los cambios de esta receta pasen al tratamiento de la nota de consulta de la mascota?.");
const QString kReplace = QStringLiteral("¿Desea que esta receta reemplace el tratamiento en la nota de consulta?*");

void otherWorkstation(const QString& change)
{
    dao::DatabasePtr other = dao::OpenDatabase(Prog().MainDbPath);
    if (change == QLatin1String("same field"))
        other->Execute(QStringLiteral("UPDATE Historias SET Tratamiento = ? WHERE IDHistoria = 2"), 0, {kTheirs});
    else if (change == QLatin1String("another field"))
        other->Execute(QStringLiteral("UPDATE Historias SET Diagnostico = 'Dx de B' WHERE IDHistoria = 2"));
    else if (change == QLatin1String("pet deleted"))
        other->Execute(QStringLiteral("DELETE FROM Historias WHERE IDPac = 1"));
    else
        other->Execute(QStringLiteral("DELETE FROM Historias WHERE IDHistoria = 2"));
    if (change == QLatin1String("pet deleted"))
        other->Execute(QStringLiteral("DELETE FROM Identificacion WHERE IDPac = 1"));
    // The next note stored there, Luna's, takes the deleted note's number and place.
    if (change == QLatin1String("deleted, its place taken"))
        other->Execute(QStringLiteral("INSERT INTO Historias (IDHistoria, IDPac, FechaDeLaHistoria, "
                                      "HoraDeLaHistoria, Historia, HistoriaT, Diagnostico, Tratamiento) VALUES "
                                      "(2, 2, #03/04/2026#, '11:00', 'Luna uno', 'Luna uno', 'Sana', 'Ninguno')"));
    other->Close();
}
} // namespace

class HandBackTwoWorkstations : public notefixture::DrugWindowFixture {
    Q_OBJECT
private slots:
    void init()
    {
        DrugWindowFixture::init();
        SetClockForTests(QDateTime(QDate(2026, 3, 5), QTime(9, 7)));
    }

    void prescriptionComesBack_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QString>("message");  // empty: no box
        QTest::addColumn<QString>("treatment"); // Bruno's note 2 afterwards (null: gone)
        const QString appended = QStringLiteral("Nada\r\n") + kRecipe;
        for (const bool replace : {false, true}) {
            const char* way = replace ? "Sí, Sí (replaces)" : "Sí, No (adds)";
            const QString mine = replace ? kRecipe : appended;
            QTest::addRow("same field, %s", way) << "same field" << replace << kChanged << kTheirs;
            QTest::addRow("another field, %s", way) << "another field" << replace << QString() << mine;
            QTest::addRow("deleted, %s", way) << "deleted" << replace << kGone << QString();
            QTest::addRow("deleted, its place taken, %s", way)
                << "deleted, its place taken" << replace << kGone << QStringLiteral("Ninguno");
            QTest::addRow("pet deleted, %s", way) << "pet deleted" << replace << kPetGone << QString();
        }
    }
    void prescriptionComesBack()
    {
        QFETCH(QString, change);
        QFETCH(bool, replace);
        QFETCH(QString, message);
        QFETCH(QString, treatment);
        makeDatabases({QStringLiteral("Bruno"), QStringLiteral("Luna")},
                      {{1, 1, QDate(2026, 3, 1), QStringLiteral("10:00"), QStringLiteral("Bruno uno"),
                        QStringLiteral("Otitis"), QStringLiteral("Gotas")},
                       {2, 1, QDate(2026, 3, 2), QStringLiteral("10:00"), QStringLiteral("Bruno dos"),
                        QStringLiteral("Vómito"), QStringLiteral("Nada")}});
        QVERIFY(startProgram());
        openNotes();
        QCOMPARE(Inside(w)->txtTTO->toPlainText(), QStringLiteral("Nada"));

        mirvotest::windows().expect(QStringLiteral("frmFarmacos"), [&](QDialog* d) {
            auto* f = static_cast<FrmFarmacos*>(d);
            QCOMPARE(Inside(f)->txtRecipe->Text(), QStringLiteral("Nada"));
            Inside(f)->txtRecipe->SetText(kRecipe);
            otherWorkstation(change);
            mirvotest::boxes().expectMessage(kCarry, vb::Yes);
            mirvotest::boxes().expectMessage(kReplace, replace ? vb::Yes : vb::No);
            if (!message.isEmpty()) mirvotest::boxes().expectMessage(message);
            QTest::mouseClick(Inside(f)->cmdBackToHist, Qt::LeftButton);
        });
        QTest::mouseClick(Inside(w)->cmdRecipe, Qt::LeftButton);
        QVERIFY(mirvotest::windows().pending().isEmpty());

        const QVariantMap stored = storedNote(2);
        QCOMPARE(stored.value(QStringLiteral("Tratamiento")).toString(), treatment);
        if (change == QLatin1String("another field"))
            QCOMPARE(stored.value(QStringLiteral("Diagnostico")).toString(), QStringLiteral("Dx de B"));
        if (change.startsWith(QLatin1String("deleted, its")))
            QCOMPARE(stored.value(QStringLiteral("IDPac")).toLongLong(), 2LL); // Luna's note is Luna's
        if (change == QLatin1String("pet deleted")) {
            // The pets still stored are shown, and nothing is asked about the note gone with Bruno.
            QCOMPARE(Inside(w).frontGroup(), 1);
            QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Luna"));
            return;
        }
        // A's prescription is on screen whenever it was not stored.
        if (!message.isEmpty())
            QCOMPARE(bound::ToStoredText(Inside(w)->txtTTO->toPlainText()),
                     replace ? kRecipe : QStringLiteral("Nada\r\n") + kRecipe);
        QCOMPARE(Prog().HistoriaState, 2);
    }
};

MIRVO_TEST_CLASS(HandBackTwoWorkstations)
#include "tst_handback.moc"
