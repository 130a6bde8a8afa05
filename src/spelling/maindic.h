#pragma once
// The main dictionary DICCIONA.CMP: its loader and the lookup of one word (layout in
// dicblocks.h). Loaded once per run by LoadDictionaries; kept in Spell().DicBlocks.
#include <QByteArray>
#include <QString>
#include <cstdint>

// Makes sure the confusion pairs, the main dictionary and the personal dictionary are in
// memory before a check. Afterwards Spell().DicLoaded tells whether a check may run; a
// missing or refused dictionary is tried again at the next call.
void LoadDictionaries();

// Reads DICCIONA.CMP from the program folder (asking for it with the file dialog when it is
// not there) and fills the blocks, the signature and DicLoaded. A cancelled dialog loads
// nothing and shows nothing; a chosen file that is gone shows "No Existe ese archivo"; a
// stream that does not decompress to the size in its header, or a wrong signature, shows
// the corruption message; other failures go to ShowError. Body that ends before block 306:
// the error is reported, the blocks read so far stay and DicLoaded is True.
void LoadMainDictionary();

// Sets DicLoaded from the signature text; a wrong one shows the corruption message.
void CheckDicSignature(const QString& signature);

// One character per byte, each the Windows-1252 character of its code.
QString BytesToText(const QByteArray& bytes);

// The block (0..306) of Spell().CurrentWord, also left in DicBlockIndex.
int GetDicBlock();

// Looks Spell().CurrentWord up as it stands (letter case included): spell::Found (0) when
// found (words under 2 letters always are), spell::NotFound otherwise. Leaves WordLength and
// DicBlockIndex.
std::int16_t SearchMainDic();

// The walk of one block's data for a Windows-1252 word, entry by entry as stored: true when
// the block holds the word. Never reads outside the block. SearchMainDic walks only blocks
// that are not well formed (entries out of order or badly coded); the others it searches
// through an index of their words made at their first lookup, which answers the same.
bool BlockHoldsWord(const QByteArray& block, const QByteArray& word);

// Whether SearchMainDic uses the block indexes (the default) or walks every block (tests
// compare the two).
void UseBlockIndexes(bool use);
