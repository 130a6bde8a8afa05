#pragma once
// The reversible scrambling of the stored passwords (and of the main dictionary's head), and
// the digit encoding in which scrambled values are stored.
//
// ScrambleText XORs each byte with a mask drawn from VB's generator (vbrandom.h): reseed with
// Rnd(-seed), Randomize seed, a warm-up of sum(code(key[i]) * i) draws, then one mask
// Int(Rnd * 256) per byte, the key rotated right by one place and code(key[0]) draws
// discarded before each next mask. The masks depend only on the key, the seed and the
// position, so scrambling twice with a fresh copy of the same key restores the input.
// The key is rotated in place: on return it holds the passed key rotated right by
// text.size() places. Callers copy their constant key afresh before every call.
// With an empty key and a non-empty text the rotation cannot be done: the failure is shown
// (critical box, title "Mirvo") and an empty result returned.
// Texts and keys of any length are handled; the program's own keys and texts are short.
#include <QByteArray>
#include <QString>

// Byte level: the text and the key are Windows-1252 codes.
QByteArray ScrambleText(const QByteArray& text, QByteArray& key, float seed);
// The same on texts: each character is taken as its Windows-1252 code (all 256 codes come
// back unchanged).
QString ScrambleText(const QString& text, QString& key, float seed);

// Every character as its three-digit code followed by "@": "abc" -> "097@098@099@".
QString DigitEncode(const QString& text);
// Back from DigitEncode: each group before an "@" is read as VB's Val reads it, rounded half
// to even, and becomes the character of that code; characters after the last "@" are
// ignored. A text in which nothing decodes is returned unchanged ("Not Used" stays itself).
// A group whose value is no character code (negative, above 255) raises VbError 5.
QString DigitDecode(const QString& text);
