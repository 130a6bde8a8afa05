// The note searches over all pets (text, treatment, dates) and the diagnosis panel, through the
// main window: the dialogs driven as a user drives them, the notes found walked in the notes
// view with the header naming each note's pet, and the list of distinct diagnoses.
#include "tst_notefixture.h"

#include "records/frmfind.h"
#include "records/searchdialogs.h"

#include "core/globals.h"
#include "platform/sys/clock.h"
#include "platform/ui/codelistbox.h"
#include "platform/ui/datacombo.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/statushints.h"
#include "support/testmain.h"

#include <QAction>
#include <QAbstractItemView>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>
#include <sqlite3.h>


using namespace notefixture;

namespace {
// Expected when a text or date search, or the narrowing of the diagnosis list, matches nothing. A
// change of wording or accents in the program has to be made here too.
const QString kNotFound = QStringLiteral("No encontré los datos buscados.");
// The two captions of the panel's first-visit toggle. Each names the list a click would bring, not
// the one showing: the whole list goes with kFirstOnly, the first-visit list with kAllVisits.
const QString kFirstOnly = QStringLiteral("Sólo de Primera vez");
const QString kAllVisits = QStringLiteral("Primera vez y subsecuentes");

// The order matters: the second value of each note below is a pet's position here counted from 1,
// so 1 is Rex, 2 Luna and 3 Bruno. Reordering the names breaks kPetOfNote as well.
const QStringList kPets = {QStringLiteral("Rex"), QStringLiteral("Luna"), QStringLiteral("Bruno")};

// Notes of three pets: accents, capitals, quotes, wildcard characters in the text; "Otitis"
// and "otitis" as diagnoses; an empty diagnosis on a first visit and a Null one on a follow-up.
QList<Note> notes()
{
    // By date the notes run 5, 1, 6, 2, 3, 4, 7, so a result left in id order shows up as a
    // failure in the text and date searches. Several rows are near misses: "perreras" in note 7
    // must not match "perro", "50 mg" in note 2 must not match "50%", and "Niño" in note 4 must
    // not match "nino".
    return {
        {1, 1, QDate(2005, 12, 1), "10:00", "El perro presenta otitis externa.", "Otitis", "Gotas óticas cada 8 horas"},
        {2, 1, QDate(2005, 12, 15), "09:00", "Control: PERRO mejor, 50 mg diarios.", "otitis", "Continuar gota oral"},
        {3, 2, QDate(2005, 12, 31), "18:00", "Gata con dermatitis; usar 50% de la dosis.", "Dermatitis", "Pomada"},
        {4, 2, QDate(2006, 1, 1), "08:00", "Niño de la casa la trajo. Marca *[urgente]*", "", "Oral: jarabe"},
        {5, 3, QDate(2005, 11, 30), "12:00", "Nino el dueño dice 'cojea' desde ayer", "En estudio", "Reposo"},
        {6, 3, QDate(2005, 12, 10), "11:00", "Pérro? no: revisión dental", "sin dx", "Limpieza"},
        {7, 3, QDate(2006, 2, 1), "16:00", "Tos de las perreras", "Tos d'origen", "Gota oral y reposo"},
    };
}
// Ids flagged as first visits by makeFixture(). Notes 2, 6 and 7 are therefore the follow-ups, and
// the expected rows of the date and diagnosis tests rest on this split.
const QList<int> kFirstVisits = {1, 3, 4, 5};
// Must agree with the pet numbers in notes(). An id without an entry gives an empty name, so
// verifyFound() fails for a note created during a test unless it is added here.
const QMap<int, QString> kPetOfNote = {{1, "Rex"}, {2, "Rex"}, {3, "Luna"}, {4, "Luna"},
                                       {5, "Bruno"}, {6, "Bruno"}, {7, "Bruno"}};

// Runs before the program starts, so the program first opens databases that already hold the flags
// and the Null. The connection used here is closed again before that start.
void makeFixture()
{
    makeDatabases(kPets, notes());
    dao::DatabasePtr db = dao::OpenDatabase(AppFolder() + QStringLiteral("MIRVODAT.MDB"));
    for (int id : kFirstVisits)
        db->Execute(QStringLiteral("UPDATE Historias SET PrimeraVez = True WHERE IDHistoria = ?"), 0, {id});
    // Replaces the "sin dx" given in notes(), so that text never appears in a diagnosis list. With
    // the empty text of note 4 this gives both kinds of missing diagnosis.
    db->Execute(QStringLiteral("UPDATE Historias SET Diagnostico = Null WHERE IDHistoria = 6"));
    db->Close();
    CloseAllDAO();
}

// Builds a count as the panel label shows it, with the locale's own separator: "000" and "006"
// give "000,006" where groups are parted by a comma. A fixed separator would tie the tests to one
// locale.
QString groupedCount(const QString& high, const QString& low) { return high + QLocale().groupSeparator() + low; }

// Another workstation holding the clinical file in a write transaction: this program's reads
// wait briefly and fail.
class FileHeldElsewhere {
public:
    // The old timeout is saved before the body changes it, so that the destructor can put it back
    // for the tests that follow.
    FileHeldElsewhere() : m_timeout(dao::LockTimeout())
    {
        sqlite3_open(QFile::encodeName(Prog().MainDbPath).constData(), &m_db);
        // An exclusive transaction shuts out readers as well as writers when the database is not
        // in WAL mode; an immediate one would still let the program read, and no error would come.
        m_held = sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
        // The shorter wait is set only after the lock is taken and applies to the program's own
        // reads, so each blocked read fails soon instead of holding up the test.
        dao::SetLockTimeout(100);
    }
    ~FileHeldElsewhere()
    {
        // Nothing was written, so the commit only gives up the lock. It comes before the close,
        // and the program can read again once the object's block ends.
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
        dao::SetLockTimeout(m_timeout);
    }
    // Tests check this right after creating the object: without the lock the program's reads would
    // succeed and the expected error would never appear.
    bool held() const { return m_held; }

private:
    int m_timeout;
    sqlite3* m_db = nullptr;
    bool m_held = false;
};
} // namespace

// Each test slot with a matching _data slot runs once per row, and init() runs before every run,
// so a row may edit or delete notes without touching the next one. The helpers drive the notes
// view through its own buttons and labels, so what they compare is what a user would see.
class NoteSearchTest : public notefixture::MainWindowFixture {
    Q_OBJECT
    // The notes in view walked from the first, each with the pet the header names.
    QList<QPair<int, QString>> walkNotes()
    {
        // Reads the count once and clicks Next one time fewer than that: three notes need two
        // clicks. A count of zero gives an empty list. The walk leaves the view on the last note,
        // which callers rely on when they go on clicking.
        QList<QPair<int, QString>> seen;
        click(Inside(w)->cmdFirstHist);
        const int count = Inside(w)->lblNumHist->text().toInt();
        for (int i = 0; i < count; ++i) {
            if (i > 0) click(Inside(w)->cmdNextHist);
            seen << qMakePair(Inside(w)->lblIDHistoria->text().toInt(), Inside(w)->lblNameHist->text());
        }
        return seen;
    }
    // The notes walked are `found`, each under its own pet's name.
    void verifyFound(const QList<int>& found)
    {
        QList<int> ids;
        QStringList pets, expectedPets;
        // Ids are compared in the order walked, so the sort order of a search is checked together
        // with its content. The expected names come from the ids walked, not from `found`, which
        // keeps a wrong header apart from a wrong set of notes.
        for (const auto& [id, pet] : walkNotes()) {
            ids << id;
            pets << pet;
            expectedPets << kPetOfNote.value(id);
        }
        QCOMPARE(ids, found);
        QCOMPARE(pets, expectedPets);
    }
    void verifySearchView()
    {
        // The search view is known by its flag and by the controls that only make sense for one
        // pet being hidden. isHidden() reads the widget's own state, so the answer does not depend
        // on whether its parents are showing.
        QVERIFY(Inside(w)->SearchView);
        QVERIFY(Inside(w)->cboDate->isHidden());
        QVERIFY(Inside(w)->cmdIDAviso->isHidden());
        QVERIFY(Inside(w)->cmdNewHist->isHidden());
    }
    // The pet's own notes, as the Hist key leaves them.
    void verifyPetNotes(const QString& pet, int count)
    {
        QVERIFY(!Inside(w)->SearchView);
        QCOMPARE(Inside(w)->lblNameHist->text(), pet);
        QCOMPARE(Inside(w)->lblNumHist->text(), QString::number(count));
        QVERIFY(!Inside(w)->cboDate->isHidden());
        // The date list must hold one entry per note; a list left over from another pet or from a
        // search would differ in length from the count label.
        QCOMPARE(Inside(w)->cboDate->ListCount(), count);
        QVERIFY(!Inside(w)->cmdNewHist->isHidden());
    }

    // The three-text dialog: terms typed (connectors "Y"/"O" before the second and third), or
    // the selection offered kept as the first term.
    void runTextSearch(QToolButton* icon, const QStringList& terms, const QStringList& connectors)
    {
        // The handler is registered before the icon is clicked, because the dialog is driven while
        // that click is being handled. It captures the arguments by reference, so it has to run
        // before this helper returns.
        mirvotest::windows().expect(QStringLiteral("frmFind2"), [&](QDialog* dialog) {
            auto* d = static_cast<FrmFind2*>(dialog);
            // With no terms the first box is left as the dialog filled it, which is how the
            // selection rows test the text offered. Otherwise selectAll() makes the typing replace
            // what was there instead of adding to it.
            if (!terms.isEmpty()) {
                d->txtFind1->selectAll();
                typeText(d->txtFind1, terms.first());
            }
            // Row i holds the buttons in front of box i + 2, first "Y" then "O". For gota, oral,
            // pomada with Y, O the clicks are cmdPlus1, then cmdOR2, with "oral" typed into
            // txtFind2 and "pomada" into txtFind3.
            QPushButton* joins[2][2] = {{d->cmdPlus1, d->cmdOR1}, {d->cmdPlus2, d->cmdOR2}};
            QLineEdit* boxes[2] = {d->txtFind2, d->txtFind3};
            // Needs at most two connectors and one more term than connectors. Any connector other
            // than "O" counts as "Y".
            for (int i = 0; i < connectors.size(); ++i) {
                click(joins[i][connectors[i] == QLatin1String("O") ? 1 : 0]);
                boxes[i]->selectAll();
                typeText(boxes[i], terms.at(i + 1));
            }
            click(d->cmdFindAny);
        });
        click(icon);
    }
    // `visits` is the index of the option button: 0 for all notes, 1 for first visits, 2 for
    // follow-ups. Dates are typed day first, and an empty `to` stands for a search of the single
    // day `from`.
    void runDateSearch(const QString& from, const QString& to, int visits)
    {
        mirvotest::windows().expect(QStringLiteral("frmFindDate"), [&](QDialog* dialog) {
            auto* d = static_cast<FrmFindDate*>(dialog);
            d->txtDateStart->selectAll();
            typeText(d->txtDateStart, from);
            d->txtDateEnd->selectAll();
            typeText(d->txtDateEnd, to);
            click(d->optSubsecuente[visits]);
            click(d->cmdExec);
        });
        click(Inside(w)->imgSearchDateHist);
    }
    void selectInNote(const QString& text)
    {
        // Starts from the first note and goes forward at most five times, so a text that no note
        // holds ends in the failed check below and not in an endless loop.
        click(Inside(w)->cmdFirstHist);
        for (int i = 0; i < 5 && !Inside(w)->txtHistory->Text().contains(text); ++i)
            click(Inside(w)->cmdNextHist);
        const int at = Inside(w)->txtHistory->Text().indexOf(text);
        QVERIFY(at >= 0);
        // The start is set before the length, because the length extends from the current start.
        // The selection stays in the box for the search dialog to pick up as its first term.
        Inside(w)->txtHistory->SetSelStart(at);
        Inside(w)->txtHistory->SetSelLength(int(text.size()));
    }

    QStringList diagnosisList()
    {
        // Gives the rows as the list shows them, in order and with duplicates kept, so the
        // comparisons also check sorting and the two separate empty entries.
        QStringList rows;
        for (int i = 0; i < Inside(w)->DBComboSearchDiag->ListCount(); ++i)
            rows << Inside(w)->DBComboSearchDiag->ListText(i);
        return rows;
    }
    void chooseDiagnosis(const QString& text, int occurrence = 0)
    {
        const QStringList rows = diagnosisList();
        int row = -1;
        // `occurrence` counts equal rows from 0, and n only advances on a match. With rows "", "",
        // "Dermatitis", the text "" and occurrence 1 give row 1, the second empty entry.
        for (int i = 0, n = 0; i < rows.size(); ++i)
            if (rows[i] == text && n++ == occurrence) row = i;
        QVERIFY2(row >= 0, qPrintable(text));
        QListView* list = Inside(w)->DBComboSearchDiag->listView();
        const QModelIndex index = list->model()->index(row, 0);
        // A row outside the visible part has a rectangle outside the viewport, and a click there
        // would not reach it, so the row is scrolled into view before its position is asked for.
        list->scrollTo(index);
        // Item rectangles are in viewport coordinates, hence the click goes to the viewport and
        // not to the list widget.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
    }
    void narrowDiagnoses(const QString& typed)
    {
        // Only drives the dialog; the caller checks the list afterwards. When no match is
        // expected, the message has to be registered before this is called, since it appears
        // during the click.
        mirvotest::windows().expect(QStringLiteral("frmFindData"), [&](QDialog* dialog) {
            auto* d = static_cast<FrmFindData*>(dialog);
            d->txtName->selectAll();
            typeText(d->txtName, typed);
            click(d->cmdFindAny);
        });
        click(Inside(w)->cmdSpecialSearchDiag);
    }
    // A point of the frame's own background.
    QPoint frameBackground(QFrame* frame)
    {
        // Searches in steps of four pixels from the bottom right corner for a spot no visible
        // child covers. Both coordinates stay above 0, so the null point returned at the end can
        // only mean that none was found.
        for (int y = frame->height() - 4; y > 0; y -= 4)
            for (int x = frame->width() - 4; x > 0; x -= 4)
                if (!frame->childAt(x, y)) return QPoint(x, y);
        return QPoint();
    }

private slots:
    void init()
    {
        // The order counts: the base fixture first, then the clock, then the databases, and the
        // program last. The fixed date of 5 March 2026 is what makes the new note in
        // untouchedFollowUpsAreListed() fall inside its search range.
        MainWindowFixture::init();
        SetClockForTests(QDateTime(QDate(2026, 3, 5), QTime(9, 7)));
        makeFixture();
        QVERIFY(startProgram());
    }

    // Text and treatment searches: the statement with its values written out, and the notes
    // found, walked with each note's pet in the header.
    void textSearches_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("pet");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QStringList>("terms");
        QTest::addColumn<QStringList>("connectors");
        // An empty statement means the row checks only the notes found. `found` is in the order
        // walked, by date for these searches.
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QList<int>>("found");
        // Each vowel that may carry an accent becomes a set, so "perro" finds "perro", "PERRO" and
        // "Pérro". By date that is 1 (1 December), 6 (10 December) and 2 (15 December). The view
        // starts at Rex, yet Bruno's note 6 is found.
        QTest::newRow("one word, accents and case") << "note" << "Rex" << "" << QStringList{"perro"} << QStringList{}
                                                    << "SELECT * FROM Historias WHERE [HistoriaT] LIKE "
                                                       "'*p[eé]rr[oó]*' ORDER BY FechaDeLaHistoria"
                                                    << QList<int>{1, 6, 2};
        QTest::newRow("gota Y oral") << "tto" << "Rex" << "" << QStringList{"gota", "oral"} << QStringList{"Y"}
                                     << "SELECT * FROM Historias WHERE ([Tratamiento] LIKE '*g[oó]t[aá]*') AND "
                                        "([Tratamiento] LIKE '*[oó]r[aá]l*') ORDER BY FechaDeLaHistoria"
                                     << QList<int>{2, 7};
        QTest::newRow("gota O oral") << "tto" << "Rex" << "" << QStringList{"gota", "oral"} << QStringList{"O"}
                                     << "SELECT * FROM Historias WHERE ([Tratamiento] LIKE '*g[oó]t[aá]*') OR "
                                        "([Tratamiento] LIKE '*[oó]r[aá]l*') ORDER BY FechaDeLaHistoria"
                                     << QList<int>{1, 2, 4, 7};
        // No brackets are put around the first pair, so AND binds before OR: notes 2 and 7 have
        // both gota and oral, and note 3 comes in through pomada alone.
        QTest::newRow("three terms") << "tto" << "Rex" << "" << QStringList{"gota", "oral", "pomada"}
                                     << QStringList{"Y", "O"}
                                     << "SELECT * FROM Historias WHERE ([Tratamiento] LIKE '*g[oó]t[aá]*') AND "
                                        "([Tratamiento] LIKE '*[oó]r[aá]l*') OR ([Tratamiento] LIKE "
                                        "'*p[oó]m[aá]d[aá]*') ORDER BY FechaDeLaHistoria"
                                     << QList<int>{2, 3, 7};
        // If the percent sign worked as a wildcard, "50 mg" in note 2 would match too.
        QTest::newRow("percent is a character") << "note" << "Rex" << "" << QStringList{"50%"} << QStringList{}
                                                << "" << QList<int>{3};
        QTest::newRow("n is not ñ") << "note" << "Rex" << "" << QStringList{"nino"} << QStringList{} << ""
                                    << QList<int>{5};
        // Accented vowels are treated as equal but ñ is a letter of its own, so "Niño" in note 4
        // stays out and only "Nino" in note 5 is found.
        QTest::newRow("selection with quotes") << "note" << "Bruno" << "'cojea'" << QStringList{} << QStringList{}
                                               << "SELECT * FROM Historias WHERE [HistoriaT] LIKE "
                                                  "'*''c[oó]j[eé][aá]''*' ORDER BY FechaDeLaHistoria"
                                               << QList<int>{5};
        // The characters * [ ] mean something in a LIKE pattern. Taken from a selection they must
        // match themselves, which finds the one note that holds them.
        QTest::newRow("selection with * and [") << "note" << "Luna" << "*[urgente]*" << QStringList{}
                                                << QStringList{} << "" << QList<int>{4};
    }
    void textSearches()
    {
        QFETCH(QString, column);
        QFETCH(QString, pet);
        QFETCH(QString, selection);
        QFETCH(QStringList, terms);
        QFETCH(QStringList, connectors);
        QFETCH(QString, statement);
        QFETCH(QList<int>, found);
        openNotesOf(pet);
        if (!selection.isEmpty()) selectInNote(selection);
        runTextSearch(column == "note" ? Inside(w)->imgSearchHist : Inside(w)->imgSearchTto, terms, connectors);
        // The stored term keeps the selection as it stands, with only the outer stars added.
        // Doubled quotes and accent sets belong to the statement, compared on the next line.
        if (!selection.isEmpty()) QCOMPARE(Prog().FindTerm1, "*" + selection + "*");
        if (!statement.isEmpty()) QCOMPARE(Prog().CurrentSQL.JetText(), statement);
        verifySearchView();
        QCOMPARE(Inside(w)->lblNumHist->text(), QString::number(found.size()));
        verifyFound(found);
    }

    void dateSearches_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("visits");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QList<int>>("found");
        // The dates typed as 01/12/2005, day first, must come out month first as #12/01/2005#;
        // swapped, they would mean 12 January. Both end days count: note 1 is from the first day
        // and note 3 from the last.
        QTest::newRow("December, all") << "01/12/2005" << "31/12/2005" << 0
                                       << "SELECT * FROM Historias WHERE FechaDeLaHistoria Between #12/01/2005# AND "
                                          "#12/31/2005# ORDER BY FechaDeLaHistoria,HoraDeLaHistoria"
                                       << QList<int>{1, 6, 2, 3};
        QTest::newRow("December, first visits")
            << "01/12/2005" << "31/12/2005" << 1
            << "SELECT * FROM Historias WHERE FechaDeLaHistoria Between #12/01/2005# AND #12/31/2005# AND "
               "PrimeraVez=True ORDER BY FechaDeLaHistoria,HoraDeLaHistoria"
            << QList<int>{1, 3};
        // Same range as the row above with the opposite flag, so the two results, {1, 3} and {6,
        // 2}, together make up the four notes of the row for all visits.
        QTest::newRow("December, follow-ups") << "01/12/2005" << "31/12/2005" << 2 << "" << QList<int>{6, 2};
        // With no end date only the start day is searched. Note 4 is dated the very next day and
        // must not appear.
        QTest::newRow("one day") << "31/12/2005" << "" << 0 << "" << QList<int>{3};
    }
    void dateSearches()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, visits);
        QFETCH(QString, statement);
        QFETCH(QList<int>, found);
        openNotesOf("Rex");
        runDateSearch(from, to, visits);
        if (!statement.isEmpty()) QCOMPARE(Prog().CurrentSQL.JetText(), statement);
        verifySearchView();
        QVERIFY(!Inside(w)->cmdShowID->isHidden());
        verifyFound(found);
    }

    // Follow-ups whose "Primera vez" box was never touched: two stored Null by an earlier start
    // of this version, one typed now. The follow-up search lists them all.
    void untouchedFollowUpsAreListed()
    {
        // The program is closed before its database is changed from outside, and its state is
        // reset before the new start because the test process, with its globals, lives on.
        exitProgram();
        {
            dao::DatabasePtr db = dao::OpenDatabase(AppFolder() + QStringLiteral("MIRVODAT.MDB"));
            // A Null flag is neither True nor False in SQL, so a plain comparison with False would
            // drop these rows. Notes 2 and 6 are follow-ups and must still be listed.
            db->Execute(QStringLiteral("UPDATE Historias SET PrimeraVez = Null, NoDepurable = Null "
                                       "WHERE IDHistoria IN (2, 6)"));
            db->Close();
        }
        CloseAllDAO();
        ResetProgramState();
        QVERIFY(startProgram());
        openNotesOf("Rex");
        click(Inside(w)->cmdNewHist);
        typeText(Inside(w)->txtHistory, "Control de otitis");
        click(Inside(w)->cmdSaveHist);
        runDateSearch("01/12/2005", "31/03/2026", 2);
        QList<int> found;
        // Compares ids without verifyFound(), because the note saved just now gets id 8 and
        // kPetOfNote has no entry for it. It comes last, being dated 2026 by the test clock.
        for (const auto& [id, pet] : walkNotes())
            found << id;
        QCOMPARE(found, (QList<int>{6, 2, 7, 8}));
    }

    // No match: one message, the pet's notes back with their date list; a cancelled dialog runs
    // nothing.
    void noMatchAndCancel()
    {
        openNotesOf("Luna");
        mirvotest::boxes().expectMessage(kNotFound);
        runTextSearch(Inside(w)->imgSearchHist, {"zzz"}, {});
        verifyPetNotes("Luna", 2);
        mirvotest::boxes().expectMessage(kNotFound);
        runDateSearch("01/01/1999", "", 0);
        verifyPetNotes("Luna", 2);

        // The second half starts from a real search result of three notes (1, 2 and 7), so an
        // unchanged record source and count after cancelling show that no search was run.
        runTextSearch(Inside(w)->imgSearchTto, {"gota"}, {});
        verifySearchView();
        const QString source = Inside(w)->datHist->RecordSource();
        mirvotest::windows().expect(QStringLiteral("frmFind2"), [&](QDialog* d) { click(static_cast<FrmFind2*>(d)->cmdCancel); });
        click(Inside(w)->imgSearchHist);
        QCOMPARE(Inside(w)->datHist->RecordSource(), source);
        QCOMPARE(Inside(w)->lblNumHist->text(), QStringLiteral("3"));
    }

    // A search dialog or the diagnosis panel left with "Cancelar" changes nothing: the notes
    // found stay a search result, an update and a delete there work on the note shown, and the
    // header keeps naming each note's pet.
    void cancelKeepsTheSearchView_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("text dialog") << "text";
        QTest::newRow("treatment dialog") << "tto";
        QTest::newRow("date dialog") << "date";
        QTest::newRow("diagnosis panel") << "diagnosis";
    }
    void cancelKeepsTheSearchView()
    {
        QFETCH(QString, way);
        openNotesOf("Luna");
        // The search is started from Luna's notes, yet none of its results is hers. If a cancel
        // wrongly brought back the pet's own notes, the id, the header and the search view checks
        // would each notice.
        runTextSearch(Inside(w)->imgSearchHist, {"perro"}, {});
        click(Inside(w)->cmdNextHist);
        QCOMPARE(Inside(w)->lblIDHistoria->text(), QStringLiteral("6"));
        if (way == "diagnosis") {
            click(Inside(w)->imgSearchDiag);
            click(Inside(w)->cmdCancelSearchDiag);
        } else if (way == "date") {
            mirvotest::windows().expect(QStringLiteral("frmFindDate"),
                                        [&](QDialog* d) { click(static_cast<FrmFindDate*>(d)->cmdCancel); });
            click(Inside(w)->imgSearchDateHist);
        } else {
            mirvotest::windows().expect(QStringLiteral("frmFind2"),
                                        [&](QDialog* d) { click(static_cast<FrmFind2*>(d)->cmdCancel); });
            click(way == "text" ? Inside(w)->imgSearchHist : Inside(w)->imgSearchTto);
        }
        verifySearchView();
        QCOMPARE(Inside(w)->lblIDHistoria->text(), QStringLiteral("6"));
        QCOMPARE(Inside(w)->lblNameHist->text(), QStringLiteral("Bruno"));

        // The edit is made in the treatment while the search was on the note text, so note 6 still
        // matches and the result must remain 1, 6, 2.
        Inside(w)->txtTTO->setFocus();
        Inside(w)->txtTTO->selectAll();
        typeText(Inside(w)->txtTTO, "Cambio");
        click(Inside(w)->cmdEditHist);
        QCOMPARE(storedNote(6).value("Tratamiento").toString(), QStringLiteral("Cambio"));
        // Note 3 is Luna's, the pet the view was opened on. Its unchanged treatment shows that the
        // update went to the note on screen and not to one of hers.
        QCOMPARE(storedNote(3).value("Tratamiento").toString(), QStringLiteral("Pomada"));
        verifySearchView();
        verifyFound({1, 6, 2});

        // verifyFound() left the view on note 2, the last of the result, and Next stays there, so
        // note 2 is the one deleted.
        click(Inside(w)->cmdNextHist);
        mirvotest::boxes().expectMessage(QStringLiteral("¿Está seguro que desea eliminar esta consulta?*"), vb::OK);
        click(Inside(w)->cmdDeleteHist);
        QVERIFY(storedNote(2).isEmpty());
        verifySearchView();
        QCOMPARE(Inside(w)->lblNumHist->text(), QStringLiteral("2"));
        verifyFound({1, 6});
    }

    // A search that finds nothing, run from a search result, gives back the notes of the pet
    // the header names.
    void noMatchFromASearchResult()
    {
        openNotesOf("Luna");
        runTextSearch(Inside(w)->imgSearchHist, {"perro"}, {});
        // Moves to note 6 so that the header names Bruno while the view was opened for Luna; the
        // failed search must then fall back to Bruno.
        click(Inside(w)->cmdNextHist);
        QCOMPARE(Inside(w)->lblNameHist->text(), QStringLiteral("Bruno"));
        mirvotest::boxes().expectMessage(kNotFound);
        runDateSearch("01/01/1999", "", 0);
        verifyPetNotes("Bruno", 3);
        QVERIFY(!Inside(w)->cmdIDAviso->isHidden());
        // The pet's notes come back on the latest one: note 7 of 1 February 2006, not note 6 that
        // was showing before the search.
        QCOMPARE(Inside(w)->lblIDHistoria->text(), QStringLiteral("7"));
        QCOMPARE(Inside(w)->cboDate->Text(), QStringLiteral("01/02/2006 16:00"));
        click(Inside(w)->cmdFirstHist);
        QCOMPARE(Inside(w)->lblIDHistoria->text(), QStringLiteral("5"));
    }

    // The pets view follows the notes walked; "ID" shows the note's pet, "Hist" that pet's notes.
    void walkThenIdAndHist()
    {
        openNotesOf("Rex");
        runTextSearch(Inside(w)->imgSearchHist, {"perro"}, {});
        QCOMPARE(Inside(w)->lblNameHist->text(), QStringLiteral("Rex"));
        click(Inside(w)->cmdNextHist);
        QCOMPARE(Inside(w)->lblIDHistoria->text(), QStringLiteral("6"));
        QCOMPARE(Inside(w)->lblNameHist->text(), QStringLiteral("Bruno"));
        // The key must bring the pets view to the front, on the pet of the note walked to and not
        // on Rex, where the search began, and must also end the search view.
        w->Toolbar_ButtonClick(QStringLiteral("ID"));
        QCOMPARE(Inside(w).frontGroup(), 1);
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Bruno"));
        QVERIFY(!Inside(w)->SearchView);
        openNotes();
        verifyPetNotes("Bruno", 3);
        QVERIFY(!Inside(w)->cmdIDAviso->isHidden());
    }

    // Each search tool reaches every pet's notes from a pet's notes view; the Hist key then
    // opens the notes of the pet of the note shown: that pet's notes alone, all of them, in
    // date and time order, with their date list and count.
    void searchesReachAllPetsAndHistGivesOnePets_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QList<int>>("found");
        QTest::addColumn<QString>("lastPet");
        // The row without a tool is the plain case: Luna's own notes, last note, then Hist. In the
        // other rows lastPet is the owner of the last id in `found`, for example 7 and so Bruno
        // for the treatment search.
        QTest::newRow("none") << "" << QList<int>{} << "Luna";
        QTest::newRow("note text") << "note" << QList<int>{1, 6, 2} << "Rex";
        QTest::newRow("treatment") << "tto" << QList<int>{1, 2, 7} << "Bruno";
        QTest::newRow("dates") << "dates" << QList<int>{1, 6, 2, 3} << "Luna";
        QTest::newRow("diagnosis") << "diagnosis" << QList<int>{1, 2} << "Rex";
    }
    void searchesReachAllPetsAndHistGivesOnePets()
    {
        QFETCH(QString, tool);
        QFETCH(QList<int>, found);
        QFETCH(QString, lastPet);
        openNotesOf("Luna");
        if (tool == "note") runTextSearch(Inside(w)->imgSearchHist, {"perro"}, {});
        if (tool == "tto") runTextSearch(Inside(w)->imgSearchTto, {"gota"}, {});
        if (tool == "dates") runDateSearch("01/12/2005", "31/12/2005", 0);
        if (tool == "diagnosis") {
            click(Inside(w)->imgSearchDiag);
            chooseDiagnosis("Otitis");
        }
        if (!tool.isEmpty()) {
            verifySearchView();
            verifyFound(found);
        }
        // The walk already ended on the last note; this click matters for the row without a tool,
        // which has not walked at all.
        click(Inside(w)->cmdLastHist);
        QCOMPARE(Inside(w)->lblNameHist->text(), lastPet);
        openNotes();
        QList<Note> own;
        for (const Note& n : notes())
            if (kPetOfNote.value(int(n.id)) == lastPet) own << n;
        // The expected order is worked out here from the fixture instead of being read back from
        // the program. Times are compared as text, which is right only while they keep two-digit
        // hours such as "08:00".
        std::sort(own.begin(), own.end(), [](const Note& a, const Note& b) {
            return std::pair(a.date, a.time) < std::pair(b.date, b.time);
        });
        verifyPetNotes(lastPet, int(own.size()));
        QList<int> ids;
        QStringList entries;
        for (const Note& n : own) {
            ids << int(n.id);
            entries << n.date.toString("dd/MM/yyyy ") + n.time;
        }
        QStringList listed;
        for (int i = 0; i < Inside(w)->cboDate->ListCount(); ++i)
            listed << Inside(w)->cboDate->List(i);
        QCOMPARE(listed, entries);
        // The latest shown first; Previo and Siguiente stop at the ends.
        QCOMPARE(Inside(w)->lblIDHistoria->text().toInt(), ids.last());
        click(Inside(w)->cmdNextHist);
        QCOMPARE(Inside(w)->lblIDHistoria->text().toInt(), ids.last());
        verifyFound(ids);
        click(Inside(w)->cmdFirstHist);
        click(Inside(w)->cmdPreviousHist);
        QCOMPARE(Inside(w)->lblIDHistoria->text().toInt(), ids.first());
        QCOMPARE(Inside(w)->cboDate->Text(), entries.first());
        // Going past either end is silent, and no earlier step may have raised a message.
        QCOMPARE(mirvotest::boxes().shown().size(), 0);
    }

    // A list that cannot be read (another workstation holds the file) is reported under its
    // label; the notes view stays usable.
    void lockedListIsReported()
    {
        openNotesOf("Rex");
        {
            // The block limits the lock to the opening of the panel: it is released before the
            // cancel and the walk below, which have to read the file again.
            FileHeldElsewhere other;
            QVERIFY(other.held());
            mirvotest::boxes().expectMessage(QStringLiteral("Error no. *"));
            click(Inside(w)->imgSearchDiag);
        }
        QVERIFY(mirvotest::boxes().shown().last().text.contains(QStringLiteral(" en frmHistoria/SetAllDiags.")));
        click(Inside(w)->cmdCancelSearchDiag);
        verifyPetNotes("Rex", 2);
        click(Inside(w)->cmdFirstHist);
        QCOMPARE(Inside(w)->lblIDHistoria->text(), QStringLiteral("1"));
    }

    // Opening on a note: its diagnosis in the list's box, the whole list sorted with case
    // variants once, the count, the exits locked; "Cancelar" gives the notes back unchanged.
    void diagnosisPanelOpensAndCancels()
    {
        openNotesOf("Bruno");
        // The notes open on the latest one, note 7, so the first is chosen to have "En estudio" in
        // the box and not "Tos d'origen".
        click(Inside(w)->cmdFirstHist);
        QCOMPARE(Inside(w)->txtDx->toPlainText(), QStringLiteral("En estudio"));
        click(Inside(w)->imgSearchDiag);
        QVERIFY(Inside(w)->PicSearchDiag->isVisible());
        QCOMPARE(Inside(w)->PicSearchDiag->findChild<QLabel*>(QStringLiteral("lblSearchDiag"))->text(),
                 QStringLiteral("Normalización y búsqueda de diagnósticos"));
        QCOMPARE(Inside(w)->DBComboSearchDiag->Text(), QStringLiteral("En estudio"));
        // Seven notes give six rows: "Otitis" and "otitis" share one, while the empty text of note
        // 4 and the Null of note 6 stay two rows that look alike.
        QCOMPARE(diagnosisList(),
                 (QStringList{"", "", "Dermatitis", "En estudio", "Otitis", "Tos d'origen"}));
        QCOMPARE(Inside(w)->lblNumDiag->text(), groupedCount("000", "006"));
        QVERIFY(!Inside(w)->cmdShowAllDiag->isEnabled());
        QCOMPARE(Inside(w)->cmdSearchDiagPrimeraVez->text(), kFirstOnly);
        QVERIFY(!Inside(w).toolbarButton(QStringLiteral("ID"))->isEnabled());
        QVERIFY(!Inside(w)->SearchView);

        click(Inside(w)->cmdCancelSearchDiag);
        QVERIFY(!Inside(w)->PicSearchDiag->isVisible());
        QCOMPARE(Inside(w).frontGroup(), 2);
        verifyPetNotes("Bruno", 3);
        QVERIFY(Inside(w).toolbarButton(QStringLiteral("ID"))->isEnabled());
    }

    // Narrowing by a text (as typed), cancelling, no match under the first-visit filter, the
    // toggle twice and "Muestra todo".
    void diagnosisListNarrowsAndToggles()
    {
        openNotesOf("Rex");
        click(Inside(w)->imgSearchDiag);
        narrowDiagnoses("itis");
        QCOMPARE(diagnosisList(), (QStringList{"Dermatitis", "Otitis"}));
        QCOMPARE(Inside(w)->lblNumDiag->text(), groupedCount("000", "002"));
        QVERIFY(Inside(w)->cmdShowAllDiag->isEnabled());
        QVERIFY(!Inside(w)->SearchView);

        // Cancelling the dialog must keep the narrowed list, not bring the whole one back.
        mirvotest::windows().expect(QStringLiteral("frmFindData"),
                                    [&](QDialog* d) { click(static_cast<FrmFindData*>(d)->cmdCancel); });
        click(Inside(w)->cmdSpecialSearchDiag);
        QCOMPARE(diagnosisList(), (QStringList{"Dermatitis", "Otitis"}));

        click(Inside(w)->cmdShowAllDiag);
        QCOMPARE(diagnosisList().size(), 6);
        QVERIFY(!Inside(w)->cmdShowAllDiag->isEnabled());

        click(Inside(w)->cmdSearchDiagPrimeraVez);
        QCOMPARE(Inside(w)->cmdSearchDiagPrimeraVez->text(), kAllVisits);
        // Only notes 1, 3, 4 and 5 count now. One empty row is left, since the Null diagnosis
        // belongs to note 6, a follow-up.
        QCOMPARE(diagnosisList(), (QStringList{"", "Dermatitis", "En estudio", "Otitis"}));
        mirvotest::boxes().expectMessage(kNotFound);
        // The word occurs only in the diagnosis of note 7, a follow-up, so under the filter
        // nothing matches. The list from before must come back, still counted as complete, with
        // "show all" disabled.
        narrowDiagnoses("origen");
        QCOMPARE(diagnosisList(), (QStringList{"", "Dermatitis", "En estudio", "Otitis"}));
        QVERIFY(!Inside(w)->cmdShowAllDiag->isEnabled());

        // Narrows once more so that the toggle below has something to undo: switching the filter
        // drops the typed text as well and shows all six rows.
        narrowDiagnoses("titis");
        QVERIFY(Inside(w)->cmdShowAllDiag->isEnabled());
        click(Inside(w)->cmdSearchDiagPrimeraVez);
        QCOMPARE(Inside(w)->cmdSearchDiagPrimeraVez->text(), kFirstOnly);
        QCOMPARE(diagnosisList().size(), 6);
        QVERIFY(!Inside(w)->cmdShowAllDiag->isEnabled());
    }

    // A chosen diagnosis shows every note carrying it, across pets and case variants, under
    // the first-visit filter when it is on; quotes and the empty entry included.
    void chosenDiagnosisShowsItsNotes_data()
    {
        QTest::addColumn<bool>("firstVisitOnly");
        QTest::addColumn<QString>("diagnosis");
        QTest::addColumn<int>("occurrence");
        QTest::addColumn<QList<int>>("found");
        QTest::newRow("case variants") << false << "Otitis" << 0 << QList<int>{1, 2};
        QTest::newRow("first visits") << true << "Otitis" << 0 << QList<int>{1};
        QTest::newRow("quote") << false << "Tos d'origen" << 0 << QList<int>{7};
        // Occurrence 1 is the second empty row; choosing it finds both the empty text and the
        // Null. The order 4, 6 is not by date, as note 6 is the older one, unlike in the text and
        // date searches.
        QTest::newRow("no diagnosis") << false << "" << 1 << QList<int>{4, 6};
        // The filtered list has a single empty row, hence occurrence 0, and the Null of note 6
        // drops out as a follow-up.
        QTest::newRow("no diagnosis, first visits") << true << "" << 0 << QList<int>{4};
    }
    void chosenDiagnosisShowsItsNotes()
    {
        QFETCH(bool, firstVisitOnly);
        QFETCH(QString, diagnosis);
        QFETCH(int, occurrence);
        QFETCH(QList<int>, found);
        openNotesOf("Luna");
        click(Inside(w)->imgSearchDiag);
        if (firstVisitOnly) click(Inside(w)->cmdSearchDiagPrimeraVez);
        chooseDiagnosis(diagnosis, occurrence);
        QVERIFY(!Inside(w)->PicSearchDiag->isVisible());
        QCOMPARE(Inside(w).frontGroup(), 2);
        verifySearchView();
        QCOMPARE(Inside(w)->lblNumHist->text(), QString::number(found.size()));
        verifyFound(found);
    }

    // Failures of the panel's steps, each reported under its own label with its own wording.
    void panelFailuresShowTheirLabels_data()
    {
        // The %1 takes the label of the step that failed, so rows can share the wording. A star at
        // the end of a message, as in the rows below, leaves the rest of the text open.
        const QString held = QStringLiteral("Error no. 3186 en %1.\r\nNo se pudieron guardar; bloqueado actualmente por "
                                            "otro usuario. Espere y vuelva a intentarlo.\r\n");
        const QString notFound = QStringLiteral("Prob. Error no encuentro = lo seleccionado\r\n");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("narrowing, file held elsewhere")
            << "narrow held"
            << QStringList{held.arg("frmHistoria/SpecialSearchDiag") + "Posible error al introducir pregunta.\r\n"};
        QTest::newRow("chosen diagnosis whose notes are gone")
            << "choose deleted"
            << QStringList{"Error no. 3021 en frmHistoria/DBComboSearchDiag_Click() .\r\n" + notFound};
        // The real error, not a made-up number; the pet's notes cannot come back either.
        QTest::newRow("chosen diagnosis, file held elsewhere")
            << "choose held"
            << QStringList{"Error no. 3186 en frmHistoria/DBComboSearchDiag_Click() .\r\n" + notFound,
                           held.arg("frmHistoria/SetHist") + "*"};
        QTest::newRow("count of a list closed under it")
            << "count closed" << QStringList{"Error no. 3420 en frmHistoria/CountDiags.*"};
    }
    void panelFailuresShowTheirLabels()
    {
        QFETCH(QString, failure);
        QFETCH(QStringList, messages);
        openNotesOf("Luna");
        click(Inside(w)->imgSearchDiag);
        // The messages are registered before the failure is caused, because the boxes come up
        // while the clicks are being handled.
        for (const QString& message : messages)
            mirvotest::boxes().expectMessage(message);
        if (failure == "narrow held") {
            FileHeldElsewhere other;
            QVERIFY(other.held());
            narrowDiagnoses("itis");
        } else if (failure == "choose deleted") {
            // The rows are deleted over a separate connection while the panel is open, so the list
            // still offers a diagnosis that no note carries any more.
            dao::DatabasePtr db = dao::OpenDatabase(Prog().MainDbPath);
            db->Execute(QStringLiteral("DELETE FROM Historias WHERE Diagnostico = 'Dermatitis'"));
            db->Close();
            chooseDiagnosis("Dermatitis");
            // The pet's own notes come back in place of the failed choice.
            QCOMPARE(Inside(w)->lblNameHist->text(), QStringLiteral("Luna"));
            // Luna had notes 3 and 4; note 3 was the one with "Dermatitis", so one is left.
            QCOMPARE(Inside(w)->lblNumHist->text(), QStringLiteral("1"));
        } else if (failure == "choose held") {
            // Two failures follow from the one choice: reading the chosen notes, and then reading
            // the pet's own notes to put back. Both run into the same lock, which is why this row
            // lists two messages.
            FileHeldElsewhere other;
            QVERIFY(other.held());
            chooseDiagnosis("Dermatitis");
        } else {
            // Closes the list's recordset behind the panel's back and calls the count directly, as
            // no click in the panel leads to this state.
            Inside(w)->datHistDiag->Recordset()->Close();
            Inside(w).CountDiags();
        }
        QVERIFY(!Inside(w)->SearchView);
    }

    void emptyTableCountsZero()
    {
        // Called with the class name to reach the base version; the init() of this class would
        // fill the table again.
        MainWindowFixture::init(); // a fresh program, without the notes init() made
        QVERIFY(startProgram(kPets));
        Inside(w).SetAllDiags();
        // An empty list shows a bare "0", not the grouped form with leading zeros that
        // groupedCount() builds.
        QCOMPARE(Inside(w)->lblNumDiag->text(), QStringLiteral("0"));
        QCOMPARE(Inside(w)->DBComboSearchDiag->ListCount(), 0);
    }

    // A click on the notes frame's background: normal box heights and keys; the date list only
    // outside the search view; the focus back to the last box unless the find-text dialog is up.
    void groupFrameClick()
    {
        openNotesOf("Rex");
        const int normalHeight = Inside(w)->txtHistory->height();
        click(Inside(w)->cmdShowMoreHist);
        QVERIFY(Inside(w)->txtHistory->height() > normalHeight);
        QFrame* frame = Inside(w).fraGroup(2);
        // The point is found once, with the boxes enlarged, and used for all the clicks below.
        const QPoint background = frameBackground(frame);
        QVERIFY(!background.isNull());
        // The focus is put on a button first, so that finding it in the note box afterwards can
        // only be the work of the click on the frame.
        Inside(w)->cmdFirstHist->setFocus();
        QTest::mouseClick(frame, Qt::LeftButton, {}, background);
        QCOMPARE(Inside(w)->txtHistory->height(), normalHeight);
        QVERIFY(!Inside(w)->cmdShowMoreHist->isHidden());
        QVERIFY(Inside(w)->cmdShowNormalHist->isHidden());
        QVERIFY(!Inside(w)->cboDate->isHidden());
        QVERIFY(!Inside(w)->cmdIDAviso->isHidden());
        // Asks the window for its own focus widget, which is known even when the window is not the
        // active one on the desktop.
        QCOMPARE(w->focusWidget(), Inside(w)->txtHistory);

        // The same click in the search view must restore the heights but leave the date list
        // hidden, since the notes shown belong to several pets.
        runTextSearch(Inside(w)->imgSearchHist, {"perro"}, {});
        click(Inside(w)->cmdShowMoreHist);
        QTest::mouseClick(frame, Qt::LeftButton, {}, background);
        QCOMPARE(Inside(w)->txtHistory->height(), normalHeight);
        QVERIFY(Inside(w)->cboDate->isHidden());
        QVERIFY(Inside(w)->cmdIDAviso->isHidden());

        // This dialog stays open beside the main window, so the click on the frame must neither
        // take the focus from the button nor close the dialog.
        FrmFindText* findText = ShowFindText(w);
        QVERIFY(findText && findText->isVisible());
        Inside(w)->cmdFirstHist->setFocus();
        QTest::mouseClick(frame, Qt::LeftButton, {}, background);
        QCOMPARE(w->focusWidget(), Inside(w)->cmdFirstHist);
        QVERIFY(findText->isVisible());
        findText->close();

        Prog().HistoriaState = 2;
        QTest::mouseMove(frame, background);
        // The hint is compared exactly, including the space it begins with.
        QCOMPARE(
            Inside(w).hints()->hintFor(frame),
            QStringLiteral(" Presione la tecla F1 para obtener ayuda. Presione la tecla F8 para efectuar búsquedas."));
        QCOMPARE(Inside(w).hints()->hintFor(Inside(w)->imgSearchTto), QStringLiteral("Para búsqueda en Tratamiento."));
    }
};

MIRVO_TEST_CLASS(NoteSearchTest)
#include "tst_notesearch.moc"
