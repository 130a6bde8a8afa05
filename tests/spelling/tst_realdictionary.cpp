// The dictionary the build generates from hunspell's es_ES: what it must take and leave out.
#include "spellfixture.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include "spelling/oneedit.h"
#include "spelling/suggestions.h"
#include "spelling/wordletters.h"

#include <QFileInfo>
#include <QRandomGenerator>

using namespace spelltest;

namespace {
// Inverts dicfile::BlockRange: it asks each possible initial for its first block and block count,
// and returns the letter whose half-open range holds the given block. A block that belongs to none
// of these letters gives a null QChar.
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
    // Every word has to be decoded, even those not kept, because each one is built on the letters
    // of the word before it.
    QStringList words;
    int counter = 0;
    for (int b = 1; b <= spell::DicBlockCount; ++b) {
        // Each block is decoded on its own: word starts empty, so no letters carry over from the
        // block before.
        const QByteArray& block = Spell().DicBlocks[b];
        QByteArray word;
        for (qsizetype pos = 0; pos < block.size();) {
            // An entry is one depth byte followed by the letters that differ from the previous
            // word.
            const int depth = static_cast<unsigned char>(block[pos++]);
            // The initial is not stored and the depth is one more than the letters kept, hence the
            // 2. After "casa" word holds "asa"; a depth of 4 keeps "as", and a stored "o" then
            // gives "caso".
            word.truncate(depth - 2);
            // Bytes under 26 are depths, so the first one met ends the word and is left for the
            // next turn of the outer loop.
            while (pos < block.size() && static_cast<unsigned char>(block[pos]) >= 26)
                word.append(block[pos++]);
            // The counter runs on across blocks, so the sample is spread over the whole
            // dictionary. The very first word is always taken, since 0 % step is 0.
            if (counter++ % step == 0) words.append(QString(initialOf(b)) + FromCp1252(word));
        }
    }
    return words;
}

// A copy of one search's result. The ranks live in the shared spell state, which the next search
// overwrites, so two searches can be compared only through copies like this.
struct Outcome {
    SuggestionView view;
    QList<int> ranks;
};

// Runs a full search for a word in lower case. The view comes from the search, and the ranks are
// read afterwards from the state the search left behind.
Outcome suggestionsFor(const QString& word)
{
    SpellState& s = Spell();
    // With all three flags off the word counts as lower case, so the suggestions are not turned
    // into capitals.
    s.AllCapitals = s.FirstCapital = s.MixedCase = false;
    s.CurrentWord = s.OriginalWord = word;
    Outcome outcome{SearchSuggestions(), {}};
    // The state counts suggestions from 1, while outcome.ranks counts from 0.
    for (int i = 1; i <= s.SuggestionCount; ++i)
        outcome.ranks.append(s.SuggestionRank[i]);
    return outcome;
}
} // namespace

// The dictionary is loaded once and shared by all the tests, so a test that switches the block
// indexes off has to switch them on again for those that follow.
class TstRealDictionary : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // QSKIP inside initTestCase skips every test of the class, so a build without the
        // generated file does not report failures.
        if (!QFileInfo::exists(QStringLiteral(MIRVO_GENERATED_DICTIONARY)))
            QSKIP("the generated DICCIONA.CMP is not there");
        // The order matters: the state is reset first, and the file must be in the application
        // folder before LoadDictionaries runs.
        ResetSpellState();
        QFile::copy(QStringLiteral(MIRVO_GENERATED_DICTIONARY), AppFolder() + QStringLiteral("DICCIONA.CMP"));
        LoadDictionaries();
        // A failure here keeps Qt Test from running the other test functions, which would mean
        // nothing without a dictionary.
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
        // Known takes the word exactly as given and does not fold its case, so callers have to
        // pass lower case.
        QTest::newRow("capitalised") << "Perro" << false;
    }
    void words()
    {
        QFETCH(QString, word);
        QFETCH(bool, found);
        QCOMPARE(Known(word), found);
    }

    // Real misspellings, one slip each, the slip's place varied: the word meant is among the
    // first five, and first where the row says so (a tie goes to the word that keeps the
    // accents typed, then to the longer word).
    void oneSlipMisspellings_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("meant");
        QTest::addColumn<bool>("first");
        QTest::newRow("b for v") << "bista" << "vista" << true;
        QTest::newRow("neighbours swapped") << "flata" << "falta" << true;
        QTest::newRow("swapped at the start") << "aniaml" << "animal" << true;
        // Changing y into ll is two single-letter edits, a replacement and an insertion, so a
        // search limited to one edit would not reach this word.
        QTest::newRow("accent typed kept") << "yegó" << "llegó" << true;
        QTest::newRow("accent missing") << "corazon" << "corazón" << true;
        QTest::newRow("missing first letter") << "eterinaria" << "veterinaria" << true;
        // From here on, false means that another word may come first, as long as the word meant is
        // among the first five.
        QTest::newRow("missing second letter") << "cmpone" << "compone" << false;
        QTest::newRow("missing third letter") << "coniderar" << "considerar" << false;
        QTest::newRow("missing, accent typed") << "etándar" << "estándar" << false;
        QTest::newRow("missing vowel") << "prmitir" << "permitir" << false;
        QTest::newRow("missing last letter") << "medicament" << "medicamento" << false;
        QTest::newRow("extra letter") << "medicamentto" << "medicamento" << false;
        QTest::newRow("extra first letter") << "avacuna" << "vacuna" << false;
        QTest::newRow("wrong letter") << "vacuma" << "vacuna" << false;
        QTest::newRow("wrong first letter") << "jeterinaria" << "veterinaria" << true;
    }
    void oneSlipMisspellings()
    {
        QFETCH(QString, typed);
        QFETCH(QString, meant);
        QFETCH(bool, first);
        // If the typed form were itself a dictionary word, the row would not be testing a
        // misspelling.
        QVERIFY(!Known(typed));
        const Outcome outcome = suggestionsFor(typed);
        const QStringList top = outcome.view.items.mid(0, 5);
        QVERIFY2(top.contains(meant), qPrintable(top.join(u' ')));
        // first() needs a list that is not empty. The check above guarantees it, because a failed
        // QVERIFY2 returns from the test.
        QCOMPARE(outcome.view.boxText, outcome.view.items.first());
        if (first) QCOMPARE(outcome.view.boxText, meant);
    }

    // Every kind of slip, its place moving along the word: the first five always hold a word
    // one edit away, and the word meant is in the list.
    void aWordOneEditAwayIsAlwaysAmongTheFirstFive()
    {
        const QStringList sample = sampleWords(3000);
        // The fixed seed gives the same slips on every run, so a failure can be repeated.
        QRandomGenerator random(5);
        static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzñáéíóú");
        int checked = 0;
        for (int k = 0; k < sample.size(); ++k) {
            const QString word = sample[k];
            // Very short words and words with capitals are passed over. They still use up their k,
            // so the kind and place given to later words do not depend on the skipping.
            if (word.size() < 3 || LowerCase1252(word) != word) continue;
            // The remainder takes the four kinds in turn, and k itself is handed to Slip as the
            // place.
            const SlipKind kind = kSlipKinds[k % 4];
            const QString wrong = Slip(word, kind, k, letters.at(random.bounded(int(letters.size()))));
            // Drops slips that did not end one edit from the word, and slips that happened to make
            // another dictionary word.
            if (!OneEditApart(wrong, word) || Known(wrong)) continue;
            const Outcome outcome = suggestionsFor(wrong);
            const QStringList top = outcome.view.items.mid(0, 5);
            // Any word one edit away will do here, not just the sampled one, because several words
            // can be equally close to the same misspelling.
            QVERIFY2(std::any_of(top.begin(), top.end(), [&](const QString& w) { return OneEditApart(wrong, w); }),
                     qPrintable(wrong + QStringLiteral(": ") + top.join(u' ')));
            QVERIFY2(outcome.view.items.contains(word), qPrintable(wrong + QStringLiteral(" ") + word));
            ++checked;
        }
        // Without a minimum the test would also pass if nearly every sample had been skipped.
        QVERIFY(checked > 100);
    }

    // The block indexes answer as the walk of the blocks as stored: over a sample of the
    // dictionary's words and one-edit misspellings of them.
    void indexesAnswerAsTheWalk()
    {
        const QStringList sample = sampleWords(150);
        // One word in 150 is sampled, so more than 4000 samples means a dictionary of over 600,000
        // words. A truncated file fails here.
        QVERIFY(sample.size() > 4000);
        QRandomGenerator random(31);
        int found = 0;
        for (const QString& word : sample) {
            // The four probes mix a known word with near misses: one edit, the last letter cut
            // off, and an s added. The last two share nearly all their letters with a stored word,
            // and may be words themselves.
            for (const QString& probe : {word, OneEditMisspelling(word, random), word.left(word.size() - 1), word + "s"}) {
                UseBlockIndexes(true);
                const bool indexed = Known(probe);
                UseBlockIndexes(false);
                const bool walked = Known(probe);
                QVERIFY2(indexed == walked, qPrintable(probe));
                // The bool adds 1 for each probe that is a word.
                found += indexed;
            }
        }
        UseBlockIndexes(true);
        // The sampled words alone account for at most sample.size(), so a larger count shows that
        // some altered probes were found too.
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
            // A misspelling that is itself a word is not compared. With the dictionary size
            // required above there are at least 1,501 samples, so a third could be skipped and the
            // final count still be reached.
            if (Known(wrong)) continue;
            UseBlockIndexes(true);
            const Outcome indexed = suggestionsFor(wrong);
            UseBlockIndexes(false);
            const Outcome walked = suggestionsFor(wrong);
            // The indexes go back on before the comparisons, because a failing QCOMPARE returns at
            // once and would otherwise leave them off for the next test.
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
