// Every way of moving the main window's view first settles what is pending, once: a pet or a
// note being added, or changes of the one shown. "Sí" stores through the record's check or
// refuses and stays; "No" drops. And a key acts only on the record the user sees: while a
// panel covers the note, the note's keys are off.
#include "tst_petfixture.h"

#include "records/searchdialogs.h"

#include "platform/sys/clock.h"
#include "platform/ui/codelistbox.h"
#include "platform/ui/datacombo.h"
#include "platform/ui/richtextbox.h"
#include "support/tabwalk.h"
#include "support/testmain.h"

#include <QAction>
#include <QListView>
#include <QPlainTextEdit>
#include <QToolButton>

using namespace notefixture;
using namespace petfixture;

namespace {
// The line "Refrescar datos" adds to its question.
const QString kRefreshDrops = QStringLiteral("\r\n«No» descarta lo que escribió y muestra lo guardado.");
const QDateTime kNow(QDate(2026, 3, 5), QTime(9, 7));
const QString kDuplicate = QStringLiteral("El nombre de este registro ya existe.\r\nNo se admiten duplicados.");
const QString kEmptyTable = QStringLiteral("No hay registros, proceda a agregar a una mascota, y guárdela. \r\n"
                                           "Para agregar la mascota debe hacer clic en botón [Nuevo].\r\n"
                                           "Observe hacia donde apunta la mano.");
const QString kBadBirth = QStringLiteral("La fecha de nacimiento no es válida. Ejemplo: 24/12/2005 (día/mes/año)");

// Bruno (1), Luna (2), Rex (3); Rex's notes 1 and 2, Luna's note 3 ("Sarna").
QList<Note> clinicNotes()
{
    return {{1, 3, QDate(2026, 3, 2), QStringLiteral("10:00"), QStringLiteral("Rex uno"), QStringLiteral("D1"),
             QStringLiteral("T1")},
            {2, 3, QDate(2026, 3, 3), QStringLiteral("11:00"), QStringLiteral("Rex dos"), QStringLiteral("D2"),
             QStringLiteral("T2")},
            {3, 2, QDate(2026, 3, 4), QStringLiteral("09:00"), QStringLiteral("Luna tres"), QStringLiteral("Sarna"),
             QStringLiteral("T3")}};
}
const QStringList kPets = {QStringLiteral("Bruno"), QStringLiteral("Luna"), QStringLiteral("Rex")};

// The state a way of moving meets.
enum class Mode {
    AddingPet,        // the search panel open, "&Nuevo", the name "Max" typed
    AddingPetNoName,  // the same with only an owner typed
    EditingPet,       // Bruno's species changed
    EditingPetInPanel, // the same, typed while the search panel is open
    PetNameTaken,     // Bruno renamed "Luna"
    AddingNote,       // a new note of Rex with "Fiebre" typed
    EditingNote,      // Rex's note 2 with the diagnosis "D2b"
};

enum class Way {
    PetArrow, QuickLocate, PanelPick, PanelShowAll, PanelSearch, Refresh, NewPet, HistKey, SearchPanel,
    NoteArrow, DateList, IDKey, NewNote, DateSearch, DiagnosisPanel,
};

// What the answer leads to; Kept: no question, the record stays as typed.
enum class Outcome { Stored, Dropped, Refused, Kept };

struct Case {
    const char* name;
    Mode mode;
    Way way;
    Outcome outcome;
    int view;           // the view in front afterwards: 1 pets, 2 notes
    const char* shown;  // the pet's name (view 1) or the note's diagnosis (view 2) shown afterwards
    bool adding;        // a record is being added afterwards
};

const Case kCases[] = {
    {"adding a pet, pick in the panel, Sí", Mode::AddingPet, Way::PanelPick, Outcome::Stored, 1, "Luna", false},
    {"adding a pet, pick in the panel, No", Mode::AddingPet, Way::PanelPick, Outcome::Dropped, 1, "Luna", false},
    {"adding a pet, Muestra todo, Sí", Mode::AddingPet, Way::PanelShowAll, Outcome::Stored, 1, "Max", false},
    {"adding a pet, panel's Buscar, No", Mode::AddingPet, Way::PanelSearch, Outcome::Dropped, 1, "Bruno", false},
    // Reading the pets again leaves a record being added as it is.
    {"adding a pet, Refrescar datos", Mode::AddingPet, Way::Refresh, Outcome::Kept, 1, "Max", true},
    {"adding a nameless pet, pick in the panel", Mode::AddingPetNoName, Way::PanelPick, Outcome::Refused, 1, "", true},
    {"adding a nameless pet, Muestra todo", Mode::AddingPetNoName, Way::PanelShowAll, Outcome::Refused, 1, "", true},
    {"editing a pet, arrow, Sí", Mode::EditingPet, Way::PetArrow, Outcome::Stored, 1, "Luna", false},
    {"editing a pet, quick locate, No", Mode::EditingPet, Way::QuickLocate, Outcome::Dropped, 1, "Rex", false},
    {"editing a pet, Refrescar datos, Sí", Mode::EditingPet, Way::Refresh, Outcome::Stored, 1, "Bruno", false},
    {"editing a pet, Nuevo, No", Mode::EditingPet, Way::NewPet, Outcome::Dropped, 1, "", true},
    {"editing a pet, Hist key, Sí", Mode::EditingPet, Way::HistKey, Outcome::Stored, 2, "", true},
    {"editing a pet, Buscar, No", Mode::EditingPet, Way::SearchPanel, Outcome::Dropped, 1, "Bruno", false},
    {"editing in the panel, pick, Sí", Mode::EditingPetInPanel, Way::PanelPick, Outcome::Stored, 1, "Luna", false},
    {"editing in the panel, Muestra todo, No", Mode::EditingPetInPanel, Way::PanelShowAll, Outcome::Dropped, 1, "Bruno",
     false},
    {"taken name, arrow", Mode::PetNameTaken, Way::PetArrow, Outcome::Refused, 1, "Luna", false},
    {"taken name, Refrescar datos", Mode::PetNameTaken, Way::Refresh, Outcome::Refused, 1, "Luna", false},
    {"taken name, Hist key", Mode::PetNameTaken, Way::HistKey, Outcome::Refused, 1, "Luna", false},
    {"adding a note, Refrescar datos", Mode::AddingNote, Way::Refresh, Outcome::Kept, 2, "", true},
    {"editing a note, arrow, Sí", Mode::EditingNote, Way::NoteArrow, Outcome::Stored, 2, "D1", false},
    {"editing a note, date list, No", Mode::EditingNote, Way::DateList, Outcome::Dropped, 2, "D1", false},
    {"editing a note, ID key, Sí", Mode::EditingNote, Way::IDKey, Outcome::Stored, 1, "Rex", false},
    {"editing a note, Nueva consulta, No", Mode::EditingNote, Way::NewNote, Outcome::Dropped, 2, "", true},
    {"editing a note, date search, Sí", Mode::EditingNote, Way::DateSearch, Outcome::Stored, 2, "D1", false},
    {"editing a note, diagnosis panel, No", Mode::EditingNote, Way::DiagnosisPanel, Outcome::Dropped, 2, "D2", false},
    {"editing a note, Refrescar datos, Sí", Mode::EditingNote, Way::Refresh, Outcome::Stored, 2, "D2b", false},
};

bool isNoteMode(Mode mode) { return mode == Mode::AddingNote || mode == Mode::EditingNote; }
} // namespace

class ViewGateTest : public notefixture::MainWindowFixture {
    Q_OBJECT

    void openPetSearch()
    {
        click(Inside(w)->cmdSearchName);
        QVERIFY(Inside(w)->PicSearchID->isVisible());
        Inside(w)->txtTextToFind->setFocus();
        typeText(Inside(w)->txtTextToFind, QStringLiteral("u"));
        click(Inside(w)->cmdSpecialSearchName);
        QCOMPARE(Inside(w)->DBComboIDNames->ListCount(), 2);
    }
    // The search panel open, then "&Nuevo" by its access key.
    void startPetInPanel()
    {
        openPetSearch();
        mirvotest::accessKey(w, Qt::Key_N);
        QVERIFY(Inside(w)->AddingPet);
    }

    void enter(Mode mode)
    {
        switch (mode) {
        case Mode::AddingPet:
            startPetInPanel();
            typeText(Inside(w)->txtAnimalName, QStringLiteral("Max"));
            break;
        case Mode::AddingPetNoName:
            startPetInPanel();
            retype(Inside(w)->txtNameID, QStringLiteral("Ana"));
            break;
        case Mode::EditingPet: retype(Inside(w)->txtEspecie, QStringLiteral("Gato")); break;
        case Mode::EditingPetInPanel:
            openPetSearch();
            retype(Inside(w)->txtEspecie, QStringLiteral("Gato"));
            break;
        case Mode::PetNameTaken: retype(Inside(w)->txtAnimalName, QStringLiteral("Luna")); break;
        case Mode::AddingNote:
            openNotesOf(QStringLiteral("Rex"));
            click(Inside(w)->cmdNewHist);
            QVERIFY(Inside(w)->AddingNote);
            typeText(Inside(w)->txtHistory, QStringLiteral("Fiebre"));
            break;
        case Mode::EditingNote:
            openNotesOf(QStringLiteral("Rex"));
            QCOMPARE(Inside(w)->txtDx->toPlainText(), QStringLiteral("D2"));
            retype(Inside(w)->txtDx, QStringLiteral("D2b"));
            break;
        }
    }

    void move(Way way)
    {
        switch (way) {
        case Way::PetArrow: click(Inside(w)->cmdNextID); break;
        case Way::QuickLocate: pickInList(Inside(w)->dbcboIDShowNames, QStringLiteral("Rex")); break;
        case Way::PanelPick: pickInList(Inside(w)->DBComboIDNames, QStringLiteral("Luna")); break;
        case Way::PanelShowAll: click(Inside(w)->cmdShowAllSearchID); break;
        case Way::PanelSearch: click(Inside(w)->cmdSpecialSearchName); break;
        case Way::Refresh: click(Inside(w)->cmdRefresh); break;
        case Way::NewPet: mirvotest::accessKey(w, Qt::Key_N); break;
        case Way::HistKey: w->Toolbar_ButtonClick(QStringLiteral("Hist")); break;
        case Way::SearchPanel: click(Inside(w)->cmdSearchName); break;
        case Way::NoteArrow: click(Inside(w)->cmdPreviousHist); break;
        case Way::DateList: chooseDate(Inside(w)->cboDate, 0); break;
        case Way::IDKey: w->Toolbar_ButtonClick(QStringLiteral("ID")); break;
        case Way::NewNote: click(Inside(w)->cmdNewHist); break;
        case Way::DateSearch:
            mirvotest::windows().expect(QStringLiteral("frmFindDate"), [](QDialog* dialog) {
                auto* d = static_cast<FrmFindDate*>(dialog);
                d->txtDateStart->selectAll();
                typeText(d->txtDateStart, QStringLiteral("01/03/2026"));
                d->txtDateEnd->selectAll();
                typeText(d->txtDateEnd, QStringLiteral("31/03/2026"));
                click(d->cmdExec);
            });
            click(Inside(w)->imgSearchDateHist);
            break;
        case Way::DiagnosisPanel: click(Inside(w)->imgSearchDiag); break;
        }
        QCoreApplication::processEvents();
    }

    // The question, then on "Sí" the refusal when there is one. The lists that move a record
    // view ask in that view's own words about a record shown (not one being added).
    static QList<std::pair<QString, int>> boxesFor(Mode mode, Way way, Outcome outcome)
    {
        const bool viewAsks = way == Way::QuickLocate || way == Way::PanelPick || way == Way::DateList;
        const bool shown = mode != Mode::AddingPet && mode != Mode::AddingPetNoName && mode != Mode::AddingNote;
        QString question = isNoteMode(mode) ? kAskNote : kAskPet;
        if (viewAsks && shown) question = isNoteMode(mode) ? kAskNoteLeaving : kAskPetLeaving;
        if (way == Way::Refresh) question += kRefreshDrops;
        if (outcome == Outcome::Kept) return {};
        if (outcome == Outcome::Dropped) return {{question, vb::No}};
        if (outcome == Outcome::Stored) return {{question, vb::Yes}};
        return {{question, vb::Yes}, {mode == Mode::AddingPetNoName ? kNoName : kDuplicate, vb::OK}};
    }

    void checkStored(Mode mode, Outcome outcome)
    {
        const bool stored = outcome == Outcome::Stored;
        switch (mode) {
        case Mode::AddingPet: {
            const QVariantMap max = storedPet(QStringLiteral("Max"));
            QCOMPARE(!max.isEmpty(), stored);
            if (stored) QCOMPARE(max.value(QStringLiteral("NoDepurable")).toBool(), true);
            break;
        }
        case Mode::AddingPetNoName:
        case Mode::PetNameTaken: QCOMPARE(storedNames(), kPets); break;
        case Mode::EditingPet:
        case Mode::EditingPetInPanel:
            QCOMPARE(storedPet(QStringLiteral("Bruno")).value(QStringLiteral("Especie")).toString(),
                     stored ? QStringLiteral("Gato") : QString());
            break;
        case Mode::AddingNote: {
            QCOMPARE(storedKeys(), stored ? (QList<long>{1, 2, 3, 4}) : (QList<long>{1, 2, 3}));
            if (!stored) break;
            const QVariantMap note = storedNote(4);
            QCOMPARE(note.value(QStringLiteral("IDPac")).toLongLong(), 3);
            QCOMPARE(note.value(QStringLiteral("HistoriaT")).toString().trimmed(), QStringLiteral("Fiebre"));
            QCOMPARE(note.value(QStringLiteral("Diagnostico")).toString(), QStringLiteral("En estudio"));
            QCOMPARE(note.value(QStringLiteral("Tratamiento")).toString(), QStringLiteral("No anotado"));
            QCOMPARE(note.value(QStringLiteral("HoraDeLaHistoria")).toString(), QStringLiteral("09:07"));
            break;
        }
        case Mode::EditingNote:
            QCOMPARE(storedNote(2).value(QStringLiteral("Diagnostico")).toString(),
                     stored ? QStringLiteral("D2b") : QStringLiteral("D2"));
            QCOMPARE(storedKeys(), (QList<long>{1, 2, 3}));
            break;
        }
    }

    // The typed text of a refused save is still on screen, in the record being added or edited.
    void checkKeptTyping(Mode mode)
    {
        if (mode == Mode::AddingPetNoName) {
            QVERIFY(Inside(w)->AddingPet);
            QCOMPARE(Inside(w)->txtNameID->text(), QStringLiteral("Ana"));
        } else if (mode == Mode::AddingPet) {
            QVERIFY(Inside(w)->AddingPet);
            QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Max"));
        } else if (mode == Mode::AddingNote) {
            QVERIFY(Inside(w)->AddingNote);
            QCOMPARE(Inside(w)->txtHistory->Text(), QStringLiteral("Fiebre"));
        } else if (mode == Mode::PetNameTaken) {
            QCOMPARE(Inside(w)->lblIDPacID->text(), QStringLiteral("1"));
            QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Luna"));
        }
    }

private slots:
    void init()
    {
        MainWindowFixture::init();
        SetClockForTests(kNow);
    }

    void everyMoveSettlesWhatIsPending_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(std::size(kCases)); ++i)
            QTest::newRow(kCases[i].name) << i;
    }
    void everyMoveSettlesWhatIsPending()
    {
        QFETCH(int, index);
        const Case& c = kCases[index];
        QVERIFY(startProgram(kPets, clinicNotes()));
        enter(c.mode);
        for (const auto& [text, answer] : boxesFor(c.mode, c.way, c.outcome))
            mirvotest::boxes().expectMessage(text, answer);
        move(c.way);
        QVERIFY(mirvotest::boxes().pending().isEmpty());

        checkStored(c.mode, c.outcome);
        if (c.outcome == Outcome::Refused || c.outcome == Outcome::Kept) checkKeptTyping(c.mode);
        QCOMPARE(Inside(w).frontGroup(), c.view);
        if (c.view == 1)
            QCOMPARE(Inside(w)->txtAnimalName->text(), QString::fromUtf8(c.shown));
        else
            QCOMPARE(Inside(w)->txtDx->toPlainText(), QString::fromUtf8(c.shown));
        QCOMPARE(Inside(w).addingRecord(), c.adding);
        // The window never shows one record while it adds another.
        if (!Inside(w)->AddingPet) QCOMPARE(Inside(w)->fraIDSaveCancel->isVisible(), false);
        if (!Inside(w)->AddingNote) QCOMPARE(Inside(w)->fraHistSaveCancel->isVisible(), false);
    }

    // A new pet started with the search panel open and a pet picked in its list: the question
    // (it was stored unchecked, without NoDepurable, and the window went on adding over Luna).
    void petPickedWhileAddingAsksFirst()
    {
        QVERIFY(startProgram(kPets, clinicNotes()));
        startPetInPanel();
        typeText(Inside(w)->txtAnimalName, QStringLiteral("Max"));
        mirvotest::boxes().expectMessage(kAskPet, vb::Yes);
        pickInList(Inside(w)->DBComboIDNames, QStringLiteral("Luna"));
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        QCOMPARE(storedPet(QStringLiteral("Max")).value(QStringLiteral("NoDepurable")).toBool(), true);
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Luna"));
        QVERIFY(!Inside(w)->AddingPet);
        QVERIFY(Inside(w)->cmdSearchName->isEnabled());
        QVERIFY(Inside(w)->dbcboIDShowNames->isEnabled());
        // Luna's boxes take typing as any pet shown.
        retype(Inside(w)->txtEspecie, QStringLiteral("Gata"));
        mirvotest::boxes().expectMessage(kAskPet, vb::Yes);
        click(Inside(w)->cmdNextID);
        QCOMPARE(storedPet(QStringLiteral("Luna")).value(QStringLiteral("Especie")).toString(), QStringLiteral("Gata"));
    }

    // The diagnosis panel covers the note: "&Nueva consulta" and the other note keys are off
    // while it is open (a new note was started behind it, and stored unchecked by a pick);
    // "Ampliar" brought the note up over the images panel, and "Fuente" restyled it unseen.
    void noteKeysAreOffWhileAPanelCoversTheNote_data()
    {
        QTest::addColumn<bool>("images");
        QTest::newRow("diagnosis panel") << false;
        QTest::newRow("images panel") << true;
    }
    void noteKeysAreOffWhileAPanelCoversTheNote()
    {
        QFETCH(bool, images);
        QVERIFY(startProgram(kPets, clinicNotes()));
        openNotesOf(QStringLiteral("Rex"));
        click(images ? static_cast<QWidget*>(Inside(w)->imgImagenes[0])
                     : static_cast<QWidget*>(Inside(w)->imgSearchDiag));
        const QList<QWidget*> noteKeys = {Inside(w)->cmdNewHist,   Inside(w)->cmdEditHist,     Inside(w)->cmdDeleteHist,
                                          Inside(w)->cmdFirstHist, Inside(w)->cmdPreviousHist, Inside(w)->cmdNextHist,
                                          Inside(w)->cmdLastHist,  Inside(w)->cboDate,        Inside(w)->cmdShowMoreHist,
                                          Inside(w)->cmdChangeFont};
        for (QWidget* key : noteKeys)
            QVERIFY2(!key->isEnabled(), qPrintable(key->objectName()));
        // Tab and Shift+Tab never reach the boxes and keys of the note behind the panel.
        const QStringList covered = {QStringLiteral("txtHistory"), QStringLiteral("txtDx"), QStringLiteral("txtTTO"),
                                     QStringLiteral("cmdRecipe"), QStringLiteral("cmdRHist")};
        for (auto direction : {mirvotest::TabDirection::Forward, mirvotest::TabDirection::Backward}) {
            const QStringList reached = mirvotest::tabCycle(direction, 80);
            for (const QString& name : covered)
                QVERIFY2(!reached.contains(name), qPrintable(reached.join(QLatin1Char(' '))));
        }
        // Alt+N, typing, Alt+L: nothing reaches the note behind the panel.
        mirvotest::accessKey(w, Qt::Key_N);
        QVERIFY(!Inside(w)->AddingNote);
        typeText(QApplication::focusWidget(), QStringLiteral("NUEVA"));
        mirvotest::accessKey(w, Qt::Key_L);
        mirvotest::accessKey(w, Qt::Key_C);
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        QCOMPARE(storedKeys(), (QList<long>{1, 2, 3}));
        QCOMPARE(storedNote(2).value(QStringLiteral("HistoriaT")).toString(), QStringLiteral("Rex dos"));

        if (images) {
            click(Inside(w)->cmdExitIMG);
            QCOMPARE(Inside(w)->txtDx->toPlainText(), QStringLiteral("D2"));
        } else {
            // A pick shows Luna's note in the search view, with nothing stored.
            pickInList(Inside(w)->DBComboSearchDiag, QStringLiteral("Sarna"));
            QCOMPARE(Inside(w)->txtDx->toPlainText(), QStringLiteral("Sarna"));
            QCOMPARE(Inside(w)->lblNameHist->text(), QStringLiteral("Luna"));
            QCOMPARE(storedKeys(), (QList<long>{1, 2, 3}));
        }
        QVERIFY(!Inside(w)->PicSearchDiag->isVisible());
        QVERIFY(!Inside(w)->fraImagenes->isVisible());
        for (QWidget* key : noteKeys)
            QVERIFY2(key->isEnabled(), qPrintable(key->objectName()));
        Inside(w)->txtDx->setFocus();
        QVERIFY(mirvotest::tabCycle().contains(QStringLiteral("txtHistory")));
    }

    // "Refrescar datos" with a pet change whose save is refused: one question, one refusal,
    // the typed text kept (they came three times each).
    void refreshWithARefusedPetAsksOnce_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("taken name") << "txtAnimalName" << "Luna" << QStringList{kAskPet + kRefreshDrops, kDuplicate};
        // Leaving the birth date says it too.
        QTest::newRow("bad birth date") << "txtBirthDate" << "31/02/2020"
                                        << QStringList{kBadBirth, kAskPet + kRefreshDrops, kBadBirth};
    }
    void refreshWithARefusedPetAsksOnce()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QStringList, boxes);
        QVERIFY(startProgram(kPets, clinicNotes()));
        auto* edit = w->findChild<QLineEdit*>(box);
        retype(edit, typed);
        for (const QString& text : boxes)
            mirvotest::boxes().expectMessage(text, text.startsWith(kAskPet) ? vb::Yes : vb::OK);
        click(Inside(w)->cmdRefresh);
        QCoreApplication::processEvents();
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        QCOMPARE(edit->text(), typed);
        QCOMPARE(Inside(w)->lblIDPacID->text(), QStringLiteral("1"));
        QCOMPARE(storedPet(QStringLiteral("Bruno")).value(QStringLiteral("BirthDate")).toDate(), QDate(2020, 1, 15));
        QCOMPARE(storedNames(), kPets);
    }

    // Leaving the program with the first pet of an empty file started: the question once,
    // and "No" closes without taking the window back to its empty state first.
    void exitDropsANewPetOnce()
    {
        makeDatabases({}, {});
        mirvotest::boxes().expectMessage(kEmptyTable);
        QVERIFY(startProgram());
        click(Inside(w)->cmdNewID);
        retype(Inside(w)->txtNameID, QStringLiteral("Ana"));
        mirvotest::boxes().expectMessage(QStringLiteral("¿Desea salir del programa?"), vb::Yes);
        mirvotest::boxes().expectMessage(kAskPet, vb::No);
        mirvotest::boxes().expectMessage(kClosing);
        w->Toolbar_ButtonClick(QStringLiteral("Exit"));
        FormTerminate();
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        QCOMPARE(storedNames(), QStringList{});
    }
};

MIRVO_TEST_CLASS(ViewGateTest)
#include "tst_viewgate.moc"
