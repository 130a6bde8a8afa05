#pragma once
// What the main window's boxes hand to the key rules (recordstore/petfieldrules.h): the
// character of a key press or of a desktop-composed text, and the rule's message, shown.
#include "recordstore/petfieldrules.h"

#include <QString>
#include <functional>

class QInputMethodEvent;
class QKeyEvent;

namespace petrules {

inline const QString ConventionTitle = QStringLiteral("+ Convención +");

// The character a key press offers the rules (Enter "\r", Backspace "\b", else its text);
// empty for Tab, Shift+Tab, Ctrl and Alt chords and keys that type nothing: those go on untouched.
QString KeyCharacter(const QKeyEvent* key);
// Shows an outcome's message, when it has one, in the "+ Convención +" box (kept in MessageText).
void ShowOutcomeMessage(const KeyOutcome& outcome);

// Letters composed by the desktop (dead keys: ´ then a gives "á"; some input methods send
// every letter so) arrive as an input-method event's committed text, not as key presses.
// Each character of it is offered to `typed` as its key press is (true: it reaches the box);
// the event keeps only the characters that passed.
void FilterCommittedText(QInputMethodEvent* event, const std::function<bool(const QString&)>& typed);

} // namespace petrules
