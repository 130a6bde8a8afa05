#pragma once
// Windows-1252, the code page of the files and scrambled values the program stores.
// All 256 codes round-trip: the five codes Windows leaves undefined map to U+0081..U+009D.
#include <QByteArray>
#include <QString>

QString FromCp1252(const QByteArray& bytes);
// Characters outside the code page become '?'; ok (when given) tells whether all fitted.
QByteArray ToCp1252(const QString& text, bool* ok = nullptr);
// One code (0..255) to its character, and back (-1 when the character has no code).
QChar Cp1252Char(unsigned char code);
int Cp1252Code(QChar ch);
