#pragma once
// The spell checker's engine, for the check run and the spelling dialog built on it.
//
// Before a check:  LoadDictionaries(); then Spell().DicLoaded tells whether a check may run
//                  (the main dictionary was found and accepted; the personal one is loaded too).
// For each word:   Spell().CurrentWord = the word as written; SearchMainDic() == spell::Found
//                  accepts it. Otherwise, with the case pattern set (OriginalWord, FirstCapital,
//                  AllCapitals, MixedCase) and CurrentWord in lower case (LowerCase1252):
//                  SearchMainDic(), then SearchAuxDic(CurrentWord); a word over 25 letters
//                  (Spell().WordLength) is never questioned.
// In the dialog:   SearchSuggestions() gives the box's items, its text and the keys' states;
//                  AddToAuxDic() adds CurrentWord to the personal dictionary;
//                  ConvertTypeOfWord() gives a replacement the case pattern of the word.
// At the unload:   SaveAuxDicIfChanged() (the main window calls it).
//
// Words are stored and compared as Windows-1252 bytes; letters and case come from
// wordletters.h (IsSpellLetter is the check's word scan letter set).
#include "spelling/auxdic.h"
#include "spelling/maindic.h"
#include "spelling/spellstate.h"
#include "spelling/suggestions.h"
#include "spelling/wordletters.h"
