#pragma once
// A written OpenDocument Text file read back as the user would read it: one line per
// paragraph outside tables, one line per table row with its cells separated by tabs; a line
// break inside a paragraph or cell is U+2028, and the paragraphs of a cell are joined by one.
// Tables are marked: "[table]" before the first row of each. Empty paragraphs at the end are
// left out.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

namespace mirvotest {

inline QStringList OdtLines(const QString& path)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, QStringLiteral("content.xml")});
    unzip.waitForFinished(30000);
    QXmlStreamReader xml(unzip.readAllStandardOutput());
    const QChar lineBreak(QChar::LineSeparator);
    QStringList lines, cells;
    QString text;
    bool inTable = false;
    bool inBody = false;
    int paragraphDepth = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        const QStringView name = xml.qualifiedName();
        if (xml.isStartElement()) {
            if (name == u"office:text") inBody = true;
            if (!inBody) continue;
            if (name == u"table:table") {
                inTable = true;
                lines << QStringLiteral("[table]");
            }
            if (name == u"table:table-row") cells.clear();
            if (name == u"table:table-cell") text.clear();
            if (name == u"text:p" || name == u"text:h") {
                ++paragraphDepth;
                if (inTable && !text.isEmpty()) text += lineBreak;
                if (!inTable) text.clear();
            }
            if (name == u"text:line-break") text += lineBreak;
            if (name == u"text:tab") text += QLatin1Char('\t');
            if (name == u"text:s") text += QString(qMax(1, xml.attributes().value(QStringLiteral("text:c")).toInt()), QLatin1Char(' '));
        } else if (xml.isCharacters() && paragraphDepth > 0) {
            text += xml.text();
        } else if (xml.isEndElement() && inBody) {
            if (name == u"table:table-cell") cells << text;
            if (name == u"table:table-row") lines << cells.join(QLatin1Char('\t'));
            if (name == u"table:table") inTable = false;
            if (name == u"text:p" || name == u"text:h") {
                --paragraphDepth;
                if (!inTable) lines << text;
            }
        }
    }
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace mirvotest
