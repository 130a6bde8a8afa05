// The dictionary the build generates from hunspell's es_ES: what it must take and leave out.
#include "spellfixture.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include "spelling/oneedit.h"
#include "spelling/suggestions.h"

#include <QFileInfo>
#include <QRandomGenerator>

using namespace spelltest;

namespace {
QChar initialOf(int block)
{
    for (QChar c : QStringLiteral("abcdefghijklmnopqrstuvwxyzáéíñóú")) {
        const auto [first, count] = dicfile::BlockRange(static_cast<unsigned char>(ToCp1252(QString(c)).at(0)));
        if (block >= first && block < first + count) return c;
    }
    return QChar();
}

// Every step-th word of the loaded dictionary, decoded from its blocks.
QStringList sampleWords(int step)
{
    QStringList words;
    int counter = 0;
    for (int b = 1; b <= spell::DicBlockCount; ++b) {
        const QByteArray& block = Spell().DicBlocks[b];
        QByteArray word;
        for (qsizetype pos = 0; pos < block.size();) {
            const int depth = static_cast<unsigned char>(block[pos++]);
            word.truncate(depth - 2);
            while (pos < block.size() && static_cast<unsigned char>(block[pos]) >= 26)
                word.append(block[pos++]);
            if (counter++ % step == 0) words.append(QString(initialOf(b)) + FromCp1252(word));
        }
    }
    return words;
}

struct Outcome {
    SuggestionView view;
    QList<int> ranks;
};

Outcome suggestionsFor(const QString& word)
{
    SpellState& s = Spell();
    s.AllCapitals = s.FirstCapital = s.MixedCase = false;
    s.CurrentWord = s.OriginalWord = word;
    Outcome outcome{SearchSuggestions(), {}};
    for (int i = 1; i <= s.SuggestionCount; ++i)
        outcome.ranks.append(s.SuggestionRank[i]);
    return outcome;
}
} // namespace

class TstRealDictionary : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!QFileInfo::exists(QStringLiteral(MIRVO_GENERATED_DICTIONARY)))
            QSKIP("the generated DICCIONA.CMP is not there");
        ResetSpellState();
        QFile::copy(QStringLiteral(MIRVO_GENERATED_DICTIONARY), AppFolder() + QStringLiteral("DICCIONA.CMP"));
        LoadDictionaries();
        QVERIFY(Spell().DicLoaded);
    }

    void words_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("found");
        // Forms of suffixes with a continuation class, and plain words.
        QTest::newRow("admiración") << "admiración" << true;
        QTest::newRow("admiraciones") << "admiraciones" << true;
        QTest::newRow("bolsillo") << "bolsillo" << true;
        QTest::newRow("niñez") << "niñez" << true;
        QTest::newRow("corazón") << "corazón" << true;
        QTest::newRow("perros") << "perros" << true;
        QTest::newRow("veterinaria") << "veterinaria" << true;
        QTest::newRow("cantábamos") << "cantábamos" << true;
        QTest::newRow("dámelo") << "dámelo" << true;
        QTest::newRow("a name in lower case") << "madrid" << true;
        // Names that would hide a missing accent are left out.
        QTest::newRow("corazon") << "corazon" << false;
        QTest::newRow("dificil") << "dificil" << false;
        QTest::newRow("refused by hunspell") << "omitilas" << false;
        QTest::newRow("cancion") << "cancion" << false;
        QTest::newRow("capitalised") << "Perro" << false;
    }
    void words()
    {
        QFETCH(QString, word);
        QFETCH(bool, found);
        QCOMPARE(Known(word), found);
    }

    // The block indexes answer as the walk of the blocks as stored: over a sample of the
    // dictionary's words and one-edit misspellings of them.
    void indexesAnswerAsTheWalk()
    {
        const QStringList sample = sampleWords(150);
        QVERIFY(sample.size() > 4000);
        QRandomGenerator random(31);
        int found = 0;
        for (const QString& word : sample) {
            for (const QString& probe : {word, OneEditMisspelling(word, random), word.left(word.size() - 1), word + "s"}) {
                UseBlockIndexes(true);
                const bool indexed = Known(probe);
                UseBlockIndexes(false);
                const bool walked = Known(probe);
                QVERIFY2(indexed == walked, qPrintable(probe));
                found += indexed;
            }
        }
        UseBlockIndexes(true);
        QVERIFY(found > sample.size());
    }

    // Suggestions through the indexes are those of the walk: lists, ranks, box text.
    void suggestionsAsWithTheWalk()
    {
        const QStringList sample = sampleWords(400);
        QRandomGenerator random(47);
        int compared = 0;
        for (const QString& word : sample) {
            const QString wrong = OneEditMisspelling(word, random);
            if (Known(wrong)) continue;
            UseBlockIndexes(true);
            const Outcome indexed = suggestionsFor(wrong);
            UseBlockIndexes(false);
            const Outcome walked = suggestionsFor(wrong);
            UseBlockIndexes(true);
            QCOMPARE(indexed.view.items, walked.view.items);
            QCOMPARE(indexed.ranks, walked.ranks);
            QCOMPARE(indexed.view.boxText, walked.view.boxText);
            ++compared;
        }
        QVERIFY(compared > 1000);
    }
};

MIRVO_TEST_CLASS(TstRealDictionary)
#include "tst_realdictionary.moc"
