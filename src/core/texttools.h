#pragma once
// Text tools on the focused text box of a window, and the LIKE pattern of a search term.
//
// Text boxes are QLineEdit and QPlainTextEdit; rich-text boxes are QTextEdit (and every class
// derived from it). Positions are 0-based offsets into the control's plain text.
#include <QString>

class QWidget;

// A letter for word limits and whole-word searches: Windows-1252 codes 65-90, 97-122 and
// 193-252 (so "Á".."ü", but also "×" and "÷", as the original counted them).
bool IsWordLetter(QChar c);

// Modes of TextTool.
enum TextToolMode { UpperCaseMode = 1, LowerCaseMode = 2, ProperCaseMode = 3 };

// Changes the letter case of the selection of window's focused control; with no selection it
// first selects the word at the caret (text box: MarkWordLimits; rich-text box: the span
// between the delimiters blank , ; : . ? ! CR LF). The converted text stays selected.
// A failure (no text control focused) goes to ShowError
// "Error al seleccionar texto/modMain/TextTool".
void TextTool(int mode, QWidget* window);

// The text with each line break (CR LF, a lone CR or LF) made a blank: what a one-line box
// stores of a pasted text.
QString OneLineText(QString text);

// The text converted as TextTool converts it (other modes: unchanged).
QString ConvertCase(const QString& text, int mode);

// Sets Prog().WordStart/WordEnd to the word at caret; an empty text changes nothing, a text of
// one or two characters gives the first character. Also sets Prog().StopSpelling.
void MarkWordLimits(const QString& text, int& caret);
// The start of the word before the caret (caret is moved back by the search).
int SearchStartOfWord(const QString& text, int& caret);
// The end (exclusive) of the word starting at start.
int SearchEndOfWord(const QString& text, int start);

// The term made ready for the database's LIKE: each vowel (either case, with or without its
// accent) becomes "[aá]", "[eé]", "[ií]", "[oó]" or "[uúü]"; "'" becomes "''" (inside a quoted
// SQL text); a double quote becomes a class holding it; everything else, LIKE wildcards
// included, is copied.
QString AccentLikePattern(const QString& term);

// Where a search term comes from, for BoundLikePattern.
enum class LikeWildcards {
    // Typed where wildcards may be typed: "*", "?", "#", "[...]" and "[!...]" keep their LIKE
    // meaning; a "[" without its "]" is an ordinary character.
    Typed,
    // Selected or pasted text: "*", "#", "[" and "]" are ordinary characters; "?" still
    // stands for any one character.
    Selected,
};

// The term as a LIKE pattern to be bound as a value (never spliced into SQL text): quotes stay
// single, "%" and "_" are ordinary characters. With vowelClasses each vowel outside a typed
// class becomes the class AccentLikePattern writes, so that "perez" finds "Pérez".
// The caller adds the "*" around it that its search needs.
QString BoundLikePattern(const QString& term, LikeWildcards wildcards, bool vowelClasses);
