#pragma once
// The key rules of the pet boxes and the pet search's age boxes: what a typed character does.
// A rule takes the typed character and says what becomes of it; the window shows the message.
#include <QString>

namespace petrules {

struct KeyOutcome {
    bool pass = true;     // the character reaches the box
    bool setText = false; // the box's text becomes `text` (the sex box)
    QString text;
    QString message; // told to the user before anything else (empty: none)
};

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

} // namespace petrules
