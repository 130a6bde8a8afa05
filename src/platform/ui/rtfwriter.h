#pragma once
// Writing a QTextDocument (or part of it) as RTF that word processors open with the same text
// and formatting: Windows-1252 with \'hh escapes, \uN for the rest, font and colour tables,
// bold, italic, underline, strike-out, size, colour, alignment, indents, tabs, line breaks,
// hyperlinks as fields, PNG/JPEG pictures, and picture groups kept from the file unchanged.
#include <QByteArray>

class QTextDocument;
class QTextCursor;

namespace rtf {
// The whole document.
QByteArray WriteRtf(const QTextDocument* document);
// The characters from..to (document positions) of the document.
QByteArray WriteRtf(const QTextDocument* document, int from, int to);
// The cursor's selection.
QByteArray WriteRtf(const QTextCursor& selection);
} // namespace rtf
