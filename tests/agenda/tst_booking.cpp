// Giving and cancelling appointments in the agenda: the checks and questions, what is stored in
// the day's row and in the pets' next appointments, the toolbar, and writes that another
// workstation makes meanwhile or refuses.
#include "agendafixture.h"

#include "agenda/agendabook.h"
#include "agenda/frmagenda.h"

#include "core/globals.h"
#include "platform/db/dao.h"
#include "platform/sys/clock.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/simplecombo.h"
#include "platform/sys/appfolder.h"
#include "records/tst_workers.h"
#include "support/agendawindowaccess.h"
#include "support/focusback.h"
#include "support/tabwalk.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <cstdio>

using namespace agendafixture;

namespace {
// Stands for a day after today. The tests also spell it out as text, such as "20/12/2026 10:00" in
// the pets' next appointments, so a new date here needs those strings changed with it. It must
// stay later than kToday, because cancelling a line of today is expected to leave the pet's next
// appointment alone.
const QDate kLater(2026, 12, 20);
// %1 takes the whole appointment line, time and name, as in "10:00  Rex". The text must match the
// window's question to the letter, line breaks and leading spaces included, since the tests expect
// it without a star at the end.
const QString kCancelQuestion = QStringLiteral("Las citas canceladas no pueden recuperarse.\r\n%1\r\n       ¿Desea eliminar esta cita?");

QVariant nullable(const QString& text) { return text == QLatin1String("Null") ? QVariant() : QVariant(text); }

// A worker process takes the program folder and database its test gave it, at ten this morning;
// false outside a worker.
bool enterWorkerHome()
{
    // The variable is read from the environment of the process, so an ordinary run of the test
    // program, where it is not set, gets false before anything is changed.
    const QString home = qEnvironmentVariable(workers::kRaceHome);
    if (home.isEmpty()) return false;
    qputenv("MIRVO_HOME", home.toLocal8Bit());
    ResetAppFolder();
    ResetProgramState();
    // Assigned after ResetProgramState, so the reset cannot undo it. Both workers get the same
    // path and so write to one database.
    Prog().MainDbPath = qEnvironmentVariable(workers::kRaceDb);
    // The same day and hour that the race test sets for itself, so "today" means one date in the
    // parent and in both workers, whatever the real date is.
    SetClockForTests(QDateTime(kToday, QTime(10, 0)));
    return true;
}
} // namespace

// Each test fills the database with the fixture's helpers and hands runAgenda a function that
// works the open window and leaves it. What must hold while the window is open is checked inside
// that function. The stored rows are checked again after runAgenda returns, because closing the
// window still changes them: a day without appointments loses its placeholder row.
class BookingTest : public agendafixture::AgendaTest {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again before each data row, so every row
    // starts with a database and program state of its own. The base's init is called by name
    // because this one hides it.
    void init()
    {
        AgendaTest::init();
        makeDatabase();
        ResetProgramState();
        // Set after the reset and after the base's init, so that the path belongs to the folder of
        // the test now running.
        Prog().MainDbPath = AppFolder() + QStringLiteral("MIRVODAT.MDB");
    }

    // Rex, whose next appointment was 01/01/2027 08:00, is given one today.
    void booking_data()
    {
        QTest::addColumn<QString>("stored"); // today's row before ("" none)
        QTest::addColumn<QString>("hour");   // "" not picked
        QTest::addColumn<QString>("minute");
        // The message expected on the click, "" when the booking goes through without one.
        QTest::addColumn<QString>("box");
        // 0 marks a plain message. Any other value is the button pressed in a Yes/No question, and
        // the test takes the box's expected title and style from that difference.
        QTest::addColumn<int>("answer");
        // "" means that no row is left once the window is closed. While it is open, the same day
        // still holds the placeholder text.
        QTest::addColumn<QString>("citas"); // today's row after
        QTest::addColumn<QString>("proxCita");
        // The toolbar keys enabled after the click. The test also reads from them whether the
        // booking was accepted: "Salir" stands there only after a stored booking, "Cancelar" as
        // long as nothing was given.
        QTest::addColumn<QString>("keys");
        const QString before = QStringLiteral("01/01/2027 08:00");
        const QString refusedKeys = QStringLiteral("Buscar Cancelar");
        const QString acceptedKeys = QStringLiteral("Buscar Salir");
        const QString sameTime =
            QStringLiteral("Para esa hora ya existe una mascota citada.\r\n¿Desea anotarlo para la misma hora?");
        QTest::newRow("no time") << "" << "" << "" << "Primero seleccione una Hora." << 0 << "" << before << refusedKeys;
        QTest::newRow("minute without hour")
            << "" << "" << "30" << "No ha seleccionado la Hora." << 0 << "" << before << refusedKeys;
        QTest::newRow("first of a placeholder day")
            << "" << "09" << "30" << "" << 0 << "09:30  Rex\r\n" << "12/12/2026 09:30" << acceptedKeys;
        // The stored lines are out of order on purpose. 11:00 Luna stands before 08:15 Toby, and
        // the row must come back as 08:15, 09:30, 11:00, so the whole day is sorted on writing and
        // the new line is not merely put in at some place.
        QTest::newRow("among others, in time order")
            << "11:00  Luna\r\n08:15  Toby\r\n" << "09" << "30" << "" << 0 << "08:15  Toby\r\n09:30  Rex\r\n11:00  Luna\r\n"
            << "12/12/2026 09:30" << acceptedKeys;
        QTest::newRow("the same line") << "09:30  Rex\r\n" << "09" << "30" << "Esa cita ya está anotada." << 0
                                       << "09:30  Rex\r\n" << before << refusedKeys;
        // Max's line comes first at 09:30, so a check that stopped at the first line of that time
        // would ask the same-time question. The search has to go on to Rex's own line and refuse
        // the booking outright.
        QTest::newRow("the same line behind another pet's")
            << "09:30  Max\r\n09:30  Rex\r\n" << "09" << "30" << "Esa cita ya está anotada." << 0
            << "09:30  Max\r\n09:30  Rex\r\n" << before << refusedKeys;
        QTest::newRow("same time, No") << "09:30  Toby\r\n" << "09" << "30" << sameTime << int(vb::No) << "09:30  Toby\r\n"
                                       << before << refusedKeys;
        // Equal times are ordered by name: Toby and Max are stored, Rex is added, and the row must
        // read Max, Rex, Toby.
        QTest::newRow("same time, Yes: by name") << "09:30  Toby\r\n09:30  Max\r\n" << "09" << "30" << sameTime
                                                 << int(vb::Yes) << "09:30  Max\r\n09:30  Rex\r\n09:30  Toby\r\n"
                                                 << "12/12/2026 09:30" << acceptedKeys;
    }
    void booking()
    {
        QFETCH(QString, stored);
        QFETCH(QString, hour);
        QFETCH(QString, minute);
        QFETCH(QString, box);
        QFETCH(int, answer);
        QFETCH(QString, citas);
        QFETCH(QString, proxCita);
        QFETCH(QString, keys);
        // With no row stored, the window meets a day the database does not know yet, which is a
        // different start from a day with lines.
        if (!stored.isEmpty()) storeDay(kToday, stored);
        addPet(QStringLiteral("Rex"), QStringLiteral("01/01/2027 08:00"));
        addPet(QStringLiteral("Luna"));
        MainPetView pets(QStringLiteral("Rex"));
        // Taken from the expected keys, so a data row needs no column of its own for it. The
        // checks below and the key that closes the window both depend on it.
        const bool accepted = keys.contains(QLatin1String("Salir"));
        runAgenda(
            [&](FrmAgenda* agenda) {
                // The box opens during the click and has to be answered there, so it is announced
                // beforehand, together with the button to press.
                if (!box.isEmpty()) mirvotest::boxes().expectMessage(box, answer);
                if (!hour.isEmpty()) pick(Inside(agenda)->cboHora, hour);
                if (!minute.isEmpty()) pick(Inside(agenda)->cboMin, minute);
                QTest::mouseClick(Inside(agenda)->cmdSetAppoiment, Qt::LeftButton);
                if (!box.isEmpty()) {
                    const RecordedBox& shown = mirvotest::boxes().shown().last();
                    const bool question = answer != 0;
                    // Three titles are in use: "Editando citas" for the same-time question,
                    // "Aviso" for the line that is already there, and "Agenda" for a missing hour
                    // or minute. The start "Esa" is enough to tell the last two apart among the
                    // messages of this table.
                    QCOMPARE(shown.title, question                                ? QStringLiteral("Editando citas")
                                          : box.startsWith(QLatin1String("Esa")) ? QStringLiteral("Aviso")
                                                                                  : QStringLiteral("Agenda"));
                    QCOMPARE(shown.style, question ? vb::YesNo | vb::Critical : int(vb::Information));
                }
                QCOMPARE(enabledKeys(agenda), keys);
                // With the window still open, a day without appointments reads as the placeholder
                // text. The check on storedDays() after closing shows that this row does not stay.
                QCOMPARE(citasOf(kToday), citas.isEmpty() ? agenda::NoCitas : citas);
                // The list shows what is stored, its keys waiting for a line to be picked.
                QCOMPARE(items(Inside(agenda)->cboCitasAplicadas), agenda::CitaLines(citasOf(kToday)));
                if (accepted) {
                    QCOMPARE(Inside(agenda)->cboCitasAplicadas->Text(), agenda::CitasPrompt);
                    QVERIFY(!Inside(agenda)->cmdCancelaCita->isEnabled());
                    // Read from the main window's own recordset while the agenda is still open, so
                    // the new appointment must show there at once and not only after the record is
                    // loaded again.
                    QCOMPARE(pets.view->Recordset()->Value(QStringLiteral("ProxCita")).toString(), proxCita);
                }
                // Only one of the two exits is enabled at a time, so the key pressed has to follow
                // the outcome of the booking.
                pressKey(agenda, accepted ? "Salir" : "Cancelar");
            },
            pets.view.get());
        QCOMPARE(nextAppointments(), QStringList({QStringLiteral("Luna|Null"), QStringLiteral("Rex|") + proxCita}));
        // A prescription prints only an appointment that was given.
        QCOMPARE(Prog().RecipeNextAppointment, accepted ? proxCita + QStringLiteral(" hr") : QString());
        // A refused booking on a day that had no row must leave none behind, placeholder included.
        // Otherwise the stored row must equal the expected text exactly, line breaks and order
        // included.
        QCOMPARE(storedDays(), citas.isEmpty() ? QStringList() : QStringList({QStringLiteral("2026-12-12|") + citas}));
    }

    void bookingWithoutADay()
    {
        addPet(QStringLiteral("Rex"));
        MainPetView pets(QStringLiteral("Rex"));
        runAgenda(
            [&](FrmAgenda* agenda) {
                // The window opens with a date shown, so the label is emptied by hand to reach the
                // state without a day. A time is then picked as usual, which leaves the date as
                // the only thing missing.
                Inside(agenda)->lblMainDate->clear();
                mirvotest::boxes().expectMessage(QStringLiteral("Primero seleccione una Fecha."));
                book(agenda, QStringLiteral("09"), QStringLiteral("00"));
                QCOMPARE(enabledKeys(agenda), QStringLiteral("Buscar Cancelar"));
                pressKey(agenda, "Cancelar");
            },
            pets.view.get());
        QCOMPARE(storedDays(), QStringList());
        QCOMPARE(nextAppointments(), QStringList({QStringLiteral("Rex|Null")}));
    }

    // The booking goes to the pet the window was opened for, under its stored name, whatever name
    // was handed (a prescription's name typed anew).
    void nextAppointmentOfTheMainWindowsPet()
    {
        addPet(QStringLiteral("Luna"));
        addPet(QStringLiteral("Rex"));
        // The view stands on Luna while runAgenda is handed "Rex". Both names belong to stored
        // pets, so a booking made under the handed name would succeed quietly and show up only in
        // the comparisons at the end.
        MainPetView pets(QStringLiteral("Luna"));
        runAgenda(
            [&](FrmAgenda* agenda) {
                book(agenda, QStringLiteral("16"), QStringLiteral("45"));
                pressKey(agenda, "Salir");
            },
            pets.view.get(), QStringLiteral("Rex"));
        QCOMPARE(citasOf(kToday), QStringLiteral("16:45  Luna\r\n"));
        QCOMPARE(nextAppointments(), QStringList({QStringLiteral("Luna|12/12/2026 16:45"), QStringLiteral("Rex|Null")}));
    }

    // What another workstation stored after this one showed the day is kept: its line, or the
    // deletion of the placeholder row when it closed its agenda, or the day deleted and given
    // again. The same line given there is told, and stored once. Booked by a click on
    // "&Guardar cita" or by its access key.
    void anotherWorkstationMeanwhile_data()
    {
        QTest::addColumn<QStringList>("meanwhile"); // statements, each with the day as its one value
        QTest::addColumn<bool>("accessKey");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("citas");
        QTest::addColumn<QString>("next");
        const QString booked = QStringLiteral("Rex|12/12/2026 09:30");
        // Each of the four cases is run twice, by click and by access key, which makes eight rows.
        // The way is part of the row's name because the names would otherwise be the same in both
        // rounds.
        for (const bool accessKey : {false, true}) {
            const char* way = accessKey ? "Alt+G" : "click";
            QTest::addRow("its line added, %s", way)
                << QStringList{"UPDATE Agenda SET Citas = '08:00  Toby\r\n' WHERE Fecha = ?"} << accessKey << QString()
                << "08:00  Toby\r\n09:30  Rex\r\n" << booked;
            QTest::addRow("the placeholder deleted, %s", way)
                << QStringList{"DELETE FROM Agenda WHERE Fecha = ?"} << accessKey << QString() << "09:30  Rex\r\n"
                << booked;
            // The day has a row again when the booking comes, but it is not the row that was there
            // when the window showed the day. The booking must find the day as it is now stored
            // and keep Toby's line.
            QTest::addRow("the day deleted and given again, %s", way)
                << QStringList{"DELETE FROM Agenda WHERE Fecha = ?",
                               "INSERT INTO Agenda (Fecha, Citas) VALUES (?, '08:00  Toby\r\n')"}
                << accessKey << QString() << "08:00  Toby\r\n09:30  Rex\r\n" << booked;
            // The line is in the row, yet Rex is expected to stay without a next appointment: the
            // other workstation's statement wrote only the day, and the refused booking must not
            // write the pet's part on its own.
            QTest::addRow("the same line given there, %s", way)
                << QStringList{"UPDATE Agenda SET Citas = '09:30  Rex\r\n' WHERE Fecha = ?"} << accessKey
                << "Esa cita ya está anotada." << "09:30  Rex\r\n"
                << "Rex|Null";
        }
    }
    void anotherWorkstationMeanwhile()
    {
        QFETCH(QStringList, meanwhile);
        QFETCH(bool, accessKey);
        QFETCH(QString, message);
        QFETCH(QString, citas);
        QFETCH(QString, next);
        addPet(QStringLiteral("Rex"));
        MainPetView pets(QStringLiteral("Rex"));
        runAgenda(
            [&](FrmAgenda* agenda) {
                // Makes sure that the window has loaded the day as empty before the other
                // connection writes. Without this the changes could come before the loading, and
                // the test would no longer show what it is for.
                QCOMPARE(Inside(agenda)->cboCitasAplicadas->Text(), agenda::NoCitas);
                // A connection of its own plays the other workstation. It is closed before the
                // booking, so the booking meets changed data but no lock.
                dao::DatabasePtr other = dao::OpenDatabase(Prog().MainDbPath);
                for (const QString& statement : meanwhile)
                    other->Execute(statement, 0, {kToday});
                other->Close();
                if (!message.isEmpty()) mirvotest::boxes().expectMessage(message);
                if (accessKey) {
                    Inside(agenda)->cboHora->setCurrentText(QStringLiteral("09"));
                    // In Qt, setCurrentText does not send activated(), which is kept for choices
                    // made by the user. It is sent by hand here so that the window learns of the
                    // hour and then of the minute.
                    emit Inside(agenda)->cboHora->activated(Inside(agenda)->cboHora->currentIndex());
                    Inside(agenda)->cboMin->setCurrentText(QStringLiteral("30"));
                    emit Inside(agenda)->cboMin->activated(Inside(agenda)->cboMin->currentIndex());
                    mirvotest::accessKey(agenda, Qt::Key_G);
                } else {
                    book(agenda, QStringLiteral("09"), QStringLiteral("30"));
                }
                // The list must show the merged day, with the line added elsewhere, and not the
                // day as first loaded plus the new line.
                QCOMPARE(items(Inside(agenda)->cboCitasAplicadas), agenda::CitaLines(citas));
                // Refused, the booking is still open: "Cancelar" leaves it.
                pressKey(agenda, message.isEmpty() ? "Salir" : "Cancelar");
            },
            pets.view.get());
        QCOMPARE(citasOf(kToday), citas);
        QCOMPARE(nextAppointments(), QStringList({next}));
    }

    // Another workstation deleted the window's pet (and maybe added another) after the window
    // showed it: the booking is refused and nothing is stored, neither the line nor a next
    // appointment.
    void bookingForAPetDeletedElsewhere_data()
    {
        QTest::addColumn<QStringList>("meanwhile");
        QTest::addColumn<QString>("next");
        QTest::newRow("deleted") << QStringList{"DELETE FROM Identificacion WHERE Mascotas = 'Rex'"} << QString();
        // The added pet could take the place of the deleted one if the window looked for its pet
        // by position or took whatever record it found. "Toby|Null" shows that the booking did not
        // fall to it.
        QTest::newRow("deleted, another pet added")
            << QStringList{"DELETE FROM Identificacion WHERE Mascotas = 'Rex'",
                           "INSERT INTO Identificacion (Mascotas, Propietario) VALUES ('Toby', 'Ana')"}
            << QStringLiteral("Toby|Null");
    }
    void bookingForAPetDeletedElsewhere()
    {
        QFETCH(QStringList, meanwhile);
        QFETCH(QString, next);
        // A line is stored beforehand so that a write to the day would be noticed: the row must
        // still read 08:00 Max alone, in the list as well as in the database.
        storeDay(kToday, QStringLiteral("08:00  Max\r\n"));
        addPet(QStringLiteral("Rex"));
        MainPetView pets(QStringLiteral("Rex"));
        runAgenda(
            [&](FrmAgenda* agenda) {
                dao::DatabasePtr other = dao::OpenDatabase(Prog().MainDbPath);
                for (const QString& statement : meanwhile)
                    other->Execute(statement);
                other->Close();
                mirvotest::boxes().expectMessage(QStringLiteral(
                    "La mascota que muestra fue eliminada en otra estación de trabajo.\r\nLa cita no fue guardada."));
                book(agenda, QStringLiteral("09"), QStringLiteral("00"));
                QCOMPARE(items(Inside(agenda)->cboCitasAplicadas), QStringList({QStringLiteral("08:00  Max")}));
                pressKey(agenda, "Cancelar");
            },
            pets.view.get());
        QCOMPARE(citasOf(kToday), QStringLiteral("08:00  Max\r\n"));
        QCOMPARE(nextAppointments(), next.isEmpty() ? QStringList() : QStringList({next}));
        QCOMPARE(Prog().RecipeNextAppointment, QString());
    }

    // Another workstation holds the file for writing: neither the line nor the pet's next
    // appointment is stored, the line is not listed and the error is shown.
    void refusedWriteStoresNeither()
    {
        storeDay(kToday, QStringLiteral("08:00  Toby\r\n"));
        addPet(QStringLiteral("Rex"), QStringLiteral("01/01/2027 08:00"));
        MainPetView pets(QStringLiteral("Rex"));
        runAgenda(
            [&](FrmAgenda* agenda) {
                const int timeout = dao::LockTimeout();
                // The booking would otherwise wait for the lock as long as the usual timeout. The
                // value found is kept and put back below, because the setting is shared by the
                // whole process and later tests use it too.
                dao::SetLockTimeout(100);
                dao::DatabasePtr other = dao::OpenDatabase(Prog().MainDbPath);
                other->BeginTrans();
                // Sets a field to its own value, so no data changes, but the open transaction now
                // holds the write lock. The table is not the agenda's, and the line for the day
                // must be refused all the same.
                other->Execute(QStringLiteral("UPDATE Identificacion SET Notas = Notas"));
                // The star at the end stands for the rest of the text, so only the number and the
                // place of the error are fixed by the test.
                mirvotest::boxes().expectMessage(QStringLiteral("Error no. 3186 en frmAgenda/Guarda_citas.*"));
                book(agenda, QStringLiteral("09"), QStringLiteral("30"));
                // The lock is released right after the booking. Leaving the window with "Cancelar"
                // and the checks afterwards then work on a free database, and only the booking has
                // met the lock.
                other->Rollback();
                other->Close();
                dao::SetLockTimeout(timeout);
                QCOMPARE(items(Inside(agenda)->cboCitasAplicadas), QStringList({QStringLiteral("08:00  Toby")}));
                QCOMPARE(enabledKeys(agenda), QStringLiteral("Buscar Cancelar"));
                pressKey(agenda, "Cancelar");
            },
            pets.view.get());
        QCOMPARE(citasOf(kToday), QStringLiteral("08:00  Toby\r\n"));
        QCOMPARE(nextAppointments(), QStringList({QStringLiteral("Rex|01/01/2027 08:00")}));
        QCOMPARE(Prog().RecipeNextAppointment, QString());
    }

    // Cancelling from the day list. The main window stands on Max; Rex is the pet of the window.
    void cancelling_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed"); // "" picks the line named in `named` from the list
        QTest::addColumn<QString>("named"); // the line the question names
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("citas");
        QTest::addColumn<QStringList>("next"); // Luna, Max, Rex, Toby
        QTest::addColumn<QString>("keys");
        const QString three = QStringLiteral("09:00  Max\r\n10:00  Luna\r\n10:00  Rex\r\n");
        const QString later = QStringLiteral("20/12/2026 10:00");
        const QString max = QStringLiteral("20/12/2026 09:00");
        // The next appointments as cancelling() stores them for a test on kLater: Luna and Rex at
        // 10:00, Max at 09:00, Toby none. If the pets there change, this list has to follow.
        const QStringList untouched{later, max, later, QStringLiteral("Null")};
        const QString start = QStringLiteral("Buscar Cancelar");
        // Luna and Rex share 20/12/2026 10:00. Only Rex's appointment may become Null, so time
        // alone is not enough to find the pet; the name in the line decides.
        QTest::newRow("the line picked") << kLater << three << "" << "10:00  Rex" << int(vb::Yes)
                                         << "09:00  Max\r\n10:00  Luna\r\n"
                                         << QStringList{later, max, "Null", "Null"} << start;
        QTest::newRow("answered No") << kLater << three << "" << "10:00  Rex" << int(vb::No) << three << untouched << start;
        // "10:00" fits both Luna's and Rex's line. The first in the row is taken, and the question
        // names it in full, so the user sees whose appointment goes before answering.
        QTest::newRow("a time alone: its first line")
            << kLater << three << "10:00" << "10:00  Luna" << int(vb::Yes) << "09:00  Max\r\n10:00  Rex\r\n"
            << QStringList{"Null", max, later, "Null"} << start;
        // The question comes first even for a line that is not there. Only after Yes does the
        // window say that the appointment does not exist, which makes two boxes in this case.
        QTest::newRow("no such line") << kLater << three << "11:00  Kira" << "11:00  Kira" << int(vb::Yes) << three
                                      << untouched << start;
        QTest::newRow("today's appointment stays the pet's")
            << kToday << "09:00  Max\r\n" << "" << "09:00  Max" << int(vb::Yes) << "No hay citas"
            << QStringList{later, "12/12/2026 09:00", later, "Null"} << start;
        // A pet is never judged by a name it may not carry: without one of that name, nobody's
        // appointment changes.
        QTest::newRow("one pet at that time, not named")
            << kLater << "09:00  Kira\r\n" << "" << "09:00  Kira" << int(vb::Yes) << "No hay citas" << untouched
            << start;
        // Here the time fits Luna and Rex, both at 20/12/2026 10:00, and neither is called Kira,
        // so both keep their appointments.
        QTest::newRow("two pets at that time, neither named")
            << kLater << "10:00  Kira\r\n" << "" << "10:00  Kira" << int(vb::Yes) << "No hay citas" << untouched << start;
    }
    void cancelling()
    {
        QFETCH(QDate, day);
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(QString, named);
        QFETCH(int, answer);
        QFETCH(QString, citas);
        QFETCH(QStringList, next);
        QFETCH(QString, keys);
        storeDay(day, stored);
        // Max's appointment follows the day under test, so his line agrees with it both for kLater
        // and for kToday. The other pets keep the 20th in every case.
        const QString prox = day.toString(QStringLiteral("dd/MM/yyyy"));
        addPet(QStringLiteral("Luna"), QStringLiteral("20/12/2026 10:00"));
        addPet(QStringLiteral("Max"), prox + QStringLiteral(" 09:00"));
        addPet(QStringLiteral("Rex"), QStringLiteral("20/12/2026 10:00"));
        addPet(QStringLiteral("Toby"));
        MainPetView pets(QStringLiteral("Max"));
        runAgenda(
            [&](FrmAgenda* agenda) {
                clickDay(Inside(agenda)->Calendar, day);
                SimpleCombo* list = Inside(agenda)->cboCitasAplicadas;
                QVERIFY(!Inside(agenda)->cmdCancelaCita->isEnabled());
                if (typed.isEmpty()) {
                    QListWidget* lines = list->listPart();
                    const auto found = lines->findItems(named, Qt::MatchExactly);
                    QCOMPARE(found.size(), 1);
                    // A real click on the line, at the middle of its rectangle. visualItemRect
                    // gives viewport coordinates, so the click goes to the viewport and not to the
                    // list widget.
                    QTest::mouseClick(lines->viewport(), Qt::LeftButton, {}, lines->visualItemRect(found[0]).center());
                } else {
                    typeIntoList(list, typed);
                }
                QVERIFY(Inside(agenda)->cmdCancelaCita->isEnabled());
                mirvotest::boxes().expectMessage(kCancelQuestion.arg(named), answer);
                // Of all the data rows only "no such line" has the same text in both columns: a
                // picked line leaves `typed` empty, and "10:00" is shorter than the line the
                // question names.
                if (answer == vb::Yes && named == typed)
                    mirvotest::boxes().expectMessage(QStringLiteral("Esa cita no existe."));
                QTest::mouseClick(Inside(agenda)->cmdCancelaCita, Qt::LeftButton);
                const QList<RecordedBox>& shown = mirvotest::boxes().shown();
                QCOMPARE(shown.first().title, QStringLiteral("Editando citas"));
                QCOMPARE(shown.first().style, vb::YesNo | vb::Critical);
                // The second box has a title with a leading space, unlike the "Aviso" of a refused
                // booking. With a single box, first and last are the same one.
                QCOMPARE(shown.last().title, shown.size() > 1 ? QStringLiteral(" Aviso") : QStringLiteral("Editando citas"));
                QCOMPARE(enabledKeys(agenda), keys);
                // After No the list may keep the chosen line, so its text and button are checked
                // only after Yes. That includes the line that does not exist: the list must go
                // back to the prompt there too.
                if (answer == vb::Yes) {
                    QCOMPARE(items(list), agenda::CitaLines(citas));
                    QCOMPARE(list->Text(), citas == agenda::NoCitas ? agenda::NoCitas : agenda::CitasPrompt);
                    QVERIFY(!Inside(agenda)->cmdCancelaCita->isEnabled());
                }
                // The main window still stands on its pet.
                QCOMPARE(pets.currentPet(), QStringLiteral("Max"));
                pressKey(agenda, "Cancelar");
            },
            pets.view.get());
        // With the last line cancelled the day shows the placeholder while the window is open, but
        // after closing there is no row, and citasOf gives an empty string.
        QCOMPARE(citasOf(day), citas == agenda::NoCitas ? QString() : citas);
        QStringList expected;
        const QStringList names{"Luna", "Max", "Rex", "Toby"};
        for (int i = 0; i < names.size(); ++i)
            expected << names[i] + QLatin1Char('|') + next[i];
        QCOMPARE(nextAppointments(), expected);
    }

    // Rex and Luna both had 09:00 on the 20th; Rex was given the 21st at 10:00 since. Cancelling
    // Rex's 09:00 line leaves Luna's next appointment, and a line another workstation removed
    // after this one showed the day removes nothing and clears nothing.
    void cancellingLeavesOtherPetsAppointments_data()
    {
        QTest::addColumn<bool>("searchList");
        QTest::addColumn<bool>("goneMeanwhile");
        QTest::newRow("day list") << false << false;
        QTest::newRow("day list, line removed elsewhere") << false << true;
        QTest::newRow("search list") << true << false;
        QTest::newRow("search list, line removed elsewhere") << true << true;
    }
    void cancellingLeavesOtherPetsAppointments()
    {
        QFETCH(bool, searchList);
        QFETCH(bool, goneMeanwhile);
        const QDate dayAfter = kLater.addDays(1);
        storeDay(kLater, QStringLiteral("09:00  Luna\r\n09:00  Rex\r\n"));
        storeDay(dayAfter, QStringLiteral("10:00  Rex\r\n"));
        addPet(QStringLiteral("Luna"), QStringLiteral("20/12/2026 09:00"));
        // Rex's next appointment differs from the line to be cancelled, 20/12 at 09:00, in day and
        // hour. The name alone would match it, so it may be cleared only when name, day and time
        // all agree.
        addPet(QStringLiteral("Rex"), QStringLiteral("21/12/2026 10:00"));
        MainPetView pets(QStringLiteral("Rex"));
        runAgenda(
            [&](FrmAgenda* agenda) {
                clickDay(Inside(agenda)->Calendar, kLater);
                if (searchList) pressKey(agenda, "Buscar");
                SimpleCombo* list = searchList ? Inside(agenda)->cboDepurarCitas : Inside(agenda)->cboCitasAplicadas;
                QCOMPARE(items(list), QStringList({QStringLiteral("09:00  Luna"), QStringLiteral("09:00  Rex")}));
                // Done after the list was filled, so the list still offers a line that is no
                // longer stored, and the user can choose it.
                if (goneMeanwhile) {
                    dao::DatabasePtr other = dao::OpenDatabase(Prog().MainDbPath);
                    other->Execute(QStringLiteral("UPDATE Agenda SET Citas = ? WHERE Fecha = ?"), 0,
                                   {QStringLiteral("09:00  Luna\r\n"), kLater});
                    other->Close();
                }
                QListWidget* lines = list->listPart();
                // Item 1 is Rex's line, as the comparison above has made sure. Luna's, at the same
                // time, stands before it.
                QTest::mouseClick(lines->viewport(), Qt::LeftButton, {}, lines->visualItemRect(lines->item(1)).center());
                mirvotest::boxes().expectMessage(QStringLiteral("Las citas canceladas no pueden recuperarse.\r\n09:00  Rex\r\n*"),
                                                 vb::Yes);
                if (goneMeanwhile) mirvotest::boxes().expectMessage(QStringLiteral("Esa cita no existe."));
                QTest::mouseClick(searchList ? Inside(agenda)->cmdDelete : Inside(agenda)->cmdCancelaCita, Qt::LeftButton);
                // The list shows the day as stored.
                QCOMPARE(items(list), QStringList({QStringLiteral("09:00  Luna")}));
                pressKey(agenda, "Cancelar");
            },
            pets.view.get());
        QCOMPARE(citasOf(kLater), QStringLiteral("09:00  Luna\r\n"));
        QCOMPARE(citasOf(dayAfter), QStringLiteral("10:00  Rex\r\n"));
        QCOMPARE(nextAppointments(),
                 QStringList({QStringLiteral("Luna|20/12/2026 09:00"), QStringLiteral("Rex|21/12/2026 10:00")}));
    }

    // Handed a name no pet carries (a prescription's name typed anew), the window still books
    // under its pet's stored name: a line of a name no pet carries now changes nobody's next
    // appointment.
    void aLineOfANameNoPetCarriesChangesNobody()
    {
        storeDay(kLater, QStringLiteral("09:00  Kira\r\n09:00  Maxi\r\n"));
        addPet(QStringLiteral("Luna"), QStringLiteral("20/12/2026 09:00"));
        addPet(QStringLiteral("Max"), QStringLiteral("20/12/2026 09:00"));
        MainPetView pets(QStringLiteral("Max"));
        // A new window is opened for each line. In the second round the handed name "Maxi" equals
        // the name in the line, and Max, the window's pet, has an appointment at that very time;
        // it must still not be cleared.
        for (const QString& line : {QStringLiteral("09:00  Kira"), QStringLiteral("09:00  Maxi")}) {
            runAgenda(
                [&](FrmAgenda* agenda) {
                    clickDay(Inside(agenda)->Calendar, kLater);
                    // The index is looked up in each round, because the lines move: 09:00 Maxi is
                    // at 1 in the first window and at 0 once Kira's line is gone.
                    Inside(agenda)->cboCitasAplicadas->setListIndex(items(Inside(agenda)->cboCitasAplicadas).indexOf(line));
                    mirvotest::boxes().expectMessage(kCancelQuestion.arg(line), vb::Yes);
                    QTest::mouseClick(Inside(agenda)->cmdCancelaCita, Qt::LeftButton);
                    pressKey(agenda, "Cancelar");
                },
                pets.view.get(), QStringLiteral("Maxi"));
            QCOMPARE(nextAppointments(), QStringList({QStringLiteral("Luna|20/12/2026 09:00"),
                                                      QStringLiteral("Max|20/12/2026 09:00")}));
        }
    }

    // The pet's own line cancelled gives the exits back as before the booking.
    void cancellingTheOwnLineGivesCancelarBack()
    {
        addPet(QStringLiteral("Rex"));
        MainPetView pets(QStringLiteral("Rex"));
        runAgenda(
            [&](FrmAgenda* agenda) {
                book(agenda, QStringLiteral("12"), QStringLiteral("00"));
                QCOMPARE(enabledKeys(agenda), QStringLiteral("Buscar Salir"));
                Inside(agenda)->cboCitasAplicadas->setListIndex(0);
                mirvotest::boxes().expectMessage(kCancelQuestion.arg(QStringLiteral("12:00  Rex")), vb::Yes);
                QTest::mouseClick(Inside(agenda)->cmdCancelaCita, Qt::LeftButton);
                QCOMPARE(enabledKeys(agenda), QStringLiteral("Buscar Cancelar"));
                QCOMPARE(Inside(agenda)->cboCitasAplicadas->Text(), agenda::NoCitas);
                pressKey(agenda, "Cancelar");
            },
            pets.view.get());
        // The booking and its cancellation leave nothing stored: the day's only line is gone, and
        // so is the placeholder after closing.
        QCOMPARE(storedDays(), QStringList());
    }

    // A list that gets the focus back (a box closed over it, or the calendar's day shown anew)
    // shows no line chosen, and its keys stay off until the user picks a line.
    void theFocusBackPicksNoLine_data()
    {
        QTest::addColumn<QString>("after");
        QTest::newRow("a day shown") << "day";
        QTest::newRow("a booking") << "booking";
        QTest::newRow("a cancellation in the day list") << "day list";
        QTest::newRow("a cancellation in the search list") << "search list";
    }
    void theFocusBackPicksNoLine()
    {
        QFETCH(QString, after);
        storeDay(kLater, QStringLiteral("09:00  Rex\r\n09:30  Luna\r\n10:00  Toby\r\n"));
        for (const char* pet : {"Luna", "Rex", "Toby"})
            addPet(QLatin1String(pet));
        MainPetView pets(QStringLiteral("Rex"));
        runAgenda(
            [&](FrmAgenda* agenda) {
                clickDay(Inside(agenda)->Calendar, kLater);
                const bool search = after == QLatin1String("search list");
                if (search) pressKey(agenda, "Buscar");
                SimpleCombo* list = search ? Inside(agenda)->cboDepurarCitas : Inside(agenda)->cboCitasAplicadas;
                QPushButton* cancel = search ? Inside(agenda)->cmdDelete : Inside(agenda)->cmdCancelaCita;
                QPushButton* showPet = search ? Inside(agenda)->cmdShowIDSearch : Inside(agenda)->cmdShowID;
                QListWidget* lines = list->listPart();
                // A line is picked first, so that there is a choice to lose and the two buttons
                // are seen to be on. Without this the final checks could pass on a list that had
                // been untouched from the start.
                QTest::mouseClick(lines->viewport(), Qt::LeftButton, {}, lines->visualItemRect(lines->item(0)).center());
                QCOMPARE(list->Text(), QStringLiteral("09:00  Rex"));
                QVERIFY(cancel->isEnabled() && showPet->isEnabled());
                if (after == QLatin1String("day")) {
                    clickDay(Inside(agenda)->Calendar, kLater);
                } else if (after == QLatin1String("booking")) {
                    book(agenda, QStringLiteral("11"), QStringLiteral("00"));
                } else {
                    mirvotest::boxes().expectMessage(QStringLiteral("Las citas canceladas no pueden recuperarse.*"), vb::Yes);
                    QTest::mouseClick(cancel, Qt::LeftButton);
                    // One of the three lines is gone, which shows that the cancellation was
                    // carried out and the list filled anew before the focus comes back.
                    QCOMPARE(list->ListCount(), 2);
                }
                // A Qt item view that gets the focus without a current item may make its first row
                // current by itself. That would look like a choice of the user and turn the
                // buttons on for a line nobody picked.
                mirvotest::focusBack(lines);
                QCOMPARE(list->ListIndex(), -1);
                QCOMPARE(lines->currentRow(), -1);
                QVERIFY(lines->selectedItems().isEmpty());
                QVERIFY(!cancel->isEnabled());
                QVERIFY(!showPet->isEnabled());
                // Closed directly and not by a toolbar key, since the exit enabled at this point
                // depends on the case: "Salir" after the booking, "Cancelar" after the others.
                agenda->close();
            },
            pets.view.get());
    }
};

// Two workstations give and cancel appointments on one day at once: every line given stays
// and every line cancelled goes.
class AgendaRaceTest : public QObject {
    Q_OBJECT
private slots:
    void twoWorkstationsOnOneDay()
    {
        SetClockForTests(QDateTime(kToday, QTime(10, 0)));
        makeDatabase();
        addPet(QStringLiteral("PetA"));
        addPet(QStringLiteral("PetB"));
        // With 20 lines each, the numbers 2, 5, 8, 11, 14 and 17 are cancelled again, which leaves
        // 14 for each worker and 28 in the day.
        const int perProcess = 20;
        // The name must be that of the worker class below. Each worker process works as "A" or
        // "B", and these letters also end the names of the two pets added above.
        QCOMPARE(workers::runTwoWorkers("AgendaWorker", perProcess), 0);
        QStringList expected;
        for (const char* name : {"A", "B"})
            for (int i = 0; i < perProcess; ++i)
                if (!cancelledInRace(i)) expected << raceLine(QLatin1String(name), i);
        // The hours have two digits, so sorting as text is sorting by time. The stored lines are
        // compared as they stand, unsorted, so the row must also have kept its order under the
        // mixed writes.
        expected.sort();
        QStringList stored = agenda::CitaLines(citasOf(kLater));
        QCOMPARE(stored, expected);
        // Only the day with appointments is left.
        QCOMPARE(storedDays().size(), 1);
        // This class does not derive from AgendaTest, so it gives the clock back itself; a null
        // date and time ends the fixed one.
        SetClockForTests(QDateTime());
    }

public:
    // Worker A books the morning hours, B the afternoon ones, every five minutes.
    static QString raceLine(const QString& worker, int i)
    {
        // Twelve steps of five minutes fill an hour. For i = 13, A gets 0 + 1 and 1 * 5, "01:05
        // PetA", and B gets "13:05  PetB". The two never share a time as long as i stays below
        // 144, so no same-time question comes up in the race.
        const int hour = (worker == QLatin1String("A") ? 0 : 12) + i / 12;
        return QStringLiteral("%1:%2  Pet%3").arg(hour, 2, 10, QLatin1Char('0')).arg(i % 12 * 5, 2, 10, QLatin1Char('0')).arg(worker);
    }
    // The last of every three: 2, 5, 8 and so on. The parent works out the expected day with it
    // and the worker decides with it what to cancel, so both must use this one function.
    static bool cancelledInRace(int i) { return i % 3 == 2; }
};

// The worker side: runs only inside a process started by AgendaRaceTest.
class AgendaWorker : public QObject {
    Q_OBJECT
private slots:
    void bookAndCancel()
    {
        // The class is part of the ordinary test run as well, where there is no race home, and is
        // skipped there without touching the program state.
        if (!enterWorkerHome()) QSKIP("runs only as a worker of AgendaRaceTest");
        const int count = qEnvironmentVariableIntValue(workers::kRaceCount);
        const QString name = qEnvironmentVariable(workers::kRaceName);
        MainPetView pets(QStringLiteral("Pet") + name);
        // Waits until both workers may start, with the preparations already done, so that their
        // bookings overlap as much as possible.
        workers::waitForGo();
        runAgenda(
            [&](FrmAgenda* agenda) {
                clickDay(Inside(agenda)->Calendar, kLater);
                for (int i = 0; i < count; ++i) {
                    const QString line = AgendaRaceTest::raceLine(name, i);
                    // Cuts the line back into its parts: "01:05  PetA" gives "01" and "05".
                    book(agenda, line.left(2), line.mid(3, 2));
                    // Only the worker's own line is asked for. The list is filled from the stored
                    // day and may hold any number of the other worker's lines by now.
                    QVERIFY2(items(Inside(agenda)->cboCitasAplicadas).contains(line), qPrintable(line));
                    if (!AgendaRaceTest::cancelledInRace(i)) continue;
                    // The line is set as text and not by its index, since lines from the other
                    // worker can move it at each refill.
                    Inside(agenda)->cboCitasAplicadas->setText(line);
                    mirvotest::boxes().expectMessage(kCancelQuestion.arg(line), vb::Yes);
                    QTest::mouseClick(Inside(agenda)->cmdCancelaCita, Qt::LeftButton);
                    QVERIFY2(!items(Inside(agenda)->cboCitasAplicadas).contains(line), qPrintable(line));
                }
                agenda->close();
            },
            pets.view.get(), QStringLiteral("Pet") + name);
        std::printf("moved=0\n");
        std::fflush(stdout);
    }
};

// Another workstation gives a pet the same time on the day this one shows, after this one
// loaded the day: the booking still asks the same-time question, about the day as stored.
class SameTimeElsewhereTest : public agendafixture::AgendaTest {
    Q_OBJECT
private slots:
    void init()
    {
        AgendaTest::init();
        makeDatabase();
        addPet(QStringLiteral("Luna"));
        addPet(QStringLiteral("Rex"));
    }
    void cleanup()
    {
        // Worker processes inherit the environment, so the answer is removed before another test
        // starts workers of its own.
        qunsetenv(kAnswer);
        AgendaTest::cleanup();
    }

    void theStoredDayIsAsked_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("citas");
        QTest::newRow("Yes") << int(vb::Yes) << "09:30  Luna\r\n09:30  Rex\r\n";
        QTest::newRow("No") << int(vb::No) << "09:30  Luna\r\n";
    }
    void theStoredDayIsAsked()
    {
        QFETCH(int, answer);
        QFETCH(QString, citas);
        // The workers are separate processes and cannot see this test's data row, so the answer
        // travels in the environment. It has to be set before they are started.
        qputenv(kAnswer, QByteArray::number(answer));
        QCOMPARE(workers::runTwoWorkers("SameTimeWorker", 1), 0);
        QCOMPARE(citasOf(kLater), citas);
        // Luna's appointment is there in both cases, since the other workstation's booking is
        // finished before the question comes up. Rex gets one only with Yes.
        QCOMPARE(nextAppointments(), QStringList({QStringLiteral("Luna|20/12/2026 09:30"),
                                                  answer == vb::Yes ? QStringLiteral("Rex|20/12/2026 09:30")
                                                                    : QStringLiteral("Rex|Null")}));
    }

public:
    // Public because SameTimeWorker reads the variable under this name; both sides must use the
    // same one.
    static constexpr const char* kAnswer = "MIRVO_SAMETIME_ANSWER";
};

// The worker side: A shows the day, B books 09:30 for Luna, then A books 09:30 for Rex.
class SameTimeWorker : public QObject {
    Q_OBJECT
private slots:
    void bookTheSameTime()
    {
        if (!enterWorkerHome()) QSKIP("runs only as a worker of SameTimeElsewhereTest");
        const QString name = qEnvironmentVariable(workers::kRaceName);
        // The path of the go file serves as the stem for two more files, "-shown" and "-booked",
        // by which the two processes take turns. Their existence is the whole message; nothing is
        // written into them.
        const QString flags = qEnvironmentVariable(workers::kRaceGo);
        const int answer = qEnvironmentVariableIntValue(SameTimeElsewhereTest::kAnswer);
        const bool first = name == QLatin1String("A");
        const QString pet = first ? QStringLiteral("Rex") : QStringLiteral("Luna");
        MainPetView pets(pet);
        workers::waitForGo();
        // B does not even open its window until A has shown the empty day, so B's line is certain
        // to be new to A.
        if (!first) QVERIFY(workers::waitForFile(flags + QStringLiteral("-shown")));
        runAgenda(
            [&](FrmAgenda* agenda) {
                clickDay(Inside(agenda)->Calendar, kLater);
                if (first) {
                    QCOMPARE(Inside(agenda)->cboCitasAplicadas->Text(), agenda::NoCitas);
                    // Must come before the wait for "-booked": B starts only when this file is
                    // there, and if A waited first, each would be waiting for the other.
                    QFile(flags + QStringLiteral("-shown")).open(QIODevice::WriteOnly);
                    QVERIFY(workers::waitForFile(flags + QStringLiteral("-booked")));
                    // Only A expects a box. B books on a day that is still empty and must get
                    // through without one, as the count after the booking checks.
                    mirvotest::boxes().expectMessage(
                        QStringLiteral("Para esa hora ya existe una mascota citada.\r\n¿Desea anotarlo para la misma hora?"),
                        answer);
                }
                book(agenda, QStringLiteral("09"), QStringLiteral("30"));
                QCOMPARE(mirvotest::boxes().shown().size(), first ? 1 : 0);
                // The list shows the day as stored.
                QCOMPARE(items(Inside(agenda)->cboCitasAplicadas), agenda::CitaLines(citasOf(kLater)));
                agenda->close();
            },
            pets.view.get(), pet);
        // Created after runAgenda has returned, so B's window is closed and its line and Luna's
        // next appointment are stored by the time A goes on to book.
        if (!first) QFile(flags + QStringLiteral("-booked")).open(QIODevice::WriteOnly);
        std::printf("moved=0\n");
        std::fflush(stdout);
    }
};

// The worker classes are registered next to the tests that start them. A plain run therefore comes
// to them too, and they skip themselves there.
MIRVO_TEST_CLASS(BookingTest)
MIRVO_TEST_CLASS(AgendaRaceTest)
MIRVO_TEST_CLASS(AgendaWorker)
MIRVO_TEST_CLASS(SameTimeElsewhereTest)
MIRVO_TEST_CLASS(SameTimeWorker)
#include "tst_booking.moc"
