#pragma once
// The appointment book as the agenda's tests set it up and read it back: the clinical database
// with its Agenda rows and pets, the main window's pet view, and the open window.
#include "agenda/frmagenda.h"

#include "core/globals.h"
#include "datastore/schema.h"
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/simplecombo.h"
#include "platform/sys/clock.h"
#include "support/agendawindowaccess.h"
#include "support/dbrows.h"
#include "support/programtest.h"
#include "support/testenv.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <functional>
#include <memory>

namespace agendafixture {
inline const QDate kToday(2026, 12, 12);

// A fresh program for each test function on the agenda's day (kToday, 10:00); no database is
// left open after it, the program's own connection included.
class AgendaTest : public mirvotest::ProgramTest {
    Q_OBJECT
protected slots:
    void init()
    {
        ProgramTest::init();
        SetClockForTests(QDateTime(kToday, QTime(10, 0)));
    }
    void cleanup()
    {
        Prog().MainDb.reset();
        ProgramTest::cleanup();
    }
};

inline void makeDatabase()
{
    Prog().MainDbPath = AppFolder() + QStringLiteral("MIRVODAT.MDB");
    CreateMainDbase();
}

// Day rows as another workstation left them; a null QVariant stores Null.
inline void storeDay(const QDate& day, const QVariant& citas)
{
    dao::DatabasePtr db = dao::OpenDatabase(Prog().MainDbPath);
    db->Execute(QStringLiteral("INSERT INTO Agenda (Fecha, Citas) VALUES (?, ?)"), 0, {day, citas});
    db->Close();
}

inline QStringList storedDays()
{
    QStringList days;
    for (const QString& row : mirvotest::rowsOf(Prog().MainDbPath, QStringLiteral("SELECT Fecha, Citas FROM Agenda ORDER BY Fecha")))
        days << QDateTime::fromString(row.section(QLatin1Char('|'), 0, 0), Qt::ISODate).date().toString(Qt::ISODate) +
                    QLatin1Char('|') + row.section(QLatin1Char('|'), 1);
    return days;
}

inline QStringList items(const SimpleCombo* combo)
{
    QStringList out;
    for (int i = 0; i < combo->ListCount(); ++i)
        out << combo->List(i);
    return out;
}

inline QStringList items(const QComboBox* combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// The toolbar keys enabled, in toolbar order.
inline QString enabledKeys(const FrmAgenda* agenda)
{
    QStringList on;
    for (const char* key : {"Citas", "Buscar", "Cancelar", "Salir"})
        if (Inside(agenda).toolbarButton(QLatin1String(key))->isEnabled()) on << QLatin1String(key);
    return on.join(QLatin1Char(' '));
}

inline void clickDay(QCalendarWidget* calendar, const QDate& day)
{
    calendar->setSelectedDate(day);
    auto* days = calendar->findChild<QAbstractItemView*>();
    QTest::mouseClick(days->viewport(), Qt::LeftButton, {}, days->visualRect(days->currentIndex()).center());
}

// Picks an entry of a drop-down list as the user does.
inline void pick(QComboBox* list, const QString& text)
{
    QTest::keyClicks(list, text);
    QCOMPARE(list->currentText(), text);
}

// Opens the agenda for `pet` (Rex unless told), the main window's pet view standing on
// `petView` (the agenda's pet, by its key); `step` works in the open window and closes it with a key.
inline void runAgenda(const std::function<void(FrmAgenda*)>& step, DataControl* petView = nullptr,
                      const QString& pet = QStringLiteral("Rex"), const ShowPetIdentification& showPetId = {})
{
    Prog().CurrentPetName = pet;
    mirvotest::windows().expect(QStringLiteral("frmAgenda"), [&](QDialog* dialog) {
        auto* agenda = qobject_cast<FrmAgenda*>(dialog);
        QVERIFY(agenda);
        step(agenda);
    });
    std::optional<long> key;
    if (petView && petView->Recordset() && petView->Recordset()->HasCurrent())
        key = long(petView->Recordset()->Value(QStringLiteral("IDPac")).toLongLong());
    ShowAgenda(key, petView, showPetId, nullptr);
    QVERIFY(mirvotest::windows().pending().isEmpty());
}

// A pet as the pets view left it; returns its key.
inline QVariant addPet(const QString& name, const QVariant& proxCita = QVariant())
{
    dao::DatabasePtr db = dao::OpenDatabase(Prog().MainDbPath);
    db->Execute(QStringLiteral("INSERT INTO Identificacion (Mascotas, ProxCita) VALUES (?, ?)"), 0, {name, proxCita});
    const QStringList key = mirvotest::rows(db, QStringLiteral("SELECT MAX(IDPac) FROM Identificacion"));
    db->Close();
    return key.value(0).toInt();
}

// Every pet's next appointment, "name|ProxCita" in name order.
inline QStringList nextAppointments()
{
    return mirvotest::rowsOf(Prog().MainDbPath, QStringLiteral("SELECT Mascotas, ProxCita FROM Identificacion ORDER BY Mascotas"));
}

// The stored text of one day (empty when the day has no row).
inline QString citasOf(const QDate& day)
{
    for (const QString& row : storedDays())
        if (row.startsWith(day.toString(Qt::ISODate) + QLatin1Char('|'))) return row.section(QLatin1Char('|'), 1);
    return QString();
}

// The main window's database and its pet view standing on one pet, as the Agenda key leaves them.
struct MainPetView {
    std::unique_ptr<DataControl> view = std::make_unique<DataControl>();

    explicit MainPetView(const QString& pet)
    {
        Prog().MainDb = dao::OpenDatabase(Prog().MainDbPath);
        view->setDatabaseName(Prog().MainDbPath);
        view->setDatabase(Prog().MainDb);
        view->setRecordSource(QStringLiteral("SELECT * FROM Identificacion ORDER BY Mascotas"));
        view->Refresh();
        view->Recordset()->FindFirst(QStringLiteral("Mascotas = ?"), {pet});
    }
    ~MainPetView()
    {
        view.reset();
        if (Prog().MainDb) Prog().MainDb->Close();
        Prog().MainDb.reset();
    }
    QString currentPet() const { return view->Recordset()->Value(QStringLiteral("Mascotas")).toString(); }
};

// Picks a time in the hour and minute lists and presses "Guardar cita".
inline void book(FrmAgenda* agenda, const QString& hour, const QString& minute)
{
    Inside(agenda)->cboHora->setCurrentText(hour);
    emit Inside(agenda)->cboHora->activated(Inside(agenda)->cboHora->currentIndex());
    Inside(agenda)->cboMin->setCurrentText(minute);
    emit Inside(agenda)->cboMin->activated(Inside(agenda)->cboMin->currentIndex());
    QTest::mouseClick(Inside(agenda)->cmdSetAppoiment, Qt::LeftButton);
}

// Types over the edit line of a list of appointment lines.
inline void typeIntoList(SimpleCombo* list, const QString& text)
{
    list->textPart()->selectAll();
    QTest::keyClicks(list->textPart(), text);
}

inline void pressKey(FrmAgenda* agenda, const char* key)
{
    QTest::mouseClick(Inside(agenda).toolbarWidget(QLatin1String(key)), Qt::LeftButton);
}
} // namespace agendafixture
