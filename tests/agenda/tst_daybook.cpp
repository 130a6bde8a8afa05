// The appointments window's day book: what it shows for a day, the placeholder rows of days
// shown without appointments, and what closing leaves in the table.
#include "agendafixture.h"

#include "agenda/agendabook.h"
#include "agenda/frmagenda.h"

#include "core/globals.h"
#include "datastore/schema.h"
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/clock.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/simplecombo.h"
#include "support/agendawindowaccess.h"
#include "support/dbrows.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolBar>

using namespace agendafixture;

// The window tests here store day rows, hand runAgenda a script that works the open window's own
// controls, and compare the Agenda table again once runAgenda has returned, so they see what
// closing did as well as what the window showed. A failed check inside a script leaves only that
// lambda; the test function itself runs on.
class DayBookTest : public agendafixture::AgendaTest {
    Q_OBJECT
private slots:
    // Qt Test calls the slot of this name before every test function and again before every data
    // row. The base class's setup has to be called by hand, and the database is made after it, so
    // rows stored by one test do not reach the next.
    void init()
    {
        AgendaTest::init();
        makeDatabase();
    }

    // One session goes from today to a day with appointments and on to an empty day of another
    // year, then closes with Cancelar. Only 20 December is stored beforehand, so any other row
    // seen in the table was put there by the window.
    void opensOnTodayAndMovesThroughDays()
    {
        // 10:00 is stored before 09:30 on purpose: the list must show 09:30 first, while the row
        // itself keeps the order in which it was written.
        storeDay(QDate(2026, 12, 20), QStringLiteral("10:00  Toby\r\n09:30  Luna\r\n"));
        runAgenda([](FrmAgenda* agenda) {
            QCOMPARE(agenda->windowTitle(), QStringLiteral("Agenda de Citas"));
            QVERIFY(agenda->isModal());
            QCOMPARE(Inside(agenda)->lblNamePac->text(), QStringLiteral("Rex"));
            QCOMPARE(Inside(agenda)->lblMainDate->text(), QStringLiteral("12/12/2026"));
            QCOMPARE(Inside(agenda)->Calendar->selectedDate(), kToday);
            // The record view's caption is the date of the row it stands on.
            QCOMPARE(Inside(agenda)->datAgenda->Caption(), QStringLiteral("12/12/2026"));
            // Hour and minute show "--" until one is picked.
            QCOMPARE(Inside(agenda)->cboHora->currentIndex(), -1);
            QCOMPARE(Inside(agenda)->cboHora->placeholderText(), QStringLiteral("--"));
            QCOMPARE(Inside(agenda)->cboMin->currentIndex(), -1);
            QCOMPARE(Inside(agenda)->cboHora->count(), 24);
            QCOMPARE(Inside(agenda)->cboHora->itemText(23), QStringLiteral("23"));
            // Minutes come in steps of five, so twelve entries. Joining them lets one comparison
            // check values, order and count together.
            QCOMPARE(items(Inside(agenda)->cboMin).join(QLatin1Char(' ')),
                     QStringLiteral("00 05 10 15 20 25 30 35 40 45 50 55"));
            QCOMPARE(Inside(agenda)->cboMes->itemText(0), QStringLiteral("Enero"));
            QCOMPARE(Inside(agenda)->cboAno->itemText(Inside(agenda)->cboAno->count() - 1), QStringLiteral("2030"));
            // Today had no row: a placeholder stands for it while the window is open.
            QCOMPARE(Inside(agenda)->cboCitasAplicadas->Text(), QStringLiteral("No hay citas"));
            // The words for an empty day are only the text of the list's edit part. They are no
            // entry, so nothing can be picked from it.
            QCOMPARE(Inside(agenda)->cboCitasAplicadas->ListCount(), 0);
            // storedDays gives a row as its ISO date, a bar and the raw text. This is read with
            // the window still open, which is why today's placeholder is in it.
            QCOMPARE(storedDays(), QStringList({QStringLiteral("2026-12-12|No hay citas"),
                                                QStringLiteral("2026-12-20|10:00  Toby\r\n09:30  Luna\r\n")}));
            // Citas is off because the day panel is already in front, and Salir because nothing
            // has been booked yet.
            QCOMPARE(enabledKeys(agenda), QStringLiteral("Buscar Cancelar"));
            QCOMPARE(Inside(agenda).toolbarButton(QStringLiteral("Salir"))->toolTip(),
                     QStringLiteral("Salir de la agenda anotando la cita"));

            // A day with appointments: its lines in time order.
            clickDay(Inside(agenda)->Calendar, QDate(2026, 12, 20));
            QCOMPARE(Inside(agenda)->lblMainDate->text(), QStringLiteral("20/12/2026"));
            QCOMPARE(Inside(agenda)->cboCitasAplicadas->Text(), QStringLiteral("Las citas de este día..."));
            QCOMPARE(items(Inside(agenda)->cboCitasAplicadas), QStringList({QStringLiteral("09:30  Luna"), QStringLiteral("10:00  Toby")}));
            QCOMPARE(Inside(agenda)->Calendar->selectedDate(), QDate(2026, 12, 20));

            // Another year and back to an empty day.
            clickDay(Inside(agenda)->Calendar, QDate(2031, 1, 5));
            // 2031 lies beyond the last entry of the year list, 2030, but that list does not limit
            // which days the calendar can show.
            QCOMPARE(Inside(agenda)->lblMainDate->text(), QStringLiteral("05/01/2031"));
            QCOMPARE(Inside(agenda)->cboCitasAplicadas->Text(), QStringLiteral("No hay citas"));
            QCOMPARE(Inside(agenda)->cboCitasAplicadas->ListCount(), 0);
            QCOMPARE(enabledKeys(agenda), QStringLiteral("Buscar Cancelar"));

            // sendEvent delivers the event before it returns, so the status text can be read on
            // the next line without moving the real focus or the pointer.
            QFocusEvent focusIn(QEvent::FocusIn);
            QApplication::sendEvent(Inside(agenda)->cboCitasAplicadas->listPart(), &focusIn);
            QCOMPARE(Inside(agenda).statusText(), QStringLiteral("Citas de la fecha seleccionada"));
            // The booking key's hint names the pet; the background clears the bar.
            QEvent enter(QEvent::Enter);
            QApplication::sendEvent(Inside(agenda)->cmdSetAppoiment, &enter);
            QCOMPARE(Inside(agenda).statusText(),
                     QStringLiteral("Guarda la cita para la mascota \r\nRex\r\n en fecha y hora seleccionada"));
            QApplication::sendEvent(Inside(agenda)->picDay, &enter);
            QCOMPARE(Inside(agenda).statusText(), QString());

            // The toolbar's button for the action is clicked with the mouse, so the test takes the
            // user's way through the toolbar instead of triggering the action.
            QTest::mouseClick(Inside(agenda)->Toolbar->widgetForAction(Inside(agenda).toolbarButton(QStringLiteral("Cancelar"))),
                              Qt::LeftButton);
            QVERIFY(!agenda->isVisible());
        });
        // The visited empty days leave no row behind; the day with appointments keeps its own.
        QCOMPARE(storedDays(), QStringList({QStringLiteral("2026-12-20|10:00  Toby\r\n09:30  Luna\r\n")}));
    }

    // A day reached with the calendar's keys is the day shown and booked, as a clicked one.
    void aDayPickedByKeyboard()
    {
        storeDay(QDate(2026, 12, 20), QStringLiteral("10:00  Toby\r\n"));
        runAgenda([](FrmAgenda* agenda) {
            // QCalendarWidget draws its days in an inner item view, and that view handles the
            // arrow keys. It is looked up by type, so a null result has to stop the script before
            // any key is sent.
            auto* days = Inside(agenda)->Calendar->findChild<QAbstractItemView*>();
            QVERIFY(days);
            // Right moves one day, from 12 to 13 December; Down then moves one week, from 13 to 20
            // December, the day that was stored.
            QTest::keyClick(days, Qt::Key_Right);
            QCOMPARE(Inside(agenda)->lblMainDate->text(), QStringLiteral("13/12/2026"));
            QCOMPARE(Inside(agenda)->cboCitasAplicadas->Text(), agenda::NoCitas);
            QTest::keyClick(days, Qt::Key_Down);
            QCOMPARE(Inside(agenda)->Calendar->selectedDate(), QDate(2026, 12, 20));
            QCOMPARE(Inside(agenda)->lblMainDate->text(), QStringLiteral("20/12/2026"));
            QCOMPARE(items(Inside(agenda)->cboCitasAplicadas), QStringList({QStringLiteral("10:00  Toby")}));
            QCOMPARE(enabledKeys(agenda), QStringLiteral("Buscar Cancelar"));
            agenda->close();
        });
        // 12 and 13 December were both shown empty on the way, and neither may leave a row.
        QCOMPARE(storedDays(), QStringList({QStringLiteral("2026-12-20|10:00  Toby\r\n")}));
    }

    // The window never shows 2 November, yet its row must go as well: closing removes placeholders
    // by their text, not just those of the days visited in this session.
    void closingDeletesEveryPlaceholder()
    {
        // Left by another workstation whose window did not close.
        storeDay(QDate(2026, 11, 2), agenda::NoCitas);
        // Today already has an appointment, so its row must survive and the row of 2 November is
        // the only placeholder to delete.
        storeDay(kToday, QStringLiteral("08:00  Luna\r\n"));
        runAgenda([](FrmAgenda* agenda) {
            QCOMPARE(items(Inside(agenda)->cboCitasAplicadas), QStringList({QStringLiteral("08:00  Luna")}));
            agenda->close();
        });
        QCOMPARE(storedDays(), QStringList({QStringLiteral("2026-12-12|08:00  Luna\r\n")}));
    }

    // Both lists: the day list under its prompt, the search list under an empty line.
    void dayListReadsTheStoredText_data()
    {
        // The column is a QVariant because a Null field and an empty text are different cases with
        // different results, which a QString column could not keep apart.
        QTest::addColumn<QVariant>("citas");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        const QString prompt = QStringLiteral("Las citas de este día...");
        QTest::newRow("Null is an empty day") << QVariant() << QStringLiteral("No hay citas") << QStringList();
        // A row with empty text counts as a day that has a list, so it shows the prompt with no
        // lines under it, unlike Null, which reads as an empty day.
        QTest::newRow("empty text") << QVariant(QString()) << prompt << QStringList();
        // A line counts only when a line end closes it. Here 09:30 is closed and listed, while
        // 10:00 runs to the end of the text and is left out.
        QTest::newRow("no final line end")
            << QVariant(QStringLiteral("09:30  Luna\r\n10:00  Toby")) << prompt << QStringList({QStringLiteral("09:30  Luna")});
        QTest::newRow("empty lines skipped") << QVariant(QStringLiteral("\r\n10:00  Toby\r\n\r\n09:30  Luna\r\n")) << prompt
                                             << QStringList({QStringLiteral("09:30  Luna"), QStringLiteral("10:00  Toby")});
        // One time: names in the database's order, case ignored, accents after the plain letter.
        QTest::newRow("same time by name")
            << QVariant(QStringLiteral("09:30  toby\r\n09:30  Ámbar\r\n09:30  Bruno\r\n09:30  Ambar\r\n")) << prompt
            << QStringList({QStringLiteral("09:30  Ambar"), QStringLiteral("09:30  Ámbar"), QStringLiteral("09:30  Bruno"),
                            QStringLiteral("09:30  toby")});
    }
    // Each data row becomes today's stored text and is read twice, first in the day list and then,
    // after Buscar, in the search list. The lines must agree; only the text above them may differ.
    void dayListReadsTheStoredText()
    {
        QFETCH(QVariant, citas);
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        storeDay(kToday, citas);
        runAgenda([&](FrmAgenda* agenda) {
            QCOMPARE(Inside(agenda)->cboCitasAplicadas->Text(), text);
            QCOMPARE(items(Inside(agenda)->cboCitasAplicadas), lines);
            pressKey(agenda, "Buscar");
            // The prompt belongs to the day list alone, so the search list shows an empty line in
            // its place. The words for an empty day appear in both.
            QCOMPARE(Inside(agenda)->cboDepurarCitas->Text(), text == agenda::CitasPrompt ? QString() : text);
            QCOMPARE(items(Inside(agenda)->cboDepurarCitas), lines);
            Inside(agenda).toolbarButton(QStringLiteral("Cancelar"))->trigger();
        });
        // The day's row is left as it was stored (no error box came: the script would fail).
        QCOMPARE(mirvotest::rowsOf(Prog().MainDbPath, QStringLiteral("SELECT Citas FROM Agenda")),
                 QStringList({dao::IsNull(citas) ? QStringLiteral("Null") : citas.toString()}));
    }

    // The time being composed: an hour alone is on the hour; a minute alone waits for its hour.
    void timeComposedFromTheLists()
    {
        runAgenda([](FrmAgenda* agenda) {
            QCOMPARE(Inside(agenda)->lblTime->text(), QString());
            // The minute is picked first to reach the half-composed state: "--:15" stands until
            // the hour 09 completes it to "09:15".
            pick(Inside(agenda)->cboMin, QStringLiteral("15"));
            QCOMPARE(Inside(agenda)->lblTime->text(), QStringLiteral("--:15"));
            pick(Inside(agenda)->cboHora, QStringLiteral("09"));
            QCOMPARE(Inside(agenda)->lblTime->text(), QStringLiteral("09:15"));
            agenda->close();
        });
        // The window is opened a second time so that both lists start unpicked again and the hour
        // can come first.
        runAgenda([](FrmAgenda* agenda) {
            pick(Inside(agenda)->cboHora, QStringLiteral("17"));
            QCOMPARE(Inside(agenda)->lblTime->text(), QStringLiteral("17:00"));
            // Picking the hour also moves the minute list to 00, so list and label agree. Picking
            // 45 afterwards replaces only the minutes, 17:00 becoming 17:45.
            QCOMPARE(Inside(agenda)->cboMin->currentText(), QStringLiteral("00"));
            pick(Inside(agenda)->cboMin, QStringLiteral("45"));
            QCOMPARE(Inside(agenda)->lblTime->text(), QStringLiteral("17:45"));
            agenda->close();
        });
    }

    // The last year is the later of 2030 and next year: 2029 still gives 2030, and 2030 is the
    // first year that pushes the list on, to 2031.
    void yearsReachNextYearAfter2030_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("last");
        QTest::newRow("2026") << 2026 << QStringLiteral("2030");
        QTest::newRow("2029") << 2029 << QStringLiteral("2030");
        QTest::newRow("2030") << 2030 << QStringLiteral("2031");
        QTest::newRow("2040") << 2040 << QStringLiteral("2041");
    }
    // YearItems takes the current year as an argument, so this test needs neither a window nor a
    // changed clock.
    void yearsReachNextYearAfter2030()
    {
        QFETCH(int, year);
        QFETCH(QString, last);
        const QStringList years = agenda::YearItems(year);
        QCOMPARE(years.first(), QStringLiteral("2000"));
        QCOMPARE(years.last(), last);
        // The list starts at 2000, so an unbroken run up to 2030 has 2030 - 1999 = 31 entries. A
        // gap or a repeated year would change the size.
        QCOMPARE(years.size(), last.toInt() - 1999);
    }
};

// The class declares Q_OBJECT in a source file, so moc's output has to be included in this same
// file, after the class, as the next line does.
MIRVO_TEST_CLASS(DayBookTest)
#include "tst_daybook.moc"
