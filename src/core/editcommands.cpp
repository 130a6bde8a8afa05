/*
 * Gives line boxes, plain multi-line boxes and rich-text boxes one common set of text operations
 * and builds the edit commands on it. Each operation finds the kind of control with qobject_cast;
 * reading or changing text on any other control, or on null, raises NoSuchPropertyOrMethod. The
 * Edit commands act on ActiveControl, the Send functions on a control passed in. The commands that
 * change text check for read-only themselves, because the SetControl functions do not.
 */
#include "core/editcommands.h"

#include "platform/sys/clipboard.h"
#include "platform/sys/vberror.h"
#include "platform/ui/boxes.h"
#include "platform/ui/richtextbox.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <algorithm>

// When no widget holds the keyboard focus, the active window is asked for the child it remembers
// as focused. The result can still be null.
QWidget* ActiveControl()
{
    if (QWidget* focused = QApplication::focusWidget()) return focused;
    if (QWidget* window = QApplication::activeWindow()) return window->focusWidget();
    return nullptr;
}

// qobject_cast gives null for null, so a missing control simply counts as no text control and
// callers need no check of their own.
bool IsTextControl(const QWidget* control)
{
    return qobject_cast<const QLineEdit*>(control) || qobject_cast<const QPlainTextEdit*>(control) ||
           qobject_cast<const QTextEdit*>(control);
}

namespace {
// Anything that is not a text box, null included, counts as read-only, which makes the Send
// functions do nothing on it.
bool IsReadOnly(const QWidget* control)
{
    if (auto* line = qobject_cast<const QLineEdit*>(control)) return line->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(control)) return plain->isReadOnly();
    if (auto* edit = qobject_cast<const QTextEdit*>(control)) return edit->isReadOnly();
    return true;
}

// Runs one edit command on the control, whichever kind of text box it is; nothing for another
// control.
template <typename Command>
void OnTextBox(QWidget* control, Command command)
{
    // The three classes have no common base offering these edit slots, so the generic command is
    // compiled once for each type.
    if (auto* line = qobject_cast<QLineEdit*>(control))
        command(line);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        command(plain);
    else if (auto* edit = qobject_cast<QTextEdit*>(control))
        command(edit);
}

// Being noreturn, it lets the functions that return a value end with this call.
[[noreturn]] void NotATextControl() { RaiseVbError(vberr::NoSuchPropertyOrMethod); }

// The cursor of a multi-line control that is not a RichTextBox.
QTextCursor CursorOf(QWidget* control)
{
    // textCursor gives a copy: moving it does not move the caret on screen until SetCursorOf hands
    // it back.
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) return plain->textCursor();
    if (auto* edit = qobject_cast<QTextEdit*>(control)) return edit->textCursor();
    NotATextControl();
}

void SetCursorOf(QWidget* control, const QTextCursor& cursor)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        plain->setTextCursor(cursor);
    else if (auto* edit = qobject_cast<QTextEdit*>(control))
        edit->setTextCursor(cursor);
}
} // namespace

// RichTextBox is tested first here and in the functions below because it is also a QTextEdit; the
// later test would catch it and give text and positions with line ends counted differently.
QString ControlText(QWidget* control)
{
    if (auto* rich = qobject_cast<RichTextBox*>(control)) return rich->Text();
    if (auto* line = qobject_cast<QLineEdit*>(control)) return line->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) return plain->toPlainText();
    if (auto* edit = qobject_cast<QTextEdit*>(control)) return edit->toPlainText();
    NotATextControl();
}

int ControlSelStart(QWidget* control)
{
    if (auto* rich = qobject_cast<RichTextBox*>(control)) return rich->SelStart();
    // selectionStart is -1 without a selection, so the caret position stands in for it.
    if (auto* line = qobject_cast<QLineEdit*>(control))
        return line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
    return CursorOf(control).selectionStart();
}

int ControlSelLength(QWidget* control)
{
    if (auto* rich = qobject_cast<RichTextBox*>(control)) return rich->SelLength();
    if (auto* line = qobject_cast<QLineEdit*>(control)) return int(line->selectedText().size());
    const QTextCursor c = CursorOf(control);
    return c.selectionEnd() - c.selectionStart();
}

void SetControlSelection(QWidget* control, int start, int length)
{
    if (auto* rich = qobject_cast<RichTextBox*>(control)) {
        rich->SetSelStart(start);
        rich->SetSelLength(length);
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(control)) {
        const int size = int(line->text().size());
        // Start is clamped before length, whose limit depends on it. In a text of 5 characters,
        // start 4 and length 10 select 1 character; start 9 puts the caret at 5.
        start = std::clamp(start, 0, size);
        length = std::clamp(length, 0, size - start);
        if (length == 0)
            line->setCursorPosition(start);
        else
            line->setSelection(start, length);
        return;
    }
    QTextCursor c = CursorOf(control);
    // characterCount includes the final paragraph mark, so "abc" counts 4 and the last valid
    // position is 3.
    const int size = c.document()->characterCount() - 1;
    start = std::clamp(start, 0, size);
    c.setPosition(start);
    // KeepAnchor leaves the anchor at start and moves only the caret, which makes the selection.
    // With size 4, start 2 and length 5 end at 4; a negative length selects nothing.
    c.setPosition(std::clamp(start + std::max(0, length), start, size), QTextCursor::KeepAnchor);
    SetCursorOf(control, c);
}

void SetControlSelText(QWidget* control, const QString& text)
{
    if (auto* rich = qobject_cast<RichTextBox*>(control)) {
        rich->SetSelText(text);
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(control)) {
        // QLineEdit's insert replaces the selected text, if any, and leaves the caret after the
        // new text.
        line->insert(text);
        return;
    }
    QTextCursor c = CursorOf(control);
    // insertText replaces the cursor's selection and leaves the cursor behind the new text;
    // handing it back then puts the visible caret there.
    c.insertText(CrLfPositions::fromCrLf(text));
    SetCursorOf(control, c);
}

QColor ControlBackColor(QWidget* control)
{
    if (!IsTextControl(control)) NotATextControl();
    return control->palette().color(QPalette::Base);
}

// Works on a copy of the control's own palette, so its other colours stay as they were.
void SetControlBackColor(QWidget* control, const QColor& colour)
{
    if (!IsTextControl(control)) NotATextControl();
    QPalette palette = control->palette();
    palette.setColor(QPalette::Base, colour);
    control->setPalette(palette);
}

// Like cut and undo below, needs no check for the kind of control, since IsReadOnly is true for
// whatever is no text box.
void SendPaste(QWidget* control)
{
    if (!IsReadOnly(control)) OnTextBox(control, [](auto* box) { box->paste(); });
}

void SendCut(QWidget* control)
{
    if (!IsReadOnly(control)) OnTextBox(control, [](auto* box) { box->cut(); });
}

void SendUndo(QWidget* control)
{
    if (!IsReadOnly(control)) OnTextBox(control, [](auto* box) { box->undo(); });
}

void EditUndo()
{
    QWidget* control = ActiveControl();
    // Tested here although SendUndo would ignore such a control, because only this test can give
    // the beep.
    if (!IsTextControl(control)) {
        Beep();
        return;
    }
    SendUndo(control);
}

// Has no read-only test, since copying leaves the box unchanged.
void EditCopy()
{
    OnTextBox(ActiveControl(), [](auto* box) { box->copy(); });
}

void EditCut()
{
    QWidget* control = ActiveControl();
    if (IsTextControl(control)) SendCut(control);
}

void EditPaste()
{
    QWidget* control = ActiveControl();
    if (IsTextControl(control)) SendPaste(control);
}

void EditDelete()
{
    QWidget* control = ActiveControl();
    if (!IsTextControl(control) || IsReadOnly(control)) return;
    const QString text = ControlText(control);
    const int start = ControlSelStart(control);
    // At the end of the text there is no character to delete. A selection reaching the end still
    // passes, because its start lies before it.
    if (start >= text.size()) return;
    if (ControlSelLength(control) == 0) {
        // With "ab", CR LF, "cd" and the caret at 2, two characters are selected, so no half line
        // break stays behind. With the caret at 0, just the "a" is.
        const bool crLf = text[start] == '\r' && start + 1 < text.size() && text[start + 1] == '\n';
        SetControlSelection(control, start, crLf ? 2 : 1);
    }
    // Replacing the selection with the empty text is the deletion, for both an existing selection
    // and the one just made.
    SetControlSelText(control, QString());
}

void PasteText(QWidget* window)
{
    // Uses the window's own focused child, not ActiveControl, so it works while another window is
    // active. A null window or one without a focused child ends in error 438.
    QWidget* control = window ? window->focusWidget() : nullptr;
    if (!IsTextControl(control)) NotATextControl();
    // Needed because SetControlSelText writes through code and does not look at the read-only
    // state.
    if (IsReadOnly(control)) return;
    SetControlSelText(control, Clipboard::GetText());
}
