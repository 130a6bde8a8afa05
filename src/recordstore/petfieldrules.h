#pragma once
// The key rules of the pet boxes and the pet search's age boxes: what a typed character does.
#include <QString>
#include <functional>

class QInputMethodEvent;
class QKeyEvent;

namespace petrules {

struct KeyOutcome {
    bool pass = true;     // the character reaches the box
    bool setText = false; // the box's text becomes `text` (the sex box)
    QString text;
    QString message; // an information box titled "+ Convención +" comes first (empty: none)
};

inline const QString ConventionTitle = QStringLiteral("+ Convención +");

// Typed characters: `ch` is the character's text (Enter "\r", Backspace "\b", Tab "\t").
// Tab and Shift+Tab pass every rule: they move the focus.
// Sex box: "h"/"m" in any case make the box hold that capital letter (the character itself is
// dropped); any other character is dropped after the message, and the box is emptied.
KeyOutcome SexKey(const QString& ch);
// Weight box: digits, "." and "," pass; Enter and Backspace pass; anything else is dropped
// after "Escriba solo números, punto y coma.".
KeyOutcome WeightKey(const QString& ch);
// Age boxes of the pet search: digits, Enter and Backspace pass; anything else is dropped
// after "Escriba solo números.".
KeyOutcome AgeKey(const QString& ch);
// The general rule: a character found in `refused` is dropped silently (Backspace passes).
KeyOutcome GeneralKey(const QString& ch, const QString& refused);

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
