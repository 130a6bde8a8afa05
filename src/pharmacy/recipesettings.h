#pragma once
// The prescription print settings: the four groups of Prog() (RecipeHeaderOptions,
// RecipeHeaderFontOptions, RecipeOptions, RecipeFontOptions) moved between memory and the
// settings sections RecipeHeader, RecipeHeaderFont, RecipeText and RecipeTextFont.
//
// Stored forms (storage convention of core/options.h):
//   integers   decimal text; read as the leading number of the text rounded half to even
//              ("90.5" -> 90, "x1" -> 0); both RecipeLeftMargin keys must be a number
//              ("abc" is an error); outside the 16-bit range is an error (overflow)
//   flags      "True"/"False", or a number (not 0: True)
//   names      the text unchanged (an empty name stays empty)
//   colours    decimal text (-2147483640 for the window text colour); read as the leading number
// A Get routine reads every key on its own: a key whose value is unreadable takes its built-in
// default, the others are still read, and the first failure is reported once through ShowError
// with the routine's label. A Write routine writes every key; the first failure is reported
// and ends it.
#include <QColor>
#include <QFont>

void GetRecipeHeaderOptions();
void WriteRecipeHeaderOptions();
void GetRecipeHeaderFont();
void WriteRecipeHeaderFont();
void GetRecipeOptions();
void WriteRecipeOptions();
void GetRecipeFont();
void WriteRecipeFont();

// The header and body fonts of the settings (name, size, bold, italic; never the colour).
// A size below 1 point is left to the font's default size.
QFont RecipeHeaderFont();
QFont RecipeBodyFont();

// A stored colour as shown: a system colour (kWindowTextColor) is the palette's window text;
// otherwise red + green * 256 + blue * 65536. And a chosen colour as stored.
QColor RecipeColorToQColor(double stored);
double RecipeColorFromQColor(const QColor& color);
