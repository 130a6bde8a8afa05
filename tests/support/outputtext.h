#pragma once
// Reading outputs back: the standard output of a command-line tool (pdftotext, pdffonts ...)
// and the text of a document with its bold runs marked.
#include <QProcess>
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
