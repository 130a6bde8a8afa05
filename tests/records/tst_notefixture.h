#pragma once
// The fixture of the main-window tests: databases made ahead of the start with pets and their
// notes, the program started through its welcome window, a pet shown and its notes opened with
// the toolbar's Hist key, and the stored notes read back.
#include "records/frmhistoria.h"
#include "support/mainwindowaccess.h"
#include "records/programrun.h"

#include "core/globals.h"
#include "datastore/schema.h"
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "platform/ui/boxes.h"
#include "support/programtest.h"
#include "support/testenv.h"

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace notefixture {

struct Note {
    long id;
    long pet;
    QDate date;
    QString time;
    QString body; // plain text, stored as both Historia and HistoriaT
    QString dx;
    QString tto;
    QString images = QString();
};

inline const QString kClosing = QStringLiteral("Siempre que cierre el programa, espere a que\r\naparezca este mensaje "
                                               "antes de cerrar la tapa\r\ndel portátil o antes de apagar el equipo.");
// The question on leaving a note with changes.
inline const QString kAskNote =
    QStringLiteral("¿Desea guardar los cambios efectuados a la historia o nota de consulta de esta mascota?.");
// The same question when the notes' record view asks (a pick in the date list).
inline const QString kAskNoteLeaving = QStringLiteral("¿Desea guardar los cambios efectuados en esta nota de consulta?.");

// Both databases with these pets (IDPac 1, 2, ... in order; an optional alert each) and notes.
inline void makeDatabases(const QStringList& pets, const QList<Note>& notes, const QStringList& alerts = {})
{
    Prog().MainDbPath = AppFolder() + QStringLiteral("MIRVODAT.MDB");
    Prog().FarmacosDbPath = AppFolder() + QStringLiteral("FARMACOS.MDB");
    EnsureDatabases();
    {
        dao::DatabasePtr db = dao::OpenDatabase(Prog().MainDbPath);
        for (int i = 0; i < pets.size(); ++i)
            db->Execute(QStringLiteral("INSERT INTO Identificacion (Mascotas, Propietario, BirthDate, Aviso) "
                                       "VALUES (?, ?, ?, ?)"),
                        0,
                        {pets[i], QStringLiteral("Dueño de ") + pets[i], QDate(2020, 1, 15),
                         alerts.value(i).isEmpty() ? QVariant() : QVariant(alerts.value(i))});
        for (const Note& n : notes)
            db->Execute(QStringLiteral("INSERT INTO Historias (IDHistoria, IDPac, FechaDeLaHistoria, "
                                       "HoraDeLaHistoria, Historia, HistoriaT, Diagnostico, Tratamiento, Imagenes, "
                                       "NoDepurable, PrimeraVez) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, False, False)"),
                        0,
                        {qlonglong(n.id), qlonglong(n.pet), n.date, n.time, n.body, n.body, n.dx, n.tto,
                         n.images.isNull() ? QVariant() : QVariant(n.images)});
        db->Close();
    }
    CloseAllDAO();
    QFile::copy(Prog().MainDbPath, AppFolder() + QStringLiteral("MIRVODAT.CPY"));
    QFile::copy(Prog().FarmacosDbPath, AppFolder() + QStringLiteral("FARMACOS.CPY"));
    ResetProgramState();
}

// Luna's notes as an older file or another tool may have left them, written straight into the
// file: two whose date and time read as such (D6 on 28/02/2026 at "9:05", D1 on 02/03/2026 at
// 10:00) and six that the program lists as stored, after those: D2 with no date, D8 on the date
// stored as the text "02/03/2026" at 11:00, D3 with no time, D4 at "99:99", D5 at "1O:3O"
// (letter O), D7 on the date text "31/02/2026". The view, ordered by date (none first, texts
// as texts) and time text, holds them as D2 D8 D6 D3 D4 D1 D5 D7.
inline void makeOddlyDatedNotes()
{
    makeDatabases({QStringLiteral("Luna")},
                  {{1, 1, QDate(2026, 3, 2), QStringLiteral("10:00"), QStringLiteral("N1"), QStringLiteral("D1"),
                    QStringLiteral("T1")},
                   {2, 1, QDate(2026, 3, 4), QStringLiteral("09:00"), QStringLiteral("N2"), QStringLiteral("D2"),
                    QStringLiteral("T2")},
                   {3, 1, QDate(2026, 3, 1), QString(""), QStringLiteral("N3"), QStringLiteral("D3"), QStringLiteral("T3")},
                   {4, 1, QDate(2026, 3, 1), QStringLiteral("99:99"), QStringLiteral("N4"), QStringLiteral("D4"),
                    QStringLiteral("T4")},
                   {5, 1, QDate(2026, 3, 3), QStringLiteral("1O:3O"), QStringLiteral("N5"), QStringLiteral("D5"),
                    QStringLiteral("T5")},
                   {6, 1, QDate(2026, 2, 28), QStringLiteral("9:05"), QStringLiteral("N6"), QStringLiteral("D6"),
                    QStringLiteral("T6")},
                   {7, 1, QDate(2026, 3, 5), QStringLiteral("08:00"), QStringLiteral("N7"), QStringLiteral("D7"),
                    QStringLiteral("T7")},
                   {8, 1, QDate(2026, 3, 6), QStringLiteral("11:00"), QStringLiteral("N8"), QStringLiteral("D8"),
                    QStringLiteral("T8")}});
    dao::DatabasePtr db = dao::OpenDatabase(AppFolder() + QStringLiteral("MIRVODAT.MDB"));
    db->Execute(QStringLiteral("UPDATE Historias SET FechaDeLaHistoria = Null WHERE IDHistoria = 2"));
    db->Execute(QStringLiteral("UPDATE Historias SET FechaDeLaHistoria = '31/02/2026' WHERE IDHistoria = 7"));
    db->Execute(QStringLiteral("UPDATE Historias SET FechaDeLaHistoria = '02/03/2026' WHERE IDHistoria = 8"));
    db->Close();
    CloseAllDAO();
}

// Types text into a widget as the keyboard would, one character at a time. Characters outside
// ASCII go as key events carrying their text (QTest's own typing takes ASCII only).
inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            QTest::keyClick(widget, Qt::Key_Return);
        } else if (c.unicode() < 128) {
            QTest::keyClick(widget, c.toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// Starts the program (welcome window, full access) and makes its window the active one.
inline FrmHistoria* start()
{
    mirvotest::windows().expect(QStringLiteral("frmWellcome"), [](QDialog* dialog) {
        auto* button = dialog->findChild<QPushButton*>(QStringLiteral("cmdCP"));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    });
    if (FormInitialize() != StartResult::Running) return nullptr;
    FrmHistoria* w = MainWindow();
    QApplication::setActiveWindow(w);
    return w;
}

// Each test function starts on a fresh program with no main window and no database open, and
// leaves none behind. `w` is the main window a test started.
class MainWindowFixture : public mirvotest::ProgramTest {
    Q_OBJECT
protected:
    FrmHistoria* w = nullptr;

    // Starts the program on the databases made; false when it did not start.
    [[nodiscard]] bool startProgram()
    {
        w = start();
        return w != nullptr;
    }
    // Both databases with these pets and notes (makeDatabases), then the program started.
    [[nodiscard]] bool startProgram(const QStringList& pets, const QList<Note>& notes = {},
                                    const QStringList& alerts = {})
    {
        makeDatabases(pets, notes, alerts);
        return startProgram();
    }
    // Moves through the pets view with its Next key until `name` is shown.
    void showPet(const QString& name)
    {
        while (Inside(w)->txtAnimalName->text() != name) {
            const QString before = Inside(w)->txtAnimalName->text();
            click(Inside(w)->cmdNextID);
            QVERIFY2(Inside(w)->txtAnimalName->text() != before, qPrintable(name));
        }
    }
    // Opens the notes of the pet shown with the toolbar's Hist key (a pet without notes starts
    // a new one).
    void openNotes() { w->Toolbar_ButtonClick(QStringLiteral("Hist")); }
    void openNotesOf(const QString& pet)
    {
        showPet(pet);
        openNotes();
        QCOMPARE(Inside(w)->lblNameHist->text(), pet);
    }
    static void click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // Clicks the button of that object name in a window.
    static void click(QWidget* window, const char* button)
    {
        auto* found = window->findChild<QPushButton*>(QLatin1String(button));
        QVERIFY2(found, button);
        click(found);
    }
    bool keyEnabled(const char* key) const { return Inside(w).toolbarButton(QLatin1String(key))->isEnabled(); }

protected slots:
    void init()
    {
        DestroyMainWindow();
        ProgramTest::init();
    }
    void cleanup()
    {
        DestroyMainWindow();
        w = nullptr;
        ProgramTest::cleanup();
    }
};

// Leaves through the toolbar's Exit, answering the exit question, and ends the program.
inline void exitProgram()
{
    mirvotest::boxes().expectMessage(QStringLiteral("¿Desea salir del programa?"), vb::Yes);
    MainWindow()->Toolbar_ButtonClick(QStringLiteral("Exit"));
    mirvotest::boxes().expectMessage(kClosing);
    FormTerminate();
}

// A stored note as a row of values by field name (empty when it is not there).
inline QVariantMap storedNote(long id)
{
    QVariantMap row;
    dao::DatabasePtr db = dao::OpenDatabase(Prog().MainDbPath);
    const dao::RecordsetPtr rs = db->OpenRecordset(QStringLiteral("SELECT * FROM Historias WHERE IDHistoria = ?"),
                                                   dao::dbOpenSnapshot, 0, {qlonglong(id)});
    if (rs->HasCurrent())
        for (const QString& name : rs->FieldNames())
            row.insert(name, rs->Value(name));
    rs->Close();
    db->Close();
    return row;
}

inline QList<long> storedKeys()
{
    QList<long> keys;
    dao::DatabasePtr db = dao::OpenDatabase(Prog().MainDbPath);
    const dao::RecordsetPtr rs =
        db->OpenRecordset(QStringLiteral("SELECT IDHistoria FROM Historias ORDER BY IDHistoria"), dao::dbOpenSnapshot);
    for (; rs->HasCurrent(); rs->MoveNext())
        keys << long(rs->Value(0).toLongLong());
    rs->Close();
    db->Close();
    return keys;
}

} // namespace notefixture
