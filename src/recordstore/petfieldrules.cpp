/*
 * Decides what a typed character does to its box: it passes, replaces the box's text or is refused
 * with a message. The rules keep no state and touch no window, so the caller must carry out the
 * KeyOutcome it gets.
 */
#include "recordstore/petfieldrules.h"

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
    // A default KeyOutcome has pass set, so returning {} lets the key through.
    if (alwaysPasses(ch) || ch == QString(QChar(0))) return {};
    const QString upper = ch.toUpper();
    KeyOutcome k;
    k.pass = false;
    k.setText = true;
    if (upper == QLatin1String("H") || upper == QLatin1String("M")) {
        k.text = upper;
        return k;
    }
    // The text stays empty while setText is on, which is what empties the box.
    k.message = QStringLiteral("Escriba (M) para macho") + QStringLiteral("\r\n") + QStringLiteral("y (H) para hembra");
    return k;
}

KeyOutcome WeightKey(const QString& ch)
{
    // The length check matters because contains() also finds an empty text and a run such as "12".
    if (alwaysPasses(ch) || (ch.size() == 1 && QStringLiteral("0123456789.,").contains(ch))) return {};
    return refusedWith(QStringLiteral("Escriba solo números, punto y coma."));
}

KeyOutcome AgeKey(const QString& ch)
{
    if (alwaysPasses(ch) || (ch.size() == 1 && QStringLiteral("0123456789").contains(ch))) return {};
    return refusedWith(QStringLiteral("Escriba solo números."));
}

KeyOutcome GeneralKey(const QString& ch, const QString& refused)
{
    KeyOutcome k;
    // An empty text is found in any string, so without this test it would be refused.
    if (ch == QLatin1String("\b") || ch.isEmpty()) return k;
    k.pass = !refused.contains(ch);
    return k;
}

} // namespace petrules
