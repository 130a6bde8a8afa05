#pragma once
// Reading outputs back: the standard output of a command-line tool (pdftotext, pdffonts ...)
// and the text of a document with its bold runs marked.
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>

namespace mirvotest {
// What the program writes on its standard output (waits up to 20 s).
inline QString runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A printed word and where it stands, in points from its page's top left.
struct PdfWord {
    QString text;
    double left = 0, top = 0;
};

// The words of a PDF in reading order (pdftotext -bbox).
inline QList<PdfWord> pdfWords(const QString& pdf)
{
    static const QRegularExpression word(
        QStringLiteral(R"re(<word xMin="([\d.-]+)" yMin="([\d.-]+)" xMax="[\d.-]+" yMax="[\d.-]+">([^<]*)</word>)re"));
    QList<PdfWord> words;
    const QString boxes = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    for (const QRegularExpressionMatch& m : word.globalMatch(boxes))
        words.append({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
    return words;
}

// The text of a document with each bold run between asterisks; CR LF between paragraphs.
inline QString boldMarked(const QTextDocument* doc)
{
    QString out;
    bool bold = false;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (b != doc->begin()) out += QStringLiteral("\r\n");
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const bool fragmentBold = f.charFormat().fontWeight() >= QFont::DemiBold;
            if (fragmentBold != bold) out += QLatin1Char('*');
            bold = fragmentBold;
            out += f.text();
        }
    }
    if (bold) out += QLatin1Char('*');
    return out;
}
} // namespace mirvotest
