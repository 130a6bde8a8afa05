#pragma once
// The word forms of a hunspell dictionary: its stems with their prefixes and suffixes (and the
// suffixes' continuation suffixes, and prefixes crossed with suffixes that allow it), as
// written in its .aff file. Flags are single characters (FLAG UTF-8 or one byte).
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

struct AffixRule {
    QString strip;
    QString add;
    QString continuation; // flags of the affixed form
    QString condition;    // hunspell's pattern: letters, [set], [^set], "."
};

struct AffixClass {
    bool prefix = false;
    bool cross = false;
    QList<AffixRule> rules;
};

class AffixFile {
public:
    bool load(const QString& path, QString* error);
    // Every form of stem with flags, each passed to take once or more.
    void expand(const QString& stem, const QString& flags, const std::function<void(const QString&)>& take) const;

private:
    bool applies(const AffixRule& rule, bool prefix, const QString& word) const;
    QString apply(const AffixRule& rule, bool prefix, const QString& word) const;
    void prefixes(const QString& word, const QString& flags, const std::function<void(const QString&)>& take) const;
    QHash<QChar, AffixClass> m_classes;
};
