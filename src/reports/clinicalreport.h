#pragma once
// The clinical report's text: the title, the identification lines the report switches turn on
// and the block of each consultation note, written into the report box, or typed into a
// document for the word processor with the few differences that output has.
#include <QList>
#include <QString>
#include <QTextCursor>
#include <QVariant>
#include <functional>
#include <memory>

class QTextDocument;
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

// The report is written at the caret of a document of its own (see Draft).
// The title and the body attributes, at the start of the empty report.
void WriteTitle(QTextCursor& at);
// Runs at the caret in the current attributes, bold as each run says.
void WriteRuns(QTextCursor& at, const QList<Run>& runs);
// The block of one note. allNotes: the report of all notes (its date label has no final blank).
void WriteNoteBlock(QTextCursor& at, const FieldReader& note, bool allNotes);
// The attributes each note of the report of all notes starts with.
void SetAllNotesNoteAttributes(QTextCursor& at);

// A report written apart from its box, so that nothing is laid out while it grows (a long
// report of all notes), then put into the box in one go: by show(), or when the draft ends.
class Draft {
public:
    explicit Draft(RichTextBox& box);
    ~Draft();
    Draft(const Draft&) = delete;
    Draft& operator=(const Draft&) = delete;

    QTextCursor& at() { return m_at; }
    void show();

private:
    RichTextBox& m_box;
    std::unique_ptr<QTextDocument> m_document;
    QTextCursor m_at;
};

// The word processor's report: the header (at the document's caret, in `fontName`) and the
// block of one note.
void TypeHeader(WordDocument& document, const QString& fontName, const QList<Run>& identification);
void TypeNote(WordDocument& document, const FieldReader& note, bool allNotes);

} // namespace report
