// The spell check of a note (File/Verificar ortografía, F2) and of the drug window's boxes:
// where a check starts and ends, the case rules, the word memory of the run, the spelling
// dialog's keys, what lands in the box, the note and the personal dictionary.
#include "tst_notefixture.h"

#include "../spelling/spellfixture.h"
#include "core/editcommands.h"
#include "core/windowutils.h"
#include "pharmacy/frmfarmacos.h"
#include "platform/sys/clock.h"
#include "platform/sys/vbtimer.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/simplecombo.h"
#include "spelling/spellcheck.h"
#include "spelling/spellengine.h"
#include "spelling/spellingdialog.h"
#include "support/drugwindowaccess.h"
#include "support/testmain.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QLocale>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBlock>
#include <functional>

using namespace notefixture;

namespace {
// Runs the spell check from F2 or its menu command on the note, the diagnosis and the drug
// window's boxes, answering the spelling dialog as a user would. A test opens a note, queues the
// dialogs and messages it expects, and calls check, which returns when the whole check is over.
// Expectations therefore have to be queued before check, in the order the words are met. These
// words, sorted and installed anew by init, are the main dictionary, so a word outside them is one
// the dialog can question. The memory of ignored and changed words lasts until init resets it.
const QStringList kWords{"a",    "al",   "canción", "come",  "con", "de",    "duerme", "el",
                         "en",   "gato", "hogar",   "hola",  "la",  "luego", "perro",  "pérez",
                         "por",  "sano", "un",      "visto", "y"};
// The clock is held at this moment, so a check starts and ends at the same time unless a test
// moves it.
const QDateTime kMoment(QDate(2026, 3, 2), QTime(10, 0));
// With the clock standing still, a check that runs to its end reports 0 seconds. Its absence from
// a test's expectations means that the check is stopped, covers a selection or does not run.
const QString kQuickCheck = QStringLiteral("La revisión tomó: 0 segundos");
const QString kSaveNoteQuestion = QStringLiteral("¿Desea guardar los cambios efectuados a la historia*");

using Act = std::function<void(SpellingDialog*)>;

void click(QPushButton* key) { QTest::mouseClick(key, Qt::LeftButton); }

// Types text into the dialog's edit line in place of what it holds.
void typeInBox(SpellingDialog* d, const QString& text)
{
    QLineEdit* line = d->ComboInter->textPart();
    line->setFocus();
    line->selectAll();
    // Deleting comes before typing because the new text may be empty: typing nothing over a
    // selection would leave the old text there.
    QTest::keyClick(line, Qt::Key_Delete);
    typeText(line, text);
}

const Act ignore = [](SpellingDialog* d) { click(d->cmdIgnore); };
const Act ignoreAll = [](SpellingDialog* d) { click(d->cmdIgnoreAll); };
// Builds an answer to be given later. The replacement and the choice of key are captured by value,
// because the answer runs after this function has returned.
Act change(const QString& to, bool all = false)
{
    return [to, all](SpellingDialog* d) {
        typeInBox(d, to);
        click(all ? d->cmdChangeAll : d->cmdChange);
    };
}

// The next dialog shows `word`; act answers it.
void expectWord(const QString& word, const Act& act)
{
    // The word and its answer are copied into the handler, which runs during a later call to
    // check. The label shows the word with a blank in front, so the comparison adds one.
    mirvotest::windows().expect(QStringLiteral("frmChMain"), [word, act](QDialog* dialog) {
        auto* d = qobject_cast<SpellingDialog*>(dialog);
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QStringLiteral(" Corrector de Notas"));
        QCOMPARE(d->LblOriginalWord->text(), QStringLiteral(" ") + word);
        act(d);
    });
}

// Queues one dialog per word, in list order. An empty list queues none, which is how the data rows
// say that nothing may be questioned.
void expectIgnored(const QStringList& words)
{
    for (const QString& word : words)
        expectWord(word, ignore);
}

// Gives a running total over the recorded boxes, so tests take the count before an action and
// compare the difference.
int beeps()
{
    int count = 0;
    for (const RecordedBox& box : mirvotest::boxes().shown())
        count += box.kind == RecordedBox::Beep;
    return count;
}

// Saves pending additions before reading, so the text returned includes words added during the
// test. The bytes are read as Latin-1, which keeps accented letters such as "ó".
QString personalDictionary()
{
    SaveAuxDicIfChanged();
    return QString::fromLatin1(spelltest::ReadFile(Spell().AuxDicPath));
}
} // namespace

class SpellCheckTest : public notefixture::MainWindowFixture {
    Q_OBJECT
    // Luna's note in the notes view, holding text, with the focus.
    void openNote(const QString& text, const QString& diagnosis = QStringLiteral("Sano"))
    {
        // The program starts with one pet and one stored note. The diagnosis is stored in advance,
        // so a test can have it at a given length when the view opens.
        QVERIFY(startProgram({QStringLiteral("Luna")},
                             {{1, 1, QDate(2026, 3, 1), QStringLiteral("10:00"), QStringLiteral("Consulta"), diagnosis,
                               QStringLiteral("Ninguno")}}));
        openNotes();
        // The text replaces the stored one in the box without being saved. Tests that go on to the
        // drug window therefore expect the question about saving the note and answer No.
        Inside(w)->txtHistory->SetText(text);
        Inside(w)->txtHistory->setFocus();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Inside(w)->txtHistory));
    }

    // Starts a check at a given caret or selection and returns when it has ended, with the dialogs
    // handled in between.
    void check(QWidget* box, int caret, int selection = 0)
    {
        // The offscreen platform gives the activation back to no window when a dialog closes.
        QApplication::setActiveWindow(box->window());
        // The focus is set first and the caret afterwards, so that nothing done on receiving the
        // focus can shift the place where the check starts.
        box->setFocus();
        SetControlSelection(box, caret, selection);
        QTest::keyClick(box, Qt::Key_F2);
    }

private slots:
    // The fixture's own init runs first, then the spelling state is cleared and the dictionary
    // installed. Without the reset, words remembered by one test would pass unquestioned in the
    // next.
    void init()
    {
        MainWindowFixture::init();
        ResetSpellState();
        QStringList words = kWords;
        // The list is sorted before it is installed. A test that adds words has to sort again, as
        // fullBox does.
        words.sort();
        spelltest::InstallDictionary(words);
        SetClockForTests(kMoment);
        // A check beeps even when it finds nothing to question, so beeps are allowed for the whole
        // class.
        mirvotest::boxes().allowBeeps();
    }
    // The window factory and the default locale are global to the process, so they are put back
    // here and not in the tests that set them. That way they are restored even when a test stops
    // at a failed check.
    void cleanup()
    {
        SetFarmacosWindowFactory(nullptr);
        MainWindowFixture::cleanup();
        QLocale::setDefault(QLocale::c());
    }

    // Where a check starts and what it reads: from the word at the caret to the end, from the
    // start when the caret is at the end, the words overlapping a selection read whole.
    void startAndEnd_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("selection");
        QTest::addColumn<QStringList>("questioned");
        QTest::addColumn<bool>("timeShown");
        QTest::addColumn<int>("caretAfter");
        // Positions used below: "perro" starts at 0, "gatto" at 6, "come" at 12 and "zorrp" at 17,
        // and the text ends at 22.
        const QString text = QStringLiteral("perro gatto come zorrp");
        // Under three characters nothing is checked: no dialog, no time and no colour, and the
        // caret stays at 1. The beep and the status text still come.
        QTest::newRow("short text") << "zx" << 1 << 0 << QStringList{} << false << 1;
        // Position 8 is inside "gatto", and the word is read from its first letter.
        QTest::newRow("caret mid-word") << text << 8 << 0 << QStringList{"gatto", "zorrp"} << true << 22;
        // Position 12 is the start of "come", so "gatto" lies behind the caret and is not
        // questioned.
        QTest::newRow("caret on the next word") << text << 12 << 0 << QStringList{"zorrp"} << true << 22;
        QTest::newRow("caret at the end") << text << 22 << 0 << QStringList{"gatto", "zorrp"} << true << 22;
        // The full stop makes the text 23 long. A caret at 22 is not quite at the end but still
        // sends the check back to the start. Afterwards the caret stands behind "zorrp", at 22.
        QTest::newRow("caret in the last two characters")
            << QStringLiteral("perro gatto come zorrp.") << 22 << 0 << QStringList{"gatto", "zorrp"} << true << 22;
        // A selection of one character counts as a plain caret: the check runs on to the end of
        // the text and reports its time.
        QTest::newRow("one character selected") << text << 8 << 1 << QStringList{"gatto", "zorrp"} << true << 22;
        // Seven characters from 8 cover "tto com". Both words touched are read whole, so "gatto"
        // is questioned and the caret ends behind "come", at 16. "zorrp" is not reached and no
        // time is shown.
        QTest::newRow("a selection") << text << 8 << 7 << QStringList{"gatto"} << false << 16;
    }
    void startAndEnd()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(int, selection);
        QFETCH(QStringList, questioned);
        QFETCH(bool, timeShown);
        QFETCH(int, caretAfter);
        openNote(text);
        expectIgnored(questioned);
        if (timeShown) mirvotest::boxes().expectMessage(kQuickCheck);
        // Taken just before the check, so beeps recorded while the program was starting do not
        // count.
        const int beepsBefore = beeps();
        check(Inside(w)->txtHistory, caret, selection);
        QCOMPARE(Inside(w)->txtHistory->Text(), text);
        QCOMPARE(beeps(), beepsBefore + 1);
        QCOMPARE(Inside(w).statusText(), QStringLiteral("Verificando ortografía..."));
        QCOMPARE(Inside(w)->txtHistory->SelStart(), caretAfter);
        QCOMPARE(Inside(w)->txtHistory->SelLength(), 0);
        // The colour marks a box that has been checked, and a text too short to check must not get
        // it.
        const bool checked = text.size() >= 3;
        QCOMPARE(ControlBackColor(Inside(w)->txtHistory) == kCheckedBoxColour, checked);
        QCOMPARE(w->focusWidget(), static_cast<QWidget*>(Inside(w)->txtHistory));
    }

    // The case rules: a word is tried in lower case; one small letter among capitals is written
    // as a capital in the box; long words pass.
    void caseRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("questioned");
        QTest::addColumn<QString>("after");
        QTest::newRow("first capital") << "Perro sano" << QStringList{} << "Perro sano";
        // A second capital is no reason to question the word: "perro" is found and the text keeps
        // its odd capitals.
        QTest::newRow("two first capitals") << "PErro sano" << QStringList{} << "PErro sano";
        // The lone small letter is made a capital before the word is shown. "holas" is not in the
        // dictionary, so "HOLAS" is questioned, and ignoring it leaves the corrected capitals in
        // the box.
        QTest::newRow("one small letter at the end") << "HOLAs perro" << QStringList{"HOLAS"} << "HOLAS perro";
        // Here the word is known, so the box changes to "PERRO" without a dialog.
        QTest::newRow("one small letter first") << "pERRO sano" << QStringList{} << "PERRO sano";
        // The lower-case form "cancion" is not the dictionary's "canción", so a missing accent is
        // questioned in capitals too.
        QTest::newRow("capitals without the accent") << "CANCION" << QStringList{"CANCION"} << "CANCION";
        // Together with the next row this fixes the limit: 25 letters are still looked up and
        // questioned, 26 are passed over.
        QTest::newRow("25 letters") << "perro abcdefghijklmnopqrstuvwxy" << QStringList{"abcdefghijklmnopqrstuvwxy"}
                                    << "perro abcdefghijklmnopqrstuvwxy";
        QTest::newRow("26 letters") << "perro abcdefghijklmnopqrstuvwxyz" << QStringList{}
                                    << "perro abcdefghijklmnopqrstuvwxyz";
    }
    void caseRules()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, questioned);
        QFETCH(QString, after);
        openNote(text);
        expectIgnored(questioned);
        // Expected in all rows, because the check runs to the end whether or not it asks about a
        // word.
        mirvotest::boxes().expectMessage(kQuickCheck);
        check(Inside(w)->txtHistory, 0);
        QCOMPARE(Inside(w)->txtHistory->Text(), after);
    }

    // The text's last word ending in a letter outside the plain alphabet is read and replaced whole.
    void lastWordEndingInAnOrdinal()
    {
        openNote(QStringLiteral("perro zorrª"));
        expectWord(QStringLiteral("zorrª"), change(QStringLiteral("zorro")));
        // The replacement is itself checked. "zorro" is not among the installed words, so it comes
        // up as a new question.
        expectWord(QStringLiteral("zorro"), ignore);
        mirvotest::boxes().expectMessage(kQuickCheck);
        check(Inside(w)->txtHistory, 0);
        QCOMPARE(Inside(w)->txtHistory->Text(), QStringLiteral("perro zorro"));
        // "zorro" begins at 6 and has five letters, so the caret ends at 11, the end of the text.
        QCOMPARE(Inside(w)->txtHistory->SelStart(), 11);
    }

    // Ignore all passes the word as written for the rest of the run, in later checks and in the
    // drug window too; its lower-case form is still questioned.
    void ignoreAllLastsTheRun()
    {
        // The factory has to be in place before the toolbar command at the end opens the drug
        // window.
        SetFarmacosWindowFactory([] { return new FrmFarmacos(MainWindow()); });
        openNote(QStringLiteral("Xilo come. Xilo duerme y xilo"));
        // The first "Xilo" is ignored for good, so the second passes without a dialog. "xilo"
        // differs in case and is asked about separately.
        expectWord(QStringLiteral("Xilo"), ignoreAll);
        expectWord(QStringLiteral("xilo"), ignore);
        mirvotest::boxes().expectMessage(kQuickCheck);
        check(Inside(w)->txtHistory, 0);

        // A second check on new text queues no dialog: the remembered "Xilo" has to pass, and only
        // the time message follows.
        Inside(w)->txtHistory->SetText(QStringLiteral("luego Xilo"));
        mirvotest::boxes().expectMessage(kQuickCheck);
        check(Inside(w)->txtHistory, 0);

        mirvotest::windows().expect(QStringLiteral("frmFarmacos"), [&](QDialog* d) {
            auto* f = static_cast<FrmFarmacos*>(d);
            Inside(f)->txtNombreGenerico->setText(QStringLiteral("Xilo con xilo"));
            // Queued from inside the drug window's handler, so it is in place when the check of
            // that window's box begins, and after the dialogs of the earlier checks.
            expectWord(QStringLiteral("xilo"), ignore);
            mirvotest::boxes().expectMessage(kQuickCheck);
            check(Inside(f)->txtNombreGenerico, 0);
            QCOMPARE(ControlBackColor(Inside(f)->txtNombreGenerico), kCheckedBoxColour);
            QTest::mouseClick(Inside(f)->cmdBackTofrmHistoria, Qt::LeftButton);
        });
        mirvotest::boxes().expectMessage(kSaveNoteQuestion, vb::No);
        w->Toolbar_ButtonClick(QStringLiteral("Farmacos"));
        // Just one word was stored, by Ignore all. The plain Ignore answers given to "xilo" leave
        // nothing in the memory.
        QCOMPARE(Spell().MemCount, 1);
    }

    // Change all writes the replacement in the case of each later word; where the text already
    // reads as the replacement it is left as it stands.
    void changeAll_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("after");
        // A single answer covers both words: "casa" becomes "hogar" and "Casa" becomes "Hogar",
        // taking the capital from the word replaced.
        QTest::newRow("case of each word") << "la casa y la Casa" << "casa" << "hogar" << "la hogar y la Hogar";
        // The replacement adds a full stop to the word. The first two "Dr" become "Dr.", while the
        // last one already has its stop and must not become "Dr..".
        QTest::newRow("replacement extending the word")
            << "Visto por Dr Pérez. Luego Dr Pérez y el Dr. Pérez."
            << "Dr" << "Dr." << "Visto por Dr. Pérez. Luego Dr. Pérez y el Dr. Pérez.";
    }
    void changeAll()
    {
        QFETCH(QString, text);
        QFETCH(QString, word);
        QFETCH(QString, replacement);
        QFETCH(QString, after);
        openNote(text);
        // One dialog is queued although the word occurs again later, so a second question would be
        // unexpected.
        expectWord(word, change(replacement, true));
        mirvotest::boxes().expectMessage(kQuickCheck);
        check(Inside(w)->txtHistory, 0);
        QCOMPARE(Inside(w)->txtHistory->Text(), after);
        QCOMPARE(Spell().MemCount, 1);
    }

    // A box cut at its field's size takes a replacement only when it fits: otherwise a message,
    // the word stays as it was and the dialog still asks; what the check reads is what the box
    // holds. Change all is refused word by word. Answers: "word>replacement", ">>" for Change
    // all, a leading "!" when the box cannot take it.
    void fullBox_data()
    {
        QTest::addColumn<bool>("diagnosis"); // else the drug's laboratory, 20 characters
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("after");
        // Padding with full stops brings the text to 210 characters without adding words.
        // "diarrea" is one letter longer than "diarea" and does not fit, while "fiebre" is as long
        // as "fiebro" and does.
        const QString dx = QStringLiteral("gastroenteritis aguda con diarea y vomitos y fiebro leve").leftJustified(210, u'.');
        QString fixed = dx;
        fixed.replace(QStringLiteral("fiebro"), QStringLiteral("fiebre"));
        QTest::newRow("full diagnosis") << true << dx << QStringList{"!diarea>diarrea", "fiebro>fiebre"} << fixed;
        // At 209 characters there is room for one more. The first "diarrea" uses it, and the
        // second occurrence is refused.
        const QString twice = QStringLiteral("diarea y diarea").leftJustified(209, u'.');
        QString once = twice;
        once.replace(0, 6, QStringLiteral("diarrea"));
        // The second answer has no replacement part because no dialog is shown for it: Change all
        // is already deciding, and the refusal appears as a message alone.
        QTest::newRow("change all, room for one") << true << twice << QStringList{"diarea>>diarrea", "!diarea"} << once;
        // The text is exactly 20 characters. "gato" would make it 21 and is refused, then "perro"
        // shortens it to 19. The refusal has to come first, while the box is still full.
        QTest::newRow("full one-line box")
            << false << "gto come perrro sano" << QStringList{"!gto>gato", "perrro>perro"} << "gto come perro sano";
    }
    void fullBox()
    {
        QFETCH(bool, diagnosis);
        QFETCH(QString, text);
        QFETCH(QStringList, answers);
        QFETCH(QString, after);
        // The correctly spelt words of the diagnosis are added, so that just the misspelt ones are
        // questioned.
        QStringList words = kWords + QStringList{"aguda", "diarrea", "fiebre", "gastroenteritis", "leve", "vomitos"};
        words.sort();
        spelltest::InstallDictionary(words);
        openNote(QStringLiteral("perro"), diagnosis ? text : QStringLiteral("Sano"));
        // Kept as a function because its expectations are queued at different times: straight
        // before the check of the diagnosis, or inside the drug window's handler.
        const auto script = [answers] {
            for (const QString& answer : answers) {
                const bool refused = answer.startsWith(u'!');
                // The number of parts tells the answers apart. "a>b" gives two parts, "a>>b" gives
                // three with an empty one in the middle, and a lone word gives one. The
                // replacement is the last part.
                const QStringList parts = answer.mid(refused ? 1 : 0).split(u'>');
                const bool all = parts.size() == 3;
                const QString replacement = parts.last();
                if (parts.size() > 1) {
                    // Captured by value, since the handler runs long after this pass of the loop
                    // is over.
                    expectWord(parts.first(), [=](SpellingDialog* d) {
                        change(replacement, all)(d);
                        // A replacement that fits closes the dialog. A refused one leaves it open
                        // on the same word, and Ignore is then needed for the check to go on.
                        QCOMPARE(d->isVisible(), refused);
                        if (refused) click(d->cmdIgnore);
                    });
                }
                // The message names the replacement that did not fit. An answer of one part
                // carries no replacement, so the "diarrea" of the Change all before it is filled
                // in.
                if (refused)
                    mirvotest::boxes().expectMessage(
                        QStringLiteral("No cabe %1 en este cuadro: ya tiene el máximo de caracteres.\r\n"
                                       "La palabra queda como estaba.")
                            .arg(parts.size() > 1 ? replacement : QStringLiteral("diarrea")));
            }
            mirvotest::boxes().expectMessage(kQuickCheck);
        };
        if (diagnosis) {
            click(Inside(w)->cmdEditHist);
            script();
            check(Inside(w)->txtDx, 0);
            QCOMPARE(Inside(w)->txtDx->toPlainText(), after);
            return;
        }
        // The drug is stored before the window is opened, so the window comes up showing it with
        // its laboratory at full length.
        Prog().FarmacosDb->Execute(QStringLiteral("INSERT INTO Farmacos (NombreComercial, Laboratorio) VALUES (?, ?)"),
                                   0, {QStringLiteral("Aspirina"), text});
        SetFarmacosWindowFactory([] { return new FrmFarmacos(MainWindow()); });
        mirvotest::windows().expect(QStringLiteral("frmFarmacos"), [&](QDialog* d) {
            auto* f = static_cast<FrmFarmacos*>(d);
            QCOMPARE(Inside(f)->txtLaboratorio->text(), text);
            Inside(f)->txtLaboratorio->setReadOnly(false);
            script();
            check(Inside(f)->txtLaboratorio, 0);
            QCOMPARE(Inside(f)->txtLaboratorio->text(), after);
            // The replacement counts as a change to the drug, so leaving the window asks about
            // saving. No keeps the stored row as it was.
            mirvotest::boxes().expectMessage(QStringLiteral("¿Desea guardar los cambios efectuados a este fármaco?*"),
                                             vb::No);
            QTest::mouseClick(Inside(f)->cmdBackTofrmHistoria, Qt::LeftButton);
        });
        mirvotest::boxes().expectMessage(kSaveNoteQuestion, vb::No);
        w->Toolbar_ButtonClick(QStringLiteral("Farmacos"));
    }

    // The memory takes 32,736 words; the next one gets the message once, and no word twice.
    void memoryFull()
    {
        // Works on the memory directly, without a window or a dialog. OriginalWord is the word
        // that StoreInMemory takes.
        SpellState& s = Spell();
        s.OriginalWord = QStringLiteral("b");
        // The second call finds "b" already there and leaves the count at 1.
        StoreInMemory(false);
        StoreInMemory(false);
        QCOMPARE(s.MemCount, 1);
        // Starts at 1 because "b" already takes one place, so the loop fills the memory exactly.
        // The numbers are padded to six digits, which makes the words sort in the order they are
        // stored. The last is "c032735".
        for (int i = 1; i < kMemoryMaxWords; ++i) {
            s.OriginalWord = QStringLiteral("c%1").arg(i, 6, 10, QLatin1Char('0'));
            StoreInMemory(false);
        }
        QCOMPARE(s.MemCount, kMemoryMaxWords);
        mirvotest::boxes().expectMessage(QStringLiteral(" Ya no puedo aprender más\r\npalabras, tengo la memoria\r\n"
                                                        "            llena."));
        // "a" sorts before the stored words and would have to go in at the front. The refusal must
        // leave the others in place, which the searches below confirm for "b" and for the last
        // word stored.
        s.OriginalWord = QStringLiteral("a");
        StoreInMemory(false);
        s.OriginalWord = QStringLiteral("d");
        // No second message is queued, so this store has to be refused in silence.
        StoreInMemory(true);
        QCOMPARE(s.MemCount, kMemoryMaxWords);
        QVERIFY(SearchMemoryList(QStringLiteral("b"), s.MemCount, s.MemWords) == spell::Found);
        QVERIFY(SearchMemoryList(QStringLiteral("c032735"), s.MemCount, s.MemWords) == spell::Found);
        QVERIFY(SearchMemoryList(QStringLiteral("a"), s.MemCount, s.MemWords) == spell::NotFound);
        // The list has an entry at either end that is not a stored word. Filling the memory must
        // leave both as they are, the last being 26 characters of code 0xFC.
        QCOMPARE(s.MemWords.first(), QString());
        QCOMPARE(s.MemWords.last(), QString(26, QChar(0xFC)));
    }

    // The keys follow the edit line's text; Change, Change all and Search do nothing on an empty
    // one; the word's own label gives it back.
    void keyStates_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<bool>>("enabled"); // search, ignore, ignore all, change, change all, add
        // On an empty line the keys stay enabled, and the clicks further down show that three of
        // them have no effect.
        QTest::newRow("empty") << "" << QList<bool>{true, true, true, true, true, true};
        // Search, Ignore all and Add are off when the line holds two words. Changing one word into
        // two is allowed.
        QTest::newRow("two words") << "el gato" << QList<bool>{false, true, false, true, true, false};
        // Replacing the word by itself would change nothing, so just the two change keys are off.
        QTest::newRow("the word") << "gatto" << QList<bool>{true, true, true, false, false, true};
        QTest::newRow("another word") << "gata" << QList<bool>{true, true, true, true, true, true};
    }
    void keyStates()
    {
        QFETCH(QString, typed);
        QFETCH(QList<bool>, enabled);
        openNote(QStringLiteral("perro gatto"));
        expectWord(QStringLiteral("gatto"), [&](SpellingDialog* d) {
            // The dialog opens with the suggestion "gato" in its line, and Search is disabled
            // until the line is edited.
            QCOMPARE(d->ComboInter->Text(), QStringLiteral("gato"));
            QVERIFY(!d->cmdSearch->isEnabled());
            typeInBox(d, typed);
            // The order has to match the list in the "enabled" column, as the two are compared by
            // index.
            const QList<QPushButton*> keys{d->cmdSearch, d->cmdIgnore, d->cmdIgnoreAll,
                                           d->cmdChange, d->cmdChangeAll, d->cmdAdd};
            for (int i = 0; i < keys.size(); ++i)
                QVERIFY2(keys[i]->isEnabled() == enabled[i], qPrintable(keys[i]->objectName()));
            if (typed.isEmpty()) {
                for (QPushButton* key : {d->cmdChange, d->cmdChangeAll, d->cmdSearch})
                    click(key);
                QVERIFY(d->isVisible());
                // A line holding nothing but blanks is treated like an empty one: Change leaves
                // the dialog open.
                typeInBox(d, QStringLiteral("   "));
                click(d->cmdChange);
                QVERIFY(d->isVisible());
            }
            // Clicking the label puts "gatto" back in the line, and the keys then stand as in the
            // row for the word itself: Change off, Search on.
            QTest::mouseClick(d->LblOriginalWord, Qt::LeftButton);
            QCOMPARE(d->ComboInter->Text(), QStringLiteral("gatto"));
            QVERIFY(!d->cmdChange->isEnabled());
            QVERIFY(d->cmdSearch->isEnabled());
            click(d->cmdIgnore);
        });
        mirvotest::boxes().expectMessage(kQuickCheck);
        check(Inside(w)->txtHistory, 0);
        QCOMPARE(Inside(w)->txtHistory->Text(), QStringLiteral("perro gatto"));
    }

    // Search looks up the typed word; the keys then offer every answer but another search.
    void searchTypedWord()
    {
        openNote(QStringLiteral("perro gatto"));
        expectWord(QStringLiteral("gatto"), [](SpellingDialog* d) {
            // The blanks around the word and its capitals must not hinder the search, which offers
            // "perro" for "PERO".
            typeInBox(d, QStringLiteral("  PERO "));
            click(d->cmdSearch);
            QCOMPARE(d->ComboInter->List(0), QStringLiteral("perro"));
            QCOMPARE(d->ComboInter->Text(), QStringLiteral("perro"));
            // The line now holds the result of the search, so there is nothing new to look up
            // until the user types again.
            QVERIFY(!d->cmdSearch->isEnabled());
            for (QPushButton* key : {d->cmdIgnore, d->cmdIgnoreAll, d->cmdChange, d->cmdChangeAll, d->cmdAdd})
                QVERIFY2(key->isEnabled(), qPrintable(key->objectName()));
            // The tips name the current word and replacement and are read after the pointer enters
            // the widget. The event is sent by hand because the real mouse does not move.
            QEvent enter(QEvent::Enter);
            QApplication::sendEvent(d->cmdChangeAll, &enter);
            QCOMPARE(d->cmdChangeAll->toolTip(), QStringLiteral(" Reemplaza  gatto con perro y la memoriza."));
            QApplication::sendEvent(d->lblSugerencias, &enter);
            QCOMPARE(d->lblSugerencias->toolTip(),
                     QStringLiteral("Click sobre una de las palabras de la derecha para cambiar por  gatto"));
            click(d->cmdChange);
        });
        mirvotest::boxes().expectMessage(kQuickCheck);
        check(Inside(w)->txtHistory, 0);
        QCOMPARE(Inside(w)->txtHistory->Text(), QStringLiteral("perro perro"));
    }

    // Change all with the word's own lower-case form changes and remembers nothing.
    void changeAllToItsOwnForm()
    {
        openNote(QStringLiteral("Xilo y Xilo"));
        // The replacement differs from the word in case alone. The text stays as it is and the
        // memory empty, so the second "Xilo" is questioned like the first.
        expectWord(QStringLiteral("Xilo"), change(QStringLiteral("xilo"), true));
        expectWord(QStringLiteral("Xilo"), ignore);
        mirvotest::boxes().expectMessage(kQuickCheck);
        check(Inside(w)->txtHistory, 0);
        QCOMPARE(Inside(w)->txtHistory->Text(), QStringLiteral("Xilo y Xilo"));
        QCOMPARE(Spell().MemCount, 0);
    }

    // Adding a word: the question only for capitals that may lack an accent; what lands in the
    // personal dictionary.
    void addWord_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("answer"); // 0: no question
        QTest::addColumn<QString>("added");
        // A word in capitals with no accent may be hiding one, so the user is asked. Yes adds it
        // in small letters, as "cancion".
        QTest::newRow("capitals, Yes") << "CANCION" << int(vb::Yes) << "cancion";
        // The capital "E" could be lacking an accent, so there is a question. No ends the dialog
        // without adding the word.
        QTest::newRow("first capital on a vowel, No") << "Eduardo" << int(vb::No) << "";
        // The capital is a consonant, so no question is asked. An accent missing from a small
        // letter does not matter here.
        QTest::newRow("first capital on a consonant") << "Perez" << 0 << "perez";
        // The accent is already written, so the word goes in as "camión" without a question.
        QTest::newRow("capitals with the accent") << "CAMIÓN" << 0 << "camión";
        QTest::newRow("small letters") << "zorrp" << 0 << "zorrp";
    }
    void addWord()
    {
        QFETCH(QString, word);
        QFETCH(int, answer);
        QFETCH(QString, added);
        openNote(QStringLiteral("perro ") + word);
        const QString question = QStringLiteral("Palabra con vocales en mayúsculas:   ") + word +
                                 QStringLiteral("\r\nSe agrega al diccionario así:  ") + LowerCase1252(word) +
                                 QStringLiteral("\r\nAgreguela sólo si no lleva acento en una vocal mayúscula\r\n"
                                                "Marque [Sí] para agregarla o [Cancelar] para volver a editarla");
        expectWord(word, [&](SpellingDialog* d) {
            // The add key is clicked twice when there is a question. The first time it is answered
            // with Cancel, which must bring the user back to the open dialog, and the second time
            // with the row's answer.
            if (answer) {
                click(d->cmdAdd);
                QVERIFY(d->isVisible());
            }
            click(d->cmdAdd);
        });
        if (answer) {
            // Queued in the order of the two clicks: Cancel first, then Yes or No.
            mirvotest::boxes().expectMessage(question, vb::Cancel);
            mirvotest::boxes().expectMessage(question, answer);
        }
        mirvotest::boxes().expectMessage(kQuickCheck);
        check(Inside(w)->txtHistory, 0);
        if (answer) {
            // The last three boxes recorded are the second question, the time message and the
            // closing beep, so the question is third from the end.
            const RecordedBox& asked = mirvotest::boxes().shown().at(mirvotest::boxes().shown().size() - 3);
            // The second button, No, is the default, so pressing Enter in haste does not add the
            // word.
            QCOMPARE(asked.style, vb::YesNoCancel | vb::DefaultButton2 | vb::Information);
        }
        // Split into lines so that the whole word must match. A word that merely contains it would
        // not do.
        const QStringList lines = personalDictionary().split(QStringLiteral("\r\n"));
        QCOMPARE(lines.contains(LowerCase1252(word)), !added.isEmpty());
    }

    // Parar and Esc stop the check at once, without the time it took.
    void stop_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Parar") << false;
        QTest::newRow("Esc") << true;
    }
    void stop()
    {
        QFETCH(bool, escape);
        openNote(QStringLiteral("perro gatto zorrp"));
        // No dialog is queued for "zorrp" and no time message either, so a check that went on
        // after the stop would meet something unexpected.
        expectWord(QStringLiteral("gatto"), [&](SpellingDialog* d) {
            if (escape)
                QTest::keyClick(d->ComboInter->textPart(), Qt::Key_Escape);
            else
                click(d->cmdExit);
        });
        check(Inside(w)->txtHistory, 0);
        QCOMPARE(Inside(w)->txtHistory->Text(), QStringLiteral("perro gatto zorrp"));
        // The caret stays behind the word where the check stopped: "gatto" starts at 6 and ends at
        // 11.
        QCOMPARE(Inside(w)->txtHistory->SelStart(), 11);
        QCOMPARE(ControlBackColor(Inside(w)->txtHistory), kCheckedBoxColour);
    }

    // Closing the dialog by its window leaves the word, and the check goes on.
    void closingLeavesTheWord()
    {
        openNote(QStringLiteral("perro gatto zorrp"));
        // Closing has the effect of Ignore: "zorrp" is still asked about, the text is unchanged
        // and nothing is remembered.
        expectWord(QStringLiteral("gatto"), [](SpellingDialog* d) { d->close(); });
        expectIgnored({QStringLiteral("zorrp")});
        mirvotest::boxes().expectMessage(kQuickCheck);
        check(Inside(w)->txtHistory, 0);
        QCOMPARE(Inside(w)->txtHistory->Text(), QStringLiteral("perro gatto zorrp"));
        QCOMPARE(Spell().MemCount, 0);
    }

    // A dialog moved by the user opens there for the next word of the check; the next check
    // starts again in the middle of the screen.
    void dialogPlace()
    {
        openNote(QStringLiteral("gatto zorrp"));
        // Set by the first handler and read by the later ones, so it is declared outside them and
        // captured by reference.
        QPoint first;
        expectWord(QStringLiteral("gatto"), [&](SpellingDialog* d) {
            first = d->pos();
            // Dragged by its body, below the labels.
            const QPoint body(10, d->height() - 10);
            // The point must not be over a child widget, or the press would go to that widget
            // instead of the dialog and nothing would be dragged.
            QVERIFY(d->childAt(body) == nullptr);
            QTest::mousePress(d, Qt::LeftButton, {}, body);
            QTest::mouseMove(d, body + QPoint(40, 30));
            QTest::mouseRelease(d, Qt::LeftButton, {}, body + QPoint(40, 30));
            QCOMPARE(d->pos(), first + QPoint(40, 30));
            click(d->cmdIgnore);
        });
        expectWord(QStringLiteral("zorrp"), [&](SpellingDialog* d) {
            // The second word of the same check must open the dialog at the dragged place, 40 to
            // the right and 30 down.
            QCOMPARE(d->pos(), first + QPoint(40, 30));
            click(d->cmdIgnore);
        });
        mirvotest::boxes().expectMessage(kQuickCheck);
        check(Inside(w)->txtHistory, 0);
        expectWord(QStringLiteral("gatto"), [&](SpellingDialog* d) {
            QCOMPARE(d->pos(), first);
            // Stopping here ends the second check at its first word, so no further dialog or time
            // message is queued.
            click(d->cmdExit);
        });
        check(Inside(w)->txtHistory, 0);
    }

    // The command acts only on a text box; without the main dictionary it says so, beeps and
    // leaves the message in the status bar.
    void command()
    {
        openNote(QStringLiteral("perro gatto"));
        // With the focus on a button the command has no text to check. It must do nothing, not
        // even beep.
        Inside(w)->cmdShowMoreHist->setFocus();
        const int beepsBefore = beeps();
        Inside(w)->mnuFileSpell->trigger();
        QCOMPARE(beeps(), beepsBefore);
        // The ignored command has not loaded the dictionary either. That matters for the next
        // step, since the file is removed before the first real check needs it.
        QVERIFY(!Spell().DicLoaded);

        QFile::remove(AppFolder() + QStringLiteral("DICCIONA.CMP"));
        const QString missing =
            QStringLiteral("No se encuentra el diccionario principal. Necesita reinstalar el programa.");
        // The program asks for the file before giving up. Returning false stands for a user who
        // cancels that dialog.
        mirvotest::boxes().expectFileDialog([](FileDialogRequest&) { return false; });
        mirvotest::boxes().expectMessage(missing);
        check(Inside(w)->txtHistory, 0);
        // The beep comes last, directly after the critical message, and the checks below rely on
        // that order.
        QCOMPARE(mirvotest::boxes().shown().last().kind, RecordedBox::Beep);
        QCOMPARE(mirvotest::boxes().shown().at(mirvotest::boxes().shown().size() - 2).style, int(vb::Critical));
        // The message replaces the usual "Verificando ortografía..." text, and the box does not
        // get the colour of a checked one.
        QCOMPARE(Inside(w).statusText(), missing);
        QVERIFY(ControlBackColor(Inside(w)->txtHistory) != kCheckedBoxColour);
    }

    // F2 in the drug window checks its prescription box.
    void drugWindowPrescription()
    {
        SetFarmacosWindowFactory([] { return new FrmFarmacos(MainWindow()); });
        openNote(QStringLiteral("perro"));
        mirvotest::windows().expect(QStringLiteral("frmFarmacos"), [&](QDialog* d) {
            auto* f = static_cast<FrmFarmacos*>(d);
            QVERIFY(Inside(f)->mnuFileSpell->isEnabled());
            Inside(f)->txtRecipe->SetText(QStringLiteral("Amoxicilina con el gatto"));
            // The drug's name is not among the installed words, so it is questioned first, before
            // "gatto".
            expectWord(QStringLiteral("Amoxicilina"), ignore);
            expectWord(QStringLiteral("gatto"), change(QStringLiteral("gato")));
            mirvotest::boxes().expectMessage(kQuickCheck);
            check(Inside(f)->txtRecipe, 0);
            QCOMPARE(Inside(f)->txtRecipe->Text(), QStringLiteral("Amoxicilina con el gato"));
            QTest::mouseClick(Inside(f)->cmdBackTofrmHistoria, Qt::LeftButton);
        });
        mirvotest::boxes().expectMessage(kSaveNoteQuestion, vb::No);
        w->Toolbar_ButtonClick(QStringLiteral("Farmacos"));
    }

    // A replacement in the note takes the formatting of the word it replaces and leaves the
    // rest as it was; the note stored afterwards holds it.
    void richTextReplacement()
    {
        openNote(QString());
        // "perro" is bold, "gatto" is bold and in colour 1, a red of 200, and "sano" is italic.
        // These three formats are looked for again in the stored note.
        Inside(w)->txtHistory->SetTextRTF(
            QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red200\\green0\\blue0;}"
                           "\\f0 Un {\\b perro} y un {\\cf1\\b gatto} {\\i sano}.}"));
        // Focus is set again after the formatted text has been loaded, so the check works on the
        // note.
        Inside(w)->txtHistory->setFocus();
        expectWord(QStringLiteral("gatto"), change(QStringLiteral("gato")));
        mirvotest::boxes().expectMessage(kQuickCheck);
        check(Inside(w)->txtHistory, 0);
        QCOMPARE(Inside(w)->txtHistory->Text(), QStringLiteral("Un perro y un gato sano."));
        QCOMPARE(ControlBackColor(Inside(w)->txtHistory), kCheckedBoxColour);
        click(Inside(w)->cmdEditHist);
        // The stored note is loaded into a box of its own, so what is examined is what was saved
        // and not what the window still shows.
        RichTextBox stored;
        stored.SetTextRTF(storedNote(1).value(QStringLiteral("Historia")).toString());
        QCOMPARE(stored.Text(), QStringLiteral("Un perro y un gato sano."));
        // Selects one character of the stored text and returns whether it is bold, whether it is
        // italic, and its colour. A format the box does not report counts as not set.
        auto formatAt = [&](int position) {
            stored.SetSelStart(position);
            stored.SetSelLength(1);
            return std::make_tuple(stored.SelBold().value_or(false), stored.SelItalic().value_or(false),
                                   stored.SelColor().value_or(QColor()).name());
        };
        const QString black = QColor(Qt::black).name();
        const QString red = QColor(200, 0, 0).name();
        QCOMPARE(formatAt(3), std::make_tuple(true, false, black));  // perro
        // The first and last letters of "gato", at 14 and 17, are both tested, so the whole
        // replacement must have the bold red of "gatto".
        QCOMPARE(formatAt(14), std::make_tuple(true, false, red));   // gato
        QCOMPARE(formatAt(17), std::make_tuple(true, false, red));
        // The text after the replacement has moved one place to the left, and "sano" has to keep
        // its italics and nothing of the word before it.
        QCOMPARE(formatAt(19), std::make_tuple(false, true, black)); // sano
    }

    // The time the check took, with the user's decimal separator, or in minutes and seconds.
    void checkTime_data()
    {
        QTest::addColumn<int>("milliseconds");
        QTest::addColumn<QString>("message");
        // The comma is the Spanish decimal separator, taken from the default locale set in the
        // test.
        QTest::newRow("seconds") << 1250 << "La revisión tomó: 1,25 segundos";
        // Exactly 60 seconds is still given in seconds. The form with minutes begins above that.
        QTest::newRow("a minute") << 60000 << "La revisión tomó: 60 segundos";
        QTest::newRow("minutes") << 65000 << "La revisión tomó  1 min. y  5 sec.";
        // The check starts at 23:59 and ends at 00:01:05.4 the next day. The 125.4 seconds become
        // 2 minutes and 5 seconds, with the fraction dropped, so the date must count as well as
        // the time of day.
        QTest::newRow("across midnight") << 125400 << "La revisión tomó  2 min. y  5 sec.";
    }
    void checkTime()
    {
        QFETCH(int, milliseconds);
        QFETCH(QString, message);
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        const QDateTime start(QDate(2026, 3, 2), QTime(23, 59));
        SetClockForTests(start);
        openNote(QStringLiteral("perro gatto"));
        expectWord(QStringLiteral("gatto"), [&](SpellingDialog* d) {
            // The clock moves just while the dialog is open, so the time reported includes the
            // time the user takes to answer.
            SetClockForTests(start.addMSecs(milliseconds));
            click(d->cmdIgnore);
        });
        mirvotest::boxes().expectMessage(message);
        check(Inside(w)->txtHistory, 0);
    }
};

MIRVO_TEST_CLASS(SpellCheckTest)
#include "tst_spellcheck.moc"
