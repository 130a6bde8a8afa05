// The consultation notes view through the main window: new, save, update, cancel and delete
// with the stored rows checked, the note keys, the date list and navigation, the question when
// a changed note is left, the size limit, the note boxes' rules and the editor's size.
#include "tst_notefixture.h"

#include "recordstore/notesize.h"
#include "tst_petfixture.h"

#include "core/shared/databasetables.h"

#include "core/globals.h"
#include "core/options.h"
#include "platform/db/jeterrors.h"
#include <QTextEdit>
#include "platform/sys/clock.h"
#include "platform/sys/twips.h"
#include "platform/ui/codelistbox.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/richtextbox.h"
#include "support/tabwalk.h"
#include "support/testmain.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QToolButton>

#include <sqlite3.h>

using namespace notefixture;

namespace {
// Asked when a changed note is left by picking an entry in the date list. Leaving it with Next,
// the ID key or by closing the window asks kAskNote instead, so leavingAChangedNote chooses
// between the two by its byList column.
const QString kAskValidate = QStringLiteral("¿Desea guardar los cambios efectuados en esta nota de consulta?.");
// The question is matched with its line break and the blank after it. Cancel must leave the row in
// the table and OK must remove it; deleteAsksAndRemovesTheShownNote checks both answers.
const QString kDeleteQuestion =
    QStringLiteral("¿Está seguro que desea eliminar esta consulta?\r\n Ya que no podrá recuperarla.");
// Expected at the end of the message when the save started by a date list pick is refused by a
// lock. When the note was deleted at another workstation this sentence must not follow.
const QString kDiskProblem = QStringLiteral("Existen problemas en su disco o al escribir en la base de datos.");

// The present moment for each test, set in init(). The one-digit hour is useful: a new note shows
// 9:07 in its box, while the stored row and the date list hold 09:07.
const QDateTime kNow(QDate(2026, 3, 5), QTime(9, 7));

// Luna's notes: two on the same day, the one at 9:05 stored with a one-digit hour.
QList<Note> lunaNotes()
{
    // The first number is the note's key, the second its pet: 2 is Luna, the second name given to
    // startProgram. By date the notes run 3, 1, 2, 4, so key order and date order differ, note 4
    // is the latest and the next free key is 5. On 2 March the text "10:00" sorts before "9:05",
    // because '1' comes before '9'. Note 3 alone has an image. Many tests rely on these positions.
    return {
        {1, 2, QDate(2026, 3, 2), QStringLiteral("10:00"), QStringLiteral("Cojera"), QStringLiteral("D10"),
         QStringLiteral("T10")},
        {2, 2, QDate(2026, 3, 2), QStringLiteral("9:05"), QStringLiteral("Tos"), QStringLiteral("D905"),
         QStringLiteral("T905")},
        {3, 2, QDate(2026, 3, 1), QStringLiteral("16:30"), QStringLiteral("Vacuna"), QStringLiteral("D1630"),
         QStringLiteral("T1630"), QStringLiteral("Imagenes\\3_01.jpg|Oreja")},
        {4, 2, QDate(2026, 3, 3), QStringLiteral("08:00"), QStringLiteral("Control"), QStringLiteral("D0800"),
         QStringLiteral("T0800")},
    };
}

// A body whose rich text is exactly `length` characters long (lines of plain letters).
void fillToRtfLength(RichTextBox* box, int length)
{
    // The length is reached by measuring and correcting, since the size of the rich text's header
    // and line marks is not known here. Full lines of 100 letters give the bulk, and a last line
    // of 'b' letters, the tail, takes up the difference: a plain letter adds one character to the
    // rich text.
    QString line(100, QLatin1Char('a'));
    // A first guess that counts about 110 characters of rich text for a line of 100 letters. For
    // 501760 that gives 4561 lines; the rounds below correct what is missing or too much.
    int lines = length / 110;
    int tail = 0;
    for (int round = 0; round < 20; ++round) {
        QString text;
        // Room for each line's 100 letters plus its two line-end characters, and for the tail, so
        // that a text of half a million characters is not moved again and again while it grows.
        text.reserve(lines * 102 + tail);
        for (int i = 0; i < lines; ++i)
            text += line + QStringLiteral("\r\n");
        text += QString(tail, QLatin1Char('b'));
        box->SetText(text);
        const int size = box->TextRTF().size();
        if (size == length) return;
        // Too short a text lengthens the tail by what is missing, too long a text shortens it.
        // With 40 characters missing the tail gains 40 letters and the next round measures again.
        tail += length - size;
        // A tail cannot have a negative length, so whole lines are traded for it: a tail of -30
        // becomes one line fewer and a tail of 70. The dropped line's end mark goes too, which
        // leaves the text a little short, and the next round makes that up.
        while (tail < 0) {
            --lines;
            tail += 100;
        }
    }
    // Reached after 20 rounds without an exact hit. QFAIL returns from this helper alone; the
    // calling test is marked as failed but goes on with its next statement.
    QFAIL("the rich text did not reach the wanted length");
}
} // namespace

// Each test builds its databases, starts the program, works the real controls through Inside(w)
// and then compares both the window and the rows read back with storedNote() or storedKeys(). The
// messages a step should raise are announced with expectMessage() before that step, in the order
// they come, because the boxes are answered while the step is still running.
class NotesTest : public notefixture::MainWindowFixture {
    Q_OBJECT
    QStringList dateEntries() const
    {
        // Reads the list from top to bottom exactly as shown, so that a comparison covers the
        // order and the text of the entries, blanks at their ends included.
        QStringList entries;
        for (int i = 0; i < Inside(w)->cboDate->ListCount(); ++i)
            entries << Inside(w)->cboDate->List(i);
        return entries;
    }
    // Overwrites pages of the notes table in the database file, as a failing disk would (every
    // page, or only the row pages that do not hold `spared`), and marks the file changed so that
    // open connections read it again.
    void damageNotesPages(const QByteArray& spared = {})
    {
        // The page numbers are all collected first and the connection closed before a byte is
        // overwritten, so that SQLite is not reading the table through pages that change under it.
        QList<qint64> pages;
        qint64 pageSize = 0;
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(Prog().MainDbPath).constData(), &db, SQLITE_OPEN_READONLY, nullptr),
                 SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        // dbstat is SQLite's virtual table with one row for each page of a b-tree. The name limits
        // it to the table itself; an index has its own name there and stays readable. The page
        // size comes along in each row, since the file offsets below depend on it. The query needs
        // an SQLite built with dbstat, otherwise preparing it fails here.
        QCOMPARE(sqlite3_prepare_v2(db, "SELECT pageno, (SELECT page_size FROM pragma_page_size), pagetype FROM dbstat "
                                        "WHERE name = 'Historias'",
                                    -1, &st, nullptr),
                 SQLITE_OK);
        while (sqlite3_step(st) == SQLITE_ROW) {
            // An internal page holds keys and child page numbers, no complete row. With `spared`
            // given those pages must survive, or the rows to be kept could not be reached through
            // the tree any more. Leaf and overflow pages count as row pages.
            const bool rows = qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)), "internal") != 0;
            if (spared.isEmpty() || rows) pages << sqlite3_column_int64(st, 0);
            pageSize = sqlite3_column_int64(st, 1);
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        // An empty list would mean that the table was not found under this name, and the test
        // would go on with an undamaged file.
        QVERIFY(!pages.isEmpty());
        QFile file(Prog().MainDbPath);
        QVERIFY(file.open(QIODevice::ReadWrite));
        int damaged = 0;
        for (qint64 page : pages) {
            // SQLite numbers its pages from 1, so page 1 starts at offset 0 and, with pages of
            // 4096 bytes, page 3 starts at 8192.
            file.seek((page - 1) * pageSize);
            // The page is searched as raw bytes, so `spared` must stand in the stored text as it
            // is written here. A page that holds both spared and other rows is left whole.
            if (!spared.isEmpty() && file.read(pageSize).contains(spared)) continue;
            // Reading the page above moved the file position to its end; without this second seek
            // the write would hit the following page.
            file.seek((page - 1) * pageSize);
            file.write(QByteArray(int(pageSize), '\x5a'));
            ++damaged;
        }
        // Fails when all row pages hold the spared text, for example because the notes were too
        // few or too short to fill pages of their own. The test would otherwise pass without any
        // damage.
        QVERIFY(damaged > 0);
        // The file change counter (header bytes 24-27).
        file.seek(24);
        // The counter is a big-endian number, so byte 3 of the four is its lowest. Adding one
        // without a carry is enough: even 255 turning into 0 gives a value other than the one a
        // connection remembers, and a difference is all that is looked for.
        QByteArray counter = file.read(4);
        counter[3] = char(counter[3] + 1);
        file.seek(24);
        file.write(counter);
    }

private slots:
    void init()
    {
        // A slot named init in this class takes the place of the fixture's, so the fixture's
        // preparation runs because it is called here. The clock is set for each test anew; default
        // dates and times, and the replacements for bad entries, are compared with it.
        MainWindowFixture::init();
        SetClockForTests(kNow);
    }

    // The first row is typed in full, with two body lines and letters outside ASCII. The second
    // holds blanks or nothing in each box: blanks count as empty, and each field then gets its own
    // default text.
    void newNoteIsStoredWithItsDefaultsAndMarks_data()
    {
        QTest::addColumn<QStringList>("bodyLines");
        QTest::addColumn<QString>("dx");
        QTest::addColumn<QString>("tto");
        QTest::addColumn<QString>("storedText");
        QTest::addColumn<QString>("storedDx");
        QTest::addColumn<QString>("storedTto");
        // The body is given as lines because the test presses Enter between them; the stored plain
        // text joins them with carriage return and line feed.
        QTest::newRow("typed") << QStringList{QStringLiteral("Vómito"), QStringLiteral("fiebre 39°")}
                               << QStringLiteral("Gastritis") << QStringLiteral("Dieta")
                               << QStringLiteral("Vómito\r\nfiebre 39°") << QStringLiteral("Gastritis")
                               << QStringLiteral("Dieta");
        // Three blanks in the body, two in the diagnosis, nothing in the treatment. All three are
        // stored as the default wording of their field and not as blanks.
        QTest::newRow("left empty") << QStringList{QStringLiteral("   ")} << QStringLiteral("  ") << QString()
                                    << QStringLiteral("No recabada") << QStringLiteral("En estudio")
                                    << QStringLiteral("No anotado");
    }
    // Follows one note from the empty table to the stored row, back to the pets view and into the
    // notes again. The last part shows that the values come from the database and were not merely
    // left standing in the boxes.
    void newNoteIsStoredWithItsDefaultsAndMarks()
    {
        QFETCH(QStringList, bodyLines);
        QFETCH(QString, dx);
        QFETCH(QString, tto);
        QFETCH(QString, storedText);
        QFETCH(QString, storedDx);
        QFETCH(QString, storedTto);
        QVERIFY(startProgram({QStringLiteral("Bruno")}));
        QTest::mouseClick(Inside(w).toolbarWidget(QStringLiteral("Hist")), Qt::LeftButton);

        // A pet without notes starts a new note at once; the first key of an empty table is 1.
        QCOMPARE(Inside(w).frontGroup(), 2);
        // In adding mode the frame with save and cancel takes the place of the editing frame.
        // AddingNote and the two frames must change together, here and again after saving.
        QVERIFY(Inside(w)->AddingNote);
        QVERIFY(Inside(w)->fraHistSaveCancel->isVisible());
        QVERIFY(!Inside(w)->fraHistEdit->isVisible());
        QCOMPARE(Inside(w)->lblIDHistoria->text(), QStringLiteral("1"));
        // The pet's count of stored notes stays 0 while the first one is being written; it becomes
        // 1 after saving.
        QCOMPARE(Inside(w)->lblNumHist->text(), QStringLiteral("0"));
        QCOMPARE(Inside(w)->txtFechaDeLaHistoria->text(), QStringLiteral("05/03/2026"));
        QCOMPARE(Inside(w)->txtHoraDeLaHistoria->text(), QStringLiteral("9:07"));
        // With no earlier note there is no diagnosis to copy and no date to choose. isHidden()
        // asks for the control's own state, so the check would not pass merely because a
        // surrounding frame is out of sight.
        QVERIFY(Inside(w)->imgCopyDiag->isHidden());
        QVERIFY(Inside(w)->cboDate->isHidden());
        // While a note is being written, these toolbar keys and the Exit menu item are off, so the
        // note is finished with save or cancel. Closing the window itself is still possible and is
        // covered by closingWhileAddingANote.
        for (const char* key : {"ID", "Hist", "Report", "Exit"})
            QVERIFY2(!keyEnabled(key), key);
        QVERIFY(!Inside(w)->mnuFileExit->isEnabled());
        // The prescription key belongs to a stored note; it is checked again, visible and enabled,
        // after the save.
        QVERIFY(!Inside(w)->cmdRecipe->isVisible());

        Inside(w)->txtHistory->setFocus();
        for (int i = 0; i < bodyLines.size(); ++i) {
            // Enter goes before each line but the first, so two lines give one line break and no
            // empty line at the end.
            if (i) QTest::keyClick(Inside(w)->txtHistory, Qt::Key_Return);
            typeText(Inside(w)->txtHistory, bodyLines[i]);
        }
        Inside(w)->txtDx->setFocus();
        typeText(Inside(w)->txtDx, dx);
        Inside(w)->txtTTO->setFocus();
        typeText(Inside(w)->txtTTO, tto);
        // Both boxes start unticked in a new note, so one click sets each mark.
        click(Inside(w)->checkPrimeraVez);
        click(Inside(w)->checkNoDepurable);
        click(Inside(w)->cmdSaveHist);

        const QVariantMap row = storedNote(1);
        QCOMPARE(row.value(QStringLiteral("IDPac")).toInt(), 1);
        QCOMPARE(row.value(QStringLiteral("FechaDeLaHistoria")).toDate(), QDate(2026, 3, 5));
        // The box showed 9:07; the hour is stored with two digits.
        QCOMPARE(row.value(QStringLiteral("HoraDeLaHistoria")).toString(), QStringLiteral("09:07"));
        // The note is stored twice: Historia holds the rich text, HistoriaT the plain text of the
        // same body. Both are checked, as a save that wrote one without the other would leave the
        // two out of step.
        const QString rtf = row.value(QStringLiteral("Historia")).toString();
        QVERIFY(rtf.startsWith(QStringLiteral("{\\rtf")));
        // The font name is looked for when the program has a default font set; contains() with an
        // empty name would be true for any text and prove nothing.
        if (!Prog().HistoriaFName.isEmpty()) QVERIFY(rtf.contains(Prog().HistoriaFName));
        QCOMPARE(row.value(QStringLiteral("HistoriaT")).toString(), storedText);
        QCOMPARE(row.value(QStringLiteral("Diagnostico")).toString(), storedDx);
        QCOMPARE(row.value(QStringLiteral("Tratamiento")).toString(), storedTto);
        QCOMPARE(row.value(QStringLiteral("PrimeraVez")).toBool(), true);
        QCOMPARE(row.value(QStringLiteral("NoDepurable")).toBool(), true);

        // Back to browsing, the defaults visible, the new note listed and chosen.
        QVERIFY(!Inside(w)->AddingNote);
        QVERIFY(Inside(w)->fraHistEdit->isVisible());
        QVERIFY(!Inside(w)->fraHistSaveCancel->isVisible());
        // The default wording appears in the box as well as in the table, so the user sees what
        // was stored.
        QCOMPARE(Inside(w)->txtDx->toPlainText(), storedDx);
        QCOMPARE(Inside(w)->lblNumHist->text(), QStringLiteral("1"));
        QCOMPARE(dateEntries(), QStringList{QStringLiteral("05/03/2026 09:07")});
        QCOMPARE(Inside(w)->cboDate->Text(), QStringLiteral("05/03/2026 09:07"));
        QVERIFY(keyEnabled("ID"));
        // The Hist key is off because the notes view is already in front; it comes on again in the
        // pets view below.
        QVERIFY(!keyEnabled("Hist"));
        QVERIFY(keyEnabled("Exit"));
        // The ID key goes back to the note's pet.
        QTest::mouseClick(Inside(w).toolbarWidget(QStringLiteral("ID")), Qt::LeftButton);
        QCOMPARE(Inside(w).frontGroup(), 1);
        QVERIFY(keyEnabled("Hist"));
        QTest::mouseClick(Inside(w).toolbarWidget(QStringLiteral("Hist")), Qt::LeftButton);
        QCOMPARE(Inside(w).frontGroup(), 2);
        QCOMPARE(Inside(w)->cboDate->Text(), QStringLiteral("05/03/2026 09:07"));
        QCOMPARE(Inside(w)->txtHistory->Text(), storedText);
        QVERIFY(Inside(w)->checkPrimeraVez->isChecked());
        QVERIFY(Inside(w)->checkNoDepurable->isChecked());
        // The stored note's prescription key and camera work.
        QVERIFY(Inside(w)->cmdRecipe->isVisible());
        QVERIFY(Inside(w)->cmdRecipe->isEnabled());
        QVERIFY(Inside(w)->imgImagenes[0]->isVisible());
        QVERIFY(Inside(w)->imgImagenes[0]->isEnabled());
        exitProgram();
    }

    // Follows the key counter through abandoned notes and a clash. Starting from the highest
    // stored key 7, the new notes are offered 8, 9 and 10; 10 is taken from outside, the note is
    // stored as 11 and the next one is offered 12.
    void keysFollowTheHighestNoteAndSurviveAClash()
    {
        // Stored out of order: the last row of the unordered table is not the highest key.
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")},
                             {{7, 2, QDate(2026, 3, 1), QStringLiteral("10:00"), QStringLiteral("A"),
                               QStringLiteral("DA"), QStringLiteral("TA")},
                              {3, 2, QDate(2026, 3, 2), QStringLiteral("11:00"), QStringLiteral("B"),
                               QStringLiteral("DB"), QStringLiteral("TB")}}));
        openNotesOf(QStringLiteral("Luna"));
        // The note shown is the latest by date, which is key 3 of 2 March and not the highest key,
        // 7.
        QCOMPARE(Inside(w)->lblNumHist->text(), QStringLiteral("2"));
        QCOMPARE(Inside(w)->txtDx->toPlainText(), QStringLiteral("DB"));

        click(Inside(w)->cmdNewHist);
        // The highest key in the table plus one, 7 + 1. Counting on from the row stored last, key
        // 3, would give 4.
        QCOMPARE(Inside(w)->lblIDHistoria->text(), QStringLiteral("8"));
        // The copy icons offer the latest note's diagnosis and treatment.
        QVERIFY(Inside(w)->imgCopyDiag->isVisible());
        click(Inside(w)->imgCopyDiag);
        QCOMPARE(Inside(w)->txtDx->toPlainText(), QStringLiteral("DB"));
        // Cancelling returns to the note shown before and leaves the count at 2, although a key
        // had already been handed out.
        click(Inside(w)->cmdCancelHist);
        QCOMPARE(Inside(w)->lblNumHist->text(), QStringLiteral("2"));
        QCOMPARE(Inside(w)->txtDx->toPlainText(), QStringLiteral("DB"));
        click(Inside(w)->cmdNewHist);
        QCOMPARE(Inside(w)->lblIDHistoria->text(), QStringLiteral("9")); // the abandoned 8 stays unused
        click(Inside(w)->cmdCancelHist);

        // Another workstation stores a note under the key reserved here: ours takes the next one.
        click(Inside(w)->cmdNewHist);
        QCOMPARE(Inside(w)->lblIDHistoria->text(), QStringLiteral("10"));
        {
            dao::DatabasePtr other = dao::OpenDatabase(Prog().MainDbPath);
            other->Execute(QStringLiteral("INSERT INTO Historias (IDHistoria, IDPac, HistoriaT) VALUES (10, 1, 'x')"));
            other->Close();
        }
        // The spy must exist before the save, as it records signals from its creation on. It
        // should catch one signal carrying the old key 10 and the new key 11, which lets others
        // that hold the note's key follow the change.
        QSignalSpy moved(w, &FrmHistoria::noteKeyChanged);
        Inside(w)->txtHistory->setFocus();
        typeText(Inside(w)->txtHistory, QStringLiteral("Otitis"));
        click(Inside(w)->cmdSaveHist);
        QVERIFY(!Inside(w)->AddingNote);
        // Keys 8 and 9 were offered and abandoned and appear nowhere. Note 10, stored from
        // outside, keeps its own text.
        QCOMPARE(storedKeys(), (QList<long>{3, 7, 10, 11}));
        QCOMPARE(storedNote(11).value(QStringLiteral("HistoriaT")).toString(), QStringLiteral("Otitis"));
        QCOMPARE(storedNote(10).value(QStringLiteral("HistoriaT")).toString(), QStringLiteral("x"));
        QCOMPARE(Inside(w)->lblIDHistoria->text(), QStringLiteral("11"));
        QCOMPARE(moved.size(), 1);
        QCOMPARE(moved.at(0).at(0).toLongLong(), 10);
        QCOMPARE(moved.at(0).at(1).toLongLong(), 11);
        // Luna has the notes 3, 7 and 11. Note 10 was stored for pet 1 and is not counted here.
        QCOMPARE(Inside(w)->lblNumHist->text(), QStringLiteral("3"));
        // The next note counts on from the stored key.
        click(Inside(w)->cmdNewHist);
        QCOMPARE(Inside(w)->lblIDHistoria->text(), QStringLiteral("12"));
        click(Inside(w)->cmdCancelHist);
        exitProgram();
    }

    // The same update in two forms: text added to what is there, and all three text boxes emptied,
    // which must bring the same default wording as in a new note.
    void updateStoresTheChangesAndResortsTheList_data()
    {
        QTest::addColumn<bool>("emptied"); // every text box emptied, else text added to each
        QTest::newRow("changes typed") << false;
        QTest::newRow("boxes emptied") << true;
    }
    // Changes each part of Luna's first note and stores it with one click, then compares the row,
    // the rebuilt date list and the selection. The image field and another note are checked too,
    // to show that the update touches nothing else.
    void updateStoresTheChangesAndResortsTheList()
    {
        QFETCH(bool, emptied);
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}, lunaNotes()));
        openNotesOf(QStringLiteral("Luna"));
        // The first note by date is key 3, of 1 March at 16:30. Moving it to 4 March puts it
        // behind note 4 of 3 March, so it has to travel from the top of the list to the bottom.
        click(Inside(w)->cmdFirstHist);
        QCOMPARE(Inside(w)->txtDx->toPlainText(), QStringLiteral("D1630"));

        // A later date, the texts changed and both marks set; the note moves to its place in
        // the list.
        Inside(w)->txtFechaDeLaHistoria->setFocus();
        Inside(w)->txtFechaDeLaHistoria->selectAll();
        typeText(Inside(w)->txtFechaDeLaHistoria, QStringLiteral("04/03/2026"));
        // The three boxes are of different classes; the casts give the list one common type.
        for (QWidget* box : {static_cast<QWidget*>(Inside(w)->txtHistory), static_cast<QWidget*>(Inside(w)->txtDx),
                             static_cast<QWidget*>(Inside(w)->txtTTO)}) {
            box->setFocus();
            if (emptied) {
                // Emptied with the keys a user would press, so that the box's own key handling and
                // its mark for changed text take part.
                QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(box, Qt::Key_Delete);
            } else {
                QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
                // In the note itself the addition starts on a new line, to check that the line
                // break is stored as carriage return and line feed. The other boxes get the text
                // at the end of their line.
                if (box == Inside(w)->txtHistory) QTest::keyClick(box, Qt::Key_Return);
                typeText(box, QStringLiteral(" añadido"));
            }
        }
        click(Inside(w)->checkPrimeraVez);
        click(Inside(w)->checkNoDepurable);
        click(Inside(w)->cmdEditHist);

        const QVariantMap row = storedNote(3);
        QCOMPARE(row.value(QStringLiteral("FechaDeLaHistoria")).toDate(), QDate(2026, 3, 4));
        const QString body = emptied ? QStringLiteral("No recabada") : QStringLiteral("Vacuna\r\n añadido");
        QCOMPARE(row.value(QStringLiteral("HistoriaT")).toString(), body);
        const QString rtf = row.value(QStringLiteral("Historia")).toString();
        QVERIFY(rtf.startsWith(QStringLiteral("{\\rtf")));
        // Rich text writes a letter outside ASCII as an escape: ñ has the code F1 in the Windows
        // code page, so the word is found as a\'f1adido.
        QVERIFY2(rtf.contains(emptied ? QStringLiteral("No recabada") : QStringLiteral("a\\'f1adido")),
                 qPrintable(rtf));
        QCOMPARE(row.value(QStringLiteral("Diagnostico")).toString(),
                 emptied ? QStringLiteral("En estudio") : QStringLiteral("D1630 añadido"));
        QCOMPARE(row.value(QStringLiteral("Tratamiento")).toString(),
                 emptied ? QStringLiteral("No anotado") : QStringLiteral("T1630 añadido"));
        QCOMPARE(row.value(QStringLiteral("PrimeraVez")).toBool(), true);
        QCOMPARE(row.value(QStringLiteral("NoDepurable")).toBool(), true);
        QCOMPARE(row.value(QStringLiteral("Imagenes")).toString(), QStringLiteral("Imagenes\\3_01.jpg|Oreja"));
        // After the update the list is sorted by real time, so 09:05 stands before 10:00. When the
        // notes are first opened the two come the other way round, as dateListOrderAndNavigation
        // shows.
        QCOMPARE(dateEntries(), (QStringList{QStringLiteral("02/03/2026 09:05"), QStringLiteral("02/03/2026 10:00"),
                                             QStringLiteral("03/03/2026 08:00"), QStringLiteral("04/03/2026 16:30")}));
        // The updated note stays the one shown and chosen, at its new place in the list.
        QCOMPARE(Inside(w)->lblIDHistoria->text(), QStringLiteral("3"));
        QCOMPARE(Inside(w)->cboDate->Text(), QStringLiteral("04/03/2026 16:30"));
        if (emptied) QCOMPARE(Inside(w)->txtDx->toPlainText(), QStringLiteral("En estudio"));
        // The other notes are as they were.
        QCOMPARE(storedNote(4).value(QStringLiteral("HistoriaT")).toString(), QStringLiteral("Control"));
        QCOMPARE(storedNote(4).value(QStringLiteral("PrimeraVez")).toBool(), false);
        exitProgram();
    }

    // Every Yes/No field of the clinical tables, as a new row typed in the window stores it: a
    // box left untouched stores False, never Null. A pet has no box: every pet it stores is kept
    // by the purge.
    void yesNoFieldsOfANewRow_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QList<bool>>("ticks");
        QTest::addColumn<bool>("stored");
        const QList<std::pair<const char*, QList<bool>>> actions{
            {"untouched", {}}, {"ticked", {true}}, {"ticked then unticked", {true, false}}};
        // The rows are made from the table definitions, so a Yes/No field added there is tested
        // without a change here. For a field of the notes the test then needs a check box bound to
        // it and fails if it finds none.
        for (const dao::TableSpec* table : dbtables::MainDatabase().tables)
            for (const dao::FieldSpec& field : table->fields) {
                if (field.type != dao::dbBoolean) continue;
                const bool pets = QLatin1String(table->name) == QLatin1String("Identificacion");
                for (const auto& [action, ticks] : actions) {
                    // Without a box on the pets view there is nothing to tick, so a pet's field
                    // gets the untouched row alone.
                    if (pets && !ticks.isEmpty()) continue;
                    // The value expected is the last tick made. For the untouched case the index
                    // is -1, and QList::value() then returns the default, false; for ticked then
                    // unticked it is the second entry, false as well. A pet's field is expected to
                    // be true in any case.
                    QTest::addRow("%s.%s %s", table->name, field.name, action)
                        << table->name << field.name << ticks << (pets || ticks.value(ticks.size() - 1));
                }
            }
    }
    // A row is stored through the window, a pet for the pets table and a note otherwise, and the
    // named field is read back.
    void yesNoFieldsOfANewRow()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QList<bool>, ticks);
        QFETCH(bool, stored);
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}, lunaNotes()));
        QVariant value;
        // The pet gets a name and an owner before it is saved, and is then looked up by the name.
        if (table == QLatin1String("Identificacion")) {
            click(Inside(w)->cmdNewID);
            QTest::keyClicks(Inside(w)->txtAnimalName, QStringLiteral("Milo"));
            petfixture::retype(Inside(w)->txtNameID, QStringLiteral("Ana Ruiz"));
            click(Inside(w)->cmdSaveID);
            value = petfixture::storedPet(QStringLiteral("Milo")).value(field);
        } else {
            openNotesOf(QStringLiteral("Luna"));
            click(Inside(w)->cmdNewHist);
            typeText(Inside(w)->txtHistory, QStringLiteral("Tos"));
            QCheckBox* box = nullptr;
            // The check box is found through its data binding, so the test needs to know the
            // field's name and not the control's.
            for (BoundControl* b : Inside(w)->datHist->bindings())
                if (b->dataField() == field) box = qobject_cast<QCheckBox*>(b->widget());
            QVERIFY2(box, qPrintable(field));
            for (bool tick : ticks) {
                // A click toggles the box. The lists start with true, as the box starts unticked,
                // and change from there; the comparison catches a click that did not arrive.
                click(box);
                QCOMPARE(box->isChecked(), tick);
            }
            click(Inside(w)->cmdSaveHist);
            // Luna's notes have the keys 1 to 4, so the new one is 5.
            value = storedNote(5).value(field);
        }
        // Asked before the value is compared: a Null turned into bool also gives false and would
        // pass for a stored False.
        QVERIFY(!dao::IsNull(value));
        QCOMPARE(value.toBool(), stored);
        exitProgram();
    }

    // A new note need not be the latest. Dated before all the others, it must go to the top of the
    // list, while the view returns to the latest note and not to the one just stored.
    void anEarlierNewNoteTakesItsPlaceByDate()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}, lunaNotes()));
        openNotesOf(QStringLiteral("Luna"));
        click(Inside(w)->cmdNewHist);
        QCOMPARE(Inside(w)->lblIDHistoria->text(), QStringLiteral("5"));
        // The count shows the four stored notes while the fifth is being written.
        QCOMPARE(Inside(w)->lblNumHist->text(), QStringLiteral("4"));
        Inside(w)->txtFechaDeLaHistoria->setFocus();
        Inside(w)->txtFechaDeLaHistoria->selectAll();
        typeText(Inside(w)->txtFechaDeLaHistoria, QStringLiteral("28/02/2026"));
        Inside(w)->txtHoraDeLaHistoria->setFocus();
        Inside(w)->txtHoraDeLaHistoria->selectAll();
        typeText(Inside(w)->txtHoraDeLaHistoria, QStringLiteral("4:30 PM"));
        // Leaving the time box is what rewrites the entry: 4:30 PM becomes 16:30 when the focus
        // moves on to the diagnosis.
        Inside(w)->txtDx->setFocus();
        QCOMPARE(Inside(w)->txtHoraDeLaHistoria->text(), QStringLiteral("16:30"));
        typeText(Inside(w)->txtDx, QStringLiteral("Otitis"));
        click(Inside(w)->cmdSaveHist);

        const QVariantMap row = storedNote(5);
        QCOMPARE(row.value(QStringLiteral("IDPac")).toInt(), 2);
        QCOMPARE(row.value(QStringLiteral("FechaDeLaHistoria")).toDate(), QDate(2026, 2, 28));
        QCOMPARE(row.value(QStringLiteral("HoraDeLaHistoria")).toString(), QStringLiteral("16:30"));
        // The body was never touched, so it gets its default wording even though the diagnosis was
        // filled in.
        QCOMPARE(row.value(QStringLiteral("HistoriaT")).toString(), QStringLiteral("No recabada"));
        QCOMPARE(row.value(QStringLiteral("Diagnostico")).toString(), QStringLiteral("Otitis"));
        // Listed first; the pet's latest note stays the one shown.
        QCOMPARE(Inside(w)->lblNumHist->text(), QStringLiteral("5"));
        QCOMPARE(Inside(w)->cboDate->List(0), QStringLiteral("28/02/2026 16:30"));
        QCOMPARE(Inside(w)->txtDx->toPlainText(), QStringLiteral("D0800"));
        QCOMPARE(Inside(w)->cboDate->Text(), QStringLiteral("03/03/2026 08:00"));
        // Choosing the top entry must bring up the note just stored, which proves that the entry
        // and the note belong together after the sorting.
        Inside(w)->cboDate->setListIndex(0);
        QCOMPARE(Inside(w)->txtDx->toPlainText(), QStringLiteral("Otitis"));
        QCOMPARE(Inside(w)->txtHistory->Text(), QStringLiteral("No recabada"));
        exitProgram();
    }

    // Cancelling has two outcomes. A pet that has notes returns to its latest one in the notes
    // view; a pet without notes has nothing to show there, so the pets view comes back.
    void cancelDropsTheNewNote()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}, lunaNotes()));
        openNotesOf(QStringLiteral("Luna"));
        click(Inside(w)->cmdNewHist);
        Inside(w)->txtHistory->setFocus();
        typeText(Inside(w)->txtHistory, QStringLiteral("borrador"));
        click(Inside(w)->cmdCancelHist);
        QVERIFY(!Inside(w)->AddingNote);
        // No row was written for the abandoned text; the note had existed in the window alone.
        QCOMPARE(storedKeys(), (QList<long>{1, 2, 3, 4}));
        QVERIFY(Inside(w)->fraHistEdit->isVisible());
        QVERIFY(Inside(w)->cboDate->isVisible());
        QCOMPARE(Inside(w)->lblNumHist->text(), QStringLiteral("4"));
        QCOMPARE(Inside(w)->txtDx->toPlainText(), QStringLiteral("D0800"));
        QVERIFY(keyEnabled("ID"));
        QVERIFY(Inside(w)->mnuFileExit->isEnabled());

        // A first note abandoned goes back to its pet in the pets view.
        Toolbar_ID();
        click(Inside(w)->cmdFirstID);
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Bruno"));
        // Bruno has no notes, so opening his notes starts a new one at once, and it is this note
        // that is cancelled.
        openNotes();
        QVERIFY(Inside(w)->AddingNote);
        click(Inside(w)->cmdCancelHist);
        QCOMPARE(Inside(w).frontGroup(), 1);
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Bruno"));
        QCOMPARE(storedKeys(), (QList<long>{1, 2, 3, 4}));
        exitProgram();
    }

    // Tab goes round the note boxes alone; while a note is written, round them and Guardar,
    // which Enter presses. Ctrl+Tab types a tab into the note.
    void tabGoesRoundTheNoteBoxes()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}, lunaNotes()));
        openNotesOf(QStringLiteral("Luna"));
        // Opening the notes puts the focus in the note text, the starting point of the round.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Inside(w)->txtHistory));
        // Puts the focus in a box as Tab would and returns the names of the controls the focus
        // visits until the round closes, starting with that box.
        const auto roundFrom = [](QWidget* box, mirvotest::TabDirection direction = mirvotest::TabDirection::Forward) {
            box->setFocus(Qt::TabFocusReason);
            return mirvotest::tabCycle(direction);
        };
        const QStringList browsing{QStringLiteral("txtHistory"), QStringLiteral("txtDx"), QStringLiteral("txtTTO")};
        QCOMPARE(roundFrom(Inside(w)->txtHistory), browsing);
        QCOMPARE(roundFrom(Inside(w)->txtHistory, mirvotest::TabDirection::Backward),
                 (QStringList{QStringLiteral("txtHistory"), QStringLiteral("txtTTO"), QStringLiteral("txtDx")}));

        click(Inside(w)->cmdNewHist);
        // The save button joins at the end of the round while a note is being added; its place
        // after the treatment lets the user type, Tab and press Enter.
        QCOMPARE(roundFrom(Inside(w)->txtHistory), browsing + QStringList{QStringLiteral("cmdSaveHist")});
        Inside(w)->txtHistory->setFocus();
        QTest::keyClick(Inside(w)->txtHistory, Qt::Key_Tab, Qt::ControlModifier);
        QVERIFY(Inside(w)->txtHistory->hasFocus());
        typeText(Inside(w)->txtHistory, QStringLiteral("Otitis"));
        // Three Tabs lead from the note over diagnosis and treatment to the save button. Each key
        // is sent to the control that has the focus at that moment, as the keyboard would do.
        for (int presses = 0; presses < 3; ++presses)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Inside(w)->cmdSaveHist));
        QTest::keyClick(Inside(w)->cmdSaveHist, Qt::Key_Return);
        QVERIFY(!Inside(w)->AddingNote);
        // The tab typed with Ctrl+Tab is stored in front of the word, and the plain Tabs pressed
        // afterwards left nothing in the text.
        QCOMPARE(storedNote(5).value(QStringLiteral("HistoriaT")).toString(), QStringLiteral("\tOtitis"));
        // Storing the note takes the save button out of the round again.
        QCOMPARE(roundFrom(Inside(w)->txtHistory), browsing);

        // An abandoned note takes Guardar out of the round too.
        click(Inside(w)->cmdNewHist);
        click(Inside(w)->cmdCancelHist);
        QCOMPARE(roundFrom(Inside(w)->txtHistory), browsing);
        exitProgram();
    }

    // Three deletions in a row: refused, carried out with one note left, and carried out on the
    // last note. The notes left over decide which view is shown afterwards.
    void deleteAsksAndRemovesTheShownNote()
    {
        // mid(2) keeps the notes 3 and 4, so that two deletions are enough to empty the table.
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}, lunaNotes().mid(2)));
        openNotesOf(QStringLiteral("Luna"));
        click(Inside(w)->cmdFirstHist);
        QCOMPARE(Inside(w)->lblIDHistoria->text(), QStringLiteral("3"));

        mirvotest::boxes().expectMessage(kDeleteQuestion, vb::Cancel);
        click(Inside(w)->cmdDeleteHist);
        QCOMPARE(storedKeys(), (QList<long>{3, 4}));
        // The box offers OK and Cancel with the second button as the default, so that Enter
        // pressed without reading keeps the note.
        QCOMPARE(mirvotest::boxes().shown().last().style, int(vb::OKCancel | vb::Critical | vb::DefaultButton2));

        mirvotest::boxes().expectMessage(kDeleteQuestion, vb::OK);
        click(Inside(w)->cmdDeleteHist);
        QCOMPARE(storedKeys(), (QList<long>{4}));
        QCOMPARE(Inside(w)->lblNumHist->text(), QStringLiteral("1"));
        QCOMPARE(dateEntries(), QStringList{QStringLiteral("03/03/2026 08:00")});
        QCOMPARE(Inside(w)->txtDx->toPlainText(), QStringLiteral("D0800"));

        // The last note of the pet: the pets view comes back.
        mirvotest::boxes().expectMessage(kDeleteQuestion, vb::OK);
        click(Inside(w)->cmdDeleteHist);
        QVERIFY(storedKeys().isEmpty());
        QCOMPARE(Inside(w).frontGroup(), 1);
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Luna"));
        exitProgram();
    }

    // Updating, deleting and saving a new note are separate paths to the table, and each has to
    // report the same lock.
    void writesRefusedByALockAreReported_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("update") << QStringLiteral("update");
        QTest::newRow("delete") << QStringLiteral("delete");
        QTest::newRow("new note") << QStringLiteral("save");
    }
    // A second connection holds an unfinished write while the window tries its own. The window
    // must report the refusal, keep what was typed and, for an update and a new note, store it on
    // a second click once the lock is gone.
    void writesRefusedByALockAreReported()
    {
        QFETCH(QString, command);
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}, lunaNotes()));
        openNotesOf(QStringLiteral("Luna"));
        if (command == QLatin1String("save")) {
            click(Inside(w)->cmdNewHist);
            typeText(Inside(w)->txtHistory, QStringLiteral("Nueva"));
        } else {
            Inside(w)->txtDx->setFocus();
            QTest::keyClick(Inside(w)->txtDx, Qt::Key_End, Qt::ControlModifier);
            typeText(Inside(w)->txtDx, QStringLiteral(" leve"));
        }

        // Another workstation holds the table while writing.
        const int timeout = dao::LockTimeout();
        dao::SetLockTimeout(100);
        dao::DatabasePtr other = dao::OpenDatabase(Prog().MainDbPath);
        // The change is made inside a transaction that stays open, so the other connection goes on
        // holding the write lock. SQLite locks the whole file for writing, which is why a change
        // to note 1 also blocks a write to note 4 or 5. The rollback later leaves note 1 as it
        // was.
        other->BeginTrans();
        other->Execute(QStringLiteral("UPDATE Historias SET Tratamiento = 'T1' WHERE IDHistoria = 1"));
        const QString locked = dao::JetErrorText(jet::RecordLocked);
        if (command != QLatin1String("delete")) {
            mirvotest::boxes().expectMessage(locked + QStringLiteral("*"));
            click(command == QLatin1String("save") ? Inside(w)->cmdSaveHist : Inside(w)->cmdEditHist);
        } else {
            mirvotest::boxes().expectMessage(kDeleteQuestion, vb::OK);
            // A deletion brings two boxes, first the question and then the report, which adds that
            // the note was not removed.
            mirvotest::boxes().expectMessage(locked + QStringLiteral("\r\nLa nota de consulta no fue eliminada."));
            click(Inside(w)->cmdDeleteHist);
        }
        other->Rollback();
        other->Close();
        dao::SetLockTimeout(timeout);
        // Critical is one part of the style value, so it is picked out with a mask instead of
        // comparing the whole number.
        QCOMPARE(mirvotest::boxes().shown().last().style & int(vb::Critical), int(vb::Critical));

        // Nothing stored or removed; the note stays shown, with what was typed unless deleted.
        QCOMPARE(storedKeys(), (QList<long>{1, 2, 3, 4}));
        if (command == QLatin1String("save")) {
            // The refused new note is still a new note: the adding mode, the text and the focus
            // are as before, so the same button can simply be pressed again.
            QVERIFY(Inside(w)->AddingNote);
            QVERIFY(Inside(w)->fraHistSaveCancel->isVisible());
            QCOMPARE(Inside(w)->txtHistory->Text(), QStringLiteral("Nueva"));
            QVERIFY(Inside(w)->txtHistory->hasFocus());
            click(Inside(w)->cmdSaveHist);
            // The second try stores it under key 5. The refusal left neither a half-written row
            // nor a second one.
            QCOMPARE(storedKeys(), (QList<long>{1, 2, 3, 4, 5}));
            QCOMPARE(storedNote(5).value(QStringLiteral("HistoriaT")).toString(), QStringLiteral("Nueva"));
            QCOMPARE(Inside(w)->lblNumHist->text(), QStringLiteral("5"));
            exitProgram();
            // The checks below are about note 4, which the window shows after a refused update or
            // deletion; the new note has its own checks above.
            return;
        }
        QCOMPARE(storedNote(4).value(QStringLiteral("Diagnostico")).toString(), QStringLiteral("D0800"));
        QCOMPARE(Inside(w)->lblIDHistoria->text(), QStringLiteral("4"));
        QCOMPARE(Inside(w)->lblNumHist->text(), QStringLiteral("4"));
        QCOMPARE(Inside(w)->cboDate->ListCount(), 4);
        // The flag must be down again after a failure as after a success.
        QVERIFY(!Inside(w)->UpdatingRecord);
        if (command == QLatin1String("update")) {
            QCOMPARE(Inside(w)->txtDx->toPlainText(), QStringLiteral("D0800 leve"));
            // Stored once the lock is gone.
            click(Inside(w)->cmdEditHist);
            QCOMPARE(storedNote(4).value(QStringLiteral("Diagnostico")).toString(), QStringLiteral("D0800 leve"));
        }
        exitProgram();
    }

    // Checks that the list, the navigation buttons and the note shown stay together, whichever of
    // them is used to move.
    void dateListOrderAndNavigation()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}, lunaNotes()));
        openNotesOf(QStringLiteral("Luna"));
        // In the view's order (time as stored text: 10:00 before 9:05), the latest note shown.
        QCOMPARE(dateEntries(), (QStringList{QStringLiteral("01/03/2026 16:30"), QStringLiteral("02/03/2026 10:00"),
                                             QStringLiteral("02/03/2026 09:05"), QStringLiteral("03/03/2026 08:00")}));
        QCOMPARE(Inside(w)->lblNumHist->text(), QStringLiteral("4"));
        QCOMPARE(Inside(w)->txtDx->toPlainText(), QStringLiteral("D0800"));
        QCOMPARE(Inside(w)->cboDate->Text(), QStringLiteral("03/03/2026 08:00"));
        // Several dates are in view at once, not one line.
        int inView = 0;
        // Counts the entries whose whole rectangle lies inside the visible part of the list. An
        // entry cut off at the edge is not counted.
        for (int i = 0; i < Inside(w)->cboDate->count(); ++i)
            if (Inside(w)->cboDate->viewport()->rect().contains(
                    Inside(w)->cboDate->visualItemRect(Inside(w)->cboDate->item(i))))
                ++inView;
        QVERIFY2(inView >= 3, qPrintable(QString::number(inView)));
        QVERIFY(Inside(w)->imgExistImagenes->isVisible()); // one listed note has images
        QVERIFY(Inside(w)->imgImagenes[0]->isVisible());   // the shown one has none

        // Each entry of the same day shows its own note.
        const struct {
            int entry;
            const char* dx;
            const char* body;
        } choices[] = {{2, "D905", "Tos"}, {1, "D10", "Cojera"}, {0, "D1630", "Vacuna"}};
        // Goes from the bottom up through both notes of 2 March. A lookup by date alone would show
        // the same note for both entries.
        for (const auto& c : choices) {
            Inside(w)->cboDate->setListIndex(c.entry);
            QCOMPARE(Inside(w)->txtDx->toPlainText(), QString::fromLatin1(c.dx));
            QCOMPARE(Inside(w)->txtHistory->Text(), QString::fromLatin1(c.body));
        }
        QVERIFY(Inside(w)->imgImagenes[1]->isVisible()); // the 16:30 note has an image

        // The steps build on one another, starting from the 16:30 note. Last goes to the end and
        // Next stays there; Previous reaches 09:05; First goes to the top and Previous stays
        // there; Next then reaches 10:00, the second entry.
        const struct {
            QPushButton* button;
            const char* dx;
            const char* entry;
        } steps[] = {
            {Inside(w)->cmdLastHist, "D0800", "03/03/2026 08:00"},
            {Inside(w)->cmdNextHist, "D0800", "03/03/2026 08:00"},
            {Inside(w)->cmdPreviousHist, "D905", "02/03/2026 09:05"},
            {Inside(w)->cmdFirstHist, "D1630", "01/03/2026 16:30"},
            {Inside(w)->cmdPreviousHist, "D1630", "01/03/2026 16:30"},
            {Inside(w)->cmdNextHist, "D10", "02/03/2026 10:00"},
        };
        for (const auto& s : steps) {
            click(s.button);
            QCOMPARE(Inside(w)->txtDx->toPlainText(), QString::fromLatin1(s.dx));
            QCOMPARE(Inside(w)->cboDate->Text(), QString::fromLatin1(s.entry));
        }
        // Moving without changes asks nothing, and moving past either end is not reported.
        QCOMPARE(mirvotest::boxes().shown().size(), 0);
        exitProgram();
    }

    // Notes whose stored date or time reads as none (older files, other tools) are listed after
    // the others, as stored, when the notes open and after an update; each entry shows its note.
    void oddlyDatedNotesAreListedLastAndReached()
    {
        makeOddlyDatedNotes();
        // Called without pets or notes, because the databases with the odd dates were already made
        // by the line above.
        QVERIFY(startProgram());
        openNotes();
        // The first two entries have dates and times that can be read and are sorted by them. Of
        // those behind them, one lacks a date, one lacks a time, and others hold values such as
        // 99:99, letters O in place of zeros, or 31 February. They appear as they were stored.
        const QStringList entries = {QStringLiteral("28/02/2026 09:05"), QStringLiteral("02/03/2026 10:00"),
                                     QStringLiteral(" 09:00"),           QStringLiteral("02/03/2026 11:00"),
                                     QStringLiteral("01/03/2026 "),
                                     QStringLiteral("01/03/2026 99:99"), QStringLiteral("03/03/2026 1O:3O"),
                                     QStringLiteral("31/02/2026 08:00")};
        // Runs parallel to the entries: the diagnosis at an index belongs to the entry at the same
        // index. It is not const because the update below changes the first one.
        QStringList notes = {QStringLiteral("D6"), QStringLiteral("D1"), QStringLiteral("D2"), QStringLiteral("D8"),
                             QStringLiteral("D3"), QStringLiteral("D4"), QStringLiteral("D5"), QStringLiteral("D7")};
        // The first pass checks the list as built on opening, the second as rebuilt after an
        // update. The two must agree, so that storing a change does not lose or move the odd
        // entries.
        for (const bool updated : {false, true}) {
            if (updated) {
                Inside(w)->cboDate->setListIndex(0);
                Inside(w)->txtDx->setFocus();
                QTest::keyClick(Inside(w)->txtDx, Qt::Key_End, Qt::ControlModifier);
                typeText(Inside(w)->txtDx, QStringLiteral("b"));
                click(Inside(w)->cmdEditHist);
                notes[0] = QStringLiteral("D6b");
            }
            QCOMPARE(dateEntries(), entries);
            for (int i = 0; i < entries.size(); ++i) {
                Inside(w)->cboDate->setListIndex(i);
                QCOMPARE(Inside(w)->txtDx->toPlainText(), notes.at(i));
                QCOMPARE(Inside(w)->cboDate->Text(), entries.at(i));
            }
        }
        QCOMPARE(mirvotest::boxes().shown().size(), 0);
        exitProgram();
    }

    // The field has two forms that mean no images, Null and a fixed sentence; neither may light
    // the markers. The column is a QVariant so that a row can hand over a real Null.
    void imagesMarkers_data()
    {
        QTest::addColumn<QVariant>("images");
        QTest::addColumn<bool>("lit");
        QTest::newRow("Null") << QVariant() << false;
        QTest::newRow("no images") << QVariant(QStringLiteral("No hay imagenes")) << false;
        QTest::newRow("an image") << QVariant(QStringLiteral("Imagenes\\1_01.jpg|Oreja")) << true;
    }
    // Tells two markers apart: imgExistImagenes speaks for all notes listed, the pair imgImagenes
    // for the note shown.
    void imagesMarkers()
    {
        QFETCH(QVariant, images);
        QFETCH(bool, lit);
        makeDatabases({QStringLiteral("Bruno")}, {{1, 1, QDate(2026, 3, 1), QStringLiteral("10:00"),
                                                   QStringLiteral("Uno"), QStringLiteral("D1"), QStringLiteral("T1")}});
        {
            dao::DatabasePtr db = dao::OpenDatabase(AppFolder() + QStringLiteral("MIRVODAT.MDB"));
            // The value is passed as a parameter, so that a Null arrives as Null and the backslash
            // and bar need no quoting.
            db->Execute(QStringLiteral("UPDATE Historias SET Imagenes = ?"), 0, {images});
            // A second note without a time: its entry is the date and one blank, listed last.
            db->Execute(QStringLiteral("INSERT INTO Historias (IDHistoria, IDPac, FechaDeLaHistoria, Historia, "
                                       "HistoriaT) VALUES (2, 1, ?, 'Dos', 'Dos')"),
                        0, {QDate(2026, 2, 1)});
            // All connections are closed before the program starts, so that it opens the finished
            // file afresh.
            db->Close();
            CloseAllDAO();
        }
        QVERIFY(startProgram());
        openNotes();
        QCOMPARE(dateEntries(), (QStringList{QStringLiteral("01/03/2026 10:00"), QStringLiteral("01/02/2026 ")}));
        QCOMPARE(Inside(w)->imgExistImagenes->isVisible(), lit);
        QCOMPARE(Inside(w)->imgImagenes[1]->isVisible(), lit);
        // The two pictures exclude each other: index 1 for a note with images, index 0 for one
        // without.
        QCOMPARE(Inside(w)->imgImagenes[0]->isVisible(), !lit);
        // The second note has no images in any of the rows, so index 0 must be seen again, even
        // where the first note had one.
        Inside(w)->cboDate->setListIndex(1);
        QCOMPARE(Inside(w)->txtHistory->Text(), QStringLiteral("Dos"));
        QVERIFY(Inside(w)->imgImagenes[0]->isVisible());
        exitProgram();
    }

    // A pick in the date list that takes the focus out of a date or time box refusing what it
    // holds asks about the note and tells the refusal once; the note stays, its text kept.
    void dateListPickFromABadBoxRefusesOnce_data()
    {
        // Chooses the box that gets the bad entry; the message must be the one that belongs to
        // that box.
        QTest::addColumn<bool>("timeBox");
        QTest::addColumn<QString>("message");
        QTest::newRow("time") << true << "La hora de la nota de consulta no es válida.";
        QTest::newRow("date") << false << "La fecha de la nota de consulta no es válida.";
    }
    void dateListPickFromABadBoxRefusesOnce()
    {
        QFETCH(bool, timeBox);
        QFETCH(QString, message);
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}, lunaNotes()));
        openNotesOf(QStringLiteral("Luna"));
        QCOMPARE(Inside(w)->cboDate->Text(), QStringLiteral("03/03/2026 08:00"));
        QLineEdit* box = timeBox ? Inside(w)->txtHoraDeLaHistoria : Inside(w)->txtFechaDeLaHistoria;
        box->setFocus();
        box->selectAll();
        // The entry is neither a time nor a date, so the same text serves for both boxes.
        QTest::keyClicks(box, QStringLiteral("99:99x"));
        // With Yes the note is to be saved, and the save is what meets the bad entry. The question
        // and one refusal make two boxes, and the count below would show a third.
        mirvotest::boxes().expectMessage(QStringLiteral("¿Desea guardar los cambios efectuados en esta nota de consulta?."),
                                         vb::Yes);
        mirvotest::boxes().expectMessage(message);
        QListWidget* list = Inside(w)->cboDate;
        // A real click on the list takes the focus out of the box, so the box's leaving rule and
        // the change of note come together. Setting the index from code would not move the focus.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        // Lets work that was put off until after the click run first, so that a late second
        // message is counted too.
        QCoreApplication::processEvents();
        QCOMPARE(mirvotest::boxes().shown().size(), 2);
        // The list goes back to the entry of the note still shown; otherwise its selection and the
        // note would disagree.
        QCOMPARE(Inside(w)->cboDate->Text(), QStringLiteral("03/03/2026 08:00"));
        QCOMPARE(Inside(w)->txtDx->toPlainText(), QStringLiteral("D0800"));
        QCOMPARE(box->text(), QStringLiteral("99:99x"));
        QVERIFY(box->hasFocus());
        // The Yes to saving wrote nothing, as the entry was refused.
        QCOMPARE(storedNote(4).value(QStringLiteral("HoraDeLaHistoria")).toString(), QStringLiteral("08:00"));
    }

    // Ten rows: both ways of leaving, each with No, with a Yes that succeeds, and with a Yes whose
    // save fails for one of three reasons. The value "locked" is used for the trouble column too.
    void leavingAChangedNote_data()
    {
        QTest::addColumn<bool>("byList");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("trouble"); // "", "large", "deleted"
        for (bool byList : {false, true}) {
            const char* via = byList ? "list" : "Next";
            QTest::addRow("%s, No", via) << byList << int(vb::No) << QString();
            QTest::addRow("%s, Yes", via) << byList << int(vb::Yes) << QString();
            QTest::addRow("%s, Yes, too large", via) << byList << int(vb::Yes) << QStringLiteral("large");
            QTest::addRow("%s, Yes, deleted elsewhere", via) << byList << int(vb::Yes) << QStringLiteral("deleted");
            QTest::addRow("%s, Yes, locked elsewhere", via) << byList << int(vb::Yes) << QStringLiteral("locked");
        }
    }
    // The rule under test is that a failed save never moves the user off the note. In the failing
    // rows a second attempt answered with No must then get through.
    void leavingAChangedNote()
    {
        QFETCH(bool, byList);
        QFETCH(int, answer);
        QFETCH(QString, trouble);
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}, lunaNotes()));
        openNotesOf(QStringLiteral("Luna"));
        // Note 3 is the first by date, so Next and list entry 1 both lead to note 1, and one set
        // of checks serves both ways.
        click(Inside(w)->cmdFirstHist);
        QCOMPARE(Inside(w)->lblIDHistoria->text(), QStringLiteral("3"));

        Inside(w)->txtDx->setFocus();
        QTest::keyClick(Inside(w)->txtDx, Qt::Key_End, Qt::ControlModifier);
        typeText(Inside(w)->txtDx, QStringLiteral(" grave"));
        // One character above the limit, so the size check refuses the save before the row is
        // touched.
        if (trouble == QLatin1String("large")) fillToRtfLength(Inside(w)->txtHistory, kMaxNoteRtfLength + 1);
        // The row goes after the note was shown and changed, so the window first learns of it when
        // it tries to save.
        if (trouble == QLatin1String("deleted")) {
            dao::DatabasePtr other = dao::OpenDatabase(Prog().MainDbPath);
            other->Execute(QStringLiteral("DELETE FROM Historias WHERE IDHistoria = 3"));
            other->Close();
        }

        // Another workstation holds the table while writing.
        const int timeout = dao::LockTimeout();
        dao::DatabasePtr locker;
        // The open transaction keeps the file locked for writing until the rollback below; the
        // pointer stays null in the other rows, which is how the clean-up knows whether there is
        // anything to undo.
        if (trouble == QLatin1String("locked")) {
            dao::SetLockTimeout(100);
            locker = dao::OpenDatabase(Prog().MainDbPath);
            locker->BeginTrans();
            locker->Execute(QStringLiteral("UPDATE Historias SET Tratamiento = 'T1' WHERE IDHistoria = 1"));
        }

        // The question comes first in all rows. A row with trouble announces the report that
        // follows it as well.
        mirvotest::boxes().expectMessage(byList ? kAskValidate : kAskNote, answer);
        if (trouble == QLatin1String("large")) mirvotest::boxes().expectMessage(NoteTooLargeMessage());
        if (trouble == QLatin1String("deleted"))
            mirvotest::boxes().expectMessage(dao::JetErrorText(jet::RecordDeleted) + QStringLiteral("*"));
        if (trouble == QLatin1String("locked"))
            mirvotest::boxes().expectMessage(dao::JetErrorText(jet::RecordLocked) + QStringLiteral("*"));
        if (byList)
            Inside(w)->cboDate->setListIndex(1);
        else
            click(Inside(w)->cmdNextHist);
        // Released before the checks, so that the second attempt and the reading of the stored row
        // are not held up.
        if (locker) {
            locker->Rollback();
            locker->Close();
            dao::SetLockTimeout(timeout);
        }

        if (!trouble.isEmpty()) {
            // The save was refused: the user stays on the note, with what was typed.
            QCOMPARE(Inside(w)->lblIDHistoria->text(), QStringLiteral("3"));
            QCOMPARE(Inside(w)->txtDx->toPlainText(), QStringLiteral("D1630 grave"));
            QCOMPARE(Inside(w)->cboDate->Text(), QStringLiteral("01/03/2026 16:30"));
            // For a deleted note there is no row to compare, so the stored text is looked at in
            // the other two cases.
            if (trouble == QLatin1String("large"))
                QCOMPARE(storedNote(3).value(QStringLiteral("Diagnostico")).toString(), QStringLiteral("D1630"));
            if (trouble == QLatin1String("locked"))
                QCOMPARE(storedNote(3).value(QStringLiteral("Diagnostico")).toString(), QStringLiteral("D1630"));
            // A note deleted at another workstation is no fault of the disk.
            if (byList && trouble == QLatin1String("locked"))
                QVERIFY(mirvotest::boxes().shown().last().text.endsWith(kDiskProblem));
            if (trouble == QLatin1String("deleted"))
                QCOMPARE(mirvotest::boxes().shown().last().text, dao::JetErrorText(jet::RecordDeleted));
            // Dropping the changes then lets the user go on.
            mirvotest::boxes().expectMessage(byList ? kAskValidate : kAskNote, vb::No);
            if (byList)
                Inside(w)->cboDate->setListIndex(1);
            else
                click(Inside(w)->cmdNextHist);
        }
        QCOMPARE(Inside(w)->txtDx->toPlainText(), QStringLiteral("D10"));
        if (trouble != QLatin1String("deleted")) {
            // The changed text is in the table after a Yes without trouble. After No, or after a
            // refused save that was then dropped, the old one is still there.
            const QString stored =
                answer == vb::Yes && trouble.isEmpty() ? QStringLiteral("D1630 grave") : QStringLiteral("D1630");
            QCOMPARE(storedNote(3).value(QStringLiteral("Diagnostico")).toString(), stored);
        }
        exitProgram();
    }

    // The last row is the one where the answer Yes still leads nowhere, because the text does not
    // fit.
    void idKeyAsksAboutAChangedNote_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("tooLarge");
        QTest::newRow("No") << int(vb::No) << false;
        QTest::newRow("Yes") << int(vb::Yes) << false;
        QTest::newRow("Yes, too large") << int(vb::Yes) << true;
    }
    // The same question as on moving to another note, but on the way to the pets view. The change
    // is a single tick, which shows that a check box alone makes the note count as changed.
    void idKeyAsksAboutAChangedNote()
    {
        QFETCH(int, answer);
        QFETCH(bool, tooLarge);
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}, lunaNotes()));
        openNotesOf(QStringLiteral("Luna"));
        click(Inside(w)->checkNoDepurable);
        // The text is made too long in addition to the tick, so a refused save must hold back
        // both.
        if (tooLarge) fillToRtfLength(Inside(w)->txtHistory, kMaxNoteRtfLength + 1);
        mirvotest::boxes().expectMessage(kAskNote, answer);
        if (tooLarge) mirvotest::boxes().expectMessage(NoteTooLargeMessage());
        Toolbar_ID();
        // The tick reaches the table when the answer is Yes and the size allows the save; in the
        // other two rows the stored mark stays unset.
        QCOMPARE(storedNote(4).value(QStringLiteral("NoDepurable")).toBool(), answer == vb::Yes && !tooLarge);
        if (tooLarge) {
            // Kept on the note with its changes.
            QCOMPARE(Inside(w).frontGroup(), 2);
            QVERIFY(Inside(w)->checkNoDepurable->isChecked());
            QVERIFY(keyEnabled("ID"));
            // With the text shortened, the same key asks again, and the tick kept from before is
            // stored without being set a second time.
            Inside(w)->txtHistory->SetText(QStringLiteral("Control"));
            mirvotest::boxes().expectMessage(kAskNote, vb::Yes);
            Toolbar_ID();
            QCOMPARE(storedNote(4).value(QStringLiteral("NoDepurable")).toBool(), true);
        }
        QCOMPARE(Inside(w).frontGroup(), 1);
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Luna"));
        exitProgram();
    }

    // The two lengths on either side of the border: the limit itself is still allowed, one
    // character more is not.
    void sizeLimit_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("stored");
        QTest::newRow("at the limit") << kMaxNoteRtfLength << true;
        QTest::newRow("one above") << kMaxNoteRtfLength + 1 << false;
    }
    // Bruno has no notes, so the text goes into a new one. What counts is the length of the rich
    // text with its marks, not the number of letters the user sees.
    void sizeLimit()
    {
        QFETCH(int, length);
        QFETCH(bool, stored);
        // Holds the limit to its number. The rows above are built from the constant and would
        // follow a changed value without notice.
        QCOMPARE(kMaxNoteRtfLength, 501760);
        QVERIFY(startProgram({QStringLiteral("Bruno")}));
        openNotes();
        fillToRtfLength(Inside(w)->txtHistory, length);
        if (!stored) mirvotest::boxes().expectMessage(NoteTooLargeMessage());
        click(Inside(w)->cmdSaveHist);
        QCOMPARE(storedKeys().size(), stored ? 1 : 0);
        // A refused save leaves the adding mode and its buttons on, a successful one ends it; both
        // follow from `stored`.
        QCOMPARE(Inside(w)->AddingNote, !stored);
        QCOMPARE(Inside(w)->fraHistSaveCancel->isVisible(), !stored);
        QVERIFY(!Prog().CancelFlag);
        if (stored) {
            // The stored rich text has exactly the measured length, so nothing was cut off or
            // added on the way to the table.
            QCOMPARE(storedNote(1).value(QStringLiteral("Historia")).toString().size(), length);
        } else {
            QCOMPARE(Inside(w)->txtHistory->TextRTF().size(), length); // kept for the user to shorten
            click(Inside(w)->cmdCancelHist);
        }
        exitProgram();
    }

    // Yes must store the text as a note of its own, No must drop it, and a Yes that cannot be
    // carried out must stop the closing.
    void closingWhileAddingANote_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("tooLarge");
        QTest::newRow("Yes: stored as a new note") << int(vb::Yes) << false;
        QTest::newRow("No: dropped") << int(vb::No) << false;
        QTest::newRow("Yes, too large: stays open") << int(vb::Yes) << true;
    }
    // Closing in the middle of a new note is the one way out that does not go through its save and
    // cancel buttons. The last two checks guard the note that was shown before: its text and
    // diagnosis must not have been replaced.
    void closingWhileAddingANote()
    {
        QFETCH(int, answer);
        QFETCH(bool, tooLarge);
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}, lunaNotes()));
        openNotesOf(QStringLiteral("Luna"));
        click(Inside(w)->cmdNewHist);
        Inside(w)->txtHistory->setFocus();
        typeText(Inside(w)->txtHistory, QStringLiteral("Última consulta"));
        if (tooLarge) fillToRtfLength(Inside(w)->txtHistory, kMaxNoteRtfLength + 1);
        // Closing asks in this order: first whether to leave the program, then about the unsaved
        // note.
        mirvotest::boxes().expectMessage(QStringLiteral("¿Desea salir del programa?"), vb::Yes);
        mirvotest::boxes().expectMessage(kAskNote, answer);
        if (tooLarge) {
            // The window stays open on the new note, with everything typed.
            mirvotest::boxes().expectMessage(NoteTooLargeMessage());
            // close() returns false when the window refuses to go, and isLoaded() confirms that it
            // was not taken down in part.
            QVERIFY(!w->close());
            QVERIFY(w->isLoaded());
            QVERIFY(Inside(w)->AddingNote);
            QCOMPARE(Inside(w)->txtHistory->TextRTF().size(), kMaxNoteRtfLength + 1);
            QCOMPARE(storedKeys(), (QList<long>{1, 2, 3, 4}));
            // With a text that fits, the second attempt asks both questions again and then closes.
            Inside(w)->txtHistory->SetText(QStringLiteral("Última consulta"));
            mirvotest::boxes().expectMessage(QStringLiteral("¿Desea salir del programa?"), vb::Yes);
            mirvotest::boxes().expectMessage(kAskNote, vb::Yes);
        }
        QVERIFY(w->close());
        // The closing message comes from FormTerminate(), after the window itself has closed, so
        // it is announced here and not before close().
        mirvotest::boxes().expectMessage(kClosing);
        FormTerminate();
        if (answer == vb::No) {
            QCOMPARE(storedKeys(), (QList<long>{1, 2, 3, 4}));
        } else {
            // Keys 1 to 4 were in use, so the note written while closing is stored as 5, also in
            // the row that was refused first.
            QCOMPARE(storedKeys(), (QList<long>{1, 2, 3, 4, 5}));
            QCOMPARE(storedNote(5).value(QStringLiteral("HistoriaT")).toString(), QStringLiteral("Última consulta"));
        }
        // Never written over the note shown before the new one was started.
        QCOMPARE(storedNote(4).value(QStringLiteral("HistoriaT")).toString(), QStringLiteral("Control"));
        QCOMPARE(storedNote(4).value(QStringLiteral("Diagnostico")).toString(), QStringLiteral("D0800"));
    }

    // Destroying the window with a bad entry in the box that has the focus: the box's leaving
    // rule does not run (no message) and nothing reads the controls already freed.
    void destroyingTheWindowRunsNoLeavingRule_data()
    {
        // Chooses between the date box of the notes view and the birth date box of the pets view,
        // as both have a rule that runs when they are left.
        QTest::addColumn<bool>("notes");
        QTest::newRow("note date") << true;
        QTest::newRow("birth date") << false;
    }
    // No message is announced, because none may come.
    void destroyingTheWindowRunsNoLeavingRule()
    {
        QFETCH(bool, notes);
        QVERIFY(startProgram({QStringLiteral("Bruno")}));
        if (notes) openNotes();
        QLineEdit* box = notes ? Inside(w)->txtFechaDeLaHistoria : Inside(w)->txtBirthDate;
        // The box must really have the focus, since losing it is what starts the leaving rule;
        // hasFocus() makes sure of that.
        box->setFocus();
        QVERIFY(box->hasFocus());
        box->setText(QStringLiteral("xx"));
        DestroyMainWindow();
        // The window is gone, so the fixture's pointer is cleared to keep later code from reaching
        // a freed object.
        w = nullptr;
        QVERIFY(!MainWindow());
    }

    // Runs on a new note of a pet without notes, which is cancelled at the end, so nothing typed
    // here is stored. The parts follow one another in the same window, and later ones find the
    // boxes as the earlier ones left them.
    void noteBoxRules()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno")}));
        openNotes();

        // Diagnosis: Enter separates with a full stop, apostrophe and bar are dropped.
        Inside(w)->txtDx->setFocus();
        typeText(Inside(w)->txtDx, QStringLiteral("Otitis"));
        QTest::keyClick(Inside(w)->txtDx, Qt::Key_Return);
        typeText(Inside(w)->txtDx, QStringLiteral(" d'x|"));
        // Otitis, Enter and then d'x| after a blank give "Otitis. dx": the stop comes from Enter,
        // and the two refused characters leave no gap.
        QCOMPARE(Inside(w)->txtDx->toPlainText(), QStringLiteral("Otitis. dx"));

        // Note date: the first bad entry stays for correction, the next ones become today.
        // The boxes are left by moving the focus, which sends focus events only within the
        // active window.
        QCOMPARE(QApplication::activeWindow(), w);
        const QString dateMessage =
            QStringLiteral("La fecha de la nota de consulta no es válida. Ejemplo: 24/12/2005 (día/mes/año)");
        // Four visits to the date box, in order. 31/02/2026 is the first bad entry and stays; xx
        // becomes 05/03/2026, the test's today. The valid date in between does not start the count
        // again, as 99/99/2026 is replaced at once.
        const struct {
            const char* typed;
            const char* after;
            bool bad;
        } dates[] = {{"31/02/2026", "31/02/2026", true},
                     {"xx", "05/03/2026", true},
                     {"01/03/2026", "01/03/2026", false},
                     {"99/99/2026", "05/03/2026", true}};
        for (const auto& d : dates) {
            Inside(w)->txtFechaDeLaHistoria->setFocus();
            // The text is set directly, past the keyboard, so that any characters can stand in the
            // box when it is left.
            Inside(w)->txtFechaDeLaHistoria->setText(QString::fromLatin1(d.typed));
            if (d.bad) mirvotest::boxes().expectMessage(dateMessage);
            Inside(w)->txtTTO->setFocus();
            QCoreApplication::processEvents();
            QCOMPARE(Inside(w)->txtFechaDeLaHistoria->text(), QString::fromLatin1(d.after));
            QVERIFY2(mirvotest::boxes().pending().isEmpty(), d.typed); // the message came on leaving
        }

        // Note time: 12-hour times are rewritten; the third bad entry becomes the present time.
        const QString timeMessage =
            QStringLiteral("La hora de la nota de consulta no es válida. Ejemplos: 4:30 PM  ó  16:30");
        // The time box allows one bad entry more than the date box: 25:00 and x both stay, y is
        // replaced by 09:07. The replacement has a two-digit hour, unlike the 9:07 a new note
        // starts with.
        const struct {
            const char* typed;
            const char* after;
            bool bad;
        } times[] = {{"4:30 PM", "16:30", false}, {"25:00", "25:00", true}, {"x", "x", true}, {"y", "09:07", true}};
        for (const auto& t : times) {
            Inside(w)->txtHoraDeLaHistoria->setFocus();
            Inside(w)->txtHoraDeLaHistoria->setText(QString::fromLatin1(t.typed));
            if (t.bad) mirvotest::boxes().expectMessage(timeMessage);
            Inside(w)->txtTTO->setFocus();
            QCoreApplication::processEvents();
            QCOMPARE(Inside(w)->txtHoraDeLaHistoria->text(), QString::fromLatin1(t.after));
            QVERIFY2(mirvotest::boxes().pending().isEmpty(), t.typed);
        }
        // The treatment box had the focus last and left the number 3 here; further down the
        // diagnosis box leaves 1.
        QCOMPARE(Inside(w)->LastHistField, 3);
        Inside(w)->txtHoraDeLaHistoria->setText(QStringLiteral("10:15"));

        // The editor enlarged and back, with the window at its loading height.
        const double ratio = Inside(w)->HeightRatio;
        click(Inside(w)->cmdShowMoreHist);
        QCOMPARE(Inside(w)->txtHistory->height(), TwipsToPixelsY(qRound(ratio * 5565)));
        QVERIFY(Inside(w)->cmdShowNormalHist->isVisible());
        QVERIFY(!Inside(w)->cmdShowMoreHist->isVisible());
        // The enlarged editor needs the room of the controls around it, so the count and the
        // search picture disappear and return with the normal size.
        QVERIFY(!Inside(w)->fraHistNumNotas->isVisible());
        QVERIFY(!Inside(w)->imgSearchHist->isVisible());
        click(Inside(w)->cmdShowNormalHist);
        QCOMPARE(Inside(w)->txtHistory->height(), TwipsToPixelsY(qRound(ratio * 2145)));
        QVERIFY(Inside(w)->fraHistNumNotas->isVisible());
        QVERIFY(Inside(w)->imgSearchHist->isVisible());
        QVERIFY(Inside(w)->txtHistory->hasFocus());
        // A new note is being written: the date list stays hidden (choosing a date would leave it).
        QVERIFY(Inside(w)->cboDate->isHidden());

        // Note and treatment: the bar is refused, Backspace passes.
        for (QWidget* box : {static_cast<QWidget*>(Inside(w)->txtHistory), static_cast<QWidget*>(Inside(w)->txtTTO)}) {
            box->setFocus();
            // The bar is dropped and leaves abc; Backspace then takes the c. The result ab shows
            // that the filter for the bar does not swallow the control key.
            typeText(box, QStringLiteral("a|bc"));
            QTest::keyClick(box, Qt::Key_Backspace);
        }
        QCOMPARE(Inside(w)->txtHistory->Text(), QStringLiteral("ab"));
        QCOMPARE(Inside(w)->txtTTO->toPlainText(), QStringLiteral("ab"));

        // The note box: its menus while it has the focus, Ctrl+X, Ctrl+V and Ctrl+Z.
        Inside(w)->txtHistory->setFocus();
        QVERIFY(Inside(w)->mnuEditSearch->isEnabled());
        QVERIFY(Inside(w)->mnuToolsFonts->isEnabled());
        // Cutting leaves the box empty with ab on the clipboard, two pastes give abab, and one
        // undo takes back a single paste.
        Inside(w)->txtHistory->selectAll();
        QTest::keyClick(Inside(w)->txtHistory, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(Inside(w)->txtHistory->Text(), QString());
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("ab"));
        QTest::keyClick(Inside(w)->txtHistory, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(Inside(w)->txtHistory, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Inside(w)->txtHistory->Text(), QStringLiteral("abab"));
        QTest::keyClick(Inside(w)->txtHistory, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Inside(w)->txtHistory->Text(), QStringLiteral("ab"));
        // Moving to the diagnosis switches the search and font items off, as they work on the
        // note's text.
        Inside(w)->txtDx->setFocus();
        QVERIFY(!Inside(w)->mnuEditSearch->isEnabled());
        QVERIFY(!Inside(w)->mnuToolsFonts->isEnabled());
        QCOMPARE(Inside(w)->LastHistField, 1);

        click(Inside(w)->cmdCancelHist);
        exitProgram();
    }

    // Three things that depend on how the program was started or sized: the editor's height in a
    // taller window, the menu item that enlarging must leave alone, and the default font on an old
    // and on a new note.
    void editorFollowsTheWindowAndTheDefaultFont()
    {
        // Written before the program starts, so that the settings are there when it reads them.
        SaveSetting(QStringLiteral("HistFont"), QStringLiteral("HistoriaFName"), QStringLiteral("DejaVu Serif"));
        SaveSetting(QStringLiteral("HistFont"), QStringLiteral("HistoriaFSize"), QStringLiteral("14"));
        SaveSetting(QStringLiteral("HistFont"), QStringLiteral("HistoriaFBold"), BoolToSetting(true));
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}, lunaNotes()));
        openNotesOf(QStringLiteral("Luna"));

        // The window made 1.5 times as high: both heights follow it.
        w->resize(w->width(), w->height() * 3 / 2);
        QCoreApplication::processEvents();
        const double ratio = Inside(w)->HeightRatio;
        // The ratio is compared with a small margin, because the window's height is a whole number
        // of pixels and half of it may not be.
        QVERIFY(qAbs(ratio - 1.5) < 0.01);
        click(Inside(w)->cmdShowMoreHist);
        QCOMPARE(Inside(w)->txtHistory->height(), TwipsToPixelsY(qRound(ratio * 5565)));
        // The date list is hidden by the enlarged editor and comes back with the normal size. In
        // noteBoxRules it stayed hidden, as a new note was being written there.
        QVERIFY(Inside(w)->cboDate->isHidden());
        click(Inside(w)->cmdShowNormalHist);
        QCOMPARE(Inside(w)->txtHistory->height(), TwipsToPixelsY(qRound(ratio * 2145)));
        QVERIFY(Inside(w)->cboDate->isVisible());

        // With the search tools switched off, enlarging leaves their menu item as it was.
        Inside(w)->SearchToolsOn = false;
        // Switched on by hand, so that an item turned off by enlarging would be noticed. The flag
        // is put back to true below for the rest of the test.
        Inside(w)->mnuToolsActivSearch->setEnabled(true);
        click(Inside(w)->cmdShowMoreHist);
        QVERIFY(Inside(w)->mnuToolsActivSearch->isEnabled());
        click(Inside(w)->cmdShowNormalHist);
        Inside(w)->SearchToolsOn = true;

        // The default font over the whole note, in the editor only until the note is stored.
        Inside(w)->txtHistory->SetSelStart(0);
        Inside(w)->txtHistory->SetSelLength(3);
        Inside(w)->txtHistory->SetSelFontName(QStringLiteral("Liberation Sans"));
        Inside(w)->txtHistory->SetSelItalic(true);
        click(Inside(w)->cmdChangeFont);
        QVERIFY(Inside(w)->txtHistory->hasFocus());
        // Afterwards the whole note is selected, from 0 over its full length, so the font values
        // read below hold for all of the text.
        QCOMPARE(Inside(w)->txtHistory->SelStart(), 0);
        QCOMPARE(Inside(w)->txtHistory->SelLength(), Inside(w)->txtHistory->Text().size());
        QCOMPARE(Inside(w)->txtHistory->SelFontName(), std::optional<QString>(QStringLiteral("DejaVu Serif")));
        QCOMPARE(Inside(w)->txtHistory->SelFontSize(), std::optional<double>(14));
        QCOMPARE(Inside(w)->txtHistory->SelBold(), std::optional<bool>(true));
        QCOMPARE(Inside(w)->txtHistory->SelItalic(), std::optional<bool>(false));
        // The row is read before and after the update, to show that the button changes the editor
        // and that storing is a separate step.
        QVERIFY(!storedNote(4).value(QStringLiteral("Historia")).toString().contains(QStringLiteral("DejaVu Serif")));
        click(Inside(w)->cmdEditHist);
        QVERIFY(storedNote(4).value(QStringLiteral("Historia")).toString().contains(QStringLiteral("DejaVu Serif")));

        // An empty note: nothing to change, the focus stays in the editor.
        click(Inside(w)->cmdNewHist);
        click(Inside(w)->cmdChangeFont);
        QVERIFY(Inside(w)->txtHistory->hasFocus());
        QCOMPARE(Inside(w)->txtHistory->Text(), QString());
        // A new note is written in the default font.
        typeText(Inside(w)->txtHistory, QStringLiteral("Revisión"));
        click(Inside(w)->cmdSaveHist);
        const QString rtf = storedNote(5).value(QStringLiteral("Historia")).toString();
        QVERIFY(rtf.contains(QStringLiteral("DejaVu Serif")));
        QVERIFY(rtf.contains(QStringLiteral("\\b")));
        // Rich text gives font sizes in half points, so 14 points are written as 28; \b is the
        // mark for bold.
        QVERIFY(rtf.contains(QStringLiteral("\\fs28")));
        exitProgram();
    }

    // Calls the steps of the list's sorting one at a time: the entries are copied to an array,
    // sorted there and put back. The list is filled by hand, without 32,501 notes in the table.
    void dateListHoldsAtMost32500Entries()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}, lunaNotes()));
        openNotesOf(QStringLiteral("Luna"));

        // 32,501 entries, latest first, one minute apart from 24/12/2005 10:00 on.
        const QDateTime start(QDate(2005, 12, 24), QTime(10, 0));
        Inside(w)->cboDate->Clear();
        QStringList entries;
        // With k from 0 to 32500 inclusive, the first entry is 32,500 minutes after the start,
        // 15/01/2006 23:40, and the last is the start itself, 10:00.
        for (int k = 0; k <= 32500; ++k)
            entries << start.addSecs(60 * (32500 - k)).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
        Inside(w)->cboDate->addItems(entries);

        mirvotest::boxes().expectMessage(QStringLiteral("Listado de fechas lleno."));
        Inside(w).ConvertComboToArray();
        QCOMPARE(mirvotest::boxes().shown().last().style, int(vb::Exclamation | vb::OKOnly));
        QVERIFY(Inside(w)->DateListFull);
        // The array takes the first 32,500 entries in list order, so the one left out is the last,
        // 24/12/2005 10:00. That is why the sorted list below begins at 10:01.
        QCOMPARE(Inside(w)->NoteDateCount, 32500);
        // Sorting works on the array, so it has to come after the copy and before the array is put
        // back into the list.
        Inside(w).SortFecha();
        // The first entry is chosen; it names no note of the pet (its date month first).
        mirvotest::boxes().expectMessage(QStringLiteral("Error no encuentro = FechaDeLaHistoria: 24/12/2005"));
        Inside(w).ConvertArrayToCombo();
        QCOMPARE(Inside(w)->cboDate->ListCount(), 32500);
        QCOMPARE(Inside(w)->cboDate->List(0), QStringLiteral("24/12/2005 10:01"));
        QCOMPARE(Inside(w)->cboDate->List(32499),
                 start.addSecs(60 * 32500).toString(QStringLiteral("dd/MM/yyyy HH:mm")));
        QCOMPARE(Inside(w)->cboDate->Text(), QStringLiteral("24/12/2005 10:01"));
        // The mark for a full list is down again once the list has been rebuilt, so it does not
        // carry over to the next one.
        QVERIFY(!Inside(w)->DateListFull);
        exitProgram();
    }

    // A tick without any typing is a change too. After No it must be gone from the window as well
    // as from the table, which going back to the same note shows.
    void aChangedCheckBoxAsksOnLeaving()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}, lunaNotes()));
        openNotesOf(QStringLiteral("Luna"));
        click(Inside(w)->cmdPreviousHist);
        QCOMPARE(Inside(w)->txtDx->toPlainText(), QStringLiteral("D905"));
        click(Inside(w)->checkPrimeraVez);
        mirvotest::boxes().expectMessage(kAskNote, vb::No);
        click(Inside(w)->cmdNextHist);
        QCOMPARE(Inside(w)->txtDx->toPlainText(), QStringLiteral("D0800"));
        click(Inside(w)->cmdPreviousHist);
        QVERIFY(!Inside(w)->checkPrimeraVez->isChecked());
        QCOMPARE(storedNote(2).value(QStringLiteral("PrimeraVez")).toBool(), false);
        exitProgram();
    }

    // Leaving the pets view stores the pet first. When that fails, the notes must not open, as
    // they would belong to a pet that is no longer in the table.
    void histKeyStaysOnAPetWhoseChangesWereNotStored()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}, lunaNotes()));
        showPet(QStringLiteral("Luna"));
        Inside(w)->txtTel->setFocus();
        typeText(Inside(w)->txtTel, QStringLiteral("555"));
        {
            // The pet is deleted after its telephone was changed in the window, and the connection
            // is closed before the window saves, so the save finds no row instead of a lock.
            dao::DatabasePtr other = dao::OpenDatabase(Prog().MainDbPath);
            other->Execute(QStringLiteral("DELETE FROM Identificacion WHERE IDPac = 2"));
            other->Close();
        }
        // The pet's save fails: the notes view does not open, no note is started.
        mirvotest::boxes().expectMessage(
            QStringLiteral("¿Desea guardar los cambios efectuados en la identificación de esta mascota?.+"), vb::Yes);
        mirvotest::boxes().expectMessage(QStringLiteral("La mascota que muestra fue eliminada en otra estación de trabajo."));
        openNotes();
        QCOMPARE(Inside(w).frontGroup(), 1);
        QVERIFY(!Inside(w)->AddingNote);
        QVERIFY(keyEnabled("Hist"));
        // Luna's notes are still there, and no new one was started for the missing pet.
        QCOMPARE(storedKeys(), (QList<long>{1, 2, 3, 4}));
        exitProgram();
    }

    // The notes view works from the full list of pets, so opening it ends a search. The pet found
    // by the search must stay the current one, and the search must remain available to go back to.
    void histKeyAfterAPetSearchShowsAllPets()
    {
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna"), QStringLiteral("Max")}, lunaNotes()));
        // The pets view shows a search result: Luna alone.
        Inside(w)->datID->setRecordSource(QStringLiteral("SELECT * FROM Identificacion WHERE Mascotas = 'Luna'"));
        Inside(w)->datID->Refresh();
        Inside(w)->IDSearchView = true;
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Luna"));

        openNotes();
        // All pets again, on the same pet, and the search can be shown again.
        QVERIFY(!Inside(w)->IDSearchView);
        QCOMPARE(Inside(w)->datID->RecordSource(), QStringLiteral("SELECT * FROM Identificacion ORDER BY Mascotas"));
        // The count has grown from the one pet found to all three, while Luna is still the one
        // shown although Bruno comes first by name.
        QCOMPARE(Inside(w)->lblNumPac->text(), QStringLiteral("3"));
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Luna"));
        QVERIFY(Inside(w)->cmdShowPreviousSearch->isEnabled());
        QCOMPARE(Inside(w)->lblNumHist->text(), QStringLiteral("4"));
        QCOMPARE(Inside(w)->lblNameHist->text(), QStringLiteral("Luna"));
        exitProgram();
    }

    // The notes' pages of the file are damaged after one pet's notes were shown: opening the
    // next pet's notes fails, and the view then shows no note (neither the one shown before
    // nor another pet's) and offers no command that would write one.
    void notesThatCannotBeReadLeaveNoNoteShown()
    {
        // Bruno's note is shown first, so that there is something old in the boxes that could
        // wrongly be left standing.
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")},
                             {{1, 1, QDate(2026, 3, 1), QStringLiteral("10:00"), QStringLiteral("Nota de Bruno"),
                               QStringLiteral("DB"), QStringLiteral("TB")},
                              {2, 2, QDate(2026, 3, 2), QStringLiteral("11:00"), QStringLiteral("Nota de Luna"),
                               QStringLiteral("DL"), QStringLiteral("TL")}}));
        openNotes();
        QCOMPARE(Inside(w)->txtDx->toPlainText(), QStringLiteral("DB"));
        w->Toolbar_ButtonClick(QStringLiteral("ID"));
        showPet(QStringLiteral("Luna"));
        // Without an argument all pages of the notes table are overwritten, so no note of any pet
        // can be read. The pets table is untouched, and Luna still opens.
        damageNotesPages();
        mirvotest::boxes().expectMessage(QStringLiteral("Error no. 3049 en frmHistoria/*"));
        openNotes();
        QVERIFY(mirvotest::boxes().pending().isEmpty());
        QCOMPARE(Inside(w).frontGroup(), 2);
        QCOMPARE(Inside(w)->lblNameHist->text(), QStringLiteral("Luna"));
        // The boxes, the count and the list are all empty. Text left over here would look like a
        // note of the pet named above it.
        QCOMPARE(Inside(w)->txtHistory->Text(), QString());
        QCOMPARE(Inside(w)->txtDx->toPlainText(), QString());
        QCOMPARE(Inside(w)->txtTTO->toPlainText(), QString());
        QCOMPARE(Inside(w)->lblNumHist->text(), QStringLiteral("0"));
        QCOMPARE(Inside(w)->cboDate->ListCount(), 0);
        // New is off along with update and delete, since a note begun now could not be stored in
        // the damaged table.
        for (QWidget* command :
             {static_cast<QWidget*>(Inside(w)->cmdNewHist), static_cast<QWidget*>(Inside(w)->cmdEditHist),
              static_cast<QWidget*>(Inside(w)->cmdDeleteHist)})
            QVERIFY2(!command->isEnabled(), qPrintable(command->objectName()));
        for (QWidget* box :
             {static_cast<QWidget*>(Inside(w)->checkPrimeraVez), static_cast<QWidget*>(Inside(w)->checkNoDepurable)})
            QVERIFY(!box->isEnabled());
        // Nothing can be typed there; the pets view is there to go back to.
        typeText(Inside(w)->txtDx, QStringLiteral("escrito"));
        QTest::keyClicks(Inside(w)->txtHistory, QStringLiteral("escrito"));
        QCOMPARE(Inside(w)->txtDx->toPlainText(), QString());
        QCOMPARE(Inside(w)->txtHistory->Text(), QString());
        w->Toolbar_ButtonClick(QStringLiteral("ID"));
        QCOMPARE(Inside(w).frontGroup(), 1);
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Luna"));
    }

    // A pet's notes are read through their pet's key alone: pages of other pets' notes that
    // can no longer be read keep no pet from opening its own notes, all of them, in order.
    void aPetsNotesOpenWithoutReadingOtherPetsNotes()
    {
        // Bruno gets 30 notes of 900 characters each, 60 times a phrase of 15, to fill pages that
        // hold none of Luna's rows. The check in damageNotesPages fails if there are no such
        // pages.
        QList<Note> notes;
        const QString filler = QStringLiteral("Nota de Bruno. ").repeated(60);
        for (int i = 1; i <= 30; ++i)
            notes << Note{i, 1, QDate(2026, 1, 1).addDays(i), QStringLiteral("10:00"), filler, QStringLiteral("DB"),
                          QStringLiteral("TB")};
        // Luna's notes get the keys 31 to 34 behind Bruno's. Each body begins with the phrase by
        // which damageNotesPages recognises the pages to leave alone.
        for (const Note& n : lunaNotes())
            notes << Note{30 + n.id, 2, n.date, n.time, QStringLiteral("Nota de Luna ") + n.body, n.dx, n.tto};
        QVERIFY(startProgram({QStringLiteral("Bruno"), QStringLiteral("Luna")}, notes));
        showPet(QStringLiteral("Luna"));
        // Row pages without this phrase are overwritten, so reading through the whole table would
        // now fail on Bruno's rows.
        damageNotesPages("Nota de Luna");
        openNotes();
        QCOMPARE(Inside(w).frontGroup(), 2);
        QCOMPARE(Inside(w)->lblNameHist->text(), QStringLiteral("Luna"));
        QCOMPARE(Inside(w)->lblNumHist->text(), QStringLiteral("4"));
        QCOMPARE(dateEntries(), (QStringList{QStringLiteral("01/03/2026 16:30"), QStringLiteral("02/03/2026 10:00"),
                                             QStringLiteral("02/03/2026 09:05"), QStringLiteral("03/03/2026 08:00")}));
        QStringList shown;
        click(Inside(w)->cmdFirstHist);
        // Next is pressed after each note has been read. The fourth press finds the last note and
        // stays there, which does no harm.
        for (int i = 0; i < 4; ++i, click(Inside(w)->cmdNextHist))
            shown << Inside(w)->txtHistory->Text();
        QCOMPARE(shown, (QStringList{QStringLiteral("Nota de Luna Vacuna"), QStringLiteral("Nota de Luna Cojera"),
                                     QStringLiteral("Nota de Luna Tos"), QStringLiteral("Nota de Luna Control")}));
        QCOMPARE(mirvotest::boxes().shown().size(), 0);
    }

    // The alert belongs to the pet and is shown when its notes are opened. Luna has one and Bruno
    // has none, so the window must appear once in the whole test.
    void theAlertIsShownWhenAPetsNotesOpen()
    {
        // The last list gives the alerts in the order of the pets: an empty one for Bruno, the
        // text for Luna.
        makeDatabases({QStringLiteral("Bruno"), QStringLiteral("Luna")}, lunaNotes(),
                      {QString(), QStringLiteral("Muerde. Alérgico a la penicilina")});
        QStringList alerts;
        mirvotest::boxes().allowBeeps();
        QVERIFY(startProgram());
        // The handler is in place before the notes are opened, because the alert has to be read
        // and accepted while the opening is still going on. The texts are collected in a list, so
        // that a second alert would show in its size.
        mirvotest::windows().expect(QStringLiteral("frmAlerta"), [&](QDialog* d) {
            alerts << d->findChild<QTextEdit*>(QStringLiteral("rtfAlertaText"))->toPlainText();
            d->accept();
        });
        openNotesOf(QStringLiteral("Luna"));
        QCOMPARE(alerts, QStringList{QStringLiteral("Muerde. Alérgico a la penicilina")});
        // Back to the pets view on the note's pet; a pet without an alert opens without one.
        Toolbar_ID();
        QCOMPARE(Inside(w).frontGroup(), 1);
        QCOMPARE(Inside(w)->txtAnimalName->text(), QStringLiteral("Luna"));
        click(Inside(w)->cmdFirstID);
        openNotes();
        QCOMPARE(alerts.size(), 1);
        // Bruno has no notes, so opening them started a new one; it is cancelled before the
        // program is left.
        click(Inside(w)->cmdCancelHist);
        exitProgram();
    }

private:
    // Calls the window's handler for the ID key directly, without a mouse click on the toolbar.
    // The first test clicks the key itself.
    void Toolbar_ID() { w->Toolbar_ButtonClick(QStringLiteral("ID")); }
};

MIRVO_TEST_CLASS(NotesTest)
#include "tst_notes.moc"
