/*
 * Plays sequences of calls on a WordDocument, saves the result as ODT or RTF, and reads the file
 * back to compare its text and formatting. Both readers reduce a file to a ReadBack with the same
 * line layout and format strings, so one set of expected values serves the two formats. ODT is
 * read from the content.xml that the unzip program extracts, which must be on the path, and RTF
 * through rtf::ReadRtf. The remaining tests look at the raw file for fonts and borders, at
 * templates, at the errors raised, and at how LibreOffice reads both files where it is installed.
 */
#include "platform/sys/vberror.h"
#include "platform/ui/documentwriter.h"
#include "platform/ui/rtfreader.h"
#include "support/freshfoldertest.h"
#include "support/testenv.h"
#include "support/vberrors.h"
#include "support/outputtext.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QXmlStreamReader>
#include <functional>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
// The character QTextDocument uses for a line break inside a paragraph. ReadOdt writes the same
// one for a break in the XML, so both formats compare with one expected text.
const QChar kLineBreak(QChar::LineSeparator);

// Gives an empty array for a file that cannot be opened as well as for an empty one; the callers'
// comparisons then fail on the missing content.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// With -p unzip writes the entry to its standard output and leaves no file behind. If it cannot
// run or finds no such entry the result is empty, the reader stops at once, and the comparison
// fails on missing lines.
QByteArray ContentXml(const QString& odt)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), odt, QStringLiteral("content.xml")});
    unzip.waitForFinished(30000);
    return unzip.readAllStandardOutput();
}

// A written document read back: its text (paragraphs and table rows one a line, cells
// separated by tabs) and, for each run of text, the format it was written in
// ("b u f=Arial fs=14 al=c").
struct ReadBack {
    QStringList lines;
    QList<QPair<QString, QString>> runs;
    // Returns the format of the first run that contains the text, so an expected text should not
    // also occur in an earlier run. "<missing>" can never equal a description, so a lost run shows
    // up by name in the failure.
    QString formatOf(const QString& text) const
    {
        for (const auto& run : runs)
            if (run.first.contains(text)) return run.second;
        return QStringLiteral("<missing>");
    }
};

// The parts come in a fixed order and only when they apply, so expected strings must keep it.
// Sizes print without needless decimals: 14.0 gives "fs=14".
QString Describe(bool bold, bool underline, const QString& family, double size, bool centred)
{
    QStringList parts;
    if (bold) parts << "b";
    if (underline) parts << "u";
    parts << "f=" + family << "fs=" + QString::number(size);
    if (centred) parts << "al=c";
    return parts.join(' ');
}

// One pass is enough because content.xml lists its automatic styles before the body, so a style is
// already known when a span names it. Text gathers in `line` outside tables and in `cell` inside
// them.
ReadBack ReadOdt(const QString& path)
{
    ReadBack out;
    QXmlStreamReader xml(ContentXml(path));
    QHash<QString, QXmlStreamAttributes> styles;
    QString style, paragraphStyle, line, cell;
    QStringList cells;
    bool inTable = false;
    int spanDepth = 0;
    QString spanStyle;
    while (!xml.atEnd()) {
        xml.readNext();
        const QString name = xml.qualifiedName().toString();
        if (xml.isStartElement()) {
            // The property elements are children of the style element, so the name is kept until
            // they are reached.
            if (name == "style:style") style = xml.attributes().value("style:name").toString();
            if (name == "style:text-properties" || name == "style:paragraph-properties")
                for (const auto& a : xml.attributes())
                    styles[style].append(a);
            if (name == "table:table") inTable = true;
            if (name == "table:table-row") cells.clear();
            if (name == "table:table-cell") cell.clear();
            if (name == "text:p" || name == "text:h") {
                paragraphStyle = xml.attributes().value("text:style-name").toString();
                // A further paragraph in the same cell becomes a line break in the cell's text.
                // The cell is emptied when it opens, so its first paragraph adds none.
                if (inTable && !cell.isEmpty()) cell += kLineBreak;
                if (!inTable) line.clear();
            }
            if (name == "text:span") {
                ++spanDepth;
                spanStyle = xml.attributes().value("text:style-name").toString();
            }
            if (name == "text:line-break") (inTable ? cell : line) += kLineBreak;
            if (name == "text:tab") (inTable ? cell : line) += '\t';
            // ODT writes repeated spaces as one element with a count, and a missing count means
            // one: the absent attribute reads as 0 and qMax raises it to 1, while a count of 3
            // gives three spaces.
            if (name == "text:s")
                (inTable ? cell : line) += QString(qMax(1, xml.attributes().value("text:c").toInt()), ' ');
        } else if (xml.isCharacters() && spanDepth > 0) {
            // Only text inside a span is taken, which leaves out white space between elements.
            // Text written without a span would be missing from the lines too, and so fail the
            // comparison.
            const QString text = xml.text().toString();
            (inTable ? cell : line) += text;
            const QXmlStreamAttributes& s = styles[spanStyle];
            out.runs.append({text, Describe(s.value("fo:font-weight") == u"bold",
                                            !s.value("style:text-underline-style").isEmpty() &&
                                                s.value("style:text-underline-style") != u"none",
                                            s.value("fo:font-family").toString(),
                                            s.value("fo:font-size").toString().remove("pt").toDouble(),
                                            styles[paragraphStyle].value("fo:text-align") == u"center")});
        } else if (xml.isEndElement()) {
            if (name == "text:span") --spanDepth;
            if (name == "table:table-cell") cells << cell;
            // A row becomes one line when it closes: the cells "Luis", "" and "" give "Luis\t\t",
            // so empty cells still count.
            if (name == "table:table-row") out.lines << cells.join('\t');
            if (name == "table:table") inTable = false;
            // Paragraphs inside a table are left out here, because their text already comes out
            // with the row.
            if ((name == "text:p" || name == "text:h") && !inTable) out.lines << line;
        }
    }
    return out;
}

ReadBack ReadRtfFile(const QString& path)
{
    ReadBack out;
    QTextDocument doc;
    rtf::ReadRtf(ReadAll(path), &doc);
    // Each block gives one line and each fragment one run. There is no special handling of tables,
    // so a row matches the expected line only if ReadRtf delivers it as one block with tabs
    // between the cells.
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        out.lines << block.text();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            const QStringList families = f.fontFamilies().toStringList();
            // A fragment may name several font families and the first one counts. Any weight from
            // DemiBold up is read as bold.
            out.runs.append(
                {it.fragment().text(), Describe(f.fontWeight() >= QFont::DemiBold, f.fontUnderline(),
                                                families.isEmpty() ? QString() : families.first(), f.fontPointSize(),
                                                block.blockFormat().alignment() & Qt::AlignHCenter)});
        }
    }
    return out;
}

// Empty paragraphs at the end say nothing about what was typed: both formats end differently.
QStringList Trimmed(QStringList lines)
{
    // Only empty lines at the end go; those between paragraphs stay, and a table row of empty
    // cells is "\t\t", which is not empty.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

using Typing = std::function<void(WordDocument&)>;
} // namespace

class DocumentWriterTest : public mirvotest::FreshFolderTest {
    Q_OBJECT
private:
    // One folder serves all the tests of this object, so two writes with the same name and format
    // would overwrite each other.
    QTemporaryDir m_dir;

    // Plays the calls on a fresh document, so no settings carry over from one file to the next,
    // and returns the path with the extension that goes with the format.
    QString write(const Typing& typing, DocumentFormat format, const QString& name)
    {
        WordDocument document;
        typing(document);
        const QString path = m_dir.filePath(name + (format == DocumentFormat::Odt ? ".odt" : ".rtf"));
        document.save(path, format);
        return path;
    }

private slots:
    // Each call sequence is written as ODT and as RTF and read back: the same text, and each
    // run in the font, size, weight, underline and alignment it was typed in.
    void callSequencesComeBackFromBothFormats_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<Typing>("typing");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("formats"); // "text|description"

        struct Case {
            const char* name;
            Typing typing;
            QStringList lines;
            QStringList formats;
        };
        const QList<Case> cases{
            {"fonts, sizes, bold and underline runs",
             [](WordDocument& w) {
                 // Each setting holds for the text typed after it, so every typeText here makes a
                 // run of its own. The name and size change between the first two, and bold and
                 // underline are switched on and off around the third.
                 w.setFontName("Arial");
                 w.setFontSize(14);
                 w.setBold(true);
                 w.typeText("Mirvo");
                 w.setFontName("Times New Roman");
                 w.setFontSize(12);
                 w.setBold(false);
                 w.typeText(" Reporte ");
                 w.setUnderline(true);
                 w.setBold(true);
                 w.typeText("Fecha de consulta:");
                 w.setUnderline(false);
                 w.setBold(false);
                 w.typeText(" 12/12/2026");
             },
             {"Mirvo Reporte Fecha de consulta: 12/12/2026"},
             {"Mirvo|b f=Arial fs=14", "Reporte|f=Times New Roman fs=12",
              "Fecha de consulta:|b u f=Times New Roman fs=12", "12/12/2026|f=Times New Roman fs=12"}},
            {"alignment holds for the paragraphs typed after it",
             [](WordDocument& w) {
                 // No font name is set in this case, so the expected Times New Roman is the
                 // document's default.
                 w.setFontSize(14);
                 w.setBold(true);
                 // Alignment 1 must come back as centred on both paragraphs, including the one
                 // begun after it, until alignment 0 ends it before "Cuerpo".
                 w.setAlignment(1);
                 w.typeText("Titulo");
                 w.typeParagraph();
                 w.typeText("Subtitulo");
                 w.typeParagraph();
                 w.setAlignment(0);
                 w.setFontSize(12);
                 w.setBold(false);
                 w.typeText("Cuerpo");
             },
             {"Titulo", "Subtitulo", "Cuerpo"},
             {"Titulo|b f=Times New Roman fs=14 al=c", "Subtitulo|b f=Times New Roman fs=14 al=c",
              "Cuerpo|f=Times New Roman fs=12"}},
            {"TypeParagraph runs and CR LF inside typed text",
             [](WordDocument& w) {
                 // Each CR LF ends a paragraph, so two in a row leave an empty line between "Dos"
                 // and "Tres". The two typeParagraph calls do the same before "Cuatro", which
                 // gives six lines.
                 w.typeText("Uno" + kCrLf + "Dos" + kCrLf + kCrLf + "Tres");
                 w.typeParagraph();
                 w.typeParagraph();
                 w.typeText("Cuatro");
             },
             {"Uno", "Dos", "", "Tres", "", "Cuatro"},
             {"Tres|f=Times New Roman fs=12"}},
            {"a table with a short row, an empty row, a line break in a cell and a final CR LF",
             [](WordDocument& w) {
                 w.setFontName("Arial");
                 w.setBold(true);
                 w.typeText("Mirvo - Reporte");
                 w.typeParagraph();
                 w.setFontName("Times New Roman");
                 w.setFontSize(10);
                 w.setBold(false);
                 // The widest row sets three columns and shorter rows are filled up: "Ana" gets an
                 // empty third cell and the empty line becomes "\t\t". The line break stays inside
                 // its cell instead of starting a row, and the final CR LF adds no row.
                 const DocumentRange range = w.insertAtEnd("Propietario\tTeléfonos\tDomicilio" + kCrLf + "Ana\t555" +
                                                           kLineBreak + "666" + kCrLf + kCrLf + "Luis" + kCrLf);
                 // Bold is off at this point, yet the expected header cells are bold and the
                 // "Luis" row is not, so that weight comes from the look.
                 w.convertToTable(range, tablelook::GridWithHeader);
             },
             {"Mirvo - Reporte", "Propietario\tTeléfonos\tDomicilio", "Ana\t555" + QString(kLineBreak) + "666\t",
              "\t\t", "Luis\t\t"},
             {"Mirvo - Reporte|b f=Arial fs=12", "Teléfonos|b f=Times New Roman fs=10",
              "Luis|f=Times New Roman fs=10"}},
            {"a table of one column without a final CR LF, in the plain look",
             [](WordDocument& w) {
                 w.typeText("Antes");
                 w.typeParagraph();
                 // Text typed after the table must land in a paragraph of its own, not in the last
                 // cell. In this look the first row is an ordinary one, so "Fecha" is expected
                 // without bold.
                 w.convertToTable(w.insertAtEnd("Fecha" + kCrLf + "01/12/2026"), tablelook::Grid);
                 w.typeText("Después");
             },
             {"Antes", "Fecha", "01/12/2026", "Después"},
             {"Fecha|f=Times New Roman fs=12"}},
        };
        // Every case is added once for each format, so five cases make ten rows, with the format
        // in brackets at the end of the row's name.
        for (const Case& c : cases)
            for (DocumentFormat format : {DocumentFormat::Odt, DocumentFormat::Rtf})
                QTest::addRow("%s (%s)", c.name, format == DocumentFormat::Odt ? "odt" : "rtf")
                    << int(format) << c.typing << c.lines << c.formats;
    }
    void callSequencesComeBackFromBothFormats()
    {
        QFETCH(int, format);
        QFETCH(Typing, typing);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, formats);
        const auto documentFormat = DocumentFormat(format);
        // The row's name also serves as the file name, which keeps the files of the ten rows
        // apart.
        const QString path = write(typing, documentFormat, QTest::currentDataTag());
        const ReadBack back = documentFormat == DocumentFormat::Odt ? ReadOdt(path) : ReadRtfFile(path);
        QCOMPARE(Trimmed(back.lines), lines);
        // The part before the first bar is the text to look up and the rest is the description it
        // must have.
        for (const QString& expected : formats) {
            const QString text = expected.section('|', 0, 0);
            QCOMPARE(back.formatOf(text), expected.section('|', 1));
        }
    }

    void odtNamesEveryFontItWasGiven()
    {
        const QString path = write(
            [](WordDocument& w) {
                w.setFontName("Courier New");
                w.typeText("uno");
                w.convertToTable(w.insertAtEnd("a\tb"), tablelook::RuledWithHeader);
            },
            DocumentFormat::Odt, "fonts");
        const QByteArray xml = ContentXml(path);
        QVERIFY(xml.contains("fo:font-family=\"Courier New\""));
        // Qt's writer names a run without the single family "Sans".
        QVERIFY2(!xml.contains("<text:span text:style-name=\"c0\""), xml.constData());
    }

    // The table is two rows of two cells, hence two row ends in the RTF. The control words
    // searched for are the left and top borders of a cell: all three looks have the top one, and
    // RuledWithHeader must have no left one. The first cell is bold in the two looks with a
    // header.
    void tableLooksRuleTheirCells()
    {
        for (int look : {tablelook::GridWithHeader, tablelook::RuledWithHeader, tablelook::Grid}) {
            const QString path =
                write([look](WordDocument& w) { w.convertToTable(w.insertAtEnd("a\tb" + kCrLf + "c\td"), look); },
                      DocumentFormat::Rtf, "look" + QString::number(look));
            const QByteArray rtf = ReadAll(path);
            QCOMPARE(rtf.count("\\row"), 2);
            QCOMPARE(rtf.contains("\\clbrdrl"), look != tablelook::RuledWithHeader);
            QVERIFY(rtf.contains("\\clbrdrt"));
            QCOMPARE(ReadRtfFile(path).formatOf("a").startsWith("b "), look != tablelook::Grid);
        }
    }

    void templateTextComesFirstAndTheTemplateStaysAsItWas()
    {
        const QString templatePath = m_dir.filePath("Reporte.rtf");
        // In RTF \fs counts half points, so \fs20 is the 10 points expected below, and \'ed is the
        // í of "Clínica". The closing \par ends the paragraph, so the typed text starts on a line
        // of its own.
        const QByteArray templateRtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Cl\\'ednica Ventoral\\par}";
        {
            // The inner block closes the file, and so writes it out, before a document opens it.
            QFile f(templatePath);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(templateRtf);
        }
        for (DocumentFormat format : {DocumentFormat::Odt, DocumentFormat::Rtf}) {
            const QString path = write(
                [&](WordDocument& w) {
                    w.openTemplate(templatePath);
                    w.endKey();
                    w.setBold(true);
                    w.typeText("Nombre: ");
                    w.setBold(false);
                    w.typeText("Firulais");
                },
                format, "template");
            const ReadBack back = format == DocumentFormat::Odt ? ReadOdt(path) : ReadRtfFile(path);
            QCOMPARE(Trimmed(back.lines), (QStringList{"Clínica Ventoral", "Nombre: Firulais"}));
            QCOMPARE(back.formatOf("Firulais"), QString("f=Arial fs=10")); // the template's font goes on
        }
        // Compared byte by byte after both saves: the template is only a starting point and must
        // not be written to.
        QCOMPARE(ReadAll(templatePath), templateRtf);
    }

    // Each call fails in a different way and must raise its own error: a template that does not
    // exist, one that exists but is not RTF, a save into a folder that does not exist, and a save
    // onto a path that is itself a folder.
    void unreadableTemplatesAndUnwritableFilesRaise()
    {
        WordDocument document;
        const QString binary = m_dir.filePath("Receta.rtf");
        {
            QFile f(binary);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)); // a binary word-processor file
        }
        QCOMPARE(mirvotest::VbErrorNumberOf([&] { document.openTemplate(m_dir.filePath("ninguna.rtf")); }),
                 vberr::FileNotFound);
        QCOMPARE(mirvotest::VbErrorNumberOf([&] { document.openTemplate(binary); }), vberr::InvalidFileFormat);
        QCOMPARE(
            mirvotest::VbErrorNumberOf([&] { document.save(m_dir.filePath("no/existe.odt"), DocumentFormat::Odt); }),
            vberr::PathNotFound);
        QCOMPARE(mirvotest::VbErrorNumberOf([&] { document.save(m_dir.path(), DocumentFormat::Rtf); }),
                 vberr::PathFileAccessError);
    }

    // Where LibreOffice is installed, both files open there with the same text.
    void bothFormatsOpenAlikeInLibreOffice()
    {
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty()) QSKIP("soffice is not installed");
        const Typing typing = [](WordDocument& w) {
            w.typeText("Mirvo - Reporte");
            w.typeParagraph();
            w.convertToTable(w.insertAtEnd("Propietario\tMascota" + kCrLf + "Ana\tFirulais" + kCrLf),
                             tablelook::GridWithHeader);
        };
        QStringList texts;
        for (DocumentFormat format : {DocumentFormat::Odt, DocumentFormat::Rtf}) {
            const QString path = write(typing, format, "office");
            // Both files are called "office" apart from the extension, so each format gets its own
            // output folder and neither text can replace the other.
            const QString outDir = m_dir.filePath(format == DocumentFormat::Odt ? "odt-txt" : "rtf-txt");
            // Runs of white space are reduced to single spaces, so only the words and their order
            // are compared, not how each format separates cells and lines.
            texts << mirvotest::officeText(soffice, path, outDir).simplified();
        }
        // Two failed conversions would both give an empty text and compare as equal, so the first
        // must be shown to hold something.
        QVERIFY(!texts[0].isEmpty());
        QCOMPARE(texts[1], texts[0]);
    }
};

// The moc output is included after the class because the Q_OBJECT class is defined in this source
// file.
MIRVO_TEST_CLASS(DocumentWriterTest)
#include "tst_documentwriter.moc"
