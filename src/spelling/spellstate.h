#pragma once
// The spell checker's shared state: the words being decided, the dictionaries in memory and
// the suggestion list. One instance for the whole run (Spell()); the main dictionary and the
// personal dictionary stay loaded until the program ends.
//
// Lookups answer like the checker's 16-bit Booleans: 0 when the word is found or settled,
// True (-1) when it is not. NotFound/Found name the two values.
#include <QByteArray>
#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <cstdint>
#include <memory>

namespace spell {
constexpr std::int16_t Found = 0;
constexpr std::int16_t NotFound = -1;
constexpr int DicBlockCount = 306;
constexpr int MaxWordLength = 25;
constexpr int MaxSuggestions = 1024;
} // namespace spell

struct BlockWordIndex;
class QWidget;

struct SpellState {
    // The word being decided (lower case once the check loop has applied its case rules), the
    // word as written in the text and its case pattern.
    QString CurrentWord;
    QString OriginalWord;
    bool FirstCapital = false;
    bool AllCapitals = false;
    bool MixedCase = false;

    // Main dictionary: blocks 1..306 (index 0 unused), the signature read and whether a
    // dictionary is loaded. WordLength and DicBlockIndex are left by the last lookup.
    std::array<QByteArray, spell::DicBlockCount + 1> DicBlocks;
    QString DicSignature;
    bool DicLoaded = false;
    int WordLength = 0;
    int DicBlockIndex = 0;
    // The words of each block, decoded the first time the block is searched (maindic.cpp).
    std::array<std::shared_ptr<const BlockWordIndex>, spell::DicBlockCount + 1> DicIndexes;

    // Personal dictionary: entries 0..AuxDicLast, sorted, with the one-letter markers.
    // AuxDicOverflow keeps the items of a file beyond what the list takes, written back on save.
    QStringList AuxDic;
    int AuxDicLast = -1;
    QStringList AuxDicOverflow;
    // The items of the file that are no words (a digit, a hyphen): kept for the save, unread.
    QStringList AuxDicOddItems;
    // The words of the list as last read from or written to its file: what this run added or
    // took out since is told against it when the file, as stored then, is saved.
    QSet<QString> AuxDicFileWords;
    bool AuxDicLoaded = false;
    bool AuxDicSaved = false;
    int AuxDicFoundIndex = 0;
    QString AuxDicFileName;
    QString AuxDicPath;
    // A personal dictionary file was refused: it is never written over.
    bool AuxDicRejected = false;

    // Suggestions, 1-based (index 0 unused), at most 1024.
    QStringList Suggestions{QString()};
    QVector<int> SuggestionRank{0};
    int SuggestionCount = 0;
    bool SuggestionsFullWarned = false;
    QString SuggestionWord;
    bool ApproxPairsSet = false;

    // The check run (spellcheck.h). Positions are 1-based in Prog().WorkText, the copy of the
    // checked box's text: ScanPos where the next word is looked for, ScanEnd where the scan
    // stops, WordStartPos the first letter of the current word.
    QPointer<QWidget> SpellForm;
    QPointer<QWidget> CheckedBox;
    int ScanPos = 1;
    int ScanEnd = 0;
    int WordStartPos = 1;
    bool SelectionOnly = false;
    std::int16_t LookupResult = 0;
    QDateTime SpellStartTime;
    // Where the spelling dialog opens (twips), kept from one word to the next of a check.
    int DialogTop = 0;
    int DialogLeft = 0;

    // The word memory of the run: words as written (1..MemCount, sorted by character code
    // between the sentinels "" and 26 times "ü") and, at the same index, their replacements
    // (a word only to be ignored has itself). MemIndex is left by SearchMemoryList.
    QStringList MemWords;
    QStringList MemReplace;
    int MemCount = 0;
    int MemIndex = 0;
    bool MemFullWarned = false;
};

SpellState& Spell();
// Back to the state at program start: nothing loaded (tests).
void ResetSpellState();
