#pragma once
// Writing a QTextDocument (or part of it) as RTF that word processors open with the same text
// and formatting: Windows-1252 with \'hh escapes, \uN for the rest, font and colour tables,
// bold, italic, underline, strike-out, size, colour, alignment, indents, tabs, line breaks,
// hyperlinks as fields, PNG/JPEG pictures, picture groups kept from the file unchanged, and
// tables (rows of cells with their widths and borders; a table inside a cell is written as
// paragraphs of its cell).
#include <QByteArray>
#include <QTextFormat>

class QTextDocument;
class QTextCursor;

namespace rtf {
// A table format's look (an int of documentwriter.h's tablelook) tells which rules a table gets:
// RuledWithHeader rules between rows only, the others every cell. Tables without it get
// every cell ruled when they have a border.
constexpr int TableLookProperty = QTextFormat::UserProperty + 0x5220;

// The whole document.
QByteArray WriteRtf(const QTextDocument* document);
// The characters from..to (document positions) of the document.
QByteArray WriteRtf(const QTextDocument* document, int from, int to);
// The cursor's selection.
QByteArray WriteRtf(const QTextCursor& selection);
} // namespace rtf
