#pragma once
// Small dictionaries for the spell checker's tests: made by the program's own writer from a
// word list and put in the program folder as DICCIONA.CMP.
#include "platform/sys/appfolder.h"
#include "platform/sys/cp1252.h"
#include "spelling/dicblocks.h"
#include "spelling/maindic.h"
#include "spelling/spellstate.h"
#include "support/programtest.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <QTest>

namespace spelltest {
// A fresh program for each test function, the spell checker as the program starts it.
class SpellTest : public mirvotest::ProgramTest {
    Q_OBJECT
protected slots:
    void init()
    {
        ProgramTest::init();
        ResetSpellState();
    }
};

inline QList<QByteArray> Bytes(const QStringList& words)
{
    QList<QByteArray> out;
    for (const QString& w : words)
        out.append(ToCp1252(w));
    return out;
}

// Rounds of a fuzz test: `usual`, or MIRVO_FUZZ_ROUNDS for a long run.
inline int FuzzRounds(int usual)
{
    const int asked = qEnvironmentVariableIntValue("MIRVO_FUZZ_ROUNDS");
    return asked > 0 ? asked : usual;
}

// count words of `length` letters after prefix, random but the same for a seed, sorted.
inline QStringList RandomWords(quint32 seed, int count, const QString& prefix, int length)
{
    QRandomGenerator random(seed);
    QStringList words;
    for (int i = 0; i < count; ++i) {
        QString word = prefix;
        while (word.size() < length)
            word.append(QChar(char16_t(u'a' + random.bounded(26))));
        words.append(word);
    }
    words.sort();
    words.removeDuplicates();
    return words;
}

inline void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll();
}

// DICCIONA.CMP of these words in the program folder.
inline void InstallDictionary(const QStringList& words)
{
    const dicfile::Written written = dicfile::WriteDictionary(Bytes(words));
    QVERIFY2(written.error.isEmpty(), qPrintable(written.error));
    WriteFile(AppFolder() + QStringLiteral("DICCIONA.CMP"), written.file);
}

// Loads both dictionaries from the program folder (a personal one is made when missing).
inline void LoadInstalled(const QStringList& words)
{
    ResetSpellState();
    InstallDictionary(words);
    LoadDictionaries();
    QVERIFY(Spell().DicLoaded);
}

inline bool Known(const QString& word)
{
    Spell().CurrentWord = word;
    return SearchMainDic() == spell::Found;
}
} // namespace spelltest
