#pragma once
// The spell check of a text box or rich-text box: the scan word by word from the word at the
// caret (or over the selection), the case rules, the word memory of the run and the end of a
// check (caret, light cyan box, the time it took). Each word that neither dictionary nor the
// memory accepts is selected in the box and shown in the spelling dialog (spellingdialog.h).
//
// The scan works on Prog().WorkText, a copy of the box's text; the box is touched only to
// select a questioned word and to write a replacement. Its variables live in Spell().
#include <QColor>
#include <QString>
#include <QStringList>
#include <cstdint>

class QWidget;

// The box's colour after a check.
inline const QColor kCheckedBoxColour{128, 255, 255};
constexpr int kMemoryMaxWords = 32736;

// The spell menus' command, for both windows: when the focused control is a text box or a
// rich-text box, loads the dictionaries and checks it (SpellForm = window), or shows that the
// main dictionary is missing; then beeps. Prog().MessageText is left with
// "Verificando ortografía..." or the missing-dictionary message for the window's status bar.
// Returns false, having done nothing, when the focus is on any other control.
bool SpellCheckCommand(QWidget* window);

// The whole check of window's focused box. Hourglass pointer while it runs.
void Spelling(QWidget* window);

// The steps of the check, on the variables of Spell() and Prog().WorkText.
void Check_limits();
void SearchStartOfSpellWord();
void GetNextWord();
void CheckCaseOfWord();
// Writes CurrentWord over the current word in the box, then reads the box back into WorkText;
// with recheck the scan goes on from the start of what was written. A box that cannot take the
// replacement whole (it is full) keeps the word, with a message: false.
bool Edit_text(bool recheck);
// True when CurrentWord may go into the personal dictionary without the accent question.
bool ExistAccent();
// Opens the spelling dialog for the current word.
void FrmChMain();
void ShowCheckTime();

// The word memory. StoreInMemory remembers OriginalWord, with CurrentWord as replacement
// (replace) or with itself.
void StoreInMemory(bool replace);
// spell::Found when word is among the count words of list (1..count); its index in MemIndex.
std::int16_t SearchMemoryList(const QString& word, int count, const QStringList& list);
void Insert(QStringList& list, const QString& word, int position);
// spell::Found when the memory settles the current word: ignored, or replaced in the text.
std::int16_t SearchMemory();
