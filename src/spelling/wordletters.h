#pragma once
// Letters and letter case as the spell checker sees them, on Windows-1252 characters and by
// the code page's own case tables (never the installed locale).
#include <QChar>
#include <QString>

// A letter of a word as the check's word scan (GetNextWord) takes it: A-Z, a-z and
// "ÁÀÉÈÍÌÓÒÖÚÙÜÑáàäéèëìíèóòöúùñüµª".
bool IsSpellLetter(QChar ch);
// The lower-case ones among them (a-z, áàäéèëìíóòöúùñü, µ, ª): what a stored word is made of.
bool IsLowerSpellLetter(QChar ch);
// True when every character of word is a lower-case word letter.
bool AllLowerSpellLetters(const QString& word);

// Upper and lower case by the Windows-1252 tables: a-z, à-þ (but ÷), š, œ, ž, ÿ and back;
// every other character unchanged.
QString UpperCase1252(const QString& text);
QString LowerCase1252(const QString& text);
