#pragma once
// Rich text on the clipboard: RTF as "text/rtf" (and "application/rtf"), with HTML and plain
// text beside it so that any program pastes it, with its formatting where it can.
#include <QByteArray>
#include <QString>

class QMimeData;
class QTextDocument;

namespace richclipboard {
inline constexpr char kRtfMime[] = "text/rtf";
inline constexpr char kRtfMimeAlt[] = "application/rtf";

// Mime data holding the RTF, its HTML and its plain text (CR LF line ends in the plain text
// are left as the document gives them: '\n').
QMimeData* MimeDataOfRtf(const QByteArray& rtf);
// The same for the characters from..to of a document.
QMimeData* MimeDataOfDocument(const QTextDocument* document, int from, int to);
// The RTF the mime data holds; empty when none.
QByteArray RtfOfMimeData(const QMimeData* data);

// Clipboard.SetText rtf, vbCFRTF: the clipboard holds the rich text alone (with its HTML and
// plain forms).
void SetRtf(const QString& rtf);
// Clipboard.GetText(vbCFRTF): "" when the clipboard holds no RTF.
QString GetRtf();
bool HasRtf();
} // namespace richclipboard
