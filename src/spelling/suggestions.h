#pragma once
// Suggestions for a misspelt word: candidate spellings made by fixed rules (Spanish letter
// confusions, word beginnings, an inserted "h", transpositions, deletions, singular and
// plural), each also tried with one acute accent, kept when either dictionary knows them;
// then words of the main and personal dictionaries similar enough by the Ratcliff/Obershelp
// measure. Long lists are thinned by similarity; then every word one edit away joins, and the
// list is ordered by closeness to the word typed, the closest first (the box's text).
//
// The list lives in Spell().Suggestions / SuggestionRank (1-based) and SuggestionCount.
// Ranks: 1 first-group rule, 2 second-group rule, 3 similar dictionary word.
#include <QString>
#include <QStringList>
#include <cstdint>

// What the spelling dialog shows after a search: the box's items and text (all in the case
// pattern of the misspelt word) and which keys are enabled.
struct SuggestionView {
    QStringList items;  // "No hay sugerencia" alone when there is none
    QString boxText;    // selected whole
    bool search = false;
    bool ignore = false;
    bool ignoreAll = false;
    bool change = false;
    bool changeAll = false;
    bool add = false;
};

// Searches suggestions for Spell().CurrentWord (lower case; OriginalWord and the case flags
// set by the check). CurrentWord is given back unchanged. The dialog empties its box and lets
// it repaint before the search.
SuggestionView SearchSuggestions();

// The confusion pairs (92): find and replace texts, 1-based; 1..53 the first group.
void SetApproxPairs();
int ApproxPairCount();
QString ApproxFind(int i);
QString ApproxReplace(int i);

// The steps of the search, on Spell().CurrentWord and the list.
void MakeCandidates();
void TryCandidate(int rank);
void TryAccents(int rank);
void AddSuggestion(const QString& word, int rank);
void SearchSimilarWords();
void SearchSimilarInMainDic(float threshold);
void FilterSuggestions(float& threshold);
QString BestSuggestion();
// Adds the words of either dictionary one edit away from Spell().CurrentWord (a letter missing,
// one extra, one wrong, two neighbours swapped), rank 3.
void AddOneEditWords();
// Orders the list by closeness to the word searched (SuggestionWord): a weighted edit distance
// in which an accent, n for ñ, a silent h and the letters Spanish spelling confuses (b v, c s z,
// ll y, g j, ...) cost less than other slips; on a tie the word that keeps the accents typed,
// then the longer word. The first five hold a word one edit away when there is one.
void OrderByCloseness();
// One letter missing, one extra, one wrong or two neighbours swapped (exact comparison).
bool OneEditApart(const QString& a, const QString& b);

// The word in the case pattern of the misspelt word: all capitals, first capital or lower
// case (Windows-1252 case tables).
QString ConvertTypeOfWord(const QString& word);
// Lower-case accented vowels (á à ä é è ë í ì ï ó ò ö ú ù ü) to plain ones; ñ stays.
QString RemoveAccents(const QString& word);
// 2 * matched characters / total length, upper case ignored; 1 for equal words, 0 when one
// is empty.
double WordSimilarity(const QString& a, const QString& b);
