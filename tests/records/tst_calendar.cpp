/*
 * Drives the calendar dialog and two picture viewers as a user would, by keys and clicks. A
 * calendar test sets Prog().CalendarDate, registers a handler for the dialog and only then calls
 * ShowCalendar, because the handler is what closes the dialog; the date returned is compared
 * afterwards. The viewer tests check that a key or a click closes the window.
 */
#include "core/frmcalendar.h"
#include "records/viewers.h"

#include "core/globals.h"
#include "platform/sys/clock.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QTest>

namespace {
// Returns the day grid inside QCalendarWidget, which is where keys and clicks on days have to be
// sent. The dialog must hold a calendar named "Calendar", as the result of the first search is
// used at once.
QAbstractItemView* daysOf(QDialog* dialog)
{
    return dialog->findChild<QCalendarWidget*>(QStringLiteral("Calendar"))->findChild<QAbstractItemView*>();
}
} // namespace

class CalendarTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Fixes today's date, so that opensOnTodayWithoutADate has a known day to compare with.
        SetClockForTests(QDateTime(QDate(2026, 12, 12), QTime(10, 0)));
        // Drops the date an earlier test picked.
        Prog().CalendarDate = QDate();
    }
    void cleanup() { SetClockForTests(QDateTime()); }

    void keysPickOrKeep_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QDate>("expected");
        // The test starts on 15 March and presses Right first, so a pick gives the 16th and Esc
        // leaves the 15th.
        QTest::newRow("Enter picks") << int(Qt::Key_Return) << QDate(2031, 3, 16);
        QTest::newRow("space picks") << int(Qt::Key_Space) << QDate(2031, 3, 16);
        QTest::newRow("Esc keeps") << int(Qt::Key_Escape) << QDate(2031, 3, 15);
    }
    void keysPickOrKeep()
    {
        QFETCH(int, key);
        QFETCH(QDate, expected);
        // A date after 2030 opens: the old range would have refused it.
        Prog().CalendarDate = QDate(2031, 3, 15);
        // Filled inside the handler, while the dialog is there to be asked, and checked after
        // ShowCalendar has returned.
        bool closed = false;
        mirvotest::windows().expect(QStringLiteral("frmCalendar"), [&](QDialog* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Calendario"));
            auto* calendar = dialog->findChild<QCalendarWidget*>(QStringLiteral("Calendar"));
            QCOMPARE(calendar->selectedDate(), QDate(2031, 3, 15));
            QAbstractItemView* days = daysOf(dialog);
            days->setFocus();
            QTest::keyClick(days, Qt::Key_Right); // moves the selection, picks nothing
            QCOMPARE(Prog().CalendarDate, QDate(2031, 3, 15));
            QTest::keyClick(days, Qt::Key(key));
            closed = !dialog->isVisible();
        });
        QCOMPARE(ShowCalendar(), expected);
        QVERIFY(closed);
    }
    void doubleClickPicks()
    {
        Prog().CalendarDate = QDate(2026, 5, 20);
        mirvotest::windows().expect(QStringLiteral("frmCalendar"), [&](QDialog* dialog) {
            auto* calendar = dialog->findChild<QCalendarWidget*>(QStringLiteral("Calendar"));
            calendar->setSelectedDate(QDate(2026, 5, 7));
            QAbstractItemView* days = daysOf(dialog);
            // Selecting 7 May made its cell the current one, so the test needs no row and column
            // of its own.
            const QModelIndex cell = days->currentIndex();
            const QPoint centre = days->visualRect(cell).center();
            // visualRect gives viewport coordinates, so the viewport gets the click and not the
            // view around it.
            QTest::mouseDClick(days->viewport(), Qt::LeftButton, {}, centre);
        });
        QCOMPARE(ShowCalendar(), QDate(2026, 5, 7));
    }
    void opensOnTodayWithoutADate_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::newRow("none") << QDate();
        // Day zero of Visual Basic dates. QDate counts it as valid, so a test for validity alone
        // would open the calendar in 1899.
        QTest::newRow("zero date") << QDate(1899, 12, 30);
    }
    void opensOnTodayWithoutADate()
    {
        QFETCH(QDate, start);
        Prog().CalendarDate = start;
        mirvotest::windows().expect(QStringLiteral("frmCalendar"), [](QDialog* dialog) {
            QCOMPARE(dialog->findChild<QCalendarWidget*>(QStringLiteral("Calendar"))->selectedDate(),
                     QDate(2026, 12, 12));
            QTest::keyClick(daysOf(dialog), Qt::Key_Escape);
        });
        // Showing today is no pick: after Esc the starting value comes back, null or day zero, not
        // 12 December 2026.
        QCOMPARE(ShowCalendar(), start);
    }
    void filmViewerClosesOnAnyKeyOrClick_data()
    {
        QTest::addColumn<bool>("click");
        QTest::addColumn<int>("key");
        QTest::newRow("letter") << false << int(Qt::Key_A);
        QTest::newRow("F5") << false << int(Qt::Key_F5);
        // The key column is not read for a click.
        QTest::newRow("click") << true << 0;
    }
    void filmViewerClosesOnAnyKeyOrClick()
    {
        QFETCH(bool, click);
        QFETCH(int, key);
        mirvotest::windows().expect(QStringLiteral("frmNegatoscopio"), [&](QDialog* dialog) {
            QCOMPARE(dialog->windowTitle(),
                     QStringLiteral("Negatoscopio para Ventoral - Clic con ratón o presione una tecla para salir"));
            if (click)
                QTest::mouseClick(dialog, Qt::LeftButton);
            else
                QTest::keyClick(dialog, Qt::Key(key));
            // Checked straight after the event, so the viewer has to hide while handling it.
            QVERIFY(!dialog->isVisible());
        });
        ShowNegatoscopio();
    }
    // A click closes the view: hidden, its picture let go, the window kept for the next showing.
    void fullScreenPictureClosesOnClick()
    {
        FrmFullScreen viewer;
        // Any picture that is not null will do: the last check can then tell that the click let it
        // go.
        viewer.picImg()->setPixmap(QPixmap(40, 30));
        viewer.show();
        // The click goes to the picture itself, not to the window behind it.
        QTest::mouseClick(viewer.picImg(), Qt::LeftButton);
        QVERIFY(!viewer.isVisible());
        QVERIFY(viewer.picImg()->pixmap().isNull());
    }
};

MIRVO_TEST_CLASS(CalendarTest)
#include "tst_calendar.moc"
