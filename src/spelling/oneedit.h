#pragma once
// Misspellings made by one edit, as the benchmark and the tests make them to measure and
// compare suggestions: a letter dropped, added, changed, two neighbours swapped, or the
// accents taken off. The same generator state gives the same misspelling.
#include "spelling/suggestions.h"

#include <QRandomGenerator>
#include <QString>
#include <utility>

// The kinds of slip that the benchmark's set of misspellings holds, each at every position.
enum class SlipKind { Missing, Extra, Wrong, Swapped, Accents };
constexpr SlipKind kSlipKinds[] = {SlipKind::Missing, SlipKind::Extra, SlipKind::Wrong, SlipKind::Swapped,
                                   SlipKind::Accents};

inline const char* SlipKindName(SlipKind kind)
{
    switch (kind) {
    case SlipKind::Missing: return "missing";
    case SlipKind::Extra: return "extra";
    case SlipKind::Wrong: return "wrong";
    case SlipKind::Swapped: return "swapped";
    default: return "accents";
    }
}

// word with one slip of kind at position (taken modulo the places the kind has); letter is the
// one added (Extra) or put in place of another (Wrong). Accents takes every accent off.
inline QString Slip(const QString& word, SlipKind kind, int position, QChar letter)
{
    QString w = word;
    const int n = int(w.size());
    if (n < 2) return w;
    switch (kind) {
    case SlipKind::Missing: w.remove(position % n, 1); break;
    case SlipKind::Extra: w.insert(position % (n + 1), letter); break;
    case SlipKind::Wrong: w[position % n] = letter; break;
    case SlipKind::Swapped: {
        const int at = position % (n - 1);
        std::swap(w[at], w[at + 1]);
        break;
    }
    case SlipKind::Accents: w = RemoveAccents(w); break;
    }
    return w;
}

inline QString OneEditMisspelling(const QString& word, QRandomGenerator& random)
{
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzñáéíóú");
    QString w = word;
    if (w.isEmpty()) return w;
    const int at = random.bounded(int(w.size()));
    switch (random.bounded(5)) {
    case 0: w.remove(at, 1); break;
    case 1: w.insert(at, letters.at(random.bounded(int(letters.size())))); break;
    case 2: w[at] = letters.at(random.bounded(int(letters.size()))); break;
    case 3:
        if (at + 1 < w.size()) std::swap(w[at], w[at + 1]);
        break;
    default: w = RemoveAccents(w); break;
    }
    return w;
}
