#pragma once
// The clinical report's text: the title, the identification lines the report switches turn on
// and the block of each consultation note, written at the caret of a rich-text box, or typed
// into a document for the word processor with the few differences that output has.
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

class RichTextBox;
class WordDocument;
struct ProgramState;

namespace report {

// A field of the current row by name (raises when there is no current row).
using FieldReader = std::function<QVariant(const QString& field)>;

// A piece of the identification lines: a bold label or a regular value. CR LF breaks lines.
struct Run {
    QString text;
    bool bold = false;
};

// The identification lines of the pet, for the switches of `options` that are on.
QList<Run> IdentificationRuns(const ProgramState& options, const FieldReader& pet);

// A date as the report writes it: dd/mm/yyyy, "" for Null or no date.
QString DateText(const QVariant& value);

// The box emptied, then the title and the body attributes.
void WriteTitle(RichTextBox& box);
// Runs at the caret in the current attributes, bold as each run says.
void WriteRuns(RichTextBox& box, const QList<Run>& runs);
// The block of one note. allNotes: the report of all notes (its date label has no final blank).
void WriteNoteBlock(RichTextBox& box, const FieldReader& note, bool allNotes);
// The attributes each note of the report of all notes starts with.
void SetAllNotesNoteAttributes(RichTextBox& box);

// The word processor's report: the header (at the document's caret, in `fontName`) and the
// block of one note.
void TypeHeader(WordDocument& document, const QString& fontName, const QList<Run>& identification);
void TypeNote(WordDocument& document, const FieldReader& note, bool allNotes);

} // namespace report
