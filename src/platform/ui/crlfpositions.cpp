/*
 * Translates positions and text between a QTextDocument, where a break is one character, and CR LF
 * text, where it is two. The constructor collects the break positions in ascending order, and both
 * lookups search that list by halving. It is a snapshot, so an edited document needs a new object.
 */
#include "platform/ui/crlfpositions.h"

#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

CrLfPositions::CrLfPositions(const QTextDocument* document)
{
    m_breaks.reserve(size_t(document->blockCount()));
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) {
        const QString text = b.text();
        if (text.contains(QChar(QChar::LineSeparator)))
            for (qsizetype i = 0; i < text.size(); ++i)
                if (text[i] == QChar(QChar::LineSeparator)) m_breaks.push_back(b.position() + int(i));
        // A block's length includes its separator; the last block has no break after it.
        if (b.next().isValid()) m_breaks.push_back(b.position() + b.length() - 1);
    }
}

int CrLfPositions::toText(int docPos) const
{
    // Each break before the position counts two characters (CR LF) instead of one.
    const auto before = std::lower_bound(m_breaks.begin(), m_breaks.end(), docPos) - m_breaks.begin();
    return docPos + int(before);
}

int CrLfPositions::toDoc(int textPos) const
{
    // Break j ends (after its LF) at text position m_breaks[j] + j + 2.
    size_t lo = 0;
    size_t hi = m_breaks.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        // For "ab", break, "cd" the break is at 2; text position 4 gives 2 + 0 + 2 <= 4, so one
        // break is subtracted: 3.
        if (m_breaks[mid] + int(mid) + 2 <= textPos)
            lo = mid + 1;
        else
            hi = mid;
    }
    return textPos - int(lo);
}

QString CrLfPositions::text(const QTextDocument* document) { return toCrLf(document->toRawText()); }

QString CrLfPositions::toCrLf(QString raw)
{
    raw.replace(QChar(QChar::ParagraphSeparator), QLatin1String("\r\n"));
    raw.replace(QChar(QChar::LineSeparator), QLatin1String("\r\n"));
    return raw;
}

QString CrLfPositions::fromCrLf(const QString& text)
{
    QString out = text;
    // Pairs go first; otherwise CR LF would become two breaks.
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace('\r', '\n');
    return out;
}
