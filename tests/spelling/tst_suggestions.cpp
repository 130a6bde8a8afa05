// Suggestions: the similarity measure, the candidate rules, the similar-word scan, thinning,
// the best suggestion and what the spelling dialog is given to show.
#include "spellfixture.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include "spelling/auxdic.h"
#include "spelling/suggestions.h"

using namespace spelltest;

namespace {
// A suggestion with its rank. The equality operator is what lets QCOMPARE compare whole lists,
// order included.
struct Entry {
    QString word;
    int rank;
    bool operator==(const Entry& o) const { return word == o.word && rank == o.rank; }
};

} // namespace
// The macro specialises a Qt template and so must stand at global scope, which is why the unnamed
// namespace is closed before it and opened again after. The test tables need it for their
// QList<Entry> columns.
Q_DECLARE_METATYPE(Entry)
namespace {

// Copies the suggestions out of the shared state, turning its count from 1 into an ordinary list
// from 0.
QList<Entry> entries()
{
    QList<Entry> out;
    for (int i = 1; i <= Spell().SuggestionCount; ++i)
        out.append({Spell().Suggestions[i], Spell().SuggestionRank[i]});
    return out;
}

// The same list without ranks, for tests that care only about which words are there and in what
// order.
QStringList words()
{
    QStringList out;
    for (const Entry& e : entries())
        out.append(e.word);
    return out;
}

// Writes the list straight into the state without AddSuggestion, so a test can set any ranks and
// order. The two lists and the count must agree. An empty argument clears the suggestions.
void setList(const QList<Entry>& list)
{
    SpellState& s = Spell();
    // Slot 0 is a filler, so that the first entry lands at index 1, where the code under test
    // starts reading.
    s.Suggestions = {QString()};
    s.SuggestionRank = {0};
    for (const Entry& e : list) {
        s.Suggestions.append(e.word);
        s.SuggestionRank.append(e.rank);
    }
    s.SuggestionCount = int(list.size());
}

// Sets the three flags together, so nothing is left over from an earlier word. All false stands
// for lower case.
void setCase(bool all, bool first, bool mixed)
{
    Spell().AllCapitals = all;
    Spell().FirstCapital = first;
    Spell().MixedCase = mixed;
}

// Candidates of word over a main dictionary of dictionary.
QList<Entry> candidates(const QString& word, const QStringList& dictionary)
{
    LoadInstalled(dictionary);
    // MakeCandidates adds to the list, so it has to be empty for entries() to return this word's
    // candidates alone.
    setList({});
    Spell().CurrentWord = word;
    MakeCandidates();
    return entries();
}
} // namespace

class TstSuggestions : public spelltest::SpellTest {
    Q_OBJECT
private slots:
    void init()
    {
        // This slot hides the one in the base class, so the base has to be called by hand. Qt Test
        // runs init before every data row, so each row starts with the flags cleared.
        SpellTest::init();
        setCase(false, false, false);
    }

    void similarity_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<double>("value");
        // The value is twice the matched letters over the total length. Here "ca" and the last "a"
        // match, 3 letters, so 6 / 8 = 0.75.
        QTest::newRow("casa caza") << "casa" << "caza" << 0.75;
        // "per" matches first and then the "o" to its right: 4 letters, so 8 / 9.
        QTest::newRow("perro pero") << "perro" << "pero" << 8.0 / 9;
        // An accented vowel counts as a different letter: "canci" and "n" match, 6 of 7 on each
        // side, so 12 / 14.
        QTest::newRow("cancion canción") << "cancion" << "canción" << 6.0 / 7;
        QTest::newRow("case ignored") << "ÑANDÚ" << "ñandú" << 1.0;
        QTest::newRow("one empty") << "" << "casa" << 0.0;
        // The total length is 0 here, so the formula would divide by zero. Two empty words count
        // as equal.
        QTest::newRow("both empty") << "" << "" << 1.0;
        // The longest run first, then what lies on either side of it.
        QTest::newRow("runs on both sides") << "abcxdef" << "abcydef" << 12.0 / 14;
        // Once one run of three is matched, the other lies on opposite sides of it in the two
        // words and cannot match: 6 / 12.
        QTest::newRow("crossed runs count once") << "abcdef" << "defabc" << 0.5;
    }
    void similarity()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(double, value);
        // QCOMPARE on doubles allows a tiny relative difference, so fractions such as 8.0 / 9 need
        // no exact bits.
        QCOMPARE(WordSimilarity(a, b), value);
    }

    // Each row pairs a word with a small dictionary, so the expected list shows which changed
    // forms are real words and with which rank. A lower rank number is the stronger suggestion.
    void candidateRules_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QStringList>("dictionary");
        QTest::addColumn<QList<Entry>>("expected");
        QTest::newRow("one accent on the word itself")
            << "cancion" << QStringList{"canción"} << QList<Entry>{{"canción", 1}};
        QTest::newRow("accents are taken off first")
            << "canciòn" << QStringList{"canción"} << QList<Entry>{{"canción", 1}};
        QTest::newRow("plural to singular") << "casas" << QStringList{"casa"} << QList<Entry>{{"casa", 2}};
        QTest::newRow("singular to plural") << "perro" << QStringList{"perros"} << QList<Entry>{{"perros", 2}};
        // Dropping only the s would give "carpe", which is not in the dictionary, so this row
        // depends on the whole "es" being taken off.
        QTest::newRow("es ending") << "carpes" << QStringList{"carp"} << QList<Entry>{{"carp", 2}};
        // Taking off "es" would give "calc", which is in the dictionary. The empty list shows that
        // the rule leaves words in "ces" alone.
        QTest::newRow("ces has no ending") << "calces" << QStringList{"calc"} << QList<Entry>{};
        // "nv" against "mb" changes two letters in one step and gets rank 1, while the pair in the
        // next row gets rank 2.
        QTest::newRow("first group pair") << "envarcar" << QStringList{"embarcar"} << QList<Entry>{{"embarcar", 1}};
        QTest::newRow("second group pair") << "baca" << QStringList{"vaca"} << QList<Entry>{{"vaca", 2}};
        QTest::newRow("overlapping occurrences") << "rrr" << QStringList{"rrrr"} << QList<Entry>{{"rrrr", 1}};
        QTest::newRow("transposition") << "csaa" << QStringList{"casa"} << QList<Entry>{{"casa", 1}};
        // Removing either of the last two letters gives "casa", yet it is listed once.
        QTest::newRow("deletion") << "casaa" << QStringList{"casa"} << QList<Entry>{{"casa", 2}};
        QTest::newRow("h before a vowel") << "ola" << QStringList{"hola"} << QList<Entry>{{"hola", 2}};
        QTest::newRow("h dropped") << "hueco" << QStringList{"ueco"} << QList<Entry>{{"ueco", 2}};
        QTest::newRow("h inside") << "aora" << QStringList{"ahora"} << QList<Entry>{{"ahora", 2}};
        // The accent is stripped from the word first, so this candidate needs both the p and the
        // accent put in.
        QTest::newRow("p before s") << "sicología" << QStringList{"psicología"} << QList<Entry>{{"psicología", 1}};
        QTest::newRow("de to des") << "deacuerdo" << QStringList{"desacuerdo"} << QList<Entry>{{"desacuerdo", 2}};
        QTest::newRow("pseudo") << "pseudonimo" << QStringList{"seudónimo"} << QList<Entry>{{"seudónimo", 2}};
        // Deleting the b would give "oscuro" rank 2, as in the deletion row. The expected 1 shows
        // that another rule made it earlier and that the repeat did not change its rank.
        QTest::newRow("made twice keeps the first rank")
            << "obscuro" << QStringList{"oscuro"} << QList<Entry>{{"oscuro", 1}};
        // Two letters: no transposition, deletion or ending (one letter would always be known).
        QTest::newRow("two letters") << "ab" << QStringList{"ba", "abs"} << QList<Entry>{};
    }
    void candidateRules()
    {
        QFETCH(QString, word);
        QFETCH(QStringList, dictionary);
        QFETCH(QList<Entry>, expected);
        // The whole list is compared, so an extra candidate fails the row just as a missing one
        // does.
        QCOMPARE(candidates(word, dictionary), expected);
        // MakeCandidates leaves CurrentWord without its accents, so code that still needs the word
        // as typed must take it from elsewhere.
        QCOMPARE(Spell().CurrentWord, RemoveAccents(word));
    }

    // The personal file has to be written before candidates() loads the dictionaries. "hocico" is
    // not in the main dictionary given, so it can come only from that file, and the h rule gives
    // it rank 2 as usual.
    void personalWordsAreCandidatesToo()
    {
        WriteFile(AppFolder() + QStringLiteral("PERSONAL.DIC"), "hocico\r\n");
        QCOMPARE(candidates(QStringLiteral("ocico"), {QStringLiteral("casa")}), (QList<Entry>{{"hocico", 2}}));
    }

    void searchShowsTheBestInTheWordsCase_data()
    {
        QTest::addColumn<QString>("original");
        QTest::addColumn<int>("pattern"); // 0 lower, 1 first capital, 2 all capitals
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("box");
        QTest::newRow("lower") << "cancion" << 0 << QStringList{"canción", "cansión"} << "canción";
        QTest::newRow("capitalised") << "Cancion" << 1 << QStringList{"Canción", "Cansión"} << "Canción";
        QTest::newRow("capitals") << "CANCION" << 2 << QStringList{"CANCIÓN", "CANSIÓN"} << "CANCIÓN";
    }
    void searchShowsTheBestInTheWordsCase()
    {
        QFETCH(QString, original);
        QFETCH(int, pattern);
        QFETCH(QStringList, items);
        QFETCH(QString, box);
        LoadInstalled({QStringLiteral("canción"), QStringLiteral("cansión"), QStringLiteral("perro")});
        setCase(pattern == 2, pattern == 1, false);
        Spell().OriginalWord = original;
        // CurrentWord is in lower case whatever the pattern. The flags alone tell the search how
        // the suggestions are to be written.
        Spell().CurrentWord = QStringLiteral("cancion");
        const SuggestionView view = SearchSuggestions();
        QCOMPARE(view.items, items);
        QCOMPARE(view.boxText, box);
        QVERIFY(!view.search);
        QVERIFY(view.ignore && view.ignoreAll && view.change && view.changeAll && view.add);
        // Only the words shown are converted. The word being searched stays in lower case.
        QCOMPARE(Spell().CurrentWord, QStringLiteral("cancion"));
    }

    // The list in order of closeness to the word typed: the rules' own first choices stay
    // first; on a tie the word that keeps the accents typed, then the longer word; every word
    // one edit away joins, a letter missing at the start included.
    void closestFirst_data()
    {
        QTest::addColumn<QStringList>("dictionary");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("one accent") << QStringList{"canción", "cansión"} << "cancion" << QStringList{"canción", "cansión"};
        QTest::newRow("first group pair") << QStringList{"embarcar", "envasar"} << "envarcar" << QStringList{"embarcar", "envasar"};
        // "cosa" scores 0.75 against "csaa" but is two edits away, one letter in and one out, and
        // it is not listed.
        QTest::newRow("transposition") << QStringList{"casa", "cosa"} << "csaa" << QStringList{"casa"};
        // "hola" adds a letter and "ola" changes one, so both are one edit away. "hola" scores 6 /
        // 7 and "ola" 4 / 6.
        QTest::newRow("h before a vowel") << QStringList{"hola", "ola"} << "hla" << QStringList{"hola", "ola"};
        // Similarity alone would reverse this order: "bita" scores 8 / 9 against "bista" and
        // "vista" only 8 / 10. The confusion of b and v has to weigh more than the score.
        QTest::newRow("b for v before a shorter word") << QStringList{"bita", "vista"} << "bista"
                                                       << QStringList{"vista", "bita"};
        // Here too the shorter word has the better score, 8 / 9 for "lata" and at most 0.8 for
        // "falta", but the swap of neighbours comes first.
        QTest::newRow("swap before a shorter word") << QStringList{"falta", "lata"} << "flata"
                                                    << QStringList{"falta", "lata"};
        QTest::newRow("the accent typed kept") << QStringList{"llego", "llegó"} << "yegó"
                                               << QStringList{"llegó", "llego"};
        // "gatos" and "gato" are both one edit from "gatoa", and the longer goes first although
        // "gato" has the higher similarity. "pato" is two edits away and does not appear.
        QTest::newRow("longer on a tie") << QStringList{"gato", "gatos", "pato"} << "gatoa"
                                         << QStringList{"gatos", "gato"};
        QTest::newRow("missing first letter") << QStringList{"compone", "zorro"} << "ompone" << QStringList{"compone"};
        QTest::newRow("missing second letter") << QStringList{"compone", "zorro"} << "cmpone" << QStringList{"compone"};
    }
    void closestFirst()
    {
        QFETCH(QStringList, dictionary);
        QFETCH(QString, typed);
        QFETCH(QStringList, items);
        // Sorting here lets a row name its words in any order.
        dictionary.sort();
        LoadInstalled(dictionary);
        setCase(false, false, false);
        Spell().CurrentWord = Spell().OriginalWord = typed;
        const SuggestionView view = SearchSuggestions();
        QCOMPARE(view.items, items);
        QCOMPARE(view.boxText, items.first());
    }

    void noSuggestion_data()
    {
        QTest::addColumn<QString>("original");
        QTest::addColumn<int>("pattern"); // 0 lower, 1 first capital, 2 all capitals, 3 mixed
        QTest::addColumn<QString>("box");
        QTest::newRow("lower") << "xqzw" << 0 << "xqzw";
        QTest::newRow("capitals") << "XQZW" << 2 << "XQZW";
        // The lower-case word and the flags cannot tell which letters were capitals, so for a
        // mixed word the box has to take its text from OriginalWord.
        QTest::newRow("mixed shows the word as written") << "xQzW" << 3 << "xQzW";
    }
    void noSuggestion()
    {
        QFETCH(QString, original);
        QFETCH(int, pattern);
        QFETCH(QString, box);
        LoadInstalled({QStringLiteral("casa")});
        setCase(pattern == 2, pattern == 1, pattern == 3);
        Spell().OriginalWord = original;
        Spell().CurrentWord = QStringLiteral("xqzw");
        const SuggestionView view = SearchSuggestions();
        // The list is not empty when nothing is found: it holds this message as its one item. That
        // is why the change buttons must be off, or the message could be taken for a replacement.
        QCOMPARE(view.items, QStringList{"No hay sugerencia"});
        QCOMPARE(view.boxText, box);
        QVERIFY(!view.search && !view.change && !view.changeAll);
        QVERIFY(view.ignore && view.ignoreAll && view.add);
    }

    // The main dictionary scan: words of the block that share the first letters, compared
    // strictly above the threshold by length.
    void similarWordsOfTheMainDictionary()
    {
        // Against "casq" only "casa" passes 0.74, with 3 letters matched and 6 / 8 = 0.75.
        // "casona" gets 6 / 10, and "cosa", "caza" and "cama" get 4 / 8.
        LoadInstalled({"casa", "cosa", "caza", "casona", "cascabel", "cama", "cesta", "cuna", "pero"});
        setList({});
        Spell().CurrentWord = QStringLiteral("casq");
        // The scan is called directly, so WordLength has to be set by hand. "casi" further down
        // also has four letters, so the value still fits.
        Spell().WordLength = 4;
        SearchSimilarInMainDic(0.74f);
        QCOMPARE(words(), (QStringList{"casa"}));
        // casa/casi is exactly 0.75: not above 0.75.
        setList({});
        Spell().CurrentWord = QStringLiteral("casi");
        SearchSimilarInMainDic(0.75f);
        QVERIFY(!words().contains("casa"));
        // The list is not cleared before this second scan. "casa" was shown to be absent just
        // above, so it must come from this call.
        SearchSimilarInMainDic(0.74f);
        QVERIFY(words().contains("casa"));
    }

    void thinning_data()
    {
        QTest::addColumn<QList<Entry>>("list");
        QTest::addColumn<float>("threshold");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<float>("finalThreshold");
        // Word "abcdefghij": abcdefghix 0.9, abcdefghxy 0.8, abcdefgxyz 0.7, abcdxxxxxx 0.4.
        QTest::newRow("rank 1 always, rank 3 at the threshold")
            << QList<Entry>{{"abcdxxxxxx", 1}, {"abcdefghxy", 3}, {"abcdefgxyz", 3}} << 0.8f
            << QStringList{"abcdxxxxxx", "abcdefghxy"} << 0.8f;
        // Rank 2 needs only 0.8 - 0.15 = 0.65, so 0.7 stays and 0.4 goes. Rank 3 needs the full
        // 0.8, which 0.9 passes.
        QTest::newRow("rank 2 at threshold less 0.15")
            << QList<Entry>{{"abcdefgxyz", 2}, {"abcdefghix", 3}, {"abcdxxxxxx", 2}} << 0.8f
            << QStringList{"abcdefgxyz", "abcdefghix"} << 0.8f;
        // 0.85 widened to double is above 0.85, so 0.7 misses 0.85 - 0.15.
        QTest::newRow("rank 2 threshold widened from single")
            << QList<Entry>{{"abcdefgxyz", 2}, {"abcdefghix", 3}, {"abcdefghiy", 3}} << 0.85f
            << QStringList{"abcdefghix", "abcdefghiy"} << 0.85f;
        // Only the first word passes 0.85. A single survivor is not accepted as a result, so the
        // whole list stays, including words far below the threshold.
        QTest::newRow("one kept leaves the list")
            << QList<Entry>{{"abcdefghix", 3}, {"abcdxxxxxx", 3}, {"abcdefgxyz", 3}} << 0.85f
            << QStringList{"abcdefghix", "abcdxxxxxx", "abcdefgxyz"} << 0.85f;
        QList<Entry> thirteen;
        // The first two words share seven letters with "abcdefghij" and score 0.7; the other
        // eleven score 0.3 or less. Nothing passes 0.75, and the retry at 0.7 keeps just those
        // two.
        for (int i = 0; i < 13; ++i)
            thirteen.append({i < 2 ? QStringLiteral("abcdefgxy%1").arg(QChar(u'a' + i)) : QStringLiteral("abxxxxxxx%1").arg(QChar(u'a' + i)), 3});
        QTest::newRow("nothing kept from over 9 retries lower")
            << thirteen << 0.75f << QStringList{"abcdefgxya", "abcdefgxyb"} << 0.7f;
    }
    void thinning()
    {
        QFETCH(QList<Entry>, list);
        QFETCH(float, threshold);
        QFETCH(QStringList, kept);
        QFETCH(float, finalThreshold);
        setList(list);
        // The thinning compares with SuggestionWord, not with CurrentWord, so this is the field to
        // set before calling it.
        Spell().SuggestionWord = QStringLiteral("abcdefghij");
        // The threshold goes in by reference and comes back as the value last used, which the
        // retry row expects to be lower than the one given.
        FilterSuggestions(threshold);
        QCOMPARE(words(), kept);
        QCOMPARE(threshold, finalThreshold);
    }

    // Scores 50 (rank 2), 60 (rank 1), 70 (rank 2): a higher score with a higher rank number
    // does not replace the best.
    void bestSuggestion()
    {
        setList({{"abcdexxxxx", 2}, {"abcdefxxxx", 1}, {"abcdefgxxx", 2}});
        Spell().CurrentWord = QStringLiteral("abcdefghij");
        QCOMPARE(BestSuggestion(), QStringLiteral("abcdefxxxx"));
        // With equal ranks the higher score wins, so 70 replaces 50. The second 70 does not
        // replace the first: on a tie the earlier word stays.
        setList({{"abcdexxxxx", 2}, {"abcdefgxxx", 2}, {"abcdefgyyy", 2}});
        QCOMPARE(BestSuggestion(), QStringLiteral("abcdefgxxx"));
    }

    // Over 12 suggestions are thinned at 0.75, and when more than 6 stay, at 0.83; 12 are not.
    // Personal words like "abcdefh" score 0.857 against "abcdefg", like "abcdefhh" 0.8.
    void longListsAreThinned_data()
    {
        QTest::addColumn<int>("close");
        QTest::addColumn<int>("farther");
        QTest::addColumn<int>("shown");
        // All 13 pass 0.75, which is more than 6, so the pass at 0.83 follows: 0.857 stays, 0.8
        // goes, and 7 are left.
        QTest::newRow("13: both passes") << 7 << 6 << 7;
        QTest::newRow("12: none") << 7 << 5 << 12;
    }
    void longListsAreThinned()
    {
        QFETCH(int, close);
        QFETCH(int, farther);
        QFETCH(int, shown);
        QByteArray personal;
        // The endings run from h and, in the next loop, in doubled letters from p, so no word
        // repeats and none contains the final g of "abcdefg".
        for (int i = 0; i < close; ++i)
            personal += "abcdef" + QByteArray(1, char('h' + i)) + "\r\n";
        for (int i = 0; i < farther; ++i)
            personal += "abcdef" + QByteArray(2, char('p' + i)) + "\r\n";
        WriteFile(AppFolder() + QStringLiteral("PERSONAL.DIC"), personal);
        // The personal file must exist before this load. The only main word shares no letter with
        // the search, so every suggestion comes from the personal file.
        LoadInstalled({QStringLiteral("zzz")});
        Spell().CurrentWord = Spell().OriginalWord = QStringLiteral("abcdefg");
        const SuggestionView view = SearchSuggestions();
        QCOMPARE(view.items.size(), shown);
        QCOMPARE(view.boxText, QStringLiteral("abcdefh"));
    }

    // Scores are rounded half to even: 12.5 is 12, so a later 13.3 (13) is better; rounded half
    // up both would be 13 and the first would stay.
    void scoresRoundHalfToEven()
    {
        // Each word shares only the "a" with the current one: 2 / 16 is 12.5 per cent and 2 / 15
        // is 13.3.
        setList({{"azzzzzzz", 1}, {"azzzzzz", 1}});
        Spell().CurrentWord = QStringLiteral("abcdefgh");
        QCOMPARE(BestSuggestion(), QStringLiteral("azzzzzz"));
    }

    void fullListBeepsOnce()
    {
        // The beep has to be allowed before the list fills up, since it comes from inside
        // AddSuggestion.
        mirvotest::boxes().allowBeeps();
        setList({});
        // Words w0 to w1023 fill the 1024 places, and the last six find the list full. Together
        // they may beep only once.
        for (int i = 0; i < 1030; ++i)
            AddSuggestion(QStringLiteral("w%1").arg(i), 3);
        // A word already in the list, added when the list is full: it must neither change the
        // count nor add a beep.
        AddSuggestion(QStringLiteral("w0"), 1);
        QCOMPARE(Spell().SuggestionCount, 1024);
        // Places count from 1 and the words from 0, so the last place holds w1023.
        QCOMPARE(Spell().Suggestions[1024], QStringLiteral("w1023"));
        int beeps = 0;
        for (const RecordedBox& box : mirvotest::boxes().shown())
            beeps += box.kind == RecordedBox::Beep;
        QCOMPARE(beeps, 1);
    }

    void caseConversion_data()
    {
        QTest::addColumn<int>("pattern");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("converted");
        QTest::newRow("capitals by the code page") << 2 << "ñandú" << "ÑANDÚ";
        // Only the first letter is changed, so the rest must already be in lower case for a proper
        // result.
        QTest::newRow("first capital keeps the rest") << 1 << "ñandú" << "Ñandú";
        QTest::newRow("lower") << 0 << "ÑANDÚ" << "ñandú";
    }
    void caseConversion()
    {
        QFETCH(int, pattern);
        QFETCH(QString, word);
        QFETCH(QString, converted);
        setCase(pattern == 2, pattern == 1, false);
        QCOMPARE(ConvertTypeOfWord(word), converted);
    }

    void confusionPairs()
    {
        // The pairs are numbered from 1, so 92 is both the count and the last valid index. The
        // rows below pin pairs by number, and inserting or moving one shifts them.
        QCOMPARE(ApproxPairCount(), 92);
        QCOMPARE(ApproxFind(13) + ApproxReplace(13), QStringLiteral("gugü"));
        QCOMPARE(ApproxFind(53) + ApproxReplace(53), QStringLiteral("quk"));
        QCOMPARE(ApproxFind(54) + ApproxReplace(54), QStringLiteral("iy"));
        QCOMPARE(ApproxFind(92) + ApproxReplace(92), QStringLiteral("uo"));
    }
};

MIRVO_TEST_CLASS(TstSuggestions)
#include "tst_suggestions.moc"
