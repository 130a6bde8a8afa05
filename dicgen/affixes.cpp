/*
 * Reads the prefix and suffix rules of an affix file into classes keyed by their flag, then builds
 * the forms a stem can take from them. load must run before expand, which only looks flags up and
 * skips unknown ones. A form passes through applies, which tests ending or beginning and
 * condition, then apply, which swaps the letters, and goes straight to the caller's callback.
 * Nothing is collected or compared here, so the same form may be handed over repeatedly.
 */
#include "affixes.h"

#include <QFile>
#include <QStringList>

namespace {
// The pattern's parts: each a set of characters, negated or not ("." is an empty negated set).
struct PatternPart {
    QString set;
    bool negated = false;
};

// Splits a condition into one part for each letter it covers: "[^ae]r." gives the negated set
// "ae", the set "r" and an empty negated set, so it covers three letters.
QList<PatternPart> parts(const QString& condition)
{
    QList<PatternPart> out;
    for (qsizetype i = 0; i < condition.size(); ++i) {
        PatternPart part;
        if (condition[i] == u'[') {
            qsizetype j = i + 1;
            if (j < condition.size() && condition[j] == u'^') {
                part.negated = true;
                ++j;
            }
            const qsizetype close = condition.indexOf(u']', j);
            part.set = condition.mid(j, close - j);
            i = close;
        } else if (condition[i] == u'.') {
            part.negated = true;
        } else {
            part.set = QString(condition[i]);
        }
        out.append(part);
    }
    return out;
}

// A part fails when membership equals its negation. For "." the empty set contains nothing and is
// negated, so any letter passes. from is negative when a suffix pattern is longer than the word,
// which counts as no match.
bool matchesAt(const QList<PatternPart>& pattern, const QString& word, qsizetype from)
{
    if (from < 0 || from + pattern.size() > word.size()) return false;
    for (qsizetype k = 0; k < pattern.size(); ++k)
        if (pattern[k].set.contains(word[from + k]) == pattern[k].negated) return false;
    return true;
}
} // namespace

bool AffixFile::load(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (const QString& raw : lines) {
        // simplified() turns tabs and runs of blanks into single spaces and drops a trailing
        // carriage return, so the fields split cleanly.
        const QStringList f = raw.simplified().split(u' ', Qt::SkipEmptyParts);
        if (f.size() < 4 || (f[0] != QLatin1String("PFX") && f[0] != QLatin1String("SFX"))) continue;
        const QChar flag = f[1].at(0);
        AffixClass& cls = m_classes[flag];
        cls.prefix = f[0] == QLatin1String("PFX");
        if (f.size() == 4) { // header: cross-product mark and rule count
            cls.cross = f[2] == QLatin1String("Y");
            continue;
        }
        AffixRule rule;
        // "0" stands for no letters. For example "SFX A y ies/S [^aeiou]y" strips "y", adds "ies",
        // and gives the new form the continuation flag S.
        rule.strip = f[2] == QLatin1String("0") ? QString() : f[2];
        const qsizetype slash = f[3].indexOf(u'/');
        rule.add = slash >= 0 ? f[3].left(slash) : f[3];
        if (rule.add == QLatin1String("0")) rule.add.clear();
        rule.continuation = slash >= 0 ? f[3].mid(slash + 1) : QString();
        rule.condition = f[4];
        cls.rules.append(rule);
    }
    return true;
}

bool AffixFile::applies(const AffixRule& rule, bool prefix, const QString& word) const
{
    // The word must be longer than what is stripped, so at least one of its own letters remains.
    if (word.size() <= rule.strip.size()) return false;
    if (prefix ? !word.startsWith(rule.strip) : !word.endsWith(rule.strip)) return false;
    // The condition is tested on the whole word, before stripping. With the rule above, "baby" is
    // matched from 4 - 2 = 2: "b" is outside the set and "y" fits, so apply gives "babies".
    const QList<PatternPart> pattern = parts(rule.condition);
    return prefix ? matchesAt(pattern, word, 0) : matchesAt(pattern, word, word.size() - pattern.size());
}

QString AffixFile::apply(const AffixRule& rule, bool prefix, const QString& word) const
{
    return prefix ? rule.add + word.mid(rule.strip.size()) : word.left(word.size() - rule.strip.size()) + rule.add;
}

// Adds one prefix at a time to word; the results are not prefixed again. Suffix flags are passed
// over, so callers can hand in a stem's full flags.
void AffixFile::prefixes(const QString& word, const QString& flags,
                         const std::function<void(const QString&)>& take) const
{
    for (QChar flag : flags) {
        const auto cls = m_classes.constFind(flag);
        if (cls == m_classes.cend() || !cls->prefix) continue;
        for (const AffixRule& rule : cls->rules)
            if (applies(rule, true, word)) take(apply(rule, true, word));
    }
}

// With a prefix "re" and a crossing suffix "ing", the stem "do" yields "do", "redo", "doing" and
// "redoing". The stem itself is passed on even when it has no flags.
void AffixFile::expand(const QString& stem, const QString& flags,
                       const std::function<void(const QString&)>& take) const
{
    take(stem);
    prefixes(stem, flags, take);
    for (QChar flag : flags) {
        const auto cls = m_classes.constFind(flag);
        if (cls == m_classes.cend() || cls->prefix) continue;
        for (const AffixRule& rule : cls->rules) {
            if (!applies(rule, false, stem)) continue;
            const QString form = apply(rule, false, stem);
            take(form);
            if (cls->cross) prefixes(form, flags, take);
            // Continuation suffixes of the suffixed form (and their prefixes).
            for (QChar next : rule.continuation) {
                const auto cont = m_classes.constFind(next);
                if (cont == m_classes.cend()) continue;
                // A continuation prefix belongs to this suffixed form alone, so it is applied by
                // its own flag instead of the stem's flags.
                if (cont->prefix) {
                    prefixes(form, QString(next), take);
                    continue;
                }
                // The second suffix is tested against the already suffixed form, not the stem. Its
                // own continuation flags are not followed, so a form gets at most two suffixes and
                // the expansion ends.
                for (const AffixRule& second : cont->rules) {
                    if (!applies(second, false, form)) continue;
                    const QString twice = apply(second, false, form);
                    take(twice);
                    // The stem's prefixes reach a doubly suffixed form only if both suffix classes
                    // allow crossing.
                    if (cls->cross && cont->cross) prefixes(twice, flags, take);
                }
            }
        }
    }
}
