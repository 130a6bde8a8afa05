// The date and time window: the running system clock, the lists that compose a time, the
// checks of "Aplicar" and what a sound entry gets (the system's own settings), the calendar.
#include "core/desktopprograms.h"
#include "datastore/frmdatetime.h"

#include "core/globals.h"
#include "platform/sys/clock.h"
#include "platform/ui/statushints.h"
#include "support/freshfoldertest.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

namespace {
const QString kRange =
    QStringLiteral("No es una fecha válida. Debe ser entre 1 de enero de 1980 y 31 de diciembre  de 2099");
const QString kSettings = QStringLiteral("Mirvo no cambia la fecha ni la hora de la computadora*");

// Types into a box as the user does: select all, type.
void retype(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
}
} // namespace

class DateTimeWindowTest : public mirvotest::FreshFolderTest {
    Q_OBJECT
private slots:
    void init()
    {
        FreshFolderTest::init();
        SetClockForTests(QDateTime(QDate(2026, 12, 12), QTime(9, 7, 30)));
        SetDateTimeSettingsCandidates({QStringLiteral("no-such-settings-program")});
    }
    void cleanup()
    {
        SetDateTimeSettingsCandidates({});
        FreshFolderTest::cleanup();
    }

    // The window opens on the clock, with Aplicar disabled and the lists on the hour and
    // minute; the lists hold their numbers without leading zeros.
    void opensOnTheClock()
    {
        FrmDateTime window;
        QCOMPARE(window.windowTitle(), QStringLiteral("Ajustar la fecha y la hora del sistema"));
        QCOMPARE(window.lblSystemDate->text(), QStringLiteral("12/12/2026"));
        QCOMPARE(window.lblSystemTime->text(), QStringLiteral("09:07:30"));
        QCOMPARE(window.txtDate->text(), QStringLiteral("12/12/2026"));
        QCOMPARE(window.txtTime->text(), QStringLiteral("09:07"));
        QCOMPARE(window.cboHora->currentText(), QStringLiteral("09"));
        QCOMPARE(window.cboMin->currentText(), QStringLiteral("07"));
        QCOMPARE(window.cboHora->count(), 24);
        QCOMPARE(window.cboMin->itemText(59), QStringLiteral("59"));
        QCOMPARE(window.cboHora->itemText(9), QStringLiteral("9"));
        QVERIFY(!window.cmdOK->isEnabled());
        QVERIFY(window.TimerDateTimeFrm->isActive());
        QCOMPARE(window.TimerDateTimeFrm->interval(), 1000);
        auto* hints = window.findChild<StatusHints*>();
        QCOMPARE(hints->hintFor(window.txtTime), QStringLiteral("Para editar la hora, formato de 24 hrs: HH:MM "));
        QCOMPARE(hints->hintFor(&window), QStringLiteral("Presione F1 para obtener ayuda."));
    }

    // The three checks, in order; an entry that passes them all is answered with the system's
    // own settings, and the clock is not touched. Aplicar is disabled after every press.
    void applyChecksTheEntry_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("message");
        QTest::newRow("first day refused") << "1/1/1980" << "10:00" << kRange;
        QTest::newRow("last day refused") << "31/12/2099" << "10:00" << kRange;
        QTest::newRow("second day") << "2/1/1980" << "10:00" << kSettings;
        QTest::newRow("day before the last") << "30/12/2099" << "23:59" << kSettings;
        QTest::newRow("no such day") << "31/02/2026" << "10:00" << "No es una fecha válida.";
        QTest::newRow("no date") << "pasado" << "10:00" << "No es una fecha válida.";
        QTest::newRow("hour 25") << "15/06/2026" << "25:00" << "No es una hora válida.";
        QTest::newRow("bad date and time") << "32/01/2026" << "25:00" << "No es una fecha válida.";
        QTest::newRow("hour without zero") << "15/06/2026" << "9:00" << kSettings;
        QTest::newRow("minute without zero") << "15/06/2026" << "09:5" << kSettings;
    }
    void applyChecksTheEntry()
    {
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(QString, message);
        FrmDateTime window;
        window.show();
        retype(window.txtDate, date);
        retype(window.txtTime, time);
        QVERIFY(window.cmdOK->isEnabled());
        mirvotest::boxes().expectMessage(message);
        QTest::mouseClick(window.cmdOK, Qt::LeftButton);
        const RecordedBox box = mirvotest::boxes().shown().last();
        QCOMPARE(box.style, int(vb::Information));
        QCOMPARE(box.title, QStringLiteral("Mirvo"));
        QVERIFY(!window.cmdOK->isEnabled());
        QCOMPARE(Now(), QDateTime(QDate(2026, 12, 12), QTime(9, 7, 30)));
        // Either box changed enables it again.
        QTest::keyClick(window.txtTime, Qt::Key_Backspace);
        QVERIFY(window.cmdOK->isEnabled());
    }

    // A sound entry opens the system's date and time settings when such a program exists.
    void soundEntryOpensTheSystemSettings()
    {
        SetDateTimeSettingsCandidates({QStringLiteral("no-such-settings-program"), QStringLiteral("true --fecha")});
        QCOMPARE(DateTimeSettingsCandidates().size(), 2);
        FrmDateTime window;
        window.show();
        retype(window.txtDate, QStringLiteral("15/06/2026"));
        mirvotest::boxes().expectMessage(kSettings);
        QTest::mouseClick(window.cmdOK, Qt::LeftButton);
        QVERIFY(mirvotest::boxes().shown().value(0).text.contains(QStringLiteral("15/06/2026, hora: 09:07")));
        QVERIFY(StartFirstProgramFound({QStringLiteral("true")}));
        QVERIFY(!StartFirstProgramFound({QStringLiteral("no-such-settings-program")}));
    }

    // The hour list starts a time at minute 00; the minute list joins the hour last chosen.
    // The clock's tick puts the lists back on the current hour and minute and leaves the
    // time box and the chosen hour alone.
    void listsComposeTheTime()
    {
        FrmDateTime window;
        window.show();
        emit window.cboHora->activated(14);
        QCOMPARE(window.txtTime->text(), QStringLiteral("14:00"));
        QCOMPARE(window.cboMin->currentText(), QStringLiteral("00"));
        emit window.cboMin->activated(5);
        QCOMPARE(window.txtTime->text(), QStringLiteral("14:5"));
        QVERIFY(window.cmdOK->isEnabled());

        SetClockForTests(QDateTime(QDate(2026, 12, 12), QTime(9, 8, 0)));
        window.TimerDateTimeFrm_Timer();
        QCOMPARE(window.cboHora->currentText(), QStringLiteral("09"));
        QCOMPARE(window.cboMin->currentText(), QStringLiteral("08"));
        QCOMPARE(window.lblSystemTime->text(), QStringLiteral("09:08:00"));
        QCOMPARE(window.txtTime->text(), QStringLiteral("14:5"));
        emit window.cboMin->activated(30);
        QCOMPARE(window.txtTime->text(), QStringLiteral("14:30"));
    }

    // "Modificar" opens the calendar without any test of rights; the day picked (or the one
    // it opened on, when left without a pick) goes into the date box.
    void calendarFillsTheDate_data()
    {
        QTest::addColumn<bool>("pick");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a day picked") << true << "20/05/2026";
        QTest::newRow("left without a pick") << false << "03/04/2026";
    }
    void calendarFillsTheDate()
    {
        QFETCH(bool, pick);
        QFETCH(QString, expected);
        Prog().CalendarDate = QDate(2026, 4, 3);
        FrmDateTime window;
        window.show();
        mirvotest::windows().expect(QStringLiteral("frmCalendar"), [pick](QDialog* dialog) {
            auto* calendar = dialog->findChild<QCalendarWidget*>(QStringLiteral("Calendar"));
            if (pick) {
                calendar->setSelectedDate(QDate(2026, 5, 20));
                calendar->setFocus();
                QTest::keyClick(dialog, Qt::Key_Return);
            } else {
                QTest::keyClick(dialog, Qt::Key_Escape);
            }
        });
        QTest::mouseClick(window.cmdCalendar, Qt::LeftButton);
        QCOMPARE(window.txtDate->text(), expected);
        QVERIFY(window.cmdOK->isEnabled());
    }
};

MIRVO_TEST_CLASS(DateTimeWindowTest)
#include "tst_datetime.moc"
