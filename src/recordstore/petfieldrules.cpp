#include "recordstore/petfieldrules.h"

#include "core/globals.h"
#include "platform/ui/boxes.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

namespace petrules {
namespace {
// Keys that no rule stops: Enter, Backspace, and Tab (with or without Shift), which moves the
// focus and never reaches a box.
bool alwaysPasses(const QString& ch)
{
    return ch == QLatin1String("\r") || ch == QLatin1String("\n") || ch == QLatin1String("\b") ||
           ch == QLatin1String("\t");
}
KeyOutcome refusedWith(const QString& message)
{
    KeyOutcome k;
    k.pass = false;
    k.message = message;
    return k;
}
} // namespace

KeyOutcome SexKey(const QString& ch)
{
    if (alwaysPasses(ch) || ch == QString(QChar(0))) return {};
    const QString upper = ch.toUpper();
    KeyOutcome k;
    k.pass = false;
    k.setText = true;
    if (upper == QLatin1String("H") || upper == QLatin1String("M")) {
        k.text = upper;
        return k;
    }
    k.message = QStringLiteral("Escriba (M) para macho") + QStringLiteral("\r\n") + QStringLiteral("y (H) para hembra");
    return k;
}

KeyOutcome WeightKey(const QString& ch)
{
    if (alwaysPasses(ch) || (ch.size() == 1 && QStringLiteral("0123456789.,").contains(ch))) return {};
    return refusedWith(QStringLiteral("Escriba solo números, punto y coma."));
}

KeyOutcome AgeKey(const QString& ch)
{
    if (alwaysPasses(ch) || (ch.size() == 1 && QStringLiteral("0123456789").contains(ch))) return {};
    return refusedWith(QStringLiteral("Escriba solo números."));
}

QString KeyCharacter(const QKeyEvent* key)
{
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) return {};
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

KeyOutcome GeneralKey(const QString& ch, const QString& refused)
{
    KeyOutcome k;
    if (ch == QLatin1String("\b") || ch.isEmpty()) return k;
    k.pass = !refused.contains(ch);
    return k;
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
    if (kept != committed) event->setCommitString(kept, event->replacementStart(), event->replacementLength());
}

} // namespace petrules
