#pragma once
// Reading outputs back: the standard output of a command-line tool (pdftotext, pdffonts ...)
// and the text of a document with its bold runs marked.
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

namespace mirvotest {
// What the program writes on its standard output (waits up to 20 s).
inline QString runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text LibreOffice reads from a document (converted to UTF-8 text in outDir), with a user
// profile of its own in outDir: a LibreOffice already running elsewhere, or another test run
// converting at the same time, would otherwise take the conversion or refuse it.
inline QString officeText(const QString& soffice, const QString& document, const QString& outDir)
{
    QDir().mkpath(outDir);
    const QString profile = QUrl::fromLocalFile(outDir + QStringLiteral("/profile")).toString();
    QProcess p;
    p.start(soffice, {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                      QStringLiteral("--convert-to"), QStringLiteral("txt:Text (encoded):UTF8"),
                      QStringLiteral("--outdir"), outDir, document});
    p.waitForFinished(120000);
    QFile text(outDir + QLatin1Char('/') + QFileInfo(document).completeBaseName() + QStringLiteral(".txt"));
    return text.open(QIODevice::ReadOnly) ? QString::fromUtf8(text.readAll()) : QString();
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
