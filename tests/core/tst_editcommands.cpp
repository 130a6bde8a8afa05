/*
 * Runs the edit commands against real controls in a small visible window. The Edit commands and
 * PasteText act on whichever control has the focus, so a test fills a control, focuses it, sets
 * the selection and only then calls the command. The Send functions take their target as an
 * argument and leave the focus out of it. The clipboard is shared by the whole application and
 * carries text from one step to the next, so the order of steps within a test matters.
 */
#include "core/editcommands.h"
#include "platform/sys/clipboard.h"
#include "platform/sys/vberror.h"
#include "platform/ui/richclipboard.h"
#include "platform/ui/richtextbox.h"
#include "support/freshfoldertest.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

namespace {
// A window with one control of each kind the commands know, and a button.
struct EditWindow {
    // Parent of the four controls below, which it deletes with itself: the raw pointers are valid
    // as long as this struct lives.
    QWidget window;
    QLineEdit* line;
    QPlainTextEdit* plain;
    RichTextBox* rich;
    QPushButton* button;
    EditWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        line = new QLineEdit(&window);
        plain = new QPlainTextEdit(&window);
        rich = new RichTextBox(&window);
        button = new QPushButton(QStringLiteral("OK"), &window);
        // The casts give the braced list one common element type; without them the loop would not
        // compile.
        for (QWidget* w : {static_cast<QWidget*>(line), static_cast<QWidget*>(plain), static_cast<QWidget*>(rich),
                           static_cast<QWidget*>(button)})
            layout->addWidget(w);
        window.show();
        window.activateWindow();
        // A control only becomes the application's focus widget inside the active window, so the
        // window is made active here instead of waiting for the desktop to do it.
        QApplication::setActiveWindow(&window);
    }
    // Any string other than the three text kinds gives the button, a misspelt one included.
    QWidget* byKind(const QString& kind) const
    {
        if (kind == QLatin1String("line")) return line;
        if (kind == QLatin1String("plain")) return plain;
        if (kind == QLatin1String("rich")) return rich;
        return button;
    }
    // The button matches none of the cases and is left as it is.
    void setText(QWidget* control, const QString& text)
    {
        if (control == line) line->setText(text);
        if (control == plain) plain->setPlainText(text);
        if (control == rich) rich->SetText(text);
    }
    void focus(QWidget* control)
    {
        control->setFocus();
        // Focus may arrive only after events are processed, so this retries for a while. On
        // failure it returns from focus() alone: the test is marked as failed, but its remaining
        // lines still run.
        QTRY_COMPARE(QApplication::focusWidget(), control);
    }
};

// Its plain text is "normal negrita": 7 plain characters, the space included, then 7 bold ones
// from position 7. The selections in the tests rely on these numbers.
const char* const kBoldRtf = "{\\rtf1\\ansi normal \\b negrita\\b0}";
} // namespace

class EditCommandsTest : public mirvotest::FreshFolderTest {
    Q_OBJECT
private slots:
    void init()
    {
        FreshFolderTest::init();
        // Without this, text copied by an earlier test could be pasted in the next one.
        QApplication::clipboard()->clear();
    }

    void activeControl()
    {
        EditWindow w;
        w.focus(w.plain);
        QCOMPARE(ActiveControl(), static_cast<QWidget*>(w.plain));
        QVERIFY(IsTextControl(w.line));
        QVERIFY(IsTextControl(w.plain));
        QVERIFY(IsTextControl(w.rich));
        QVERIFY(!IsTextControl(w.button));
        // A null control is a valid question, answered with no.
        QVERIFY(!IsTextControl(nullptr));
    }

    // Delete: the selection, or the character after the caret; a line break goes as one.
    void editDelete_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("expected");
        // Four rows for each kind of text control, which must all behave alike. In the selection
        // row, start 1 and length 3 take "err" out of "perro" and leave "po".
        for (const char* kind : {"line", "plain", "rich"}) {
            QTest::addRow("%s: character at caret", kind) << kind << "perro" << 1 << 0 << "prro";
            QTest::addRow("%s: at the end", kind) << kind << "perro" << 5 << 0 << "perro";
            QTest::addRow("%s: selection", kind) << kind << "perro" << 1 << 3 << "po";
            QTest::addRow("%s: empty text", kind) << kind << "" << 0 << 0 << "";
        }
        QTest::newRow("rich: line break as one") << "rich"
                                                 << "ab\r\ncd" << 2 << 0 << "abcd";
        // In a rich-text box a line break counts as two positions: from 1, length 4 covers b, the
        // two break characters and c. The plain box below counts its break as one.
        QTest::newRow("rich: selection over a break") << "rich"
                                                      << "ab\r\ncd" << 1 << 4 << "ad";
        QTest::newRow("plain: line break") << "plain"
                                           << "ab\ncd" << 2 << 0 << "abcd";
    }
    void editDelete()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(QString, expected);
        EditWindow w;
        QWidget* control = w.byKind(kind);
        w.setText(control, text);
        w.focus(control);
        // Comes after the text is set, because setting text moves the caret and would lose the
        // selection.
        SetControlSelection(control, start, length);
        EditDelete();
        QCOMPARE(ControlText(control), expected);
        // The caret stays where the deletion began: at 1 after "err" is taken out of "perro".
        QCOMPARE(ControlSelStart(control), std::min(start, int(expected.size())));
    }

    // Copy and cut of a rich-text box carry its formatting; paste puts it back.
    void copyCutPasteRich()
    {
        EditWindow w;
        w.rich->SetTextRTF(QString::fromLatin1(kBoldRtf));
        w.focus(w.rich);
        // Selects the bold word only, positions 7 to 13.
        w.rich->SetSelStart(7);
        w.rich->SetSelLength(7);
        EditCopy();
        QVERIFY(richclipboard::HasRtf());
        QCOMPARE(Clipboard::GetText(), QStringLiteral("negrita"));
        // Copying left the selection in place, so the cut takes the same word.
        EditCut();
        QCOMPARE(w.rich->Text(), QStringLiteral("normal "));
        w.rich->SetSelStart(0);
        EditPaste();
        QCOMPARE(w.rich->Text(), QStringLiteral("negritanormal "));
        w.rich->SetSelStart(0);
        w.rich->SetSelLength(7);
        // Compared with a filled optional, so an empty answer fails as well as a false one.
        QCOMPARE(w.rich->SelBold(), std::optional<bool>(true));
        // Undo takes back the paste.
        EditUndo();
        QCOMPARE(w.rich->Text(), QStringLiteral("normal "));
        // A text box pastes the plain text.
        w.focus(w.line);
        EditPaste();
        QCOMPARE(w.line->text(), QStringLiteral("negrita"));
    }

    void copyCutPasteText()
    {
        EditWindow w;
        w.plain->setPlainText(QStringLiteral("uno dos"));
        w.focus(w.plain);
        // Position 4 and length 3 pick "dos" and leave the space behind.
        SetControlSelection(w.plain, 4, 3);
        EditCut();
        QCOMPARE(w.plain->toPlainText(), QStringLiteral("uno "));
        QCOMPARE(Clipboard::GetText(), QStringLiteral("dos"));
        SetControlSelection(w.plain, 0, 0);
        EditPaste();
        QCOMPARE(w.plain->toPlainText(), QStringLiteral("dosuno "));
        // Undo goes back one step: the paste is gone, but the earlier cut stays, so the text is
        // "uno " and not "uno dos".
        EditUndo();
        QCOMPARE(w.plain->toPlainText(), QStringLiteral("uno "));
        w.focus(w.rich);
        EditPaste();
        QCOMPARE(w.rich->Text(), QStringLiteral("dos"));
    }

    // Away from a text control: undo beeps, the others do nothing.
    void otherControls()
    {
        EditWindow w;
        // A known text, so that a copy or cut that wrongly touched the clipboard would show below.
        Clipboard::SetText(QStringLiteral("portapapeles"));
        w.focus(w.button);
        // Has to come before EditUndo. The beep is then recorded in the same list as the message
        // boxes.
        mirvotest::boxes().allowBeeps();
        EditUndo();
        QCOMPARE(mirvotest::boxes().shown().size(), 1);
        QCOMPARE(mirvotest::boxes().shown().first().kind, RecordedBox::Beep);
        EditCopy();
        EditCut();
        EditPaste();
        EditDelete();
        QCOMPARE(Clipboard::GetText(), QStringLiteral("portapapeles"));
        // Still the single beep from the undo, so the four other commands made no sound and showed
        // no box.
        QCOMPARE(mirvotest::boxes().shown().size(), 1);
        // PasteText is stricter than EditPaste: with the button focused it raises an error instead
        // of doing nothing.
        QVERIFY_THROWS_EXCEPTION(VbError, PasteText(&w.window));
    }

    // A read-only box is never changed by the commands; copying from it works.
    void readOnly()
    {
        EditWindow w;
        w.rich->SetText(QStringLiteral("nota guardada"));
        w.rich->SetLocked(true);
        w.line->setText(QStringLiteral("fijo"));
        w.line->setReadOnly(true);
        // Differs from the first four characters of both boxes, so the comparison after EditCopy
        // proves that the copy took place.
        Clipboard::SetText(QStringLiteral("x"));
        for (QWidget* control : {static_cast<QWidget*>(w.rich), static_cast<QWidget*>(w.line)}) {
            const QString before = ControlText(control);
            w.focus(control);
            SetControlSelection(control, 0, 4);
            EditCopy();
            QCOMPARE(Clipboard::GetText(), before.left(4));
            EditCut();
            EditPaste();
            EditDelete();
            PasteText(&w.window);
            EditUndo();
            QCOMPARE(ControlText(control), before);
            // The copy replaced the clipboard's text, so it is set back for the next control's
            // check.
            Clipboard::SetText(QStringLiteral("x"));
        }
    }

    // Paste as plain text: the clipboard's text without its formatting; nothing there
    // removes the selection.
    void pasteText()
    {
        EditWindow w;
        w.rich->SetText(QStringLiteral("[]"));
        w.focus(w.rich);
        // Puts the caret between the two brackets, so the result shows where the text went in.
        w.rich->SetSelStart(1);
        richclipboard::SetRtf(QString::fromLatin1(kBoldRtf));
        PasteText(&w.window);
        QCOMPARE(w.rich->Text(), QStringLiteral("[normal negrita]"));
        // The pasted text starts at 1, so the word that was bold in the clipboard is at 1 + 7 = 8.
        w.rich->SetSelStart(8);
        w.rich->SetSelLength(7);
        QCOMPARE(w.rich->SelBold(), std::optional<bool>(false));
        QApplication::clipboard()->clear();
        // The word is still selected from the check above. With an empty clipboard it is replaced
        // by nothing, leaving "[normal ]".
        PasteText(&w.window);
        QCOMPARE(w.rich->Text(), QStringLiteral("[normal ]"));
        // Line breaks of the clipboard's text become the box's line breaks.
        Clipboard::SetText(QStringLiteral("a\r\nb"));
        w.focus(w.plain);
        PasteText(&w.window);
        QCOMPARE(w.plain->toPlainText(), QStringLiteral("a\nb"));
        // Two blocks, not three: the pair of break characters became a single line break.
        QCOMPARE(w.plain->document()->blockCount(), 2);
    }

    // The messages sent to one control, focused or not.
    void sendToControl()
    {
        EditWindow w;
        // The focus is on another box on purpose: it must still be empty at the end, although cut,
        // paste and undo all ran.
        w.focus(w.line);
        w.rich->SetText(QStringLiteral("uno dos"));
        w.rich->SetSelStart(3);
        // Takes the space along with the word, so each later paste at the end adds " dos".
        w.rich->SetSelLength(4);
        SendCut(w.rich);
        QCOMPARE(w.rich->Text(), QStringLiteral("uno"));
        QCOMPARE(Clipboard::GetText(), QStringLiteral(" dos"));
        SendPaste(w.rich);
        SendPaste(w.rich);
        QCOMPARE(w.rich->Text(), QStringLiteral("uno dos dos"));
        // Takes back only the second of the two pastes.
        SendUndo(w.rich);
        QCOMPARE(w.rich->Text(), QStringLiteral("uno dos"));
        QCOMPARE(w.line->text(), QString());
        SendPaste(w.button); // no text control: nothing
        // A null target is accepted and ignored, as the button is for paste.
        SendCut(nullptr);
        SendUndo(nullptr);
    }
};

MIRVO_TEST_CLASS(EditCommandsTest)
#include "tst_editcommands.moc"
