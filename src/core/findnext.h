#pragma once
// Find next in a note: the next occurrence of Prog().SearchText in a text box or rich-text
// box, from its caret towards the end of the text; after the last one the caret goes back
// to the start, so that the next search begins again from the top.
//
// Reads and sets the program-wide SearchText, FindMatchCase, FindIsNew, WorkText and
// WholeWordFound (core/globals.h).
#include <QString>

class QWidget;

// Finds and selects the next occurrence in control (the main window's focused text box or
// rich-text box). When nothing (more) is found: the caret goes to 0, FindIsNew becomes True
// and the warning box "No encuentro " (or "No encuentro más " after an earlier hit) followed
// by the term in double quotes is shown. A control without text or caret shows
// "Error al buscar palabra.".
void FindNextInNote(QWidget* control, bool wholeWord);

// Sets Prog().WholeWordFound: whether the occurrence at 1-based hitPos, whose first
// following character is at afterPos, has no letter on either side in Prog().WorkText.
// Appends CR LF to WorkText when it does not end with one.
void IsWholeWord(int hitPos, int afterPos);
