#pragma once
// Misspellings made by one edit, as the benchmark and the tests make them to measure and
// compare suggestions: a letter dropped, added, changed, two neighbours swapped, or the
// accents taken off. The same generator state gives the same misspelling.
#include "spelling/suggestions.h"

#include <QRandomGenerator>
#include <QString>
#include <utility>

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
