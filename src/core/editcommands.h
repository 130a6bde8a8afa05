#pragma once
// The Edit menu commands (undo, cut, copy, paste, paste as plain text, delete) on the control
// that has the focus, and the small text-control access the find and edit commands share.
//
// Text boxes are QLineEdit and QPlainTextEdit; rich-text boxes are QTextEdit (RichTextBox and
// any other). Positions are those of the control's own text: the rich-text box's Text (CR LF
// at line ends), the plain text of the others.
#include <QColor>
#include <QString>

class QWidget;

// The control with the focus in the active window; nullptr when there is none.
QWidget* ActiveControl();
// True for a text box or a rich-text box.
bool IsTextControl(const QWidget* control);

// Text, SelStart, SelLength and SelText of a text control. Any other control raises
// VbError 438 (the property does not exist), as the program's procedures expect.
QString ControlText(QWidget* control);
int ControlSelStart(QWidget* control);
int ControlSelLength(QWidget* control);
// Selects length characters from start (clamped to the text).
void SetControlSelection(QWidget* control, int start, int length);
// Replaces the selection (or inserts at the caret), leaving the caret after the new text.
// In a rich-text box the new text takes the formatting of the text it replaces.
void SetControlSelText(QWidget* control, const QString& text);
// The background colour (BackColor) of a text control.
QColor ControlBackColor(QWidget* control);
void SetControlBackColor(QWidget* control, const QColor& colour);

// On the active text box or rich-text box: the control's own undo, copy, cut and paste (a
// rich-text box pastes rich text with its formatting). Anywhere else EditUndo beeps and the
// others do nothing. A read-only box is never changed.
void EditUndo();
void EditCopy();
void EditCut();
void EditPaste();
// Deletes the selection, or the character after the caret (a line break CR LF as one);
// nothing at the end of the text or in a read-only box.
void EditDelete();

// The same messages sent to one control, whichever window holds it; other controls are
// left alone.
void SendPaste(QWidget* control);
void SendCut(QWidget* control);
void SendUndo(QWidget* control);

// Replaces the selection of window's focused control with the clipboard's plain text (the
// empty text when it holds none), so pasted text carries no formatting. A focused control
// that is no text control raises VbError 438 to the caller; a read-only box stays as it is.
void PasteText(QWidget* window);
