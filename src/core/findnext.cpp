/*
 * Searches a text control for the program-wide term and selects the hit. FindNextInNote copies the
 * control's text into Prog().WorkText, upper-cased along with the term unless letter case counts,
 * and scans it from the caret. For whole words it hands each candidate to IsWholeWord, which
 * answers through Prog().WholeWordFound. LastHit and FindIsNew carry the state from one call to
 * the next.
 */
#include "core/findnext.h"

#include "core/editcommands.h"
#include "core/globals.h"
#include "core/texttools.h"
#include "platform/sys/mousepointer.h"
#include "platform/ui/boxes.h"

#include <exception>

namespace {
// The caret position at which the last hit was selected.
int LastHit = 0;

// Upper case letter by letter, so that positions stay those of the text ("ß" stays one
// character).
QString UpperKeepingPositions(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        c = c.toUpper();
    return out;
}
} // namespace

void IsWholeWord(int hitPos, int afterPos)
{
    ProgramState& p = Prog();
    if (!p.WorkText.endsWith(QLatin1String("\r\n"))) p.WorkText += QLatin1String("\r\n");
    bool whole = true;
    // hitPos is 1-based, so the character before the hit has index hitPos - 2; at the start of the
    // text there is none and that side counts as free. For "gato" in "el gato", hitPos 4 and
    // afterPos 8 test index 2, the blank, and index 7, the added CR.
    if (hitPos >= 2 && hitPos - 2 < p.WorkText.size() && IsWordLetter(p.WorkText[hitPos - 2])) whole = false;
    if (afterPos >= 1 && afterPos - 1 < p.WorkText.size() && IsWordLetter(p.WorkText[afterPos - 1])) whole = false;
    p.WholeWordFound = whole;
}

void FindNextInNote(QWidget* control, bool wholeWord)
{
    ProgramState& p = Prog();
    try {
        if (!IsTextControl(control)) ControlText(control); // raises: no text here
        const int caret = ControlSelStart(control);
        int start = caret;
        // The caret stands at the start of the selected hit, so searching from there would find
        // the same one again.
        if (caret == LastHit && !p.FindIsNew) start = caret + 1;

        QString term;
        if (p.FindMatchCase != 0) {
            term = p.SearchText;
            p.WorkText = ControlText(control);
        } else {
            term = UpperKeepingPositions(p.SearchText);
            p.WorkText = UpperKeepingPositions(ControlText(control));
        }
        // indexOf matches an empty term at any position, which would count as a hit of no length.
        if (term.isEmpty()) return;
        // Only occurrences inside the text itself count, not in the CR LF IsWholeWord adds.
        const qsizetype textLength = p.WorkText.size();

        qsizetype hit = -1; // 0-based
        qsizetype from = start;
        while (from <= textLength) {
            const qsizetype at = p.WorkText.indexOf(term, from, Qt::CaseSensitive);
            if (at < 0 || at + term.size() > textLength) break;
            if (!wholeWord) {
                hit = at;
                break;
            }
            IsWholeWord(int(at) + 1, int(at + term.size()) + 1);
            if (p.WholeWordFound) {
                hit = at;
                break;
            }
            from = at + 1;
        }

        if (hit >= 0) {
            SetControlSelection(control, int(hit), int(term.size()));
            LastHit = ControlSelStart(control);
            p.FindIsNew = false;
            return;
        }
        // Built before FindIsNew is set below, since its old value chooses the wording.
        p.MessageText = (p.FindIsNew ? QStringLiteral("No encuentro ") : QStringLiteral("No encuentro más ")) +
                        QLatin1Char('"') + p.SearchText + QLatin1Char('"');
        SetControlSelection(control, 0, 0);
        p.FindIsNew = true;
        MsgBox(p.MessageText, vb::OKOnly | vb::Exclamation, QStringLiteral("Mirvo"));
    } catch (const std::exception&) {
        p.MessageText = QStringLiteral("Error al buscar palabra.");
        MsgBox(p.MessageText, vb::OKOnly | vb::Exclamation, QStringLiteral("Mirvo"));
        SetDefaultPointer();
    }
}
