#pragma once
// The fixed-pitch layout of a prescription, in characters: the header line (pet name at the
// left, date ending the line) and the body (the prescription wrapped and indented, then the
// next appointment). Texts use CR LF line breaks. The same texts feed the preview, the printout
// and the option windows' samples, so every character counts.
//
// The header reads RecipeHeaderOptions.IncludeName / IncludeDate and RecipeDate; the body reads
// RecipeOptions.RecipeIncludeDate and RecipeNextAppointment (all of Prog()). Nothing else is
// changed. Lengths have no 16-bit limits: any text is laid out in full.
#include <QString>
#include <QStringList>

// Header: linesBefore CR LF, leftMargin blanks, the header line, linesAfter CR LF. The line is
// lineLength (at most 180) less the margin, widened to hold what it prints; the name takes at
// most 35 characters from its start, a blank and the date end the line. sample: every blank
// before the lines after shows as "." and the placeholder line "Aquí van los medicamentos..."
// follows. A line that would be shorter than nothing (neither name nor date, margin beyond the
// length) or a negative margin is reported (error 5, "modMain/PrintPreviewHeader") and gives "".
QString PrintPreviewHeader(int linesBefore, int leftMargin, const QString& petName, int lineLength, int linesAfter,
                           bool sample);

// Body: every prepared line (ProcessPrintString) behind leftMargin blanks and ended by CR LF,
// wrapped at lineLength (35 to 180) less the margin, at least 23. withAppointment, with
// RecipeIncludeDate not 0 and an appointment given, then adds linesAfter CR LF and the
// "Próxima cita: " line, without a line break. A negative margin is reported (error 5,
// "modMain/PrintPreview") and gives "".
QString PrintPreview(int leftMargin, int lineLength, const QString& text, int linesAfter, bool withAppointment);

// The lines a body prints: the text (ended by CR LF) wrapped at width, every line "-" but the
// first widened to width dashes, split at CR LF. printLineCount is the index of the last line
// to print: up to the last non-empty line, at least 1 (so a one-line text prints one more,
// empty, line); 0 for an empty text, which prints nothing.
struct PrintLineSet {
    QStringList printLines;
    int printLineCount = 0;
};
PrintLineSet ProcessPrintString(const QString& text, int width);

// Lines longer than width are broken at single blanks: each piece keeps one blank at its end
// and is at most width long with it; a word longer than width - 1 stands alone (after an empty
// line when it begins the line). Shorter lines are kept as they are. Every line, the empty one
// after a final CR LF too, ends with CR LF.
QString WordWrap(const QString& text, int width);
