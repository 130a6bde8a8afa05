// The agenda's search panel (key Buscar): the days walked one by one, the search by text, the
// month filter, the count, a line's pet, cancelling from the search list, the purge of the
// whole agenda and the toolbar through all of it.
#include "agendafixture.h"

#include "agenda/agendabook.h"
#include "agenda/frmagenda.h"

#include "core/globals.h"
#include "platform/db/dao.h"
#include "platform/sys/clock.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/simplecombo.h"
#include "support/agendawindowaccess.h"
#include "support/testenv.h"
#include "support/tabwalk.h"
#include "support/testmain.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QTest>

using namespace agendafixture;

namespace {
// Four days with appointments; opening the agenda adds today's placeholder.
void storeBook()
{
    // The tests lean on these exact texts. This day holds Rex for the search by name and O'Brien
    // for the apostrophe.
    storeDay(QDate(2024, 3, 1), QStringLiteral("09:00  Rex\r\n10:00  O'Brien\r\n"));
    // The second day of March 2024 has no Rex, so a search by name must pass over it while the
    // month filter must keep it.
    storeDay(QDate(2024, 3, 15), QStringLiteral("11:00  Luna\r\n"));
    // The unclosed bracket in this name is what the search for "[a" has to find.
    storeDay(QDate(2026, 5, 10), QStringLiteral("09:00  Toby\r\n12:00  Gato [a\r\n"));
    // This is the last day of the book, where the walks end. Sorted, index 0 is Max at 08:30 and
    // index 1 is Rex at 09:00; several tests pick lines by these numbers.
    storeDay(QDate(2026, 12, 20), QStringLiteral("08:30  Max\r\n09:00  Rex\r\n"));
}

// The dates the view holds, walked with the movement keys from the first to the last.
QStringList walkedDates(FrmAgenda* agenda)
{
    // Starting at the first row makes the result independent of where the view stood before.
    QTest::mouseClick(Inside(agenda)->cmdFirst, Qt::LeftButton);
    QStringList dates{Inside(agenda)->lblSearchFecha->text()};
    for (;;) {
        QTest::mouseClick(Inside(agenda)->cmdNext, Qt::LeftButton);
        // The view holds on its last row, so an unchanged date after cmdNext means the end. This
        // relies on one row per date, since two neighbours with the same date would stop the walk
        // early. The view is left on the last day, and callers go on from there.
        if (Inside(agenda)->lblSearchFecha->text() == dates.last()) break;
        dates << Inside(agenda)->lblSearchFecha->text();
    }
    return dates;
}

void search(FrmAgenda* agenda, const QString& text)
{
    // The box already holds the pet's name when the panel opens. Selecting it first makes the
    // typed text replace it instead of joining it.
    Inside(agenda)->txtSearch->selectAll();
    QTest::keyClicks(Inside(agenda)->txtSearch, text);
    // The click needs cmdFind enabled, which it is only while the box holds something other than
    // blanks.
    QTest::mouseClick(Inside(agenda)->cmdFind, Qt::LeftButton);
}

void pickMonth(FrmAgenda* agenda, const QString& month, const QString& year)
{
    // The year goes in first because choosing the month is what starts the filter, and the filter
    // uses the year found at that moment. Free text such as "dos mil" is passed here too.
    Inside(agenda)->cboAno->setCurrentText(year);
    Inside(agenda)->cboMes->setCurrentText(month);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentText, so the
    // signal is sent by hand to start the filter.
    emit Inside(agenda)->cboMes->activated(Inside(agenda)->cboMes->currentIndex());
}

// These are the four stored days plus 12/12/2026, today's placeholder, in date order and in the
// form walkedDates gives once joined with blanks.
const QString kAllDates = QStringLiteral("01/03/2024 15/03/2024 10/05/2026 12/12/2026 20/12/2026");
} // namespace

// The tests share the small book that init stores and reach the search panel with the Buscar key.
// They mostly judge a filter by three things together: the dates walkedDates passes, the count in
// lblRC, and whether cmdShowAll is enabled. Rows a test adds for itself go in before runAgenda, so
// the window finds them on opening.
class SearchPanelTest : public agendafixture::AgendaTest {
    Q_OBJECT
private slots:
    // The book is stored into a database made anew for each test and each data row, so a cancelled
    // appointment or a purged agenda does not carry over.
    void init()
    {
        AgendaTest::init();
        makeDatabase();
        storeBook();
    }

    void enteringAndLeavingThePanel()
    {
        runAgenda([](FrmAgenda* agenda) {
            pressKey(agenda, "Buscar");
            // Panel 2 is the search panel and panel 0 the day panel.
            QCOMPARE(Inside(agenda).frontPanel(), 2);
            // Salir is enabled in this panel even though nothing has been booked, while in the day
            // panel it stays off until a booking.
            QCOMPARE(enabledKeys(agenda), QStringLiteral("Citas Cancelar Salir"));
            // The box opens filled with the window's pet, which is why cmdFind is ready at once.
            // cmdShowAll is off because no filter is set yet.
            QCOMPARE(Inside(agenda)->txtSearch->text(), QStringLiteral("Rex"));
            QVERIFY(Inside(agenda)->cmdFind->isEnabled());
            QVERIFY(!Inside(agenda)->cmdShowAll->isEnabled());
            QCOMPARE(Inside(agenda)->cboAno->currentText(), QStringLiteral("2026"));
            // The view stands on the day shown in the day panel.
            QCOMPARE(Inside(agenda)->lblSearchFecha->text(), QStringLiteral("12/12/2026"));
            QCOMPARE(Inside(agenda)->datAgenda->Caption(), QStringLiteral("12/12/2026"));
            QCOMPARE(Inside(agenda)->cboDepurarCitas->Text(), agenda::NoCitas);
            // Four stored days and today's placeholder: the count is of days, not of appointments.
            QCOMPARE(Inside(agenda)->lblRC->text(), QStringLiteral("5"));
            // The walk ends on 20/12/2026, and the checks that follow on the list and on
            // cmdPrevious start from that day.
            QCOMPARE(walkedDates(agenda).join(QLatin1Char(' ')), kAllDates);
            // The last day's lines, sorted; the keys under the list wait for a line.
            QCOMPARE(items(Inside(agenda)->cboDepurarCitas), QStringList({QStringLiteral("08:30  Max"), QStringLiteral("09:00  Rex")}));
            QCOMPARE(Inside(agenda)->cboDepurarCitas->Text(), QString());
            QVERIFY(!Inside(agenda)->cmdDelete->isEnabled());
            QVERIFY(!Inside(agenda)->cmdShowIDSearch->isEnabled());
            // Picking a line is what enables the keys under the list; moving to another day had
            // left them off.
            Inside(agenda)->cboDepurarCitas->setListIndex(1);
            QVERIFY(Inside(agenda)->cmdDelete->isEnabled());

            // Both ends hold; the search box empty disables Buscar.
            QTest::mouseClick(Inside(agenda)->cmdPrevious, Qt::LeftButton);
            QCOMPARE(Inside(agenda)->lblSearchFecha->text(), QStringLiteral("12/12/2026"));
            QTest::mouseClick(Inside(agenda)->cmdFirst, Qt::LeftButton);
            QTest::mouseClick(Inside(agenda)->cmdPrevious, Qt::LeftButton);
            QCOMPARE(Inside(agenda)->lblSearchFecha->text(), QStringLiteral("01/03/2024"));
            QTest::mouseClick(Inside(agenda)->cmdLast, Qt::LeftButton);
            QCOMPARE(Inside(agenda)->lblSearchFecha->text(), QStringLiteral("20/12/2026"));
            // Two blanks count as an empty box, so the text is judged without its surrounding
            // blanks.
            Inside(agenda)->txtSearch->setText(QStringLiteral("  "));
            QVERIFY(!Inside(agenda)->cmdFind->isEnabled());

            // Citas: back on the day picked, with its own lines.
            pressKey(agenda, "Citas");
            QCOMPARE(Inside(agenda).frontPanel(), 0);
            QCOMPARE(enabledKeys(agenda), QStringLiteral("Buscar Cancelar"));
            QCOMPARE(Inside(agenda)->cboCitasAplicadas->Text(), agenda::NoCitas);
            // The search view was left on 20/12/2026 by cmdLast. Going back to the day panel
            // returns it to the day picked there.
            QCOMPARE(Inside(agenda)->lblSearchFecha->text(), QStringLiteral("12/12/2026"));
            pressKey(agenda, "Cancelar");
        });
    }

    void searchByText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("dates"); // "" no day found
        // Typed in lower case, it must still find Rex: the search ignores case.
        QTest::newRow("a pet's name") << "rex" << "01/03/2024 20/12/2026";
        // The search runs over the whole stored line, times included. Three days have a 09:00
        // appointment; 15 March has only 11:00.
        QTest::newRow("an hour") << "09:" << "01/03/2024 10/05/2026 20/12/2026";
        QTest::newRow("an apostrophe") << "O'Brien" << "01/03/2024";
        // The star stands for any run of characters, so R*x matches Rex. No other stored day has
        // an r followed by an x.
        QTest::newRow("a typed wildcard") << "R*x" << "01/03/2024 20/12/2026";
        QTest::newRow("an unclosed bracket is a letter") << "[a" << "10/05/2026";
        // If percent were taken as a wildcard it would match every day. No stored text contains
        // one, so the right result is none.
        QTest::newRow("percent is a letter") << "%" << "";
        QTest::newRow("nobody") << "Kira" << "";
    }
    void searchByText()
    {
        QFETCH(QString, text);
        QFETCH(QString, dates);
        runAgenda([&](FrmAgenda* agenda) {
            pressKey(agenda, "Buscar");
            // The search starts from the last day, not from today, so that a failed one can be
            // seen to return to the day shown before it.
            QTest::mouseClick(Inside(agenda)->cmdLast, Qt::LeftButton);
            // The message box opens during the click inside search, so the expected text and its
            // answer have to be registered beforehand.
            if (dates.isEmpty()) mirvotest::boxes().expectMessage(QStringLiteral("No existe esa persona."));
            search(agenda, text);
            if (dates.isEmpty()) {
                // All days again, on the day shown before; the count as it was.
                QCOMPARE(Inside(agenda)->lblSearchFecha->text(), QStringLiteral("20/12/2026"));
                QCOMPARE(Inside(agenda)->lblRC->text(), QStringLiteral("5"));
                QVERIFY(!Inside(agenda)->cmdShowAll->isEnabled());
                QCOMPARE(walkedDates(agenda).join(QLatin1Char(' ')), kAllDates);
            } else {
                // The dates are separated by single blanks, so their number is the blanks plus
                // one: "01/03/2024 20/12/2026" has one blank and gives 2.
                QCOMPARE(Inside(agenda)->lblRC->text(), QString::number(dates.count(QLatin1Char(' ')) + 1));
                QVERIFY(Inside(agenda)->cmdShowAll->isEnabled());
                QCOMPARE(walkedDates(agenda).join(QLatin1Char(' ')), dates);
                // Showing all again drops the filter, which brings the count back to five and
                // disables the key itself.
                QTest::mouseClick(Inside(agenda)->cmdShowAll, Qt::LeftButton);
                QVERIFY(!Inside(agenda)->cmdShowAll->isEnabled());
                QCOMPARE(Inside(agenda)->lblRC->text(), QStringLiteral("5"));
            }
            pressKey(agenda, "Cancelar");
        });
    }

    void monthFilter_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("dates"); // "" no day found
        QTest::newRow("March 2024") << "2024" << "01/03/2024 15/03/2024";
        // With no year typed, the current year is used. The book's days in 2026 are in May and
        // December, so March has none.
        QTest::newRow("no year: this year's March") << "" << "";
        // Only the number at the start of the text is read, so this filters exactly as "2024"
        // does.
        QTest::newRow("a year's leading number") << "2024 y más" << "01/03/2024 15/03/2024";
        // Text without a leading number counts as year 0, which no stored day can match.
        QTest::newRow("no number: year 0") << "dos mil" << "";
    }
    void monthFilter()
    {
        QFETCH(QString, year);
        QFETCH(QString, dates);
        // A third day in March 2024, holding only the placeholder text. The dates column leaves it
        // out, so the checks below add it to the walk and expect a count of 3.
        storeDay(QDate(2024, 3, 20), agenda::NoCitas);
        runAgenda([&](FrmAgenda* agenda) {
            pressKey(agenda, "Buscar");
            if (dates.isEmpty()) mirvotest::boxes().expectMessage(QStringLiteral("No existen datos en ese mes."));
            pickMonth(agenda, QStringLiteral("Marzo"), year);
            if (dates.isEmpty()) {
                // A month without days leaves the view where it was, on today, and sets no filter.
                QCOMPARE(Inside(agenda)->lblSearchFecha->text(), QStringLiteral("12/12/2026"));
                QVERIFY(!Inside(agenda)->cmdShowAll->isEnabled());
            } else {
                // The month's placeholder day passes, with no lines.
                QCOMPARE(walkedDates(agenda).join(QLatin1Char(' ')), dates + QStringLiteral(" 20/03/2024"));
                // The walk ended on 20/03/2024, the placeholder day, so this is that day's list.
                QCOMPARE(Inside(agenda)->cboDepurarCitas->Text(), agenda::NoCitas);
                QCOMPARE(Inside(agenda)->cboDepurarCitas->ListCount(), 0);
                QCOMPARE(Inside(agenda)->lblRC->text(), QStringLiteral("3"));
                QVERIFY(Inside(agenda)->cmdShowAll->isEnabled());
            }
            pressKey(agenda, "Cancelar");
        });
    }

    // A line's pet through either list's key: the name after the time and two blanks.
    void petOfALine()
    {
        QStringList opened;
        // The callback takes the place of opening the pet's window and records the name the agenda
        // has left in Prog(). The brackets make an empty name visible as "[]".
        const ShowPetIdentification showPetId = [&](QWidget* parent) {
            QVERIFY(parent);
            opened << QLatin1Char('[') + Prog().ShowIDPetName + QLatin1Char(']');
        };
        runAgenda(
            [&](FrmAgenda* agenda) {
                clickDay(Inside(agenda)->Calendar, QDate(2026, 12, 20));
                // Index 1 is "09:00  Rex", which gives the first entry, "[Rex]".
                Inside(agenda)->cboCitasAplicadas->setListIndex(1);
                QTest::mouseClick(Inside(agenda)->cmdShowID, Qt::LeftButton);
                // With one blank after the time the line is too short to hold a name. The day
                // panel's key stays enabled, so the click brings the message and the callback is
                // not reached.
                typeIntoList(Inside(agenda)->cboCitasAplicadas, QStringLiteral("09:00 "));
                mirvotest::boxes().expectMessage(QStringLiteral("Debe seleccionar una mascota que tiene cita."));
                QTest::mouseClick(Inside(agenda)->cmdShowID, Qt::LeftButton);

                pressKey(agenda, "Buscar");
                // The panel opens on the day picked in the calendar, 20 December, so index 0 is
                // "08:30  Max" and gives "[Max]".
                Inside(agenda)->cboDepurarCitas->setListIndex(0);
                QTest::mouseClick(Inside(agenda)->cmdShowIDSearch, Qt::LeftButton);
                // The time and both blanks are there but no name follows. That is enough to enable
                // the key, and the click passes an empty name, recorded as "[]".
                typeIntoList(Inside(agenda)->cboDepurarCitas, QStringLiteral("09:00  "));
                QVERIFY(Inside(agenda)->cmdShowIDSearch->isEnabled());
                QTest::mouseClick(Inside(agenda)->cmdShowIDSearch, Qt::LeftButton);
                // One blank less and the search panel disables its key, where the day panel
                // answers the same text with a message.
                typeIntoList(Inside(agenda)->cboDepurarCitas, QStringLiteral("09:00 "));
                QVERIFY(!Inside(agenda)->cmdShowIDSearch->isEnabled());
                pressKey(agenda, "Cancelar");
            },
            nullptr, QStringLiteral("Rex"), showPetId);
        // Four clicks but three entries, because the message in the day panel stopped one of them.
        QCOMPARE(opened, QStringList({QStringLiteral("[Rex]"), QStringLiteral("[Max]"), QStringLiteral("[]")}));
    }

    // Cancelled from the search list: the row shown changes, and the pet's own line gives the
    // window's keys as before its booking.
    void cancellingFromTheSearchList()
    {
        // Both pets carry the appointment that the book holds for them, so the test can tell
        // whether cancelling Rex's line touches Max's record.
        addPet(QStringLiteral("Rex"), QStringLiteral("20/12/2026 09:00"));
        addPet(QStringLiteral("Max"), QStringLiteral("20/12/2026 08:30"));
        // The window is given only a pointer to this view, so the object has to live until
        // runAgenda returns.
        MainPetView pets(QStringLiteral("Rex"));
        runAgenda(
            [&](FrmAgenda* agenda) {
                pressKey(agenda, "Buscar");
                QTest::mouseClick(Inside(agenda)->cmdLast, Qt::LeftButton);
                QListWidget* lines = Inside(agenda)->cboDepurarCitas->listPart();
                // A list widget handles the mouse on its viewport, and visualItemRect is given in
                // the viewport's coordinates, so the click goes there.
                QTest::mouseClick(lines->viewport(), Qt::LeftButton, {}, lines->visualItemRect(lines->item(1)).center());
                QCOMPARE(Inside(agenda)->cboDepurarCitas->Text(), QStringLiteral("09:00  Rex"));
                mirvotest::boxes().expectMessage(
                    QStringLiteral("Las citas canceladas no pueden recuperarse.\r\n09:00  Rex\r\n         ¿Desea eliminar esta cita?"),
                    vb::Yes);
                QTest::mouseClick(Inside(agenda)->cmdDelete, Qt::LeftButton);
                QCOMPARE(items(Inside(agenda)->cboDepurarCitas), QStringList({QStringLiteral("08:30  Max")}));
                QVERIFY(!Inside(agenda)->cmdDelete->isEnabled());
                // The cancelled line was Rex's, the pet the window was opened for, so Salir goes
                // off and Cancelar stays available.
                QCOMPARE(enabledKeys(agenda), QStringLiteral("Citas Cancelar"));
                // Max still has his line, so the day keeps its row and the count of days does not
                // change.
                QCOMPARE(Inside(agenda)->lblRC->text(), QStringLiteral("5"));
                // Nothing chosen.
                Inside(agenda)->cboDepurarCitas->setText(QString());
                pressKey(agenda, "Citas");
                QCOMPARE(Inside(agenda)->cboCitasAplicadas->Text(), agenda::NoCitas);
                pressKey(agenda, "Cancelar");
            },
            pets.view.get());
        // The remaining line keeps its closing line end. Without it the line would not be listed
        // the next time.
        QCOMPARE(citasOf(QDate(2026, 12, 20)), QStringLiteral("08:30  Max\r\n"));
        // Only Rex's next appointment becomes Null; Max's stays as it was.
        QCOMPARE(nextAppointments(), QStringList({QStringLiteral("Max|20/12/2026 08:30"), QStringLiteral("Rex|Null")}));
    }

    void purge_data()
    {
        // QFETCH needs the column's exact type, so the box answers are stored as int and converted
        // explicitly in each row.
        QTest::addColumn<int>("answer");
        QTest::newRow("Cancel") << int(vb::Cancel);
        QTest::newRow("OK") << int(vb::OK);
    }
    void purge()
    {
        QFETCH(int, answer);
        storeDay(QDate(2025, 1, 1), QString()); // an empty text is no appointment: it stays
        // Taken before the window opens, so today's placeholder is not in it. After a refused
        // purge and a close, the table must equal this list.
        const QStringList before = storedDays();
        runAgenda([&](FrmAgenda* agenda) {
            pressKey(agenda, "Buscar");
            mirvotest::boxes().expectMessage(
                QStringLiteral("Esta opción le permitirá eliminar todas las citas. Los datos eliminados no son recuperables.\r\n"
                               "Le recomendamos que antes de eliminarlas efectúe una copia de su base de datos "
                               "[MIRVODAT.MDB].\r\nSi está seguro elija [Aceptar] para eliminar todas las citas."),
                answer);
            QTest::mouseClick(Inside(agenda)->cmdDelAll, Qt::LeftButton);
            const RecordedBox& box = mirvotest::boxes().shown().last();
            // The second button is the default, so pressing Enter on this box means Cancel and
            // deletes nothing.
            QCOMPARE(box.style, vb::OKCancel | vb::Critical | vb::DefaultButton2);
            QCOMPARE(box.title, QStringLiteral("Mirvo"));
            if (answer == vb::OK) {
                // After a purge Salir is the only key left: neither the day panel nor Cancelar can
                // be reached from here.
                QCOMPARE(enabledKeys(agenda), QStringLiteral("Salir"));
                QCOMPARE(Inside(agenda)->txtSearch->text(), QString());
                QVERIFY(!Inside(agenda)->cmdDelAll->isEnabled());
                // The day with the empty text is the one that still counts. Today's placeholder
                // went with the rest, as the stored rows show while the window is still open.
                QCOMPARE(Inside(agenda)->lblRC->text(), QStringLiteral("1"));
                QCOMPARE(storedDays(), QStringList({QStringLiteral("2025-01-01|")}));
                pressKey(agenda, "Salir");
            } else {
                QCOMPARE(enabledKeys(agenda), QStringLiteral("Citas Cancelar Salir"));
                pressKey(agenda, "Cancelar");
            }
        });
        QCOMPARE(storedDays(), answer == vb::OK ? QStringList({QStringLiteral("2025-01-01|")}) : before);
    }

    // The keyboard of the two panels. Tab reaches the day panel's Eliminar and Imprimir in the
    // day panel, the search box and the search panel's keys in the search panel; the toolbar's
    // access keys switch the panels and close the window, and the panel's own Alt+B finds.
    void keyboardOfThePanels()
    {
        runAgenda([](FrmAgenda* agenda) {
            // Focus changes and access keys work only in an active window, so this has to succeed
            // before anything else is tried.
            QVERIFY(mirvotest::activate(agenda));
            const auto alt = [agenda](Qt::Key key) { mirvotest::accessKey(agenda, key); };
            const auto tabReaches = [](QWidget* start, const QStringList& wanted, const QStringList& unwanted) {
                // The cycle is walked from a given widget, and the names reached are compared both
                // ways: those wanted must be in it and those of the other panel must not.
                start->setFocus(Qt::TabFocusReason);
                const QStringList reached = mirvotest::tabCycle();
                for (const QString& name : wanted)
                    QVERIFY2(reached.contains(name), qPrintable(name + QStringLiteral(" not reached")));
                for (const QString& name : unwanted)
                    QVERIFY2(!reached.contains(name), qPrintable(name + QStringLiteral(" reached")));
            };
            const QStringList dayKeys{QStringLiteral("cmdCancelaCita"), QStringLiteral("cmdPrintDates")};
            // Disabled buttons are skipped by Tab. Before this list is checked, a search has to
            // enable cmdShowAll and a picked line has to enable cmdDelete.
            const QStringList searchKeys{QStringLiteral("txtSearch"),      QStringLiteral("cmdFind"),
                                         QStringLiteral("cmdShowAll"),     QStringLiteral("cmdPrintDates2"),
                                         QStringLiteral("cmdDelete"),      QStringLiteral("cmdDelAll")};

            clickDay(Inside(agenda)->Calendar, QDate(2026, 12, 20));
            // Eliminar waits for a line picked.
            Inside(agenda)->cboCitasAplicadas->setListIndex(0);
            tabReaches(Inside(agenda)->Calendar, dayKeys, searchKeys);

            alt(Qt::Key_B);
            QCOMPARE(Inside(agenda).frontPanel(), 2);
            // QCOMPARE wants both sides to be of one type, hence the cast to QWidget*.
            QCOMPARE(agenda->focusWidget(), static_cast<QWidget*>(Inside(agenda)->txtSearch));
            // Alt+B is now the panel's own Buscar: it finds Rex's two days.
            alt(Qt::Key_B);
            QCOMPARE(Inside(agenda)->lblRC->text(), QStringLiteral("2"));
            QCOMPARE(Inside(agenda).frontPanel(), 2);
            QCOMPARE(Inside(agenda)->lblSearchFecha->text(), QStringLiteral("01/03/2024"));
            // Siguiente moves on and gives the list the focus.
            alt(Qt::Key_S);
            // The filter for Rex is still on, so the next day after 01/03/2024 is 20/12/2026 and
            // the days between are passed over.
            QCOMPARE(Inside(agenda)->lblSearchFecha->text(), QStringLiteral("20/12/2026"));
            // The focus may rest on a part inside the list control rather than on the control
            // itself, so ancestry is tested instead of equality.
            QVERIFY(Inside(agenda)->cboDepurarCitas->isAncestorOf(agenda->focusWidget()));
            Inside(agenda)->cboDepurarCitas->setListIndex(0);
            tabReaches(Inside(agenda)->txtSearch, searchKeys, dayKeys);
            // Primero and Proceder share Alt+P: it moves the focus between them and presses
            // neither, so the purge asks nothing.
            alt(Qt::Key_P);
            QWidget* first = agenda->focusWidget();
            alt(Qt::Key_P);
            // Which of the two keys gets the focus first is left open, so the two widgets are
            // compared as sets. The outer parentheses keep the commas inside the braces from
            // splitting the macro's arguments.
            QCOMPARE((QSet<QWidget*>{first, agenda->focusWidget()}),
                     (QSet<QWidget*>{Inside(agenda)->cmdFirst, Inside(agenda)->cmdDelAll}));

            alt(Qt::Key_T);
            QCOMPARE(Inside(agenda).frontPanel(), 0);
            QCOMPARE(agenda->focusWidget(), static_cast<QWidget*>(Inside(agenda)->picDay));
            // The line is picked again after coming back, because Eliminar takes the focus only
            // with a line chosen.
            Inside(agenda)->cboCitasAplicadas->setListIndex(0);
            tabReaches(Inside(agenda)->Calendar, dayKeys, searchKeys);
            alt(Qt::Key_D); // Salida is off until an appointment is given
            QVERIFY(agenda->isVisible());
            alt(Qt::Key_C);
            QVERIFY(!agenda->isVisible());
        });
    }

    // The toolbar's keys after each event of the window.
    void toolbarFollowsTheEvents()
    {
        // Rex starts without an appointment, so the booking below is what changes the keys.
        addPet(QStringLiteral("Rex"));
        MainPetView pets(QStringLiteral("Rex"));
        runAgenda(
            [&](FrmAgenda* agenda) {
                QCOMPARE(enabledKeys(agenda), QStringLiteral("Buscar Cancelar"));
                pressKey(agenda, "Buscar");
                QCOMPARE(enabledKeys(agenda), QStringLiteral("Citas Cancelar Salir"));
                pressKey(agenda, "Citas");
                QCOMPARE(enabledKeys(agenda), QStringLiteral("Buscar Cancelar"));
                book(agenda, QStringLiteral("10"), QStringLiteral("15"));
                // A booking swaps the two ways out: Salir comes on and Cancelar goes off.
                QCOMPARE(enabledKeys(agenda), QStringLiteral("Buscar Salir"));
                clickDay(Inside(agenda)->Calendar, QDate(2026, 12, 13));
                // On a day other than the one booked, both ways out are off until the user goes
                // through the search panel.
                QCOMPARE(enabledKeys(agenda), QStringLiteral("Buscar"));
                pressKey(agenda, "Buscar");
                QCOMPARE(enabledKeys(agenda), QStringLiteral("Citas Salir"));
                pressKey(agenda, "Citas");
                // This is the same day panel that showed only Buscar a moment ago; Salir, enabled
                // in the search panel, stays on after the return.
                QCOMPARE(enabledKeys(agenda), QStringLiteral("Buscar Salir"));
                pressKey(agenda, "Salir");
            },
            pets.view.get());
        // The four stored days and today's, which now holds the 10:15 booking. The placeholder of
        // 13 December was removed on closing.
        QCOMPARE(storedDays().size(), 5);
    }
};

MIRVO_TEST_CLASS(SearchPanelTest)
#include "tst_search.moc"
