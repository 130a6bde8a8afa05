#pragma once
// Reading RTF into a QTextDocument. What a note and the common word processors use is kept:
// fonts, sizes, bold, italic, underline, strike-out, colours, alignment, indents, tabs, line
// breaks, hyperlinks, PNG and JPEG pictures; tables come in as text with tabs, fields as
// their result, list numbers as text. Other pictures are kept as opaque groups that the
// writer puts back unchanged. Bad input never crashes or hangs: the reader stops at the end
// of the data with whatever it read.
#include <QByteArray>
#include <QString>
#include <QTextFormat>

class QTextCursor;
class QTextDocument;

namespace rtf {
// Properties of the image formats the reader creates (QTextImageFormat).
enum PictureProperty : int {
    PictureData = QTextFormat::UserProperty + 0x5210, // QByteArray: PNG or JPEG bytes
    PictureKind,                                      // QString: "png" or "jpeg"
    OpaqueGroup,                                      // QByteArray: a picture group kept as read
    PictureGoalWidth,                                 // int twips (the size asked for in the file)
    PictureGoalHeight,
};

// The format without its picture: for text typed or set where the caret's format is that of
// a picture.
QTextCharFormat TextFormatOf(QTextCharFormat format);

struct ReadResult {
    bool isRtf = false;     // the data starts with "{\rtf"; false: nothing was read
    bool truncated = false; // the data ended before its last group closed
};

// True when the data starts (after blanks) with "{\rtf".
bool LooksLikeRtf(const QByteArray& data);
// Replaces the document's content with the RTF.
ReadResult ReadRtf(const QByteArray& data, QTextDocument* document);
// Inserts the RTF at the cursor (replacing its selection).
ReadResult InsertRtf(const QByteArray& data, QTextCursor& cursor);

// The program keeps RTF in strings (database fields, the box's TextRTF): one character per
// byte in Windows-1252. Characters outside it become \uN escapes.
QByteArray RtfStringToBytes(const QString& rtf);
QString RtfBytesToString(const QByteArray& rtf);
} // namespace rtf
