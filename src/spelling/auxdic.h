#pragma once
// The personal dictionary PERSONAL.DIC: the user's own words, one per line (Windows-1252,
// CR LF), loaded on the first check, grown by the spelling dialog's add button and written
// back when the main window unloads. In memory (Spell().AuxDic) it is one sorted list in
// which the 27 letters "a".."z" with "ñ" stand as markers before the words of their initial.
//
// Order (AuxDicCompare): letter case ignored; accents count only between words that are
// otherwise equal; ñ sorts between n and o. So "ábaco" lies between "a" and "b" and "ñandú"
// between "ñ" and "o", whatever locale is installed.
//
// A file that is refused (an item over 25 characters, or mostly items that are no words among
// ten drawn at random) or cannot be read is never written over: the words added meanwhile go
// to "<name>-nuevo.DIC" beside it, which is read back the next time the file is refused and
// joins the file once it is accepted again. The odd items of an accepted file (a digit, a
// hyphen) are left out of the list and written back as they were.
#include <QString>
#include <QStringList>
#include <cstdint>

constexpr int AuxDicMaxItems = 32700;

// -1, 0 or 1 as a sorts before, with or after b.
int AuxDicCompare(const QString& a, const QString& b);

// Writes "Personal.dic" with the letters a to z in the program folder.
void MakeFilePersonalDic();
// Loads PERSONAL.DIC from the program folder (asking with the file dialog when it is not
// there). Leaves AuxDicLoaded True and the list sorted with its markers, or shows why the
// file was refused.
void LoadAuxDic();
// Adds Spell().CurrentWord unless the main dictionary knows it (full list and overlong words
// get their messages).
void AddToAuxDic();
// Writes the list to AuxDicPath, joined with that file as stored at that moment: the words this
// run added or took out change it, another workstation's words stay (the file is replaced only
// once the new one is complete). The list then holds the file's words.
void SaveAuxDic();
// Writes the list when it is loaded and changed since it was read or written.
void SaveAuxDicIfChanged();
// spell::Found when the list holds word (case ignored; an empty word counts as found);
// AuxDicFoundIndex is its index.
std::int16_t SearchAuxDic(const QString& word);
// Shell sort of entries 0..AuxDicLast.
void SortAuxDic();
// Similar words of the personal dictionary for Spell().CurrentWord (suggestions.h).
void SearchSimilarInAuxDic(float threshold);

// The name of the file that takes the words added while `path` is refused.
QString AuxDicSidePath(const QString& path);
