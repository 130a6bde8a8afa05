/*
 * Offers rich text as RTF, HTML and plain text together, and finds RTF in mime data again. Both
 * makers end in Build, which takes the HTML and plain forms from a document and stores the RTF
 * bytes as given.
 */
#include "platform/ui/richclipboard.h"

#include "platform/ui/rtfreader.h"
#include "platform/ui/rtfwriter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace richclipboard {
namespace {
QMimeData* Build(const QByteArray& rtf, const QTextDocument* doc, int from, int to)
{
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kRtfMime), rtf);
    data->setData(QString::fromLatin1(kRtfMimeAlt), rtf);
    // QTextCursor wants a non-const document; this one only selects and edits nothing.
    QTextCursor cursor(const_cast<QTextDocument*>(doc));
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    const QTextDocumentFragment fragment(cursor);
    data->setHtml(fragment.toHtml());
    data->setText(fragment.toPlainText());
    return data;
}
} // namespace

QMimeData* MimeDataOfRtf(const QByteArray& rtf)
{
    QTextDocument doc;
    if (!rtf::ReadRtf(rtf, &doc).isRtf) doc.setPlainText(QString::fromLatin1(rtf));
    // characterCount includes the closing paragraph mark: "ab" counts 3, and its last position is
    // 2.
    return Build(rtf, &doc, 0, doc.characterCount() - 1);
}

QMimeData* MimeDataOfDocument(const QTextDocument* document, int from, int to)
{
    if (from > to) std::swap(from, to);
    return Build(rtf::WriteRtf(document, from, to), document, from, to);
}

QByteArray RtfOfMimeData(const QMimeData* data)
{
    if (!data) return QByteArray();
    for (const char* type : {kRtfMime, kRtfMimeAlt, "text/richtext"}) {
        const QString name = QString::fromLatin1(type);
        if (data->hasFormat(name)) {
            const QByteArray bytes = data->data(name);
            // A format whose bytes do not look like RTF does not end the search; the next one is
            // tried.
            if (rtf::LooksLikeRtf(bytes)) return bytes;
        }
    }
    return QByteArray();
}

void SetRtf(const QString& rtf)
{
    // The clipboard takes ownership of the mime data.
    QGuiApplication::clipboard()->setMimeData(MimeDataOfRtf(rtf::RtfStringToBytes(rtf)));
}

QString GetRtf() { return rtf::RtfBytesToString(RtfOfMimeData(QGuiApplication::clipboard()->mimeData())); }

bool HasRtf() { return !RtfOfMimeData(QGuiApplication::clipboard()->mimeData()).isEmpty(); }
} // namespace richclipboard
