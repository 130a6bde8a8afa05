/*
 * Runs FindNextInNote() on rich text, single-line and plain text controls and checks the
 * selection, message and shared search state it leaves. The term and the match-case setting go in
 * through Prog(), the control and the whole-word choice as arguments, and a hit comes back as the
 * control's selection. FindIsNew links one search to the next: a hit clears it, while a "No
 * encuentro" message leaves it set and the caret at 0, so the next search starts from the top.
 * Expected messages must be announced to mirvotest::boxes() before the call that shows them.
 */
#include "core/editcommands.h"
#include "core/findnext.h"
#include "core/globals.h"
#include "platform/sys/mousepointer.h"
#include "platform/ui/richtextbox.h"
#include "support/programtest.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {
// Builds the control under test as a plain QWidget pointer, since the search takes a control of
// any type. Any kind other than "rich" or "line" gives a QPlainTextEdit. The caller owns the
// control, and QWidget's virtual destructor makes deleting it through the base pointer correct.
std::unique_ptr<QWidget> MakeControl(const QString& kind, const QString& text)
{
    if (kind == QLatin1String("rich")) {
        auto box = std::make_unique<RichTextBox>();
        box->SetText(text);
        return box;
    }
    if (kind == QLatin1String("line")) return std::make_unique<QLineEdit>(text);
    auto plain = std::make_unique<QPlainTextEdit>();
    plain->setPlainText(text);
    return plain;
}
} // namespace

// The table-driven searches() covers matching and wrapping from the top of the text; the tests
// after it cover the caret, edits, unsuitable controls and the word-boundary rule.
class FindNextTest : public mirvotest::ProgramTest {
    Q_OBJECT
private slots:
    // Each row: the text, the term, the options, and the result of each search in turn: the
    // position selected, "más" for "No encuentro más", "none" for "No encuentro".
    void searches_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("term");
        QTest::addColumn<int>("matchCase");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<QString>("results");
        // After the hits at 0 and 6 the third search reports "más" and rewinds, so the fourth
        // finds 0 again.
        QTest::newRow("ignores case, wraps") << "Sal y sal"
                                             << "sal" << 0 << false << "0 6 más 0 6";
        QTest::newRow("match case") << "Sal y sal"
                                    << "sal" << 1 << false << "6 más 6";
        // The second search says "none" again, not "más": without a hit FindIsNew stays true, and
        // that flag chooses the wording.
        QTest::newRow("match case, none") << "Sal y SAL"
                                          << "sal" << 1 << false << "none none";
        QTest::newRow("term upper, text lower") << "la sal"
                                                << "SAL" << 0 << false << "3 más";
        QTest::newRow("inside words") << "salud sal"
                                      << "sal" << 0 << false << "0 6 más";
        // The match at 0 is rejected because "u" follows it, and the same search goes on to 6
        // instead of giving up.
        QTest::newRow("whole word skips salud") << "salud sal"
                                                << "sal" << 0 << true << "6 más 6";
        // The term touches the end of the text, where there is no next character to test.
        QTest::newRow("whole word at the end") << "la sal"
                                               << "sal" << 0 << true << "3 más";
        // The matches at 1 (after Ñ) and 5 (before é) are refused; those at 10 (before a digit)
        // and 16 (in brackets) are taken.
        QTest::newRow("whole word: letters and not")
            << u"Ñsal salé sal2 (sal)"_qs << "sal" << 0 << true << "10 16 más 10";
        QTest::newRow("whole word, none") << "salsa salero"
                                          << "sal" << 0 << true << "none";
        QTest::newRow("accented letters") << u"CAMIÓN y camión"_qs << u"camión"_qs << 0 << false << "0 9 más";
        QTest::newRow("accents count") << u"camion"_qs << u"camión"_qs << 0 << false << "none";
        // Upper-casing must not change the length of the text. If ß became SS, the first word
        // would match at 0 and the second would be found at 8 instead of 7.
        QTest::newRow("positions kept by case folding") << u"Straße strasse"_qs << "STRASSE" << 0 << false << "7 más";
        QTest::newRow("phrase") << "vómito y diarrea; diarrea"
                                << "y diarrea" << 0 << false << "7 más";
        // The next search starts one character after the start of the last hit, not after its end,
        // so the "aa" at 1 is found too.
        QTest::newRow("overlapping") << "aaa"
                                     << "aa" << 0 << false << "0 1 más";
        // Both characters of a line break count: "uno" fills 0 to 2, CR and LF take 3 and 4, and
        // the first "sal" is at 5.
        QTest::newRow("CR LF counted") << "uno\r\nsal\r\ndos sal"
                                       << "sal" << 0 << true << "5 14 más 5";
    }
    // Plays one row on each kind of control. The results of a row form a sequence on the same
    // control, so each search depends on the selection and the FindIsNew value left by the one
    // before. The closing check on WorkText compares only its beginning, because IsWholeWord()
    // adds a line break at the end and QString::toUpper() can lengthen a text with ß.
    void searches()
    {
        QFETCH(QString, text);
        QFETCH(QString, term);
        QFETCH(int, matchCase);
        QFETCH(bool, wholeWord);
        QFETCH(QString, results);
        for (const QString kind : {QStringLiteral("rich"), QStringLiteral("line"), QStringLiteral("plain")}) {
            if (text.contains('\n') && kind != QLatin1String("rich")) continue; // other positions there
            // The search state is global, so without this reset the second kind of control would
            // start with what the first one left.
            ResetProgramState();
            ProgramState& p = Prog();
            p.SearchText = term;
            p.FindMatchCase = matchCase;
            p.FindIsNew = true;
            auto control = MakeControl(kind, text);
            // A QLineEdit made with a text has its caret at the end, and a search from there would
            // miss the hits.
            SetControlSelection(control.get(), 0, 0);
            for (const QString& result : results.split(' ')) {
                if (result == u"más"_qs || result == QLatin1String("none")) {
                    const QString message =
                        (result == u"más"_qs ? u"No encuentro más \""_qs : u"No encuentro \""_qs) + term + '"';
                    mirvotest::boxes().expectMessage(message);
                    FindNextInNote(control.get(), wholeWord);
                    QCOMPARE(p.MessageText, message);
                    // The caret has to be back at the start with nothing selected, or the hits
                    // listed after "más" in a row could not come round again.
                    QCOMPARE(ControlSelStart(control.get()), 0);
                    QCOMPARE(ControlSelLength(control.get()), 0);
                    QVERIFY(p.FindIsNew);
                    const RecordedBox box = mirvotest::boxes().shown().last();
                    QCOMPARE(box.style, vb::OKOnly | vb::Exclamation);
                    QCOMPARE(box.title, QStringLiteral("Mirvo"));
                } else {
                    FindNextInNote(control.get(), wholeWord);
                    // The message names the kind of control, which the row name alone does not
                    // tell.
                    QVERIFY2(ControlSelStart(control.get()) == result.toInt(),
                             qPrintable(kind + ": " + QString::number(ControlSelStart(control.get()))));
                    QCOMPARE(ControlSelLength(control.get()), int(term.size()));
                    QVERIFY(!p.FindIsNew);
                }
            }
            // Catches a message that was announced but not shown.
            QVERIFY(mirvotest::boxes().pending().isEmpty());
            // The text searched is kept, upper-cased when case is ignored.
            QVERIFY(p.WorkText.startsWith(matchCase ? text : text.toUpper().left(2)));
        }
    }

    // The search starts at the caret: moved by hand after a hit, the next search starts there,
    // the character at the caret included.
    void startsAtTheCaret()
    {
        ProgramState& p = Prog();
        p.SearchText = QStringLiteral("sal");
        RichTextBox box;
        box.SetText(QStringLiteral("sal y sal y sal"));
        FindNextInNote(&box, false);
        QCOMPARE(box.SelStart(), 0);
        // Setting the start drops the selection of the hit. With a bare caret the search looks at
        // the caret's own position, while from a selected hit it moves one character on.
        box.SetSelStart(6); // on the second "sal"
        FindNextInNote(&box, false);
        QCOMPARE(box.SelStart(), 6);
        // One character into the second "sal", so the only match left is the one at 12.
        box.SetSelStart(7);
        FindNextInNote(&box, false);
        QCOMPARE(box.SelStart(), 12);
        // A new term after a hit is searched from the caret, the hit itself included.
        p.SearchText = QStringLiteral("sal y");
        p.FindIsNew = true;
        // "sal y" also matches at 0, so a result of 6 shows that a new term does not send the
        // search back to the top.
        box.SetSelStart(6);
        FindNextInNote(&box, false);
        QCOMPARE(box.SelStart(), 6);
        QCOMPARE(box.SelText(), QStringLiteral("sal y"));
    }

    // Edits between searches: the text is read again at every search.
    void followsEdits()
    {
        Prog().SearchText = QStringLiteral("gato");
        RichTextBox box;
        box.SetText(QStringLiteral("perro"));
        mirvotest::boxes().expectMessage(u"No encuentro \"gato\""_qs);
        FindNextInNote(&box, false);
        // Adds the text at the end of "perro". Its five letters, the CR LF, the "y" and a space
        // put "gato" at 9.
        box.SetSelStart(5);
        box.SetSelText(QStringLiteral("\r\ny gato"));
        box.SetSelStart(0);
        FindNextInNote(&box, false);
        QCOMPARE(box.SelStart(), 9);
        QCOMPARE(box.SelText(), QStringLiteral("gato"));
    }

    // A control without text or caret.
    void notATextControl()
    {
        Prog().SearchText = QStringLiteral("sal");
        // The button's caption equals the term, so the error comes from the type of control and
        // not from a missing match.
        QPushButton button(QStringLiteral("sal"));
        mirvotest::boxes().expectMessage(QStringLiteral("Error al buscar palabra."));
        FindNextInNote(&button, false);
        mirvotest::boxes().expectMessage(QStringLiteral("Error al buscar palabra."));
        FindNextInNote(nullptr, true);
        QCOMPARE(Prog().MessageText, QStringLiteral("Error al buscar palabra."));
        QVERIFY(!HourglassShown());
    }

    // An empty term finds nothing and shows nothing.
    void emptyTerm()
    {
        // No term is set here, so the test relies on SearchText being empty at the start. The
        // caret at 2 would move if the search ran or rewound.
        RichTextBox box;
        box.SetText(QStringLiteral("abc"));
        box.SetSelStart(2);
        FindNextInNote(&box, false);
        QCOMPARE(box.SelStart(), 2);
        QVERIFY(mirvotest::boxes().shown().isEmpty());
    }

    // Positions count from 1, and "after" is the position just behind the match: for "sal" alone
    // they are 1 and 4.
    void isWholeWord_data()
    {
        QTest::addColumn<QString>("workText");
        QTest::addColumn<int>("hit");
        QTest::addColumn<int>("after");
        QTest::addColumn<bool>("whole");
        QTest::newRow("alone") << "sal" << 1 << 4 << true;
        QTest::newRow("letter before") << "asal" << 2 << 5 << false;
        QTest::newRow("letter after") << "sala" << 1 << 4 << false;
        QTest::newRow("digit after") << "sal2" << 1 << 4 << true;
        QTest::newRow("brackets") << "(sal)" << 2 << 5 << true;
        QTest::newRow("Ñ before") << u"Ñsal"_qs << 2 << 5 << false;
        QTest::newRow("é after") << u"salé"_qs << 1 << 4 << false;
        // This row and the next fix a rule that differs from Unicode's classes, where × is a
        // symbol and ª a letter. QChar::isLetter() would therefore fail both.
        QTest::newRow("× counts as a letter") << u"sal×"_qs << 1 << 4 << false;
        QTest::newRow("ª is no letter") << u"salª"_qs << 1 << 4 << true;
    }
    // The answer comes back in WholeWordFound. The line break added to WorkText gives a match at
    // the very end a character behind it, and the second call checks that repeated tests on one
    // text do not pile up breaks.
    void isWholeWord()
    {
        QFETCH(QString, workText);
        QFETCH(int, hit);
        QFETCH(int, after);
        QFETCH(bool, whole);
        Prog().WorkText = workText;
        IsWholeWord(hit, after);
        QCOMPARE(Prog().WholeWordFound, whole);
        QCOMPARE(Prog().WorkText, workText + "\r\n");
        IsWholeWord(hit, after);
        QCOMPARE(Prog().WorkText, workText + "\r\n"); // appended once
    }
};

// The moc include after this is needed because a Q_OBJECT class defined in a .cpp file gets its
// meta-object code from there; without it the test does not link.
MIRVO_TEST_CLASS(FindNextTest)
#include "tst_findnext.moc"
