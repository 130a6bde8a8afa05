// Every way of saving a pet or a note runs the same checks: the access keys, the toolbar keys
// and the exit answered "Sí", the arrows, "Nuevo" and the close box. A refused save stores
// nothing, says why once and leaves the typed text on screen.
#include "tst_petfixture.h"

#include "core/changedelsewhere.h"
#include "core/globals.h"
#include "core/windowutils.h"
#include "platform/sys/clock.h"
#include "platform/ui/codelistbox.h"
#include "platform/ui/richtextbox.h"
#include "support/tabwalk.h"
#include "support/testmain.h"

#include <QAction>
#include <QDialog>
#include <QTextCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QThread>
#include <cstdio>

using namespace notefixture;
using namespace petfixture;

namespace {
// The clock stands here in each test; the notes that the tests build are dated 1 to 4 March 2026,
// so all of them lie in its past.
const QDateTime kNow(QDate(2026, 3, 5), QTime(9, 7));
const QString kExit = QStringLiteral("¿Desea salir del programa?");
// Two wordings exist for each fault. The ones with an example come up when the box is left, the
// short ones further down when the save itself checks the note, so the text expected tells which
// of the two checks refused.
const QString kBadDateLeaving =
    QStringLiteral("La fecha de la nota de consulta no es válida. Ejemplo: 24/12/2005 (día/mes/año)");
const QString kBadTimeLeaving =
    QStringLiteral("La hora de la nota de consulta no es válida. Ejemplos: 4:30 PM  ó  16:30");
const QString kBadDate = QStringLiteral("La fecha de la nota de consulta no es válida.");
const QString kBadTime = QStringLiteral("La hora de la nota de consulta no es válida.");
const QString kPetGone = QStringLiteral("La mascota que muestra fue eliminada en otra estación de trabajo.\r\nLa nota de consulta no fue guardada.");
// These two environment variables carry the database path and the hold time from startPetDeleter
// to the process that runs PetDeleteWorker.
const char* kDeletePetDb = "MIRVO_DELETE_PET_DB";
const char* kDeletePetHoldMs = "MIRVO_DELETE_PET_HOLD_MS";

// Bruno's two notes; the notes view opens on the later one.
QList<Note> brunoNotes()
{
    // The tests lean on these keys and texts: both notes belong to pet 1, and note 2, "Control" of
    // 3 March 11:00, is the one on screen after openNotes(), so storedNote(2) reads back the note
    // being edited.
    return {{1, 1, QDate(2026, 3, 2), QStringLiteral("10:00"), QStringLiteral("Tos"), QStringLiteral("D1"),
             QStringLiteral("T1")},
            {2, 1, QDate(2026, 3, 3), QStringLiteral("11:00"), QStringLiteral("Control"), QStringLiteral("D2"),
             QStringLiteral("T2")}};
}

// The data rows hold this as an int, and the test functions turn it back with Way(way).
enum class Way { AltC, AltS, ToolbarKey, Exit, AltG, CloseBox };

// Expects the boxes in order; a box with a question is answered "Sí".
void expectBoxes(const QStringList& texts)
{
    // The opening "¿" decides the answer: kExit gets vb::Yes, kBadDate gets vb::OK. Call this
    // before the action that raises the boxes, and check afterwards that pending() is empty, which
    // shows that each expected box did come up.
    for (const QString& text : texts)
        mirvotest::boxes().expectMessage(text, text.startsWith(QStringLiteral("¿")) ? vb::Yes : vb::OK);
}
} // namespace

// The tests share one course: start the program on known rows, type, queue the expected boxes,
// save one way, then compare both the database and the screen. Checking only one of the two would
// miss a save that was refused but lost the typing, or one that kept the text but wrote it anyway.
class SavePathsTest : public notefixture::MainWindowFixture {
    Q_OBJECT
    void save(Way way)
    {
        // The access keys move the focus to their button, so the box being edited is left first
        // and runs its own check. The toolbar cases call the handler directly and the close box
        // calls close(), so the focus stays where the typing was. The expected boxes differ by way
        // for that reason.
        switch (way) {
        case Way::AltC: mirvotest::accessKey(w, Qt::Key_C); break;
        case Way::AltS: mirvotest::accessKey(w, Qt::Key_S); break;
        case Way::AltG: mirvotest::accessKey(w, Qt::Key_G); break;
        case Way::ToolbarKey: w->Toolbar_ButtonClick(QStringLiteral("ID")); break;
        case Way::Exit: w->Toolbar_ButtonClick(QStringLiteral("Exit")); break;
        case Way::CloseBox: w->close(); break;
        }
        // A box that takes the focus back does it once the event loop runs.
        QCoreApplication::processEvents();
    }

private slots:
    // Qt Test runs this before each data row. It hides the init() of the base class, which
    // therefore has to be called by name, and it sets the clock before a test starts the program.
    void init()
    {
        MainWindowFixture::init();
        SetClockForTests(kNow);
    }
    void cleanup()
    {
        // Only one test installs a window factory, but it is taken out here so that it also goes
        // when that test stops early on a failed check.
        SetFarmacosWindowFactory(nullptr);
        MainWindowFixture::cleanup();
    }

    void badNoteDateOrTimeIsNeverStored_data()
    {
        QTest::addColumn<int>("way");
        QTest::addColumn<bool>("inDate");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("boxes");
        // The times fail in different ways: hours and minutes out of range (99:99, 25:99), minutes
        // alone (7:75), letters O typed for zeros (1O:3O) and no digits at all (abc). The date is
        // only tried empty.
        const QList<std::pair<bool, QString>> values = {
            {true, QString()},          {false, QStringLiteral("99:99")}, {false, QStringLiteral("1O:3O")},
            {false, QStringLiteral("25:99")}, {false, QStringLiteral("abc")},   {false, QStringLiteral("7:75")}};
        // Six values by four ways give 24 rows. For "abc" the access keys expect just
        // kBadTimeLeaving, the toolbar key expects kAskNote then kBadTime, and the exit puts kExit
        // in front of those two.
        for (const auto& [inDate, typed] : values) {
            const QString leaving = inDate ? kBadDateLeaving : kBadTimeLeaving;
            const QString refused = inDate ? kBadDate : kBadTime;
            const QString name = inDate ? QStringLiteral("empty date") : QStringLiteral("time ") + typed;
            // Leaving the box by an access key runs its check: the button is not pressed.
            QTest::newRow(qPrintable(QStringLiteral("Alt+C, ") + name))
                << int(Way::AltC) << inDate << typed << QStringList{leaving};
            QTest::newRow(qPrintable(QStringLiteral("Alt+S, ") + name))
                << int(Way::AltS) << inDate << typed << QStringList{leaving};
            // Toolbar keys take no focus: the save answered "Sí" checks the note.
            QTest::newRow(qPrintable(QStringLiteral("toolbar key, ") + name))
                << int(Way::ToolbarKey) << inDate << typed << QStringList{kAskNote, refused};
            QTest::newRow(qPrintable(QStringLiteral("exit, ") + name))
                << int(Way::Exit) << inDate << typed << QStringList{kExit, kAskNote, refused};
        }
    }
    void badNoteDateOrTimeIsNeverStored()
    {
        QFETCH(int, way);
        QFETCH(bool, inDate);
        QFETCH(QString, typed);
        QFETCH(QStringList, boxes);
        QVERIFY(startProgram({QStringLiteral("Bruno")}, brunoNotes()));
        openNotes();
        QCOMPARE(Inside(w)->txtHistory->Text(), QStringLiteral("Control"));
        // The pointer is kept because the focus has to be back in this same box after the refusal.
        QLineEdit* box = inDate ? Inside(w)->txtFechaDeLaHistoria : Inside(w)->txtHoraDeLaHistoria;
        retype(box, typed);
        expectBoxes(boxes);
        save(Way(way));

        QVERIFY(mirvotest::boxes().pending().isEmpty());
        // Read from the database, not from the screen: note 2 must still have the date and time it
        // was created with, whatever is typed in the box.
        const QVariantMap row = storedNote(2);
        QCOMPARE(row.value(QStringLiteral("FechaDeLaHistoria")).toDate(), QDate(2026, 3, 3));
        QCOMPARE(row.value(QStringLiteral("HoraDeLaHistoria")).toString(), QStringLiteral("11:00"));
        // Still on the note, in the box at fault.
        QVERIFY(w->isLoaded());
        QCOMPARE(Inside(w).frontGroup(), 2);
        QCOMPARE(QApplication::focusWidget(), box);
        // The check at saving leaves the text as typed (leaving the box may correct it).
        if (boxes.size() > 1) QCOMPARE(box->text(), typed);
        // The refusal must neither add a note nor remove one.
        QCOMPARE(storedKeys(), (QList<long>{1, 2}));
    }

    // Alt+C expects no box at all, since leaving the time box accepts the text; the toolbar key
    // still asks whether to save.
    void goodNoteTimeIsStoredAsHoursAndMinutes_data()
    {
        QTest::addColumn<int>("way");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("Alt+C") << int(Way::AltC) << QStringList{};
        QTest::newRow("toolbar key") << int(Way::ToolbarKey) << QStringList{kAskNote};
    }
    void goodNoteTimeIsStoredAsHoursAndMinutes()
    {
        QFETCH(int, way);
        QFETCH(QStringList, boxes);
        QVERIFY(startProgram({QStringLiteral("Bruno")}, brunoNotes()));
        openNotes();
        retype(Inside(w)->txtHoraDeLaHistoria, QStringLiteral("4:30 PM"));
        expectBoxes(boxes);
        save(Way(way));
        // The afternoon time is stored on the 24-hour clock: 4:30 PM becomes 16:30, whether or not
        // the box was left before the save.
        QCOMPARE(storedNote(2).value(QStringLiteral("HoraDeLaHistoria")).toString(), QStringLiteral("16:30"));
    }

    // Another workstation changes the shown note's text between this window's reading and its
    // save: the text searches read the text stored (HistoriaT is its plain text) on every way of
    // writing the note. Where this window retyped the text as well, its save writes nothing
    // over the other's text: it says so, and the text typed here stays on screen.
    void searchTextIsThatOfTheStoredNote_data()
    {
        // The way is a text here and not a Way, because picking another date in the list and
        // writing a prescription have no value in that enum.
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("retyped"); // this window changed the note's text as well
        for (const char* way : {"Alt+C", "toolbar key", "date list", "prescription"}) {
            QTest::newRow(way) << QString::fromLatin1(way) << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, text retyped here").arg(QLatin1String(way))))
                << QString::fromLatin1(way) << true;
        }
    }
    void searchTextIsThatOfTheStoredNote()
    {
        QFETCH(QString, way);
        QFETCH(bool, retyped);
        // The prescription button opens this bare dialog in place of the drugs window. Its object
        // name is what the expectation set further down waits for.
        SetFarmacosWindowFactory([] {
            auto* window = new QDialog;
            window->setObjectName(QStringLiteral("frmFarmacos"));
            return window;
        });
        QVERIFY(startProgram({QStringLiteral("Bruno")}, brunoNotes()));
        openNotes();
        QCOMPARE(Inside(w)->txtHistory->Text(), QStringLiteral("Control"));
        if (way == QLatin1String("prescription")) {
            // This runs once the dialog is up. It sets the two program-wide values that report a
            // changed prescription and accepts the dialog, so the treatment arrives without being
            // typed in its box.
            mirvotest::windows().expect(QStringLiteral("frmFarmacos"), [](QDialog* drugs) {
                Prog().RecipeChanged = true;
                Prog().RecipeTreatmentText = QStringLiteral("Antibiotico");
                drugs->accept();
            });
        } else {
            retype(Inside(w)->txtTTO, QStringLiteral("Antibiotico"));
        }
        // The cursor goes to the end first, so the text becomes "Control aqui". With this both
        // sides have changed the same field, which is the case where the save has to be refused.
        if (retyped) {
            Inside(w)->txtHistory->setFocus();
            Inside(w)->txtHistory->moveCursor(QTextCursor::End);
            typeText(Inside(w)->txtHistory, QStringLiteral(" aqui"));
        }
        // The change comes after the typing and before the save, so the window still holds the old
        // text. Only Historia is written: HistoriaT stays "Control" until a save works it out
        // again from the rich text, which reads "Control de otro" without its formatting.
        executeElsewhere(QStringLiteral("UPDATE Historias SET Historia = ? WHERE IDHistoria = 2"),
                         {QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Control "
                                         "\\b de otro\\b0\\par}")});

        // One refusal is expected when the text was retyped here, and none otherwise; each way
        // below adds its own question in front of it.
        const QStringList refused =
            retyped ? QStringList{ChangedElsewhereText(QStringLiteral("esta nota de consulta"),
                                                       KeptElsewhereText(QStringLiteral("Refrescar datos")))}
                    : QStringList{};
        if (way == QLatin1String("Alt+C")) {
            expectBoxes(refused);
            save(Way::AltC);
        } else if (way == QLatin1String("toolbar key")) {
            expectBoxes(QStringList{kAskNote} + refused);
            save(Way::ToolbarKey);
        } else if (way == QLatin1String("date list")) {
            // Moving to another note asks with its own wording, not with kAskNote.
            expectBoxes(QStringList{QStringLiteral("¿Desea guardar los cambios efectuados en esta nota de consulta?.")} +
                        refused);
            CodeListBox* dates = Inside(w)->cboDate;
            // Bruno has two notes, so the entry that is not selected is 1 when the index is 0, and
            // 0 otherwise.
            QListWidgetItem* other = dates->item(dates->ListIndex() == 0 ? 1 : 0);
            // A real click on the row takes the path of a user's choice in the list, including the
            // change of focus.
            QTest::mouseClick(dates->viewport(), Qt::LeftButton, {}, dates->visualItemRect(other).center());
        } else {
            // The prescription is stored without a question, so a refusal is the only box that can
            // be expected here.
            expectBoxes(refused);
            click(Inside(w)->cmdRecipe);
        }

        QVERIFY(mirvotest::boxes().pending().isEmpty());
        const QVariantMap row = storedNote(2);
        // A refused save is refused whole: the treatment stays "T2" although the other workstation
        // never touched that field. When the text was not retyped, the new treatment goes in
        // beside the other's text.
        QCOMPARE(row.value(QStringLiteral("Tratamiento")).toString(),
                 retyped ? QStringLiteral("T2") : QStringLiteral("Antibiotico"));
        // After a refusal HistoriaT is still "Control", as nothing has written it since the note
        // was made. After a save it must match the text the other workstation stored, not the text
        // this window had read.
        QCOMPARE(row.value(QStringLiteral("HistoriaT")).toString(),
                 retyped ? QStringLiteral("Control") : QStringLiteral("Control de otro"));
        // In both cases the other workstation's text survives.
        QVERIFY(row.value(QStringLiteral("Historia")).toString().contains("de otro"));
        if (retyped) {
            QCOMPARE(Inside(w)->txtHistory->Text(), QStringLiteral("Control aqui"));
            QCOMPARE(Inside(w)->txtTTO->toPlainText(), QStringLiteral("Antibiotico"));
        }
    }

    void takenPetNameIsNeverStoredTwice_data()
    {
        QTest::addColumn<int>("way");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("boxes");
        const QString duplicate = QStringLiteral("El nombre de este registro ya existe.\r\nNo se admiten duplicados.");
        // The three spellings equal the stored "Rex" once outer spaces are dropped and case is
        // ignored. Each is tried two ways, which gives six rows.
        for (const QString& typed : {QStringLiteral("Rex "), QStringLiteral(" Rex"), QStringLiteral("rex")}) {
            // Leaving the name box finds the name taken: the addition ends on the pet of that name.
            QTest::newRow(qPrintable(QStringLiteral("Alt+G, '") + typed + QLatin1Char('\'')))
                << int(Way::AltG) << typed
                << QStringList{typed.trimmed() + QStringLiteral("\r\nError esta mascota ya está anotada.")};
            // Saved without leaving it: refused, the addition stays open to be corrected.
            QTest::newRow(qPrintable(QStringLiteral("close box, '") + typed + QLatin1Char('\'')))
                << int(Way::CloseBox) << typed << QStringList{kExit, kAskPet, duplicate};
        }
    }
    void takenPetNameIsNeverStoredTwice()
    {
        QFETCH(int, way);
        QFETCH(QString, typed);
        QFETCH(QStringList, boxes);
        QVERIFY(startProgram({QStringLiteral("Abel"), QStringLiteral("Rex")}));
        click(Inside(w)->cmdNewID);
        retype(Inside(w)->txtNameID, QStringLiteral("Ana"));
        // The name is typed last, so the focus is still in its box when the save begins. Alt+G
        // then leaves the box and meets the check made there; the close box does not leave it and
        // meets the check made at saving.
        Inside(w)->txtAnimalName->setFocus();
        QTest::keyClicks(Inside(w)->txtAnimalName, typed);
        expectBoxes(boxes);
        save(Way(way));
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        // Neither way may add a row, not even one that differs by a space or by case.
        QCOMPARE(storedNames(), (QStringList{QStringLiteral("Abel"), QStringLiteral("Rex")}));
        QVERIFY(w->isLoaded());
        QCOMPARE(QApplication::focusWidget(), Inside(w)->txtAnimalName);
        // The addition is over and the window shows the stored pet, so the name reads "Rex" even
        // where "rex" was typed.
        if (Way(way) == Way::AltG) {
            QVERIFY(!Inside(w)->AddingPet);
            QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Rex"));
        } else {
            // The addition is still open with the owner's name kept. The pet's name has lost its
            // outer spaces but not its case: " Rex" shows as "Rex", while "rex" stays "rex".
            QVERIFY(Inside(w)->AddingPet);
            QCOMPARE(Inside(w)->txtAnimalName->text(), typed.trimmed());
            QCOMPARE(Inside(w)->txtNameID->text(), QStringLiteral("Ana"));
        }
    }

    void newAsksBeforeDroppingAChangedPet_data()
    {
        QTest::addColumn<bool>("ownerless");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("answer");
        QTest::newRow("renamed, Sí") << false << "txtAnimalName" << "Mascotas" << int(vb::Yes);
        QTest::newRow("renamed, No") << false << "txtAnimalName" << "Mascotas" << int(vb::No);
        QTest::newRow("no owner, species changed, Sí") << true << "txtEspecie" << "Especie" << int(vb::Yes);
    }
    void newAsksBeforeDroppingAChangedPet()
    {
        QFETCH(bool, ownerless);
        QFETCH(QString, box);
        QFETCH(QString, field);
        QFETCH(int, answer);
        makeDatabases({QStringLiteral("Bruno")}, {});
        // The owner is emptied before the program starts, so it reads a pet without one. Saving a
        // change of species must still work for such a pet.
        if (ownerless) executeElsewhere(QStringLiteral("UPDATE Identificacion SET Propietario = Null"));
        QVERIFY(startProgram());
        const QString before = storedPet(QStringLiteral("Bruno")).value(field).toString();
        const QString typed = QStringLiteral("Brunito");
        retype(w->findChild<QWidget*>(box), typed);
        // The question is queued directly because the answer varies by row; expectBoxes would
        // answer "Sí" to it each time.
        mirvotest::boxes().expectMessage(kAskPet, answer);
        click(Inside(w)->cmdNewID);
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        // The new pet is begun after either answer; the answer only decides what happens to the
        // change.
        QVERIFY(Inside(w)->AddingPet);
        // The pet is looked up by name, so the name to ask for depends on the outcome. After "Sí"
        // to a rename the row is found as "Brunito"; after "No", or when the species was changed,
        // it is still "Bruno".
        const QVariantMap row = storedPet(answer == vb::Yes && field == QLatin1String("Mascotas") ? typed : QStringLiteral("Bruno"));
        QCOMPARE(row.value(field).toString(), answer == vb::Yes ? typed : before);
    }

    void refusedNewPetAtExitKeepsTheWindowOpen()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno")}));
        click(Inside(w)->cmdNewID);
        retype(Inside(w)->txtNameID, QStringLiteral("Ana Ruiz"));
        retype(Inside(w)->txtTel, QStringLiteral("555 1234"));
        // The pet's name is left empty on purpose. Leaving the program and saving are both
        // answered "Sí", and then the save is refused for the missing name.
        expectBoxes({kExit, kAskPet, kNoName});
        save(Way::CloseBox);
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        // The refusal must also call off the close: the window stays loaded and visible, the
        // addition goes on with what was typed, and the focus goes to the box that needs filling.
        QVERIFY(w->isLoaded());
        QVERIFY(w->isVisible());
        QVERIFY(Inside(w)->AddingPet);
        QCOMPARE(Inside(w)->txtNameID->text(), QStringLiteral("Ana Ruiz"));
        QCOMPARE(Inside(w)->txtTel->toPlainText(), QStringLiteral("555 1234"));
        QCOMPARE(QApplication::focusWidget(), Inside(w)->txtAnimalName);
        QCOMPARE(storedNames(), QStringList{QStringLiteral("Bruno")});
    }

    // Older files (or other tools) may hold a note with no date or a time that is none: the
    // date list shows it last, as stored, and reaches it.
    void storedBadDateOrTimeIsListedLast()
    {
        // The databases are made apart from the start of the program, so that the date of note 2
        // can be emptied before the program reads it.
        makeDatabases({QStringLiteral("Bruno")},
                      {{1, 1, QDate(2026, 3, 2), QStringLiteral("10:00"), QStringLiteral("Tos"), QStringLiteral("D1"),
                        QStringLiteral("T1")},
                       {2, 1, QDate(2026, 3, 4), QStringLiteral("09:00"), QStringLiteral("Sin fecha"), QStringLiteral("D2"),
                        QStringLiteral("T2")},
                       {3, 1, QDate(2026, 3, 1), QStringLiteral("99:99"), QStringLiteral("Mala hora"),
                        QStringLiteral("D3"), QStringLiteral("T3")},
                       {4, 1, QDate(2026, 3, 3), QStringLiteral("08:00"), QStringLiteral("Control"),
                        QStringLiteral("D4"), QStringLiteral("T4")}});
        executeElsewhere(QStringLiteral("UPDATE Historias SET FechaDeLaHistoria = Null WHERE IDHistoria = 2"));
        QVERIFY(startProgram());
        // The notes open on note 4, of 3 March 08:00, the latest one whose date and time are both
        // valid. The change of D4 to D4b below is therefore made in that note.
        openNotes();
        // An update sorts the list again.
        retype(Inside(w)->txtDx, QStringLiteral("D4b"));
        click(Inside(w)->cmdEditHist);
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        QStringList entries;
        for (int i = 0; i < Inside(w)->cboDate->ListCount(); ++i)
            entries << Inside(w)->cboDate->List(i);
        // The valid notes come first in order of time. The note without a date shows an empty date
        // before " 09:00", and the one at 99:99 comes last although its date, 1 March, is the
        // earliest of all.
        QCOMPARE(entries, (QStringList{QStringLiteral("02/03/2026 10:00"), QStringLiteral("03/03/2026 08:00"),
                                       QStringLiteral(" 09:00"), QStringLiteral("01/03/2026 99:99")}));
        const QStringList shown = {QStringLiteral("D1"), QStringLiteral("D4b"), QStringLiteral("D2"),
                                   QStringLiteral("D3")};
        // Selecting each entry in turn must bring up its own note, which shows that the order of
        // the list and the notes behind it still agree after the sorting.
        for (int i = 0; i < shown.size(); ++i) {
            Inside(w)->cboDate->setListIndex(i);
            QCOMPARE(Inside(w)->txtDx->toPlainText(), shown.at(i));
        }
    }

    // Another workstation (a process of its own) deletes the pet while its new note is typed.
    void noteOfAPetDeletedMeanwhileIsRefused()
    {
        // Luna is there so that a pet remains in the file once Bruno is gone.
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}, brunoNotes()));
        openNotes();
        click(Inside(w)->cmdNewHist);
        QVERIFY(Inside(w)->AddingNote);
        Inside(w)->txtHistory->setFocus();
        typeText(Inside(w)->txtHistory, QStringLiteral("Fiebre"));

        QProcess other;
        // With a hold of 0 the other process commits at once. Waiting for it to end makes sure
        // that the deletion is complete before the save is tried.
        startPetDeleter(other, 0);
        QVERIFY(other.waitForFinished(30000));
        // A failed deletion would make the rest of the test meaningless, so the worker's exit code
        // is checked and its output given as the reason.
        QVERIFY2(other.exitCode() == 0, other.readAll().constData());
        QCOMPARE(storedNoteCount(1), 0);

        expectBoxes({kPetGone});
        click(Inside(w)->cmdSaveHist);
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        // Bruno's two notes went with him, so an empty list shows that the refused note was not
        // stored without its pet.
        QCOMPARE(storedKeys(), QList<long>{});
        QVERIFY(Inside(w)->AddingNote);
        QCOMPARE(Inside(w)->txtHistory->Text(), QStringLiteral("Fiebre"));
    }

    // The deletion is under way when the note is saved: the pet is still readable when the note
    // is checked, and gone once the other workstation lets go of the file. The check that counts
    // is the one made while the note is written.
    void noteOfAPetBeingDeletedIsRefused()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}, brunoNotes()));
        openNotes();
        click(Inside(w)->cmdNewHist);
        Inside(w)->txtHistory->setFocus();
        typeText(Inside(w)->txtHistory, QStringLiteral("Fiebre"));

        QProcess other;
        // The worker keeps its transaction open for 1500 ms after deleting. Waiting for its
        // "deleting" line puts the click on the save inside that time: not before the deletion,
        // and not after the commit.
        startPetDeleter(other, 1500);
        QVERIFY(waitForLine(other, "deleting"));

        expectBoxes({kPetGone});
        click(Inside(w)->cmdSaveHist);
        // The worker is awaited before the database is read, so the checks below see the committed
        // deletion.
        QVERIFY(other.waitForFinished(30000));
        QVERIFY2(other.exitCode() == 0, other.readAll().constData());
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        QCOMPARE(storedKeys(), QList<long>{});
        QVERIFY(Inside(w)->AddingNote);
        QCOMPARE(Inside(w)->txtHistory->Text(), QStringLiteral("Fiebre"));
    }

    // Another workstation holds the file (writing, or reading through a commit) while a note is
    // saved: the refusal is told, what was typed stays on screen with the note still open, and
    // the same key stores it once the other is done.
    void aSaveRefusedAsLockedKeepsTheTyping_data()
    {
        QTest::addColumn<bool>("newNote");
        QTest::addColumn<bool>("reading");
        // Two kinds of note by two kinds of hold give four rows.
        for (const bool newNote : {true, false})
            for (const bool reading : {false, true})
                QTest::addRow("%s, the other %s", newNote ? "new note" : "note changed", reading ? "reading" : "writing")
                    << newNote << reading;
    }
    void aSaveRefusedAsLockedKeepsTheTyping()
    {
        QFETCH(bool, newNote);
        QFETCH(bool, reading);
        QList<Note> notes = brunoNotes();
        // Luna's note 3 must come through unchanged, and it makes 4 the next free key, which is
        // where the new note is looked for at the end.
        notes << Note{3, 2, QDate(2026, 3, 4), QStringLiteral("12:00"), QStringLiteral("Luna control"),
                      QStringLiteral("DL"), QStringLiteral("TL")};
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}, notes));
        openNotes();
        if (newNote) click(Inside(w)->cmdNewHist);
        Inside(w)->txtHistory->setFocus();
        // For a stored note the typing goes after its text: "Control" and " Fiebre" give "Control
        // Fiebre". A new note starts empty and gives "Fiebre".
        Inside(w)->txtHistory->moveCursor(QTextCursor::End);
        typeText(Inside(w)->txtHistory, newNote ? QStringLiteral("Fiebre") : QStringLiteral(" Fiebre"));
        const QString typed = newNote ? QStringLiteral("Fiebre") : QStringLiteral("Control Fiebre");
        // The same button serves for the refused attempt and for the one that succeeds, so nothing
        // but the lock differs between them.
        const auto saveKey = [&] { newNote ? click(Inside(w)->cmdSaveHist) : click(Inside(w)->cmdEditHist); };
        {
            // The file is held only within this block. The hold ends with the object at the
            // closing brace, and the second save relies on that.
            const TableHeldElsewhere held(reading);
            expectBoxes({dao::JetErrorText(jet::RecordLocked)});
            saveKey();
        }
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        // Nothing was written while the file was held: still two notes for Bruno, and the old text
        // in note 2.
        QCOMPARE(storedNoteCount(1), 2);
        QCOMPARE(storedNote(2).value(QStringLiteral("HistoriaT")).toString(), QStringLiteral("Control"));
        QCOMPARE(Inside(w)->txtHistory->Text(), typed);
        // The window must stay in the mode it was in. A new note that stopped being new would be
        // saved as a change to another one.
        QCOMPARE(bool(Inside(w)->AddingNote), newNote);
        QCOMPARE(Inside(w)->lblNameHist->text(), QStringLiteral("Bruno"));

        // No box is queued for this second try, so it has to store without a word.
        saveKey();
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        // A new note raises Bruno's count from 2 to 3 and is found under key 4; a changed note
        // leaves the count at 2 and keeps key 2.
        QCOMPARE(storedNoteCount(1), newNote ? 3 : 2);
        QCOMPARE(storedNote(newNote ? 4 : 2).value(QStringLiteral("HistoriaT")).toString(), typed);
        QCOMPARE(storedNote(3).value(QStringLiteral("HistoriaT")).toString(), QStringLiteral("Luna control"));
    }

private:
    static bool waitForLine(QProcess& process, const QByteArray& line)
    {
        // Lines already buffered are read before waiting, since no further signal comes for them.
        // The 30 seconds apply to each wait, not to the whole call; silence for that long, or the
        // end of the process, gives false. Trimming drops the line ending, whichever the platform
        // uses.
        while (process.canReadLine() || process.waitForReadyRead(30000))
            if (process.readLine().trimmed() == line) return true;
        return false;
    }

    // Another workstation (a process of its own) deletes Bruno; it holds the file for holdMs
    // after the deletion before letting go.
    static void startPetDeleter(QProcess& other, int holdMs)
    {
        // The worker gets a copy of this process's environment plus its own settings, which have
        // to be in place before start(). The offscreen platform lets it run without a display.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kDeletePetDb), Prog().MainDbPath);
        env.insert(QLatin1String(kDeletePetHoldMs), QString::number(holdMs));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        other.setProcessEnvironment(env);
        // Errors and normal output come back as one stream, so readAll() can explain a failure.
        // The test output is mixed into it, which is why waitForLine compares whole lines.
        other.setProcessChannelMode(QProcess::MergedChannels);
        // The other workstation is this same test program, started again with the name of the
        // worker class as its argument.
        other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("PetDeleteWorker")});
    }
};

// Runs as another workstation of noteOfAPetDeletedMeanwhileIsRefused: deletes Bruno and his
// notes, as the pet delete does.
class PetDeleteWorker : public QObject {
    Q_OBJECT
private slots:
    void deletePet()
    {
        const QString path = qEnvironmentVariable(kDeletePetDb);
        // In an ordinary run the variable is not set, so the worker is skipped and deletes
        // nothing.
        if (path.isEmpty()) QSKIP("runs only as a worker of SavePathsTest");
        dao::DatabasePtr db = dao::OpenDatabase(path);
        // Both deletions belong to one write transaction, so other readers see Bruno with his
        // notes or neither. Pet 1 is Bruno, the first name given to startProgram.
        db->BeginWriteTrans();
        db->Execute(QStringLiteral("DELETE FROM Historias WHERE IDPac = 1"), dao::dbFailOnError);
        db->Execute(QStringLiteral("DELETE FROM Identificacion WHERE IDPac = 1"), dao::dbFailOnError);
        // Printed after the deletions and before the commit, which is the moment the waiting test
        // needs. Output to a pipe is buffered, so without the flush the line would arrive only
        // when the process ends.
        std::fputs("deleting\n", stdout);
        std::fflush(stdout);
        // The transaction, and with it the hold on the file, lasts through this sleep until
        // CommitTrans().
        QThread::msleep(qEnvironmentVariableIntValue(kDeletePetHoldMs));
        db->CommitTrans();
        db->Close();
    }
};

// Both classes are registered in one program; startPetDeleter depends on that, as it starts its
// own executable to run the worker.
MIRVO_TEST_CLASS(SavePathsTest)
MIRVO_TEST_CLASS(PetDeleteWorker)
#include "tst_savepaths.moc"
