/*
 * Builds the suggestion list for an unknown word. SearchSuggestions drives it: MakeCandidates
 * applies spelling rules to the word without accents, SearchSimilarWords scans the dictionaries
 * for look-alikes, FilterSuggestions thins a long list, AddOneEditWords adds words one edit away
 * and OrderByCloseness sorts the result. The steps share Spell(): the main dictionary lookup reads
 * its word from CurrentWord, so testing candidates overwrites it and a word has to be put back
 * before the next step. Suggestions and SuggestionRank run in parallel from index 1, and a lower
 * rank marks a stronger source.
 */
#include "spelling/suggestions.h"

#include "platform/sys/cp1252.h"
#include "platform/ui/boxes.h"
#include "spelling/auxdic.h"
#include "spelling/maindic.h"
#include "spelling/spellstate.h"
#include "spelling/wordletters.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {
// One rule in one direction; a confusion that works both ways needs two rows, as b and v have.
struct ApproxPair {
    const char* find;
    const char* replace;
};

// Letter groups that Spanish spelling confuses: an occurrence of find may stand for replace.
const ApproxPair kPairs[] = {
    {"nv", "mb"}, {"mv", "nv"}, {"mb", "nv"}, {"nb", "mb"},   {"vb", "bv"}, {"np", "mp"},  {"ge", "je"},
    {"je", "ge"}, {"gi", "ji"}, {"ji", "gi"}, {"g", "gu"},    {"bs", "s"},  {"gu", "gü"},  {"gü", "gu"},
    {"y", "ll"},  {"ll", "y"},  {"r", "rr"},  {"si", "psi"},  {"ce", "ze"}, {"ze", "ce"},  {"si", "ci"},
    {"ci", "si"}, {"ci", "zi"}, {"zi", "ci"}, {"se", "ce"},   {"ce", "se"}, {"xe", "ce"},  {"xi", "ci"},
    {"k", "qu"},  {"ka", "ca"}, {"ko", "co"}, {"ku", "cu"},   {"ca", "ka"}, {"co", "ko"},  {"cu", "ku"},
    {"cc", "x"},  {"o", "oo"},  {"e", "ee"},  {"s", "sc"},    {"c", "sc"},  {"c", "cc"},   {"cs", "cc"},
    {"m", "nm"},  {"sc", "c"},  {"sc", "s"},  {"cs", "x"},    {"x", "xc"},  {"c", "xc"},   {"s", "es"},
    {"s", "ns"},  {"ns", "s"},  {"gu", "g"},  {"qu", "k"},
    // Second group.
    {"i", "y"},   {"y", "i"},   {"b", "v"},   {"v", "b"},     {"z", "s"},   {"s", "z"},    {"c", "x"},
    {"s", "x"},   {"x", "s"},   {"m", "n"},   {"n", "m"},     {"n", "ñ"},   {"ñ", "n"},    {"q", "c"},
    {"l", "i"},   {"i", "l"},   {"j", "x"},   {"x", "j"},     {"h", "j"},   {"a", "e"},    {"e", "a"},
    {"a", "i"},   {"i", "a"},   {"a", "o"},   {"o", "a"},     {"a", "u"},   {"u", "a"},    {"e", "i"},
    {"i", "e"},   {"e", "o"},   {"o", "e"},   {"e", "u"},     {"u", "e"},   {"i", "o"},    {"o", "i"},
    {"i", "u"},   {"u", "i"},   {"o", "u"},   {"u", "o"},
};
// Rows up to this number give rank 1, which FilterSuggestions keeps whatever the similarity; later
// rows give rank 2. A row added to the first group must raise this number too, or the group's last
// row slips to rank 2.
constexpr int kFirstGroupPairs = 53;
constexpr int kPairCount = int(sizeof(kPairs) / sizeof(kPairs[0]));
static_assert(kPairCount == 92);

// The two strings match by index, i and í both at 2; TryAccents swaps letters through that index.
const QString kVowels = QStringLiteral("aeiou");
const QString kAccented = QStringLiteral("áéíóú");

QString pairText(const char* utf8) { return QString::fromUtf8(utf8); }

// Ratcliff/Obershelp: the longest common run (first by position in a, then in b), plus the
// matches on either side of it.
int countMatches(const unsigned char* a, int s1, int e1, const unsigned char* b, int s2, int e2)
{
    // Positions count from 1 and both ends are included. An empty range on either side ends the
    // recursion.
    if (s1 < 1 || s2 < 1 || s1 > e1 || s2 > e2) return 0;
    int best = 0, bestI = 0, bestJ = 0;
    for (int i = s1; i <= e1; ++i) {
        if (e1 - i + 1 <= best) break; // no longer run can start here
        for (int j = s2; j <= e2; ++j) {
            int k = 0;
            while (i + k <= e1 && j + k <= e2 && a[i + k - 1] == b[j + k - 1])
                ++k;
            if (k > best) {
                best = k;
                bestI = i;
                bestJ = j;
            }
        }
    }
    if (best == 0) return 0;
    // For "casa" and "caza" the longest run is "ca", 2 letters. Right of it "sa" and "za" share
    // "a", 1 more, and nothing is left of it, so the result is 3.
    return best + countMatches(a, bestI + best, e1, b, bestJ + best, e2) +
           countMatches(a, s1, bestI - 1, b, s2, bestJ - 1);
}

// Tests the candidate in CurrentWord with the rules' accents and puts w back.
void tryWord(const QString& candidate, int rank)
{
    if (candidate.isEmpty()) return;
    // CurrentWord still holds the candidate on return; MakeCandidates sets it back once, after its
    // last rule.
    Spell().CurrentWord = candidate;
    TryCandidate(rank);
    TryAccents(rank);
}

bool knownWord()
{
    // SearchMainDic takes its word from CurrentWord, so the candidate must be there first. The
    // personal dictionary is asked only when the main one fails.
    return SearchMainDic() == spell::Found || SearchAuxDic(Spell().CurrentWord) == spell::Found;
}

// The similarity as the scans compare it: rounded to single precision.
float singleSimilarity(const QString& a, const QString& b) { return static_cast<float>(WordSimilarity(a, b)); }

// Leaves two blank entries, the unused index 0 and index 1, so that index 1 exists even while the
// count is 0.
void resetList()
{
    SpellState& s = Spell();
    s.Suggestions = QStringList{QString(), QString()};
    s.SuggestionRank = QVector<int>{0, 0};
    s.SuggestionCount = 0;
}

// ---- Closeness: how far a suggestion lies from the word typed, in tenths of an edit ----

// Letters any one of which may stand at any place of a word one edit away.
const QString kEditLetters = QStringLiteral("abcdefghijklmnopqrstuvwxyzñáéíóúü");
constexpr int kEdit = 10;      // a letter missing, one extra or one wrong
constexpr int kSwap = 7;       // two neighbours swapped
constexpr int kConfused = 5;   // letters Spanish spelling confuses, a silent h
constexpr int kAccent = 3;     // an accent more or less, n for ñ

// Groups written alike, in either direction, at kConfused.
const std::pair<QString, QString> kConfusedGroups[] = {
    {"b", "v"},    {"s", "z"},    {"y", "i"},    {"x", "s"},    {"ce", "se"}, {"ci", "si"}, {"ce", "ze"},
    {"ci", "zi"},  {"ge", "je"},  {"gi", "ji"},  {"ca", "ka"},  {"co", "ko"}, {"cu", "ku"}, {"que", "ke"},
    {"qui", "ki"}, {"ll", "y"},   {"cc", "x"},   {"cs", "x"},   {"rr", "r"},  {"gu", "g"},  {"mb", "nb"},
    {"mp", "np"},  {"mb", "nv"},
};

// Accents are removed before the groups are compared, so í against y counts as i against y and
// costs 5. RemoveAccents leaves ñ alone, hence its own test. Groups of several letters cannot
// match here, because a and b hold one letter each.
int letterCost(QChar typed, QChar meant)
{
    if (typed == meant) return 0;
    const QString a = RemoveAccents(QString(typed)), b = RemoveAccents(QString(meant));
    if (a == b || (a + b == QStringLiteral("nñ")) || (a + b == QStringLiteral("ñn"))) return kAccent;
    for (const auto& [x, y] : kConfusedGroups)
        if ((a == x && b == y) || (a == y && b == x)) return kConfused;
    return kEdit;
}

int extraCost(QChar ch) { return ch == u'h' ? kConfused : kEdit; }

// Weighted edit distance (swaps of neighbours included) from typed to word, both in lower case.
int closeness(const QString& typed, const QString& word)
{
    const int n = int(typed.size()), m = int(word.size());
    // Cell (i, j) is the lowest cost of turning the first i letters typed into the first j of
    // word. Half of INT_MAX stands for "not reached" and leaves room to add a cost without
    // overflow.
    std::vector<int> d(size_t((n + 1) * (m + 1)), INT_MAX / 2);
    auto at = [&](int i, int j) -> int& { return d[size_t(i * (m + 1) + j)]; };
    auto lower = [](int& cell, int value) { cell = std::min(cell, value); };
    at(0, 0) = 0;
    // Each cell pushes its cost forward to cells further right or down, which are visited later,
    // so a cell is final when it is read. "ombre" reaches "hombre" for 5, the price of a silent h.
    for (int i = 0; i <= n; ++i) {
        for (int j = 0; j <= m; ++j) {
            const int here = at(i, j);
            if (i < n && j < m) lower(at(i + 1, j + 1), here + letterCost(typed[i], word[j]));
            if (i < n) lower(at(i + 1, j), here + extraCost(typed[i]));
            if (j < m) lower(at(i, j + 1), here + extraCost(word[j]));
            // "caas" for "casa" costs 7 this way, against 20 for two wrong letters.
            if (i + 1 < n && j + 1 < m && typed[i] == word[j + 1] && typed[i + 1] == word[j])
                lower(at(i + 2, j + 2), here + kSwap);
            for (const auto& [x, y] : kConfusedGroups) {
                // Pairs of single letters are already priced by letterCost.
                if (x.size() == 1 && y.size() == 1) continue;
                // Both directions are tried. "kerer" reaches "querer" for 5 through ke and que,
                // where letter by letter k to q and the missing u would cost 20. startsWith also
                // keeps the target cell inside the table.
                for (const auto& [p, q] : {std::pair{x, y}, std::pair{y, x}}) {
                    if (QStringView(typed).mid(i).startsWith(p) && QStringView(word).mid(j).startsWith(q))
                        lower(at(i + int(p.size()), j + int(q.size())), here + kConfused);
                }
            }
        }
    }
    return at(n, m);
}

} // namespace

// Skips the common beginning, then compares what follows. "caza" and "casa" differ at index 2 and
// agree after it; "caas" and "casa" agree once two neighbours are crossed; "cassa" and "casa"
// agree when one letter of the longer word is skipped. Equal words are not one edit apart.
bool OneEditApart(const QString& a, const QString& b)
{
    const qsizetype n = a.size(), m = b.size();
    if (std::abs(n - m) > 1 || a == b) return false;
    qsizetype i = 0;
    while (i < std::min(n, m) && a[i] == b[i])
        ++i;
    if (n == m) {
        if (a.mid(i + 1) == b.mid(i + 1)) return true;
        return i + 1 < n && a[i] == b[i + 1] && a[i + 1] == b[i] && a.mid(i + 2) == b.mid(i + 2);
    }
    return n > m ? a.mid(i + 1) == b.mid(i) : a.mid(i) == b.mid(i + 1);
}

namespace {
// Every accented letter typed is in the word.
bool keepsAccents(const QString& typed, const QString& word)
{
    // Only accented vowels and ü count, since RemoveAccents does not change ñ. The letter may
    // stand anywhere in word, not necessarily at the same place.
    for (QChar ch : typed)
        if (RemoveAccents(QString(ch)) != QString(ch) && !word.contains(ch)) return false;
    return true;
}
} // namespace

void SetApproxPairs() { Spell().ApproxPairsSet = true; }
int ApproxPairCount() { return kPairCount; }
// Rules are numbered from 1, so rule 1 is kPairs[0]. A number outside 1..92 gives an empty string.
QString ApproxFind(int i) { return i >= 1 && i <= kPairCount ? pairText(kPairs[i - 1].find) : QString(); }
QString ApproxReplace(int i) { return i >= 1 && i <= kPairCount ? pairText(kPairs[i - 1].replace) : QString(); }

QString RemoveAccents(const QString& word)
{
    // The strings match by position and must stay equally long. Only lower-case letters are
    // listed, and one letter replaces one, so the length of the word is kept; MakeCandidates
    // relies on that.
    static const QString from = QStringLiteral("áàäéèëíìïóòöúùü");
    static const QString to = QStringLiteral("aaaeeeiiiooouuu");
    QString out = word;
    for (QChar& ch : out) {
        const qsizetype k = from.indexOf(ch);
        if (k >= 0) ch = to.at(k);
    }
    return out;
}

// Gives 0 to 1, without regard to case: twice the matching letters over the letters of both words.
// "casa" and "caza" have 3 matches, 6 / 8 = 0.75. Two empty words count as equal; one empty word
// gives 0.
double WordSimilarity(const QString& a, const QString& b)
{
    const QString ua = UpperCase1252(a);
    const QString ub = UpperCase1252(b);
    if (ua == ub) return 1.0;
    if (a.isEmpty() || b.isEmpty()) return 0.0;
    const QByteArray ba = ToCp1252(ua);
    const QByteArray bb = ToCp1252(ub);
    const int matches = countMatches(reinterpret_cast<const unsigned char*>(ba.constData()), 1, int(ba.size()),
                                     reinterpret_cast<const unsigned char*>(bb.constData()), 1, int(bb.size()));
    return 2.0 * matches / double(ba.size() + bb.size());
}

// Uses the case flags of the questioned word, all capitals first. With "Caza" in question, "casa"
// becomes "Casa". A word with neither flag set comes out in lower case.
QString ConvertTypeOfWord(const QString& word)
{
    const SpellState& s = Spell();
    if (s.AllCapitals) return UpperCase1252(word);
    if (s.FirstCapital) return UpperCase1252(word.left(1)) + word.mid(1);
    return LowerCase1252(word);
}

void AddSuggestion(const QString& word, int rank)
{
    SpellState& s = Spell();
    if (s.SuggestionCount < spell::MaxSuggestions) {
        bool duplicate = false;
        // A repeated word keeps the rank it was first given, so the order in which the search
        // steps run decides it.
        for (int i = 1; i <= s.SuggestionCount && !duplicate; ++i)
            duplicate = s.Suggestions[i] == word;
        if (!duplicate) {
            ++s.SuggestionCount;
            while (s.Suggestions.size() <= s.SuggestionCount) {
                s.Suggestions.append(QString());
                s.SuggestionRank.append(0);
            }
            s.Suggestions[s.SuggestionCount] = word;
            s.SuggestionRank[s.SuggestionCount] = rank;
        }
        s.SuggestionsFullWarned = false;
    } else if (!s.SuggestionsFullWarned) {
        Beep();
        // Silences the beep for further words while the list is full; the flag is cleared by the
        // next call that finds room.
        s.SuggestionsFullWarned = true;
    }
}

void TryCandidate(int rank)
{
    if (knownWord()) AddSuggestion(Spell().CurrentWord, rank);
}

// Puts an accent on one plain vowel at a time and takes it off again before the next, so
// CurrentWord ends as it began. Letters already accented are passed over.
void TryAccents(int rank)
{
    SpellState& s = Spell();
    for (qsizetype i = 0; i < s.CurrentWord.size(); ++i) {
        const qsizetype vowel = kVowels.indexOf(s.CurrentWord.at(i));
        if (vowel < 0) continue;
        s.CurrentWord[i] = kAccented.at(vowel);
        if (knownWord()) AddSuggestion(s.CurrentWord, rank);
        s.CurrentWord[i] = kVowels.at(vowel);
    }
}

// Applies each rule on its own to the word without accents; tryWord then tries the result with
// each single accent. "kamion" becomes "camion" by the rule ka to ca, and TryAccents finds
// "camión", at rank 1.
void MakeCandidates()
{
    SpellState& s = Spell();
    // Equal to the length of w as well, so n can bound the indexes into w below.
    const qsizetype n = s.CurrentWord.size();
    const QString w = RemoveAccents(s.CurrentWord);
    tryWord(w, 1);
    for (int i = 1; i <= kPairCount; ++i) {
        const QString find = ApproxFind(i);
        const QString replace = ApproxReplace(i);
        const int rank = i <= kFirstGroupPairs ? 1 : 2;
        // Each occurrence is replaced alone, and the search goes on one letter later so that
        // overlapping ones are met. "canviar" gives "cambiar" with the first rule.
        for (qsizetype at = w.indexOf(find); at >= 0; at = w.indexOf(find, at + 1))
            tryWord(w.left(at) + replace + w.mid(at + find.size()), rank);
    }
    if (!w.isEmpty() && kVowels.contains(w.at(0))) tryWord(QStringLiteral("h") + w, 2);
    if (w.startsWith(u's')) tryWord(QStringLiteral("p") + w, 2);
    if (w.startsWith(QStringLiteral("de"))) tryWord(QStringLiteral("des") + w.mid(2), 2);
    if (w.startsWith(QStringLiteral("pseudo"))) tryWord(w.mid(1), 2);
    if (w.startsWith(u'h')) tryWord(w.mid(1), 2);
    // Covers an h left out inside the word: "almoada" gives "almohada".
    for (qsizetype k = 1; k < w.size(); ++k)
        if (kVowels.contains(w.at(k))) tryWord(w.left(k) + QStringLiteral("h") + w.mid(k), 2);
    if (n > 2) {
        for (qsizetype i = 0; i + 1 < n; ++i) {
            QString swapped = w;
            std::swap(swapped[i], swapped[i + 1]);
            tryWord(swapped, 1);
        }
        for (qsizetype i = 0; i < n; ++i)
            tryWord(w.left(i) + w.mid(i + 1), 2);
        // Words in "ces" are held back from the next branch, which would cut "voces" to "voc".
        if (w.endsWith(QStringLiteral("ces"))) {
        } else if (w.endsWith(QStringLiteral("es"))) {
            tryWord(w.left(n - 2), 2);
        } else if (w.endsWith(u's')) {
            tryWord(w.left(n - 1), 2);
        } else if (w.endsWith(u'o') || w.endsWith(u'e') || w.endsWith(u'a')) {
            tryWord(w + QStringLiteral("s"), 2);
        }
    }
    // The word without accents is left for SearchSimilarWords, whose scans compare against that
    // form.
    s.CurrentWord = w;
}

void SearchSimilarWords()
{
    SpellState& s = Spell();
    const QString w = s.CurrentWord;
    const int n = int(w.size());
    // Longer words must be more alike. At four letters the limit is 0.74, so "casa" and "caza"
    // with 0.75 just pass, while from seven letters on 0.78 is asked.
    const float mainThreshold = n <= 3 ? 0.65f : (n <= 6 ? 0.74f : 0.78f);
    const float auxThreshold = n <= 6 ? 0.6f : 0.7f;
    s.WordLength = n;
    SearchSimilarInMainDic(mainThreshold);
    s.CurrentWord = w;
    // Both word and length are set again before the second scan, so it starts from the same input
    // as the first.
    s.WordLength = n;
    SearchSimilarInAuxDic(auxThreshold);
    s.CurrentWord = w;
}

// Walks the word's dictionary block, where each word is stored as the letters it does not share
// with the one before. Bytes from 26 up are letters; a smaller byte d ends a word and says that
// the next one differs from letter d on. "casa", 4, "o", 3, "ta" therefore reads as casa, caso,
// cata. The descent looks for a starting place near the word, then the scan rebuilds and compares
// words from there.
void SearchSimilarInMainDic(float threshold)
{
    SpellState& s = Spell();
    const QString w = s.CurrentWord;
    const int n = s.WordLength;
    if (n < 2 || w.size() < n) return; // no second letter to descend by
    const QByteArray word = ToCp1252(w);
    if (GetDicBlock() == 0) return;
    const QByteArray& block = s.DicBlocks[s.DicBlockIndex];
    const auto* b = reinterpret_cast<const unsigned char*>(block.constData());
    const int length = int(block.size());
    auto at = [&](int p) -> int { return p >= 1 && p <= length ? b[p - 1] : -1; };
    // Out of range this gives -2 and at() gives -1, so two missing letters never compare equal.
    auto letter = [&](int depth) -> int { return depth >= 1 && depth <= n ? static_cast<unsigned char>(word[depth - 1]) : -2; };
    // Finds the entry that changes letter number depth to the word's own letter there; 0 when
    // there is none.
    auto findPair = [&](int from, int depth) {
        for (int p = std::max(from, 1); p + 1 <= length; ++p)
            if (b[p - 1] == depth && b[p] == letter(depth)) return p;
        return 0;
    };
    auto findByte = [&](int from, int value) {
        for (int p = std::max(from, 1); p <= length; ++p)
            if (b[p - 1] == value) return p;
        return 0;
    };

    // Descent to the first entry that follows the word's letters.
    int limit = length, bound = 0, depth = 2, next = 1, p = 0, scanFrom = 0;
    // Follows the word's letters down the block. On leaving, scanFrom is where letter number depth
    // of an entry stands, and the prefix taken from w supplies the depth - 1 letters before it;
    // the two must agree or the scan would build wrong words.
    for (;;) {
        const int start = next;
        const int stepDepth = depth;
        const int f = findPair(start, depth);
        if (f == 0) {
            scanFrom = start;
            break;
        }
        p = f + 1;
        bool again = false;
        if (p <= limit) {
            for (;;) {
                ++p;
                const int e = findByte(p, depth);
                // The next change at this depth ends the group of entries that share the letters
                // matched so far, so the limit can only shrink.
                if (e != 0 && e <= limit) limit = e;
                bound = limit;
                ++depth;
                if (depth >= n) break;
                if (letter(depth) == at(p)) continue;
                // Only the third letter is searched for again with findPair; from the fourth on,
                // the first mismatch fixes where the scan starts.
                if (depth >= 4 || p > bound) break;
                next = p;
                again = true;
                break;
            }
        }
        if (again) continue;
        if (p <= bound) {
            scanFrom = p;
        } else {
            // The match lay beyond its group, so the scan takes the place and depth from before
            // this step, which belong together.
            scanFrom = start;
            depth = stepDepth;
        }
        break;
    }

    // Scan forward to the last entry sharing the word's first two letters.
    QString prefix = w.left(depth - 1);
    const QString plain = w;
    for (int q = scanFrom;;) {
        QString x = prefix;
        while (q >= 1 && q <= length && b[q - 1] >= 26)
            x.append(Cp1252Char(b[q++ - 1]));
        int d = 0;
        if (q >= 1 && q <= length) d = b[q++ - 1];
        const int lx = int(x.size());
        // The length is checked first to spare the costly comparison. Words over three letters
        // accept 2 fewer to 3 more and ignore accents; shorter words accept the same length or one
        // more, and there an accent counts as a difference.
        if (n > 3) {
            if (lx >= n - 2 && lx <= n + 3 && singleSimilarity(plain, RemoveAccents(x)) > threshold)
                AddSuggestion(x, 3);
        } else if (lx >= n && lx <= n + 1 && singleSimilarity(plain, x) > threshold) {
            AddSuggestion(x, 3);
        }
        // A change at the second letter or earlier leaves the words that begin like this one. The
        // end of the block leaves d at 0 and stops here too.
        if (d <= 2) break;
        prefix = x.left(d - 1);
    }
}

// Drops weak entries from the list. Rank 1 stays, rank 2 gets 0.15 of leeway, and the rest must
// reach the threshold: at 0.75 a rule word passes with about 0.60, a scanned word needs 0.75. The
// caller's threshold is lowered when nothing passes.
void FilterSuggestions(float& threshold)
{
    SpellState& s = Spell();
    const QString w = RemoveAccents(s.SuggestionWord);
    QStringList words;
    QVector<int> ranks;
    for (int i = 1; i <= s.SuggestionCount; ++i) {
        const int rank = s.SuggestionRank[i];
        const QString entry = s.Suggestions[i];
        bool keep = rank == 1;
        if (rank == 2)
            keep = WordSimilarity(w, RemoveAccents(entry)) >= double(threshold) - 0.15;
        else if (rank != 1)
            keep = singleSimilarity(w, RemoveAccents(entry)) >= threshold;
        if (keep) {
            words.append(entry);
            ranks.append(rank);
        }
    }
    // More than nine entries and none good enough: try again 0.05 lower. Similarity is at least 0,
    // so the falling threshold lets something through in the end.
    if (words.isEmpty() && s.SuggestionCount > 9) {
        threshold = static_cast<float>(double(threshold) - 0.05);
        FilterSuggestions(threshold);
        return;
    }
    // With fewer than two survivors the list is left whole rather than cut to a single word or
    // none.
    if (words.size() >= 2) {
        s.Suggestions = QStringList{QString()} + words;
        s.SuggestionRank = QVector<int>{0} + ranks;
        s.SuggestionCount = int(words.size());
    }
}

QString BestSuggestion()
{
    const SpellState& s = Spell();
    const QString c = RemoveAccents(s.CurrentWord);
    int best = 1;
    double score = 0;
    for (int i = 1; i <= s.SuggestionCount; ++i) {
        const double v = std::nearbyint(WordSimilarity(c, RemoveAccents(s.Suggestions[i])) * 100.0);
        // A higher score wins only with a rank no worse than the best so far: a rank 3 word at 90
        // does not displace a rank 1 word at 80. Scores are whole percents, and on a tie the
        // earlier word stays.
        if (v > score && s.SuggestionRank[best] >= s.SuggestionRank[i]) {
            best = i;
            score = v;
        }
    }
    // value() gives an empty string when the list has no such entry.
    return s.Suggestions.value(best);
}

// Tests each word made by dropping, swapping, changing or inserting one letter, all at rank 3. The
// number of tests grows by about 66 per letter: a five-letter word makes up to 367, namely 5 + 4 +
// 160 + 198.
void AddOneEditWords()
{
    SpellState& s = Spell();
    const QString w = s.CurrentWord;
    const qsizetype n = w.size();
    const auto test = [&s](const QString& candidate) {
        s.CurrentWord = candidate;
        if (knownWord()) AddSuggestion(candidate, 3);
    };
    for (qsizetype i = 0; i < n; ++i)
        test(w.left(i) + w.mid(i + 1));
    for (qsizetype i = 0; i + 1 < n; ++i) {
        QString swapped = w;
        std::swap(swapped[i], swapped[i + 1]);
        // Swapping two equal letters gives the same word back.
        if (swapped != w) test(swapped);
    }
    for (qsizetype i = 0; i <= n; ++i) {
        for (QChar letter : kEditLetters) {
            if (i < n && letter != w[i]) {
                QString changed = w;
                changed[i] = letter;
                test(changed);
            }
            test(w.left(i) + letter + w.mid(i));
        }
    }
    s.CurrentWord = w;
}

// Sorts by cost to the word typed, then prefers words that keep its accents, then longer ones,
// then the lower rank. The sort is stable, so full ties stay in the order they were found.
void OrderByCloseness()
{
    SpellState& s = Spell();
    const QString typed = LowerCase1252(s.SuggestionWord);
    struct Item {
        QString word;
        int rank;
        int cost;
        bool keeps;
    };
    std::vector<Item> items;
    for (int i = 1; i <= s.SuggestionCount; ++i) {
        const QString word = s.Suggestions[i];
        const QString lower = LowerCase1252(word);
        items.push_back({word, s.SuggestionRank[i], closeness(typed, lower), keepsAccents(typed, lower)});
    }
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.cost != b.cost) return a.cost < b.cost;
        if (a.keeps != b.keeps) return a.keeps;
        if (a.word.size() != b.word.size()) return a.word.size() > b.word.size();
        return a.rank < b.rank;
    });
    // The first five hold a word one edit away when there is one.
    constexpr size_t kShown = 5;
    const auto oneEdit = [&](const Item& item) { return OneEditApart(typed, LowerCase1252(item.word)); };
    const size_t top = std::min(items.size(), kShown);
    if (std::none_of(items.begin(), items.begin() + top, oneEdit)) {
        const auto found = std::find_if(items.begin() + top, items.end(), oneEdit);
        // Moves the nearest such word to fifth place and shifts those between down by one: found
        // at index 8 it goes to 4, and 4..7 become 5..8. A list of five or fewer leaves found at
        // the end.
        if (found != items.end()) std::rotate(items.begin() + kShown - 1, found, found + 1);
    }
    for (int i = 1; i <= s.SuggestionCount; ++i) {
        s.Suggestions[i] = items[size_t(i - 1)].word;
        s.SuggestionRank[i] = items[size_t(i - 1)].rank;
    }
}

SuggestionView SearchSuggestions()
{
    SpellState& s = Spell();
    SuggestionView view;
    s.SuggestionWord = s.CurrentWord;
    resetList();
    MakeCandidates();
    SearchSimilarWords();
    // Only long lists are thinned, and a second, stricter pass follows if more than six words
    // remain. The threshold is set anew for it because the first pass may have lowered it.
    if (s.SuggestionCount > 12) {
        float threshold = 0.75f;
        FilterSuggestions(threshold);
        if (s.SuggestionCount > 6) {
            threshold = 0.83f;
            FilterSuggestions(threshold);
        }
    }
    // What users expect of a speller beside the rules: every word one edit away, and the list
    // in order of closeness to the word typed.
    s.CurrentWord = s.SuggestionWord;
    // Runs after the filter, so words one edit away are not thinned out, and starts from the word
    // with its accents, not the plain form the earlier steps used.
    AddOneEditWords();
    OrderByCloseness();
    for (int i = 1; i <= s.SuggestionCount; ++i)
        view.items.append(ConvertTypeOfWord(s.Suggestions[i]));
    // Puts the searched word back for the dialog, which may go on to use CurrentWord.
    s.CurrentWord = s.SuggestionWord;
    view.ignore = view.ignoreAll = view.add = true;
    if (s.SuggestionCount > 0 && !s.Suggestions[1].isEmpty()) {
        view.boxText = ConvertTypeOfWord(s.Suggestions[1]);
        view.change = view.changeAll = true;
    } else {
        // The notice is only a list item; the edit line gets the word itself. A mixed-case word is
        // shown as written, since ConvertTypeOfWord could lose its capitals.
        view.items.append(QStringLiteral("No hay sugerencia"));
        view.boxText = s.MixedCase ? s.OriginalWord : ConvertTypeOfWord(s.CurrentWord);
    }
    return view;
}
