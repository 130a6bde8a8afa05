// The windows the main window opens for the pet it shows (prescription, agenda, alerts, report)
// read that pet by its key. A shows Rex (IDPac 3); another workstation then renames Rex to
// "Rex Gomez" and adds a new "Rex" of another owner: every window A opens shows, and writes,
// the pet A shows, under the name it carries now.
#include "tst_drugwindowfixture.h"
#include "tst_petfixture.h"

#include "agenda/frmagenda.h"
#include "core/windowutils.h"
#include "pharmacy/frmfarmacos.h"
#include "platform/sys/clock.h"
#include "platform/sys/vbtimer.h"
#include "platform/ui/printer.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/simplecombo.h"
#include "support/agendawindowaccess.h"
#include "support/drugwindowaccess.h"
#include "support/dbrows.h"
#include "support/testmain.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

using namespace notefixture;
using namespace petfixture;

namespace {
const QDateTime kNow(QDate(2026, 12, 12), QTime(9, 0));

// The other workstation: Rex renamed (its alert given on the way), a new Rex of another owner
// with an alert of its own.
void renameRexAndAddAnother()
{
    executeElsewhere(QStringLiteral("UPDATE Identificacion SET Mascotas = 'Rex Gomez', Domicilio = 'Calle 3', "
                                    "Aviso = 'Cojea' WHERE IDPac = 3"));
    executeElsewhere(QStringLiteral("INSERT INTO Identificacion (Mascotas, Propietario, Domicilio, Aviso) "
                                    "VALUES ('Rex', 'Otro dueño', 'Calle 4', 'Muerde')"));
}

QVariant storedOf(long pet, const QString& field)
{
    const QStringList rows = mirvotest::rowsOf(
        mainDbPath(), QStringLiteral("SELECT ") + field + QStringLiteral(" FROM Identificacion WHERE IDPac = ") +
                          QString::number(pet));
    return rows.value(0);
}

// Gives the appointment at 10:00 of today in an open agenda and leaves it.
void bookAtTenAndLeave(FrmAgenda* agenda)
{
    Inside(agenda)->cboHora->setCurrentText(QStringLiteral("10"));
    emit Inside(agenda)->cboHora->activated(Inside(agenda)->cboHora->currentIndex());
    QTest::mouseClick(Inside(agenda)->cmdSetAppoiment, Qt::LeftButton);
    QTest::mouseClick(Inside(agenda).toolbarWidget(QStringLiteral("Salir")), Qt::LeftButton);
}
} // namespace

class ShownPetWindowsTest : public notefixture::DrugWindowFixture {
    Q_OBJECT
    // Bruno, Luna and Rex (IDPac 1 to 3), Rex with a note; Rex shown in the pets view.
    void startOnRex()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna"), QStringLiteral("Rex")},
                             {{1, 3, QDate(2026, 12, 1), QStringLiteral("10:00"), QStringLiteral("Rex uno"),
                               QStringLiteral("Otitis"), QStringLiteral("Gotas")}}));
        showPet(QStringLiteral("Rex"));
    }
    void verifyAppointmentOfRexGomez()
    {
        QCOMPARE(mirvotest::rowsOf(Prog().MainDbPath, QStringLiteral("SELECT Citas FROM Agenda")),
                 QStringList({QStringLiteral("10:00  Rex Gomez\r\n")}));
        QCOMPARE(storedOf(3, QStringLiteral("ProxCita")).toString(), QStringLiteral("12/12/2026 10:00"));
        QCOMPARE(storedOf(4, QStringLiteral("ProxCita")).toString(), QStringLiteral("Null"));
    }

private slots:
    void init()
    {
        DrugWindowFixture::init();
        SetClockForTests(kNow);
    }
    void cleanup()
    {
        SetClockForTests(QDateTime());
        DrugWindowFixture::cleanup();
    }

    void agendaBooksTheShownPet()
    {
        startOnRex();
        renameRexAndAddAnother();
        mirvotest::windows().expect(QStringLiteral("frmAgenda"), [&](QDialog* dialog) {
            auto* agenda = static_cast<FrmAgenda*>(dialog);
            QCOMPARE(Inside(agenda)->lblNamePac->text(), QStringLiteral("Rex Gomez"));
            bookAtTenAndLeave(agenda);
        });
        QTest::mouseClick(Inside(w).toolbarWidget(QStringLiteral("Agenda")), Qt::LeftButton);
        QVERIFY(mirvotest::windows().pending().isEmpty());
        verifyAppointmentOfRexGomez();
    }

    // A pet deleted elsewhere gets no agenda: it is said so.
    void agendaOfAPetDeletedElsewhere()
    {
        startOnRex();
        executeElsewhere(QStringLiteral("DELETE FROM Identificacion WHERE IDPac = 3"));
        mirvotest::boxes().expectMessage(QStringLiteral("La mascota que muestra fue eliminada en otra estación de trabajo."));
        QTest::mouseClick(Inside(w).toolbarWidget(QStringLiteral("Agenda")), Qt::LeftButton);
        QCOMPARE(mirvotest::rowsOf(Prog().MainDbPath, QStringLiteral("SELECT Citas FROM Agenda")), QStringList());
    }

    // The prescription heads with the pet's name and address as stored; its agenda books that pet.
    void prescriptionIsOfTheShownPet()
    {
        startOnRex();
        openNotes();
        renameRexAndAddAnother();
        mirvotest::windows().expect(QStringLiteral("frmFarmacos"), [&](QDialog* d) {
            auto* f = static_cast<FrmFarmacos*>(d);
            QCOMPARE(Inside(f)->txtRecipeName->Text(), QStringLiteral("Rex Gomez"));
            QCOMPARE(Prog().RecipeOwnerAddress, QStringLiteral("Calle 3"));
            mirvotest::windows().expect(QStringLiteral("frmAgenda"), [&](QDialog* dialog) {
                auto* agenda = static_cast<FrmAgenda*>(dialog);
                QCOMPARE(Inside(agenda)->lblNamePac->text(), QStringLiteral("Rex Gomez"));
                bookAtTenAndLeave(agenda);
            });
            QTest::mouseClick(Inside(f)->cmdAgenda, Qt::LeftButton);
            QCOMPARE(Inside(f)->txtProxC->text(), QStringLiteral("12/12/2026 10:00 hr"));
            QTest::mouseClick(Inside(f)->cmdBackToHist, Qt::LeftButton);
        });
        QTest::mouseClick(Inside(w)->cmdRecipe, Qt::LeftButton);
        QVERIFY(mirvotest::windows().pending().isEmpty());
        verifyAppointmentOfRexGomez();
    }

    // The alert window on opening the notes and the alert editor show, and write, Rex's alert.
    void alertsAreOfTheShownPet()
    {
        startOnRex();
        renameRexAndAddAnother();
        mirvotest::boxes().allowBeeps();
        mirvotest::windows().expect(QStringLiteral("frmAlerta"), [](QDialog* d) {
            QCOMPARE(d->findChild<QTextEdit*>(QStringLiteral("rtfAlertaText"))->toPlainText(), QStringLiteral("Cojea"));
            d->close();
        });
        openNotes();
        QVERIFY(mirvotest::windows().pending().isEmpty());
        mirvotest::windows().expect(QStringLiteral("frmIDAviso"), [](QDialog* d) {
            auto* box = d->findChild<QPlainTextEdit*>(QStringLiteral("txtIDAviso"));
            QCOMPARE(box->toPlainText(), QStringLiteral("Cojea"));
            QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(box, QStringLiteral(" de la pata izquierda"));
            click(d, "cmdOK");
        });
        click(Inside(w)->cmdIDAviso);
        QVERIFY(mirvotest::windows().pending().isEmpty());
        QCOMPARE(storedOf(3, QStringLiteral("Aviso")).toString(), QStringLiteral("Cojea de la pata izquierda"));
        QCOMPARE(storedOf(4, QStringLiteral("Aviso")).toString(), QStringLiteral("Muerde"));
    }

    void reportIsOfTheShownPet()
    {
        SetPrinterRouteForTests(PrinterRoute::Absent);
        startOnRex();
        openNotes();
        renameRexAndAddAnother();
        Prog().ReportName = Prog().ReportPropietario = Prog().ReportDom = true;
        mirvotest::boxes().expectMessage(QStringLiteral(" Hay un error que proviene de la impresora.*"));
        w->Toolbar_ButtonClick(QStringLiteral("Report"));
        const QString report = Inside(w)->txtHistoriaRP->document()->toPlainText();
        QVERIFY2(report.contains(QStringLiteral("Rex Gomez")), qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("Calle 3")), qPrintable(report));
        QVERIFY2(!report.contains(QStringLiteral("Otro dueño")), qPrintable(report));
        QVERIFY2(report.contains(QStringLiteral("Rex uno")), qPrintable(report));
    }
};

MIRVO_TEST_CLASS(ShownPetWindowsTest)
#include "tst_shownpet.moc"
