/*
 * Turns what is typed into single characters for the key rules and shows what the rules answer. A
 * key press goes through KeyCharacter; composed text is cut into characters by
 * FilterCommittedText, whose callback judges each one.
 */
#include "records/typedkeys.h"

#include "core/globals.h"
#include "platform/ui/boxes.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

namespace petrules {

QString KeyCharacter(const QKeyEvent* key)
{
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) return {};
    // Tested before Enter and Backspace, so Ctrl+Backspace gives an empty character too.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return {};
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) return QStringLiteral("\r");
    if (key->key() == Qt::Key_Backspace) return QStringLiteral("\b");
    return key->text();
}

void ShowOutcomeMessage(const KeyOutcome& outcome)
{
    if (outcome.message.isEmpty()) return;
    Prog().MessageText = outcome.message;
    MsgBox(outcome.message, vb::Information | vb::OKOnly, ConventionTitle);
}

void FilterCommittedText(QInputMethodEvent* event, const std::function<bool(const QString&)>& typed)
{
    const QString committed = event->commitString();
    if (committed.isEmpty()) return;
    QString kept;
    for (qsizetype i = 0; i < committed.size();) {
        // A character beyond the first plane comes in two halves: offered whole.
        const bool pair = committed.at(i).isHighSurrogate() && i + 1 < committed.size();
        const QString ch = committed.mid(i, pair ? 2 : 1);
        if (typed(ch)) kept += ch;
        i += ch.size();
    }
    // An event that lost nothing is left as it came. The replacement range is handed back because
    // setCommitString would otherwise reset it to zero.
    if (kept != committed) event->setCommitString(kept, event->replacementStart(), event->replacementLength());
}

} // namespace petrules
