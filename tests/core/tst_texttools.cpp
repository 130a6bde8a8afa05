/*
 * Checks the tools that change the case of text and those that build LIKE patterns. TextTool runs
 * on real controls in a shown window, because it works on the box that has the focus; it picks the
 * word at the caret or takes the selection, converts it and leaves it selected. ConvertCase,
 * MarkWordLimits and the pattern builders are called directly. The last test binds patterns to a
 * query on a real database and so ties the pattern texts checked before it to the rows they find.
 */
#include "core/globals.h"
#include "core/texttools.h"
#include "platform/db/dao.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

namespace {
// A window with a text box, a multi-line text box and a rich-text box.
struct Window {
    // Must stay the first member: the boxes below take its address as their parent while they are
    // being built. As their parent it also deletes them, so the raw pointers need no delete.
    QWidget window;
    QLineEdit* line = new QLineEdit(&window);
    QPlainTextEdit* plain = new QPlainTextEdit(&window);
    QTextEdit* rich = new QTextEdit(&window);
    Window()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(line);
        layout->addWidget(plain);
        layout->addWidget(rich);
        window.show();
        // The tests set the focus right after this, which needs a window that is really on screen.
        // A failure here returns from the constructor alone, not from the test.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};
} // namespace

class TextToolTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        mirvotest::boxes().reset();
        // Prog() is shared by the whole program, so values such as WordStart would otherwise carry
        // over from one test to the next.
        ResetProgramState();
    }

    void wordAtCaretInTextBox_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        // The caret is a position between characters: 7 lies between "u" and "n". The word runs
        // from 5 up to 10, which gives selection start 5 and length 5. Mode 1 makes capitals, 2
        // small letters and 3 proper case.
        QTest::newRow("inside mundo") << "hola mundo" << 7 << 1 << "hola MUNDO" << 5 << 5;
        QTest::newRow("right after mundo") << "hola mundo" << 10 << 1 << "hola MUNDO" << 5 << 5;
        QTest::newRow("right before mundo") << "hola mundo" << 5 << 1 << "hola MUNDO" << 5 << 5;
        // Position 4 touches the end of "hola" and the space after it; the word on the left is
        // taken.
        QTest::newRow("right after hola") << "hola mundo" << 4 << 1 << "HOLA mundo" << 0 << 4;
        QTest::newRow("at the start") << "hola mundo" << 0 << 1 << "HOLA mundo" << 0 << 4;
        QTest::newRow("two characters: the first alone") << "ab" << 2 << 1 << "Ab" << 0 << 1;
        // The word starts at 3 and has 8 letters. If "ü" ended a word, the selection would stop
        // after "ping".
        QTest::newRow("accented letters belong to the word") << "el pingüino" << 5 << 1 << "el PINGÜINO" << 3 << 8;
        QTest::newRow("lower case") << "HOLA MUNDO" << 2 << 2 << "hola MUNDO" << 0 << 4;
        // Proper case also lowers the rest of the word, so "mUNDO" becomes "Mundo".
        QTest::newRow("proper case") << "hola mUNDO" << 7 << 3 << "hola Mundo" << 5 << 5;
    }
    void wordAtCaretInTextBox()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(int, mode);
        QFETCH(QString, expected);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        Window w;
        // The same row goes through both kinds of box, which must agree on text and selection. The
        // casts give the list a single element type.
        for (QWidget* box : {static_cast<QWidget*>(w.line), static_cast<QWidget*>(w.plain)}) {
            if (box == w.line) {
                w.line->setText(text);
                w.line->setCursorPosition(caret);
            } else {
                w.plain->setPlainText(text);
                QTextCursor c = w.plain->textCursor();
                c.setPosition(caret);
                // textCursor() returns a copy, so moving it has no effect on the box until it is
                // set back.
                w.plain->setTextCursor(c);
            }
            // In the second round the focus is still on the first box, so it has to be moved
            // before TextTool looks for it.
            box->setFocus();
            TextTool(mode, &w.window);
            if (box == w.line) {
                QCOMPARE(w.line->text(), expected);
                QCOMPARE(w.line->selectionStart(), selStart);
                QCOMPARE(int(w.line->selectedText().size()), selLength);
            } else {
                QCOMPARE(w.plain->toPlainText(), expected);
                QCOMPARE(w.plain->textCursor().selectionStart(), selStart);
                // A text cursor gives the end of the selection, not its length: 10 - 5 = 5 for
                // "mundo".
                QCOMPARE(w.plain->textCursor().selectionEnd() - selStart, selLength);
            }
        }
    }

    void selectionIsConvertedAndKept()
    {
        Window w;
        w.line->setText(QStringLiteral("sr jUAN pérez (hijo)"));
        // Takes the 17 characters from position 3 to the end. "sr" lies outside and keeps its
        // small letters, while "(hijo)" stays as it is because a bracket does not start a word.
        w.line->setSelection(3, 17);
        w.line->setFocus();
        TextTool(ProperCaseMode, &w.window);
        QCOMPARE(w.line->text(), QStringLiteral("sr Juan Pérez (hijo)"));
        QCOMPARE(w.line->selectionStart(), 3);
        QCOMPARE(w.line->selectedText(), QStringLiteral("Juan Pérez (hijo)"));
    }

    // A selection of several lines in the multi-line boxes: each line starts a word; a change
    // of length ("ß" to "SS") keeps the whole converted text selected.
    void selectionOverSeveralLines_data()
    {
        QTest::addColumn<bool>("rich");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("expected");
        for (const bool rich : {false, true}) {
            const char* box = rich ? "rich" : "plain";
            QTest::addRow("%s, capitalised lines", box)
                << rich << "juan pérez\nana lópez" << int(ProperCaseMode) << "Juan Pérez\nAna López";
            // The text grows from 12 to 13 characters, so the selection has to end at 13. Keeping
            // the old length would leave the last "E" out.
            QTest::addRow("%s, longer in capitals", box)
                << rich << "calle\nstraße" << int(UpperCaseMode) << "CALLE\nSTRASSE";
        }
    }
    void selectionOverSeveralLines()
    {
        QFETCH(bool, rich);
        QFETCH(QString, text);
        QFETCH(int, mode);
        QFETCH(QString, expected);
        Window w;
        if (rich) {
            w.rich->setPlainText(text);
            w.rich->selectAll();
            w.rich->setFocus();
        } else {
            w.plain->setPlainText(text);
            w.plain->selectAll();
            w.plain->setFocus();
        }
        TextTool(mode, &w.window);
        const QTextCursor cursor = rich ? w.rich->textCursor() : w.plain->textCursor();
        // toPlainText separates lines with \n, whereas selectedText of a QTextCursor uses U+2029.
        // The expected texts are therefore written with \n.
        QCOMPARE(rich ? w.rich->toPlainText() : w.plain->toPlainText(), expected);
        QCOMPARE(cursor.selectionStart(), 0);
        QCOMPARE(cursor.selectionEnd(), int(expected.size()));
    }

    // The rich-text box finds its word by delimiters, not by letters. Hyphens and digits, which
    // IsWordLetter refuses, belong to the span here, and so does a tab; a space, a line break or a
    // question mark ends it.
    void richTextBoxTakesTheSpanBetweenDelimiters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QString>("expected");
        QTest::newRow("hyphenated word whole") << "un perro-lobo." << 5 << "un PERRO-LOBO.";
        QTest::newRow("digits belong") << "dosis 2x10ml, cada" << 8 << "dosis 2X10ML, cada";
        // From caret 1 the span runs across the tab and stops at the space, so "uno" and "dos"
        // change together and "tres" does not.
        QTest::newRow("tab does not split") << "uno\tdos tres" << 1 << "UNO\tDOS tres";
        QTest::newRow("line break splits") << "uno\ndos" << 5 << "uno\nDOS";
        // "sí" follows the question mark without a space and still keeps its small letters.
        QTest::newRow("question mark splits") << "¿qué?sí" << 2 << "¿QUÉ?sí";
    }
    void richTextBoxTakesTheSpanBetweenDelimiters()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(QString, expected);
        Window w;
        w.rich->setPlainText(text);
        QTextCursor c = w.rich->textCursor();
        c.setPosition(caret);
        w.rich->setTextCursor(c);
        w.rich->setFocus();
        TextTool(UpperCaseMode, &w.window);
        QCOMPARE(w.rich->toPlainText(), expected);
        // Checks that something stays selected, but not where the selection starts or ends.
        QVERIFY(w.rich->textCursor().hasSelection());
    }

    void richTextKeepsFormatting()
    {
        Window w;
        w.rich->setHtml(QStringLiteral("<b>perro</b> gato"));
        QTextCursor c = w.rich->textCursor();
        c.setPosition(2);
        w.rich->setTextCursor(c);
        w.rich->setFocus();
        TextTool(UpperCaseMode, &w.window);
        QCOMPARE(w.rich->toPlainText(), QStringLiteral("PERRO gato"));
        c = w.rich->textCursor();
        // charFormat() describes the character before the position, so position 1 asks about the
        // "P". Bold there means the converted text took over the format of the old one.
        c.setPosition(1);
        QVERIFY(c.charFormat().fontWeight() >= QFont::Bold);
    }

    void noTextControlIsReported()
    {
        // The window has no text box at all. The error ends in a box inside TextTool and does not
        // reach the caller.
        QWidget window;
        mirvotest::boxes().expectMessage(
            QStringLiteral("Error no. 438 en Error al seleccionar texto/modMain/TextTool.*"));
        TextTool(UpperCaseMode, &window);
    }

    // A mode outside 1 to 3 gives the text back unchanged.
    void otherModeLeavesTextAlone() { QCOMPARE(ConvertCase(QStringLiteral("Hola"), 4), QStringLiteral("Hola")); }

    // A letter becomes a capital at the start of the text and after a space, a tab or a line
    // break. After other characters, such as a bracket or a hyphen, it becomes small.
    void properCaseRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two names") << "jUAN pérez"
                                   << "Juan Pérez";
        QTest::newRow("after a bracket lower") << "(hola)"
                                               << "(hola)";
        QTest::newRow("after a hyphen lower") << "ana-MARÍA"
                                              << "Ana-maría";
        QTest::newRow("after a line break") << "uno\r\ndos"
                                            << "Uno\r\nDos";
        QTest::newRow("after a tab") << "a\tb"
                                     << "A\tB";
    }
    void properCaseRules()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(ConvertCase(text, ProperCaseMode), expected);
    }

    void markWordLimits()
    {
        // Marker values: an empty text must leave both limits as they are, not set them to 0.
        Prog().WordStart = 7;
        Prog().WordEnd = 9;
        int caret = 0;
        MarkWordLimits(QString(), caret);
        QCOMPARE(Prog().WordStart, 7);
        QCOMPARE(Prog().WordEnd, 9);
        caret = 3;
        MarkWordLimits(QStringLiteral("gato, perro"), caret);
        // "gato" covers positions 0 to 3, and WordEnd is one past the last letter, so the comma at
        // 4 is where the word ends.
        QCOMPARE(Prog().WordStart, 0);
        QCOMPARE(Prog().WordEnd, 4);
        QVERIFY(Prog().StopSpelling);
    }

    void letters()
    {
        QVERIFY(IsWordLetter(QChar(u'ñ')));
        QVERIFY(IsWordLetter(QChar(u'Á')));
        // Unicode counts "À" and "ý" as letters too, so QChar::isLetter() could not replace this
        // function.
        QVERIFY(!IsWordLetter(QChar(u'À'))); // 192
        QVERIFY(!IsWordLetter(QChar(u'ý'))); // 253
        QVERIFY(!IsWordLetter(QChar(u'5')));
        QVERIFY(!IsWordLetter(QChar(u'-')));
    }

    void accentLikePattern_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("expected");
        // A vowel, with or without its accent, turns into a class of both forms, so "Perez" and
        // "Pérez" give the same pattern.
        QTest::newRow("Pérez") << "Pérez"
                               << "P[eé]r[eé]z";
        // The quote is doubled, as SQL requires inside a quoted text. This pattern is therefore
        // meant for the SQL text itself, not for a bound value.
        QTest::newRow("O'Brien") << "O'Brien"
                                 << "[oó]''Br[ií][eé]n";
        QTest::newRow("empty") << ""
                               << "";
        // "U" gets three forms because of the diaeresis. The classes hold small letters while "P"
        // and "N" keep their capitals, so the pattern relies on a comparison that ignores case.
        QTest::newRow("u with diaeresis") << "PINGÜINO"
                                          << "P[ií]NG[uúü][ií]N[oó]";
        QTest::newRow("double quote") << "5\""
                                      << "5[\"]";
        // *, ?, # and the class in brackets pass through, and the "a" outside the brackets still
        // gets its accent class.
        QTest::newRow("wildcards kept") << "*gat?#[x]"
                                        << "*g[aá]t?#[x]";
    }
    void accentLikePattern()
    {
        QFETCH(QString, term);
        QFETCH(QString, expected);
        QCOMPARE(AccentLikePattern(term), expected);
    }

    void boundLikePattern_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<bool>("vowels");
        QTest::addColumn<QString>("expected");
        QTest::newRow("vowel classes") << "Pérez" << true << true << "P[eé]r[eé]z";
        QTest::newRow("as typed") << "Pérez" << true << false << "Pérez";
        // A bound value is not part of the SQL text, so doubling the quote here would search for
        // two quotes.
        QTest::newRow("quote stays single") << "O'Brien" << true << true << "[oó]'Br[ií][eé]n";
        QTest::newRow("typed wildcards") << "R?x*#" << true << true << "R?x*#";
        // The vowels inside a typed class are not expanded; a class within a class would change
        // its meaning.
        QTest::newRow("typed class copied") << "[ae]n[!o]" << true << true << "[ae]n[!o]";
        // A bracket that is never closed cannot start a class, so it becomes the literal [[] and
        // the "a" after it is treated as usual.
        QTest::newRow("typed [ without ]") << "[a" << true << true << "[[][aá]";
        // A ] right after the opening bracket is a member of the class, so the class ends at the
        // second ].
        QTest::newRow("typed ] first in class") << "[]a]" << true << false << "[]a]";
        // % and _ have no special meaning in this pattern language and need no brackets.
        QTest::newRow("percent and underscore") << "50%_" << true << true << "50%_";
        // In a selected text *, [ and # are put in brackets and so match themselves: [*], [[],
        // then [aá] for the vowel, a lone ] as it is, and [#]. A ? stays a wildcard in both kinds.
        QTest::newRow("selected specials literal") << "*[a]#" << false << true << "[*][[][aá]][#]";
        QTest::newRow("selected ? wildcard") << "R?x" << false << false << "R?x";
        QTest::newRow("double quote") << "5\"" << false << false << "5\"";
    }
    void boundLikePattern()
    {
        QFETCH(QString, term);
        QFETCH(bool, typed);
        QFETCH(bool, vowels);
        QFETCH(QString, expected);
        QCOMPARE(BoundLikePattern(term, typed ? LikeWildcards::Typed : LikeWildcards::Selected, vowels), expected);
    }

    // The patterns bound to a LIKE through the database layer: the rows they find.
    void boundLikePatternFindsRows_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("accent and case blind") << "perez" << true << QStringList{"PÉREZ", "Pérez", "perez"};
        // Only vowels get accent classes, so "Niño" is not found.
        QTest::newRow("ñ is its own letter") << "nino" << true << QStringList{"Nino"};
        QTest::newRow("quote") << "o'brien" << true << QStringList{"O'Brien"};
        // ? takes exactly one character, which leaves "Reex" out.
        QTest::newRow("typed ?") << "r?x" << true << QStringList{"Rex", "Rix"};
        // Finds the bracket followed by "a" anywhere in the name; "xa" has no bracket and stays
        // out.
        QTest::newRow("typed [ alone") << "[a" << true << QStringList{"x[a", "[a]"};
        QTest::newRow("typed class") << "r[e]x" << true << QStringList{"Rex"};
        QTest::newRow("percent is plain") << "50%" << true << QStringList{"50%"};
        QTest::newRow("underscore is plain") << "a_b" << true << QStringList{"a_b"};
        QTest::newRow("selected star is plain") << "a*b" << false << QStringList{"a*b"};
        QTest::newRow("selected brackets plain") << "[a]" << false << QStringList{"[a]"};
        QTest::newRow("selected ? still any") << "r?x" << false << QStringList{"Rex", "Rix"};
    }
    void boundLikePatternFindsRows()
    {
        QFETCH(QString, term);
        QFETCH(bool, typed);
        QFETCH(QStringList, found);
        try {
            dao::DatabasePtr db = dao::CreateDatabase(mirvotest::freshProgramFolder() + "like.mdb");
            dao::TableDefPtr table = db->CreateTableDef("T");
            table->AppendField(table->CreateField("N", dao::dbText, 30));
            db->AppendTableDef(table);
            // The list holds near misses beside the hits: "500" would turn up if % were a
            // wildcard, "axb" if _ were one, "axxb" if a selected * were one. A new name has to be
            // checked against each row, since the patterns match inside longer names too.
            for (const char* n : {"PÉREZ", "Pérez", "perez", "Parez", "Niño", "Nino", "O'Brien", "Rex", "Rix", "Reex",
                                  "x[a", "xa", "50%", "500", "a_b", "axb", "a*b", "axxb", "[a]", "a"})
                db->Execute("INSERT INTO T (N) VALUES (?)", 0, {QString::fromUtf8(n)});
            // The stars around the term let it stand anywhere in the name.
            const QString pattern =
                "*" + BoundLikePattern(term, typed ? LikeWildcards::Typed : LikeWildcards::Selected, true) + "*";
            // The pattern travels as a parameter, so the quote in "o'brien" needs no doubling.
            dao::RecordsetPtr rs =
                db->OpenRecordset("SELECT N FROM T WHERE N LIKE ?", dao::dbOpenSnapshot, 0, {pattern});
            QStringList names;
            for (; !rs->IsEOF(); rs->MoveNext())
                names << rs->Value(0).toString();
            db->Close();
            // The query asks for no order, so both lists are sorted before they are compared.
            names.sort();
            found.sort();
            QCOMPARE(names, found);
        } catch (const VbError& e) {
            // Turns a database error into a test failure with its description, instead of letting
            // it leave the test function.
            QFAIL(qPrintable(e.description()));
        }
    }
};

MIRVO_TEST_CLASS(TextToolTest)
#include "tst_texttools.moc"
