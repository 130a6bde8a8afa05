// The main window's Agenda key: the appointments window opens for the pet shown and the
// main window comes back on the same pet and view.
#include "records/frmhistoria.h"
#include "records/frmshowid.h"
#include "records/programrun.h"
#include "tst_notefixture.h"
#include "tst_petfixture.h"

#include "agenda/frmagenda.h"
#include "core/globals.h"
#include "core/windowutils.h"
#include "platform/db/dao.h"
#include "platform/sys/clock.h"
#include "platform/ui/simplecombo.h"
#include "support/agendawindowaccess.h"
#include "support/dbrows.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QComboBox>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QCalendarWidget>
#include <QListWidget>
#include <functional>

// Drives the main window through its Agenda button with real clicks, then checks the widgets and
// the rows in the main database. Each test first registers a handler for the window it expects and
// then clicks. The handler runs while that window is open and has to close it, and an empty
// pending list afterwards proves that it ran. Tests that book appointments fix the clock before
// the program starts, so that expected dates can be written out.
class AgendaKeyTest : public notefixture::MainWindowFixture {
    Q_OBJECT
private slots:
    void cleanup()
    {
        // The slot of the same name in this class takes the place of the fixture's, so the
        // fixture's own cleanup has to be called explicitly.
        MainWindowFixture::cleanup();
        UnloadProgressWindow();
    }

    void opensForThePetShownAndComesBack()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}));
        const QString pet = Inside(w)->txtAnimalName->text();
        QVERIFY(!pet.isEmpty());
        QVERIFY(Inside(w).toolbarButton(QStringLiteral("Agenda"))->isEnabled());
        // Filled in by the handler and checked after the click, because the main window's buttons
        // are locked only while the agenda is open.
        bool exitsLocked = false;
        mirvotest::windows().expect(QStringLiteral("frmAgenda"), [&](QDialog* dialog) {
            auto* agenda = qobject_cast<FrmAgenda*>(dialog);
            QVERIFY(agenda);
            QCOMPARE(Inside(agenda)->lblNamePac->text(), pet);
            exitsLocked = !Inside(w).toolbarButton(QStringLiteral("Exit"))->isEnabled() &&
                          !Inside(w).toolbarButton(QStringLiteral("Agenda"))->isEnabled();
            // With no bookings, the open agenda keeps a single placeholder row in the table. The
            // same query after closing must return nothing, which shows that leaving with Cancelar
            // removes it.
            QCOMPARE(mirvotest::rowsOf(Prog().MainDbPath, QStringLiteral("SELECT Citas FROM Agenda")),
                     QStringList({QStringLiteral("No hay citas")}));
            QTest::mouseClick(Inside(agenda)->Toolbar->widgetForAction(Inside(agenda).toolbarButton(QStringLiteral("Cancelar"))),
                              Qt::LeftButton);
        });
        QTest::mouseClick(Inside(w).toolbarWidget(QStringLiteral("Agenda")), Qt::LeftButton);
        QVERIFY(mirvotest::windows().pending().isEmpty());
        QVERIFY(exitsLocked);
        // Back on the same pet, its keys given back, the normal pointer, no placeholder left.
        QCOMPARE(Inside(w)->txtAnimalName->text(), pet);
        QCOMPARE(Inside(w).frontGroup(), 1);
        QVERIFY(Inside(w).toolbarButton(QStringLiteral("Agenda"))->isEnabled());
        QVERIFY(Inside(w).toolbarButton(QStringLiteral("Exit"))->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(mirvotest::rowsOf(Prog().MainDbPath, QStringLiteral("SELECT Citas FROM Agenda")), QStringList());
    }

    // An appointment given shows at once as the pet's next one; a line's pet opens the
    // identification window.
    void bookingReachesTheMainWindow()
    {
        // The day is never picked in this test, so the booking falls on the clock's day: hour 10
        // on 12 December 2026 gives "12/12/2026 10:00".
        SetClockForTests(QDateTime(QDate(2026, 12, 12), QTime(9, 0)));
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}));
        const QString pet = Inside(w)->txtAnimalName->text();
        mirvotest::windows().expect(QStringLiteral("frmAgenda"), [&](QDialog* dialog) {
            auto* agenda = qobject_cast<FrmAgenda*>(dialog);
            QVERIFY(agenda);
            Inside(agenda)->cboHora->setCurrentText(QStringLiteral("10"));
            // Qt sends activated only for a choice made by the user, not for setCurrentText, so
            // the signal is emitted by hand to let the window react to the hour.
            emit Inside(agenda)->cboHora->activated(Inside(agenda)->cboHora->currentIndex());
            QTest::mouseClick(Inside(agenda)->cmdSetAppoiment, Qt::LeftButton);
            // Read while the agenda is still open: the main window must show the appointment at
            // booking time, not only after closing.
            QCOMPARE(Inside(w)->txtProxCitaID->text(), QStringLiteral("12/12/2026 10:00"));
            // Registered inside the outer handler because this window opens from the agenda
            // itself; it must be in place before cmdShowID is clicked.
            mirvotest::windows().expect(QStringLiteral("frmShowID"), [&](QDialog* id) {
                auto* show = qobject_cast<FrmShowID*>(id);
                QVERIFY(show);
                QCOMPARE(show->txtAnimalName->text(), pet);
                id->close();
            });
            // The booking just made is the day's only line, so index 0 selects it and the
            // identification window must show the same pet.
            Inside(agenda)->cboCitasAplicadas->setListIndex(0);
            QTest::mouseClick(Inside(agenda)->cmdShowID, Qt::LeftButton);
            QTest::mouseClick(Inside(agenda).toolbarWidget(QStringLiteral("Salir")), Qt::LeftButton);
        });
        QTest::mouseClick(Inside(w).toolbarWidget(QStringLiteral("Agenda")), Qt::LeftButton);
        QVERIFY(mirvotest::windows().pending().isEmpty());
        QCOMPARE(Inside(w)->txtAnimalName->text(), pet);
        QCOMPARE(Inside(w)->txtProxCitaID->text(), QStringLiteral("12/12/2026 10:00"));
        QCOMPARE(Prog().RecipeNextAppointment, QStringLiteral("12/12/2026 10:00 hr"));
        // A day's lines are stored as text: the time, two spaces, the pet's name and a line break.
        QCOMPARE(mirvotest::rowsOf(Prog().MainDbPath, QStringLiteral("SELECT Citas FROM Agenda")),
                 QStringList({QStringLiteral("10:00  ") + pet + QStringLiteral("\r\n")}));
        // Replaces the fixed time with a null one so that 2026 does not carry over into the next
        // test.
        SetClockForTests(QDateTime());
    }

    // Rex and Luna both at 09:00 a week ahead; Rex given the next day at 10:00 since; Luna
    // renamed Lunita in the pets view. Cancelling Rex's 09:00 line in Rex's agenda leaves
    // Lunita's next appointment (her line stays); cancelling Rex's 10:00 line clears Rex's.
    void aCancellationTouchesOnlyItsLinesPet()
    {
        const QDate today(2026, 12, 12);
        SetClockForTests(QDateTime(today, QTime(9, 0)));
        // With today at 12/12/2026, d1 is 19/12/2026 and d2 is 20/12/2026.
        const QDate d1 = today.addDays(7), d2 = today.addDays(8);
        QVERIFY(startProgram({QStringLiteral("Luna"), QStringLiteral("Rex")}));
        // Shows the pet, opens its agenda and runs the step inside it. The step must close the
        // window itself. It is captured by reference, which holds because the handler runs during
        // the click below, before this call returns.
        const auto inAgenda = [&](const QString& pet, const std::function<void(FrmAgenda*)>& step) {
            // Starts from the first record each time, whichever pet the previous step left
            // showing.
            click(Inside(w)->cmdFirstID);
            showPet(pet);
            mirvotest::windows().expect(QStringLiteral("frmAgenda"), [&](QDialog* dialog) {
                auto* agenda = qobject_cast<FrmAgenda*>(dialog);
                QVERIFY(agenda);
                QApplication::setActiveWindow(agenda);
                step(agenda);
            });
            QTest::mouseClick(Inside(w).toolbarWidget(QStringLiteral("Agenda")), Qt::LeftButton);
            QVERIFY(mirvotest::windows().pending().isEmpty());
        };
        const auto pickDay = [](FrmAgenda* agenda, const QDate& day) {
            Inside(agenda)->Calendar->setSelectedDate(day);
        };
        // Books one hour for a pet and leaves with Salir. Pass sameTime as true when another pet
        // already has that hour, since the program then asks a question that needs an answer
        // waiting.
        const auto book = [&](const QString& pet, const QDate& day, const QString& hour, bool sameTime) {
            inAgenda(pet, [&](FrmAgenda* agenda) {
                pickDay(agenda, day);
                Inside(agenda)->cboHora->setCurrentText(hour);
                emit Inside(agenda)->cboHora->activated(Inside(agenda)->cboHora->currentIndex());
                if (sameTime)
                    mirvotest::boxes().expectMessage(QStringLiteral("Para esa hora ya existe una mascota citada.*"),
                                                     vb::Yes);
                QTest::mouseClick(Inside(agenda)->cmdSetAppoiment, Qt::LeftButton);
                QCOMPARE(Inside(agenda)->lblTime->text(), hour + QStringLiteral(":00"));
                // A click on a disabled button does nothing, so this check comes before the one
                // that has to close the window.
                QVERIFY2(Inside(agenda).toolbarButton(QStringLiteral("Salir"))->isEnabled(), "booked");
                QTest::mouseClick(Inside(agenda).toolbarWidget(QStringLiteral("Salir")), Qt::LeftButton);
            });
        };
        // Always works from Rex's agenda, whatever line is given, and finds the line by its exact
        // text. On d1 two lines share 09:00, so only the name tells them apart.
        const auto cancel = [&](const QDate& day, const QString& line) {
            inAgenda(QStringLiteral("Rex"), [&](FrmAgenda* agenda) {
                pickDay(agenda, day);
                QListWidget* lines = Inside(agenda)->cboCitasAplicadas->listPart();
                const auto found = lines->findItems(line, Qt::MatchExactly);
                QCOMPARE(found.size(), 1);
                // Item views take mouse events on their viewport, and visualItemRect is in
                // viewport coordinates, so the click lands on the line as a user's would.
                QTest::mouseClick(lines->viewport(), Qt::LeftButton, {}, lines->visualItemRect(found[0]).center());
                // The expected question includes the line's text, which ties the confirmation to
                // the line selected.
                mirvotest::boxes().expectMessage(QStringLiteral("Las citas canceladas no pueden recuperarse.\r\n") +
                                                     line + QStringLiteral("\r\n*"),
                                                 vb::Yes);
                QTest::mouseClick(Inside(agenda)->cmdCancelaCita, Qt::LeftButton);
                // Leaving with Cancelar does not bring the line back; the table checks after each
                // call rely on that.
                QTest::mouseClick(Inside(agenda).toolbarWidget(QStringLiteral("Cancelar")), Qt::LeftButton);
            });
        };
        // One string per pet, in IDPac order, with the columns joined by a bar and an empty date
        // shown as Null.
        const auto next = [] {
            return mirvotest::rowsOf(Prog().MainDbPath,
                                     QStringLiteral("SELECT Mascotas, ProxCita FROM Identificacion ORDER BY IDPac"));
        };
        const QString at1 = d1.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 09:00");
        const QString at2 = d2.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" 10:00");
        // The order matters: Rex takes 09:00 first, so only Luna's booking meets the question.
        // Rex's second booking then moves his next appointment to d2 while his 09:00 line stays on
        // d1.
        book(QStringLiteral("Rex"), d1, QStringLiteral("09"), false);
        book(QStringLiteral("Luna"), d1, QStringLiteral("09"), true);
        book(QStringLiteral("Rex"), d2, QStringLiteral("10"), false);
        // Luna becomes Lunita in the pets view; her line keeps the name it was given.
        click(Inside(w)->cmdFirstID);
        showPet(QStringLiteral("Luna"));
        QApplication::setActiveWindow(w);
        Inside(w)->txtAnimalName->setFocus();
        // Selecting the old name makes the typed one replace it instead of being added to it.
        Inside(w)->txtAnimalName->selectAll();
        QTest::keyClicks(Inside(w)->txtAnimalName, QStringLiteral("Lunita"));
        click(Inside(w)->cmdEditID);
        // Starting point for the cancellations: Lunita at 19/12/2026 09:00 and Rex at 20/12/2026
        // 10:00. The rename has not disturbed her date.
        QCOMPARE(next(), QStringList({QStringLiteral("Lunita|") + at1, QStringLiteral("Rex|") + at2}));

        cancel(d1, QStringLiteral("09:00  Rex"));
        QCOMPARE(mirvotest::rowsOf(Prog().MainDbPath, QStringLiteral("SELECT Citas FROM Agenda ORDER BY Fecha")),
                 QStringList({QStringLiteral("09:00  Luna\r\n"), QStringLiteral("10:00  Rex\r\n")}));
        // Rex's next appointment is the d2 one, so cancelling his d1 line must leave it alone, and
        // Lunita's equal date and hour must not be cleared by mistake.
        QCOMPARE(next(), QStringList({QStringLiteral("Lunita|") + at1, QStringLiteral("Rex|") + at2}));
        cancel(d2, QStringLiteral("10:00  Rex"));
        // This time the cancelled line matches Rex's next appointment, so his becomes Null and
        // hers stays.
        QCOMPARE(next(), QStringList({QStringLiteral("Lunita|") + at1, QStringLiteral("Rex|Null")}));
        SetClockForTests(QDateTime());
    }
};

// The class is declared with Q_OBJECT in a .cpp, so its moc file has to be included here, after
// the class.
MIRVO_TEST_CLASS(AgendaKeyTest)
#include "tst_agendakey.moc"
