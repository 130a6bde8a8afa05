/*
 * Checks an RTF reader and writer against QTextDocument, using sample files with expected texts,
 * short hand-written bodies, broken or mutated bytes, and documents built in code. The free
 * helpers reduce a document to comparable strings, text through PlainText and Collapse and
 * formatting through FormatAt and HasFormat, so a test row can state its wanted result in words.
 * Data mostly flows from bytes through ReadRtf into a document, then through WriteRtf and a second
 * ReadRtf, after which the two documents are compared. The sample tests take their input from a
 * shared folder, and the bodies in the fixture table share one header that leaves its outer group
 * open.
 */
#include "platform/ui/rtfreader.h"
#include "platform/ui/rtfwriter.h"
#include "support/testenv.h"
#include "support/outputtext.h"
#include "support/testmain.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {
// A file that cannot be opened gives an empty array, so a missing expected text shows up as a
// comparison with an empty string.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.readAll();
}

// Reduces text to words with one blank between them, so that differences in layout between two
// programs do not count.
QString Collapse(QString s)
{
    s.replace(QChar(QChar::LineSeparator), ' ');
    s.replace(QChar(QChar::ObjectReplacementCharacter), ' ');
    s.replace(QChar(QChar::Nbsp), ' ');
    static const QRegularExpression blanks(QStringLiteral("[\\s\\x{2000}-\\x{200A}\\x{3000}]+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    return s.replace(blanks, QStringLiteral(" ")).trimmed();
}

// The document's text with '\n' between paragraphs; line breaks, no-break spaces and pictures
// stay as they are.
QString PlainText(const QTextDocument& doc)
{
    return doc.toRawText().replace(QChar(QChar::ParagraphSeparator), QChar('\n'));
}

// Reads into a throwaway document; callers that need the flags isRtf and truncated pass a result
// to be filled.
QString TextOf(const QByteArray& rtf, rtf::ReadResult* result = nullptr)
{
    QTextDocument doc;
    const rtf::ReadResult r = rtf::ReadRtf(rtf, &doc);
    if (result) *result = r;
    return PlainText(doc);
}

// A short description of the formatting at one position: "b i u s f=Arial fs=12 c=#ff0000 al=c".
QString FormatAt(const QTextDocument& doc, int pos)
{
    // QTextCursor takes only a non-const document; the cursor is used here for reading alone.
    QTextCursor cursor(const_cast<QTextDocument*>(&doc));
    // A cursor reports the format of the character before it, so the character at pos is asked for
    // from pos + 1. If pos is a paragraph separator, the cursor lands at the start of the next
    // block and describes that block instead.
    cursor.setPosition(pos + 1);
    const QTextCharFormat f = cursor.charFormat();
    QStringList parts;
    if (f.fontWeight() >= QFont::DemiBold) parts << "b";
    if (f.fontItalic()) parts << "i";
    if (f.fontUnderline()) parts << "u";
    if (f.fontStrikeOut()) parts << "s";
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty()) parts << "f=" + families.first();
    // Size and colours are listed only when the format sets them itself; a value that comes from
    // the document's default font stays out of the description.
    if (f.hasProperty(QTextFormat::FontPointSize)) parts << "fs=" + QString::number(f.fontPointSize());
    if (f.hasProperty(QTextFormat::ForegroundBrush)) parts << "c=" + f.foreground().color().name();
    if (f.hasProperty(QTextFormat::BackgroundBrush)) parts << "bg=" + f.background().color().name();
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript) parts << "sup";
    if (f.isAnchor()) parts << "href=" + f.anchorHref();
    const Qt::Alignment a = cursor.blockFormat().alignment();
    if (a & Qt::AlignHCenter) parts << "al=c";
    if (a & Qt::AlignRight) parts << "al=r";
    if (a & Qt::AlignJustify) parts << "al=j";
    // The margin is in pixels and is given in twips, 15 to the pixel: \li720 is 48 pixels and is
    // reported as li=720 again.
    if (cursor.blockFormat().leftMargin() > 0)
        parts << "li=" + QString::number(qRound(cursor.blockFormat().leftMargin() * 15));
    return parts.join(' ');
}

// Every word of `expected` ("b f=Arial") is in the description.
bool HasFormat(const QString& actual, const QString& expected)
{
    // Splitting at blanks also cuts font names: "f=Times New Roman" becomes "f=Times", "New" and
    // "Roman", on both sides alike, and each piece is looked up by itself.
    const QStringList have = actual.split(' ', Qt::SkipEmptyParts);
    for (const QString& want : expected.split(' ', Qt::SkipEmptyParts)) {
        // A word with "!" must be absent: "!b i" asks for italic that is not bold. An empty
        // expectation accepts any description.
        if (want.startsWith('!')) {
            if (have.contains(want.mid(1))) return false;
        } else if (!have.contains(want)) {
            return false;
        }
    }
    return true;
}

// The buffer writes straight into the byte array, which therefore holds the encoded picture once
// save returns.
QByteArray PngBytes(int w, int h, QColor color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The sample files in a shared folder; none when the folder is absent (empty).
QStringList SampleFiles(const QString& folder, const QString& pattern)
{
    // QDir takes an empty path as the working directory, so without this test files lying there
    // could be picked up as samples.
    if (folder.isEmpty()) return {};
    QDir dir(folder);
    QStringList files;
    // Sorting by name keeps the order the same from run to run, which the seeded choice of samples
    // in randomMutations depends on.
    for (const QString& name : dir.entryList({pattern}, QDir::Files, QDir::Name))
        files << dir.filePath(name);
    return files;
}

// Common header of the fixtures. Its outer group stays open, so each user appends a body and a
// closing brace. Font 0 is the default, font 2 has the Symbol charset and font 3 charset 238. The
// first colour entry is empty, which makes \cf1 red, \cf2 blue and \cf0 the automatic colour.
const char* const kHead =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman\\fcharset0 Times "
    "New Roman;}{\\f2\\fnil\\fcharset2 Symbol;}{\\f3\\fnil\\fcharset238 Arial CE;}}"
    "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}";
} // namespace

// Tests of reading. Qt Test runs a slot such as fixtures once for each row that its fixtures_data
// slot adds, and QFETCH picks the row's columns by name and type.
class RtfReaderTest : public QObject {
    Q_OBJECT
private slots:
    void validSamples_data()
    {
        QTest::addColumn<QString>("path");
        const QStringList files =
            SampleFiles(mirvotest::sharedFolder(QStringLiteral("rtf-samples/valid")), QStringLiteral("*.rtf"));
        // A missing folder, or one that lost files, is told by the test below, not the whole run.
        if (files.size() < 18) QTest::newRow("samples-missing") << QString();
        for (const QString& f : files)
            QTest::newRow(qPrintable(QFileInfo(f).baseName())) << f;
    }
    // Each real-world file gives the text LibreOffice gives for it.
    void validSamples()
    {
        QFETCH(QString, path);
        // Only the samples-missing row has an empty path, and it ends inside this block.
        if (path.isEmpty()) {
            MIRVO_SHARED_FOLDER(valid, QStringLiteral("rtf-samples/valid"));
            QFAIL(qPrintable("Too few RTF samples in " + valid));
        }
        QString expectedPath = path;
        // Each sample is paired with a text beside it: note.rtf is compared with
        // note.expected.txt.
        expectedPath.replace(QLatin1String(".rtf"), QLatin1String(".expected.txt"));
        QString expected = Collapse(QString::fromUtf8(ReadAll(expectedPath)));
        rtf::ReadResult result;
        QString actual = Collapse(TextOf(ReadAll(path), &result));
        if (path.endsWith(QLatin1String("ext-richedit-sv-largo.rtf"))) {
            // LibreOffice's text export leaves out letters written in the Symbol font; the
            // reader shows them as the Greek letters they are.
            static const QRegularExpression greek(QStringLiteral("[\\x{391}-\\x{3C9}]"));
            static const QRegularExpression privateUse(QStringLiteral("[\\x{F020}-\\x{F0FF}]"));
            // This has to come before the removal below, which takes every letter from U+0391 to
            // U+03C9 out of the reader's text and would delete the α looked for here.
            QVERIFY(actual.contains(u"α-D-Glucosidase"_qs));
            actual.remove(greek);
            expected.remove(privateUse);
            // Its numbered list says "1" where LibreOffice goes on counting from an earlier list;
            // the reader gives the number the file holds, as Word does.
            QVERIFY(actual.contains(QLatin1String(" 1 time from start of mandible")));
            // Takes out only numbers standing before "time" or "total time"; the lookahead leaves
            // those words in place, so " 12 time from" becomes " time from". It matches single
            // blanks and so relies on Collapse having run on both texts.
            static const QRegularExpression listNumber(QStringLiteral("(^| )\\d+ (?=time |total time)"));
            actual.replace(listNumber, QStringLiteral(" "));
            expected.replace(listNumber, QStringLiteral(" "));
        }
        QVERIFY(result.isRtf);
        QVERIFY(!result.truncated);
        if (actual != expected) {
            // Finds the first differing character and shows 160 characters from 60 before it, as
            // QCOMPARE shortens long strings. A difference at 100 prints positions 40 to 199; one
            // at 20 starts at 0.
            qsizetype i = 0;
            while (i < actual.size() && i < expected.size() && actual[i] == expected[i])
                ++i;
            qWarning().noquote() << "differs at" << i
                                 << "\n actual:  " << actual.mid(std::max<qsizetype>(0, i - 60), 160)
                                 << "\n expected:" << expected.mid(std::max<qsizetype>(0, i - 60), 160);
        }
        QCOMPARE(actual, expected);
    }

    // Truncated files return with what they held.
    void nastySamples()
    {
        MIRVO_SHARED_FOLDER(nasty, QStringLiteral("rtf-samples/nasty"));
        const QStringList files = SampleFiles(nasty, QStringLiteral("*.rtf"));
        // Without a minimum, an empty folder would pass with nothing checked.
        QVERIFY(files.size() >= 2);
        for (const QString& f : files) {
            rtf::ReadResult result;
            const QString text = TextOf(ReadAll(f), &result);
            QVERIFY(result.isRtf);
            // A cut file still counts as RTF; the reader reports the cut through this flag, and
            // the message names the file that lacks it.
            QVERIFY2(result.truncated, qPrintable(f));
        }
    }

    // Each row is a body placed after kHead, with the text it must give and, if wanted, one
    // character whose format is checked.
    void fixtures_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("probe");      // character index whose format is checked (-1: none)
        QTest::addColumn<QString>("format"); // words the format description must hold; "!w" must not

        // The body is taken as a C string and would end at a zero byte; the row with zero bytes in
        // badInput_data therefore gives its length.
        auto row = [](const char* name, const char* body, const QString& text, int probe = -1,
                      const char* format = "") {
            QTest::newRow(name) << QByteArray(body) << text << probe << QString::fromUtf8(format);
        };
        // The body sets no \fs, yet the reader has to name a size of 12 points itself, since
        // FormatAt lists only sizes that are set.
        row("plain", "Hola mundo", "Hola mundo", 0, "f=Arial fs=12 !b");
        // The blank that ends a control word belongs to it, so two are written after \b0 where one
        // is to remain in the text. Probe 3 is the e of "negrita".
        row("bold italic underline", "a \\b negrita\\b0  \\i cursiva\\i0  \\ul sub\\ulnone  fin",
            "a negrita cursiva sub fin", 3, "b !i");
        row("italic", "a \\i cursiva\\i0  b", "a cursiva b", 3, "i !b");
        row("underline variants", "\\uldb doble\\ul0  \\ulw w", "doble w", 0, "u");
        row("underline off", "\\ul a\\ulnone b", "ab", 1, "!u");
        row("strike", "\\strike x\\strike0 y", "xy", 0, "s");
        row("group restores", "{\\b negrita} normal", "negrita normal", 9, "!b");
        row("plain resets", "\\b\\i\\fs40 x\\plain y", "xy", 1, "!b !i fs=12");
        // \fs counts half points: \fs20 is 10 points, and in the row above \plain brings \fs40, 20
        // points, back to 12.
        row("size", "\\fs20 diez", "diez", 0, "fs=10");
        row("font", "\\f1 times \\f0 arial", "times arial", 0, "f=Times New Roman");
        row("colour", "\\cf1 rojo\\cf2 azul\\cf0 auto", "rojoazulauto", 0, "c=#ff0000");
        // In "rojoazulauto" index 4 is the a of "azul", so probe 5 lies in the blue part and probe
        // 0 of the row above in the red one.
        row("colour 2", "\\cf1 rojo\\cf2 azul\\cf0 auto", "rojoazulauto", 5, "c=#0000ff");
        row("highlight", "\\highlight2 x", "x", 0, "bg=#0000ff");
        row("superscript", "m\\super 2\\nosupersub", "m2", 1, "sup");
        row("cp1252 escapes", "Espa\\'f1a \\'e1\\'e9\\'ed\\'f3\\'fa\\'fc \\'bf\\'a1 \\'80", u"España áéíóúü ¿¡ €"_qs);
        row("raw 8-bit bytes", "Ni\xf1o", u"Niño"_qs);
        row("unicode with fallback", "\\u241?o \\uc2\\u8364\\'80\\'80 x", u"ño € x"_qs);
        row("unicode uc0", "\\uc0\\u8364 x", u"€x"_qs);
        row("negative unicode", "\\u-3913?", QString(QChar(0xF0B7)));
        row("surrogates", "\\u-10179?\\u-8694?", QString::fromUtf8("\xF0\x9F\x98\x8A"));
        // In the Symbol font both the byte B7 and the code 61623 (F0B7) mean a bullet; without
        // that font the code stays as it is, as the negative unicode row shows.
        row("symbol font", "{\\f2 \\'b7}\\tab x {\\f2 \\u61623?}", u"•\tx •"_qs);
        // List bullets as written from .docx: the Symbol font is only the associated one.
        row("symbol as associated font", "{\\rtlch\\af2 \\ltrch \\u61623\\'b7\\tab uno}", u"•\tuno"_qs, 0, "f=Arial");
        // Counterpart of the row above: with font 1 as the associated font the code stays F0B7, so
        // the bullet depends on the Symbol font.
        row("other associated font", "{\\rtlch\\af1 \\ltrch \\u61623?}", QString(QChar(0xF0B7)));
        // The font's charset 238 outranks \ansicpg1252 from the header: B9 is ą in code page 1250
        // but ¹ in 1252.
        row("font charset 1250", "{\\f3 \\'b9\\'e6\\'9c}", u"ąćś"_qs);
        // Raw line ends in the file carry no meaning; the CR LF after the second \par must not add
        // a paragraph.
        row("paragraphs", "uno\\par dos\\par\r\ntres", "uno\ndos\ntres");
        // A backslash before a line end does count as \par, and CR LF together give one break, not
        // two.
        row("control symbol newline", "uno\\\r\ndos", "uno\ndos");
        row("line break", "uno\\line dos", QString("uno") + QChar(QChar::LineSeparator) + "dos");
        row("tab", "a\\tab b", "a\tb");
        row("centre", "\\pard\\qc centro\\par\\pard\\qr derecha", "centro\nderecha", 0, "al=c");
        // "centro" takes 0 to 5 and the break 6, so probe 8 is the first e of "derecha".
        row("right", "\\pard\\qc centro\\par\\pard\\qr derecha", "centro\nderecha", 8, "al=r");
        row("justified", "\\qj j", "j", 0, "al=j");
        row("indent", "\\li720 x", "x", 0, "li=720");
        row("pard resets alignment", "\\qc a\\par\\pard b", "a\nb", 2, "!al=c");
        row("escaped braces", "\\{a\\} \\\\", "{a} \\");
        row("special characters", "\\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote\\~\\_",
            u"—–•‘’“”\u00a0\u2011"_qs);
        row("optional hyphen", "pala\\-bra", "palabra");
        // \cell gives a tab between cells but none after the last one, where \row ends the line:
        // "a\cell b\cell\row" becomes "a", tab, "b", break.
        row("table as tabs", "\\trowd\\cellx1000\\cellx2000 a\\cell b\\cell\\row\\trowd c\\cell d\\cell\\row fin",
            "a\tb\nc\td\nfin");
        row("field result", "{\\field{\\*\\fldinst { PAGE }}{\\fldrslt 7}}", "7");
        // \* lets a reader skip a destination it does not know, but \fldrslt is known and has to
        // be read even when starred. Probe 6 is the u of "guía", which must carry both the link
        // and the underline.
        row("starred field result",
            "M\\'e1s: {\\field{\\*\\fldinst HYPERLINK \"http://a.es/guia\"}{\\*\\fldrslt {\\ul gu\\'eda}}}.",
            u"Más: guía."_qs, 6, "href=http://a.es/guia u");
        row("hyperlink", "{\\field{\\*\\fldinst{HYPERLINK \"http://a.es/x\"}}{\\fldrslt{\\ul enlace}}}.", "enlace.", 0,
            "href=http://a.es/x u");
        row("list text", "{\\listtext\\f2 \\'b7\\tab}uno", u"•\tuno"_qs);
        // The number shown is the one held in \pntext; the \pn group only describes the numbering,
        // so its full stop must not show up as text.
        row("pntext", "{\\pntext\\f0 1.\\tab}{\\*\\pn\\pnlvlbody{\\pntxta .}}uno", "1.\tuno");
        row("header footer footnote skipped",
            "{\\header cabecera}{\\footer pie}{\\headerl x}{\\footerf y}cuerpo{\\footnote nota}.", "cuerpo.");
        row("unknown destination skipped", "{\\*\\mydest oculto {anidado}}visible", "visible");
        row("stylesheet and info skipped", "{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}{\\author A}}x", "x");
        row("unknown word ignored", "\\foo12 a\\bar b", "ab");
        // \bin5 makes the next five bytes, "}}{{x", raw data. If those braces were counted, the
        // group would close too early and "b" would be lost or misplaced.
        row("bin skipped", "a{\\*\\blob\\bin5 }}{{x}b", "ab");
        row("bin in text", "a\\bin3 {}xb", "ab");
        row("hidden text kept", "a{\\v oculto}b", "aocultob");
        row("upr reads ud", "{\\upr{ansi}{\\*\\ud{unicode}}}", "unicode");
        row("shape properties are no text",
            "a{\\shp{\\*\\shpinst\\shpleft0{\\sp{\\sn wzName}{\\sv Imagen 1}}{\\sp{\\sn pib}{\\sv }}}}b", "ab");
        row("shape without picture shows its stand-in",
            "a{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 1}}}{\\shprslt{\\pict\\wmetafile8 0102}}}b",
            u"a\uFFFCb"_qs);
        row("nonshppict skipped", "{\\nonshppict{\\pict\\wmetafile8 0102}}x", "x");
        // A picture whose group held text first: the text once, then the picture.
        row("picture after text", "{\\b x\\pict\\wmetafile8 0102}y", u"x\uFFFCy"_qs);
        row("picture after a group", "{{\\b x}\\'41\\pict\\wmetafile8 0102}y", u"xA\uFFFCy"_qs);
        // -4 is FFFC, the very character Qt uses for pictures. It arrives here with no picture
        // behind it and must survive writing as plain text.
        row("object character as text", "a\\u-4?b", u"a\uFFFCb"_qs);
    }
    void fixtures()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QFETCH(int, probe);
        QFETCH(QString, format);
        QTextDocument doc;
        // The added brace closes the group kHead opens; without it the input would be cut short,
        // against the check on truncated.
        const rtf::ReadResult result = rtf::ReadRtf(QByteArray(kHead) + body + "}", &doc);
        QVERIFY(result.isRtf);
        QVERIFY(!result.truncated);
        QCOMPARE(PlainText(doc), text);
        if (probe >= 0) {
            const QString actual = FormatAt(doc, probe);
            QVERIFY2(HasFormat(actual, format), qPrintable(actual + " / wanted " + format));
        }
        // What was read survives a write and a second read.
        QTextDocument again;
        rtf::ReadRtf(rtf::WriteRtf(&doc), &again);
        QCOMPARE(PlainText(again), PlainText(doc));
        // Compares the whole description, not just the words the row names, so an attribute gained
        // or lost in writing is noticed too.
        if (probe >= 0) QCOMPARE(FormatAt(again, probe), FormatAt(doc, probe));
    }

    // These rows bring their own headers, because the code page in the header is what they vary.
    void codePages_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");
        QTest::newRow("ansicpg1250") << QByteArray("{\\rtf1\\ansi\\ansicpg1250 \\'b9\\'ea\\'9f}") << u"ąęź"_qs;
        QTest::newRow("ansicpg1251") << QByteArray("{\\rtf1\\ansi\\ansicpg1251 \\'c4\\'e0}") << u"Да"_qs;
        QTest::newRow("mac") << QByteArray("{\\rtf1\\mac \\'87\\'96\\'a5}") << u"áñ•"_qs;
        QTest::newRow("pc") << QByteArray("{\\rtf1\\pc \\'a4\\'82}") << u"ñé"_qs;
        // The same byte E1 is read twice, as á in the font with charset 0 and as б in the one with
        // charset 204, so the current font must decide.
        QTest::newRow("font charset wins") << QByteArray("{\\rtf1\\ansi\\ansicpg1250{\\fonttbl{\\f0\\fcharset0 "
                                                         "A;}{\\f1\\fcharset204 B;}}\\f0\\'e1\\f1\\'e1}")
                                           << u"áб"_qs;
        // The picture is one character, and the code page words inside it must end with its group:
        // under 1251 the following E1 would be б, not á.
        QTest::newRow("code page inside a picture is the picture's")
            << QByteArray("{\\rtf1\\ansi {\\pict\\wmetafile8 {\\ansicpg1251\\mac 00}}\\'e1}") << u"\uFFFCá"_qs;
        QTest::newRow("cpg on font") << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0\\cpg1253 A;}}\\f0\\'e1}") << u"α"_qs;
    }
    void codePages()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        QCOMPARE(TextOf(rtf), text);
    }

    void notRtf()
    {
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("previo"));
        QVERIFY(!rtf::ReadRtf("Hola, no soy RTF", &doc).isRtf);
        // Refused input must leave the document's earlier content alone.
        QCOMPARE(doc.toPlainText(), QStringLiteral("previo"));
        QVERIFY(!rtf::LooksLikeRtf(""));
        QVERIFY(rtf::LooksLikeRtf("\r\n {\\rtf1 x}"));
    }

    // Broken data returns at once without crashing.
    void badInput_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::newRow("open only") << QByteArray("{\\rtf");
        QTest::newRow("unbalanced close") << QByteArray("{\\rtf1 a}}}}}} b");
        // A reader that called itself for each open brace would need 200000 nested calls here and
        // could run out of stack.
        QTest::newRow("deep nesting") << QByteArray("{\\rtf1 ") + QByteArray(200000, '{') + "x" +
                                             QByteArray(200000, '}');
        QTest::newRow("deep unclosed") << QByteArray("{\\rtf1 ") + QByteArray(500000, '{');
        QTest::newRow("huge numbers") << QByteArray(
            "{\\rtf1 \\fs999999999999999999999 \\f-99999999999999 \\cf88888888888 "
            "\\uc99999999 \\u999999999 \\li-9999999999 x}");
        // The length is the largest 32-bit signed integer, so adding it to the current position in
        // that type would overflow.
        QTest::newRow("huge bin") << QByteArray("{\\rtf1 \\bin2147483647 abc}");
        QTest::newRow("negative bin") << QByteArray("{\\rtf1 \\bin-5 abc}");
        QTest::newRow("bin in skipped group") << QByteArray("{\\rtf1 {\\*\\x \\bin99999999");
        QTest::newRow("cut escape") << QByteArray("{\\rtf1 a\\'");
        QTest::newRow("cut hex") << QByteArray("{\\rtf1 a\\'e");
        QTest::newRow("bad hex") << QByteArray("{\\rtf1 a\\'zz}");
        QTest::newRow("lone backslash") << QByteArray("{\\rtf1 a\\");
        QTest::newRow("long word") << QByteArray("{\\rtf1 \\") + QByteArray(100000, 'a') + "1 x}";
        QTest::newRow("long number") << QByteArray("{\\rtf1 \\fs") + QByteArray(100000, '9') + " x}";
        QTest::newRow("cut picture") << QByteArray("{\\rtf1 {\\pict\\pngblip 89504e47");
        QTest::newRow("garbage picture") << QByteArray("{\\rtf1 {\\pict\\pngblip\\picwgoal99999999\\pichgoal-5 zz}}");
        QTest::newRow("picture in picture") << QByteArray("{\\rtf1 {\\pict\\pngblip {\\pict\\jpegblip 00}}}");
        QTest::newRow("fonttable junk") << QByteArray("{\\rtf1 {\\fonttbl\\f\\f-1{\\f99999999999 ;;;}}\\f-1 x}");
        QTest::newRow("colortable junk") << QByteArray("{\\rtf1 {\\colortbl\\red999\\blue-9;}\\cf1 \\cf-4 x}");
        QTest::newRow("field junk") << QByteArray("{\\rtf1 {\\field{\\fldrslt{\\field{\\*\\fldinst HYPERLINK \"}}}}");
        // The length is given because a plain C string would end at the first zero byte; the
        // literal has 14 bytes before its own terminator.
        QTest::newRow("nul bytes") << QByteArray("{\\rtf1 a\0b\0\\\0}", 14);
        QTest::newRow("upr alone") << QByteArray("{\\rtf1 {\\*\\ud x}{\\upr}y}");
        // A few bytes each asking for a picture of 4000 by 4000 points.
        QTest::newRow("many huge pictures")
            << QByteArray("{\\rtf1 ") +
                   QByteArray("{\\pict\\wmetafile8\\picwgoal60000\\pichgoal60000 00}").repeated(300) + "}";
    }
    void badInput()
    {
        QFETCH(QByteArray, rtf);
        QTextDocument doc;
        QElapsedTimer timer;
        timer.start();
        rtf::ReadRtf(rtf, &doc);
        QTextCursor cursor(&doc);
        cursor.movePosition(QTextCursor::End);
        // The same bytes are inserted again after whatever the first read left, so InsertRtf meets
        // them in a document already in use and WriteRtf gets the combined result.
        rtf::InsertRtf(rtf, cursor);
        rtf::WriteRtf(&doc);
    }

    // Seeded random mutations of real and hand-written files: every one returns.
    void randomMutations()
    {
        MIRVO_SHARED_FOLDER(valid, QStringLiteral("rtf-samples/valid"));
        QList<QByteArray> seeds;
        for (const QString& f : SampleFiles(valid, QStringLiteral("*.rtf"))) {
            const QByteArray data = ReadAll(f);
            // Small samples keep 1500 rounds of read, write and read again short.
            if (data.size() < 20000) seeds << data;
        }
        seeds << QByteArray(kHead) + "{\\pict\\pngblip\\picwgoal300\\pichgoal300 " + PngBytes(3, 3, Qt::red).toHex() +
                     "}{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt y}}\\trowd a\\cell\\row\\u241?\\bin3 abc}";
        // The hand-written seed counts too, so at least five small samples are needed.
        QVERIFY(seeds.size() > 5);
        // A fixed seed gives the same edits on each run as long as the list of seeds is unchanged,
        // so a failing round can be repeated.
        QRandomGenerator random(20261212);
        static const char tokens[][12] = {"{",         "}",      "\\",    "\\'",   "\\bin",   "\\u",
                                          "\\uc9",     "\\pict", "\\*",   "\\par", "-",       "9999999",
                                          "\\fonttbl", "\\f",    "\\upr", "\\ud",  "\\field", "\\cell"};
        for (int round = 0; round < 1500; ++round) {
            QByteArray data = seeds[random.bounded(int(seeds.size()))];
            // bounded(8) gives 0 to 7, so a round makes at most 8 edits.
            const int edits = 1 + random.bounded(8);
            // Cutting can empty the data, and then there is no position left to draw for the next
            // edit.
            for (int e = 0; e < edits && !data.isEmpty(); ++e) {
                const int pos = random.bounded(int(data.size()));
                switch (random.bounded(4)) {
                case 0: data[pos] = char(random.bounded(256)); break;
                // Takes out 1 to 63 bytes, as the upper bound is exclusive; near the end, remove
                // stops at the last byte.
                case 1: data.remove(pos, random.bounded(1, 64)); break;
                case 2: data.insert(pos, tokens[random.bounded(int(std::size(tokens)))]); break;
                case 3: data.truncate(pos); break;
                }
            }
            // Damage to the first bytes would get the input refused as not RTF, leaving nothing to
            // test; a new header in front sends the damaged data through the reader.
            if (!data.startsWith("{\\rtf")) data.prepend("{\\rtf1 ");
            QTextDocument doc;
            rtf::ReadRtf(data, &doc);
            QTextDocument again;
            rtf::ReadRtf(rtf::WriteRtf(&doc), &again);
            // Texts are compared, not formats. The input is saved under its round number so a
            // failure can be studied by itself.
            if (PlainText(again) != PlainText(doc)) {
                QFile keep(QDir::temp().filePath(QStringLiteral("rtf-mutation-%1.rtf").arg(round)));
                if (keep.open(QIODevice::WriteOnly)) keep.write(data);
                QFAIL(qPrintable("written and read again differs; input kept in " + keep.fileName()));
            }
        }
    }
};

// Tests of writing. Written RTF is mostly judged by reading it back, and by looking for certain
// bytes where the exact output matters.
class RtfWriterTest : public QObject {
    Q_OBJECT
private slots:
    // A document built in code keeps text and formats through write and read.
    void roundTripFormats()
    {
        QTextDocument doc;
        doc.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
        QTextCursor c(&doc);
        // Each piece starts from an empty format, so bold or colour from one call cannot leak into
        // the next.
        auto put = [&](const QString& text, auto setup) {
            QTextCharFormat f;
            setup(f);
            c.insertText(text, f);
        };
        // Braces and backslashes are RTF syntax and come back only if the writer escapes them.
        put(u"Perro: vómito {leve}\\ ñandú "_qs, [](QTextCharFormat&) {});
        put(QStringLiteral("negrita"), [](QTextCharFormat& f) { f.setFontWeight(QFont::Bold); });
        put(QStringLiteral("cursiva"), [](QTextCharFormat& f) { f.setFontItalic(true); });
        put(QStringLiteral("subrayado"), [](QTextCharFormat& f) { f.setFontUnderline(true); });
        put(QStringLiteral("rojo"), [](QTextCharFormat& f) { f.setForeground(QColor(200, 10, 20)); });
        put(QStringLiteral("grande"), [](QTextCharFormat& f) {
            f.setFontPointSize(18);
            f.setFontFamilies({QStringLiteral("Courier New")});
        });
        // The emoji takes two UTF-16 units, so it must be written as two codes and fills two
        // positions in the comparison below.
        put(u"\tΩ😀€"_qs, [](QTextCharFormat&) {});
        QTextBlockFormat centred;
        centred.setAlignment(Qt::AlignHCenter);
        c.insertBlock(centred);
        put(QStringLiteral("centrado"), [](QTextCharFormat& f) { f.setFontStrikeOut(true); });
        c.insertText(QString(QChar(QChar::LineSeparator)) + "segunda");
        QTextBlockFormat right;
        right.setAlignment(Qt::AlignRight);
        c.insertBlock(right);
        // The right-aligned paragraph stays empty, so its alignment has to survive without any
        // text; the fresh block format ends it for "fin".
        c.insertBlock(QTextBlockFormat());
        put(QStringLiteral("fin"), [](QTextCharFormat&) {});

        const QByteArray rtf = rtf::WriteRtf(&doc);
        for (char b : rtf)
            QVERIFY2(static_cast<unsigned char>(b) < 0x80, "the writer writes 7-bit RTF");
        QTextDocument back;
        // Both documents start from the same default font, so differences found below come from
        // the RTF itself.
        back.setDefaultFont(doc.defaultFont());
        QVERIFY(rtf::ReadRtf(rtf, &back).isRtf);
        QCOMPARE(PlainText(back), PlainText(doc));
        QCOMPARE(back.blockCount(), doc.blockCount());
        // The reader names the default font and size where the document left them unset.
        auto normal = [](QString s) {
            // Only the exact words of the default font go: "f=Courier New" splits into "f=Courier"
            // and "New", and both stay to be compared.
            QStringList words = s.split(' ', Qt::SkipEmptyParts);
            words.removeAll(QStringLiteral("f=Arial"));
            words.removeAll(QStringLiteral("fs=10"));
            return words.join(' ');
        };
        // characterCount includes the final paragraph separator. Stopping one earlier also keeps
        // the cursor in FormatAt, which goes to pos + 1, inside the document.
        for (int pos = 0; pos < doc.characterCount() - 1; ++pos) {
            const QString want = normal(FormatAt(doc, pos));
            const QString got = normal(FormatAt(back, pos));
            QVERIFY2(got == want, qPrintable(QStringLiteral("at %1: %2 / %3").arg(pos).arg(got, want)));
        }
        // Writing what was read gives the same RTF again.
        QCOMPARE(rtf::WriteRtf(&back), rtf);
    }

    void selectionRange()
    {
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("uno\ndos\ntres"));
        QTextDocument back;
        // The end is exclusive: in "uno", "dos", "tres" position 2 is the last o, 3 the break and
        // 4 to 5 "do".
        rtf::ReadRtf(rtf::WriteRtf(&doc, 2, 6), &back);
        QCOMPARE(back.toPlainText(), QStringLiteral("o\ndo"));
        // A selection that takes in a paragraph end: inserted, it brings the break along; read as
        // a whole document, its final \par only ends the last paragraph.
        const QByteArray dos = rtf::WriteRtf(&doc, 4, 8);
        QTextCursor at(&back);
        at.select(QTextCursor::Document);
        // Typing over the full selection leaves only "[]", and position 1 then lies between the
        // brackets, which shows on which side the break lands.
        at.insertText(QStringLiteral("[]"));
        at.setPosition(1);
        rtf::InsertRtf(dos, at);
        QCOMPARE(back.toPlainText(), QStringLiteral("[dos\n]"));
        rtf::ReadRtf(dos, &back);
        QCOMPARE(back.toPlainText(), QStringLiteral("dos"));
        // An empty range must still give RTF that reads as an empty document.
        rtf::ReadRtf(rtf::WriteRtf(&doc, 5, 5), &back);
        QCOMPARE(back.toPlainText(), QString());
    }

    void insertAtCursor()
    {
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("ab"));
        QTextCursor c(&doc);
        c.setPosition(1);
        // The insertion splits the paragraph: "a" keeps the bold X on its line, while "b" follows
        // Y with no further break, as the RTF does not end in \par.
        rtf::InsertRtf("{\\rtf1 {\\b X}\\par Y}", c);
        QCOMPARE(doc.toPlainText(), QStringLiteral("aX\nYb"));
        QVERIFY(HasFormat(FormatAt(doc, 1), QStringLiteral("b")));
        QVERIFY(!HasFormat(FormatAt(doc, 0), QStringLiteral("b")));
    }

    // PNG and JPEG pictures are shown and written back with their bytes, plain ones and those
    // that a shape holds as its picture (whose stand-in for older readers is then not shown).
    void pictures_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<bool>("inShape");
        QTest::newRow("png") << QByteArray("png") << false;
        QTest::newRow("jpeg") << QByteArray("jpeg") << false;
        QTest::newRow("png in a shape") << QByteArray("png") << true;
        QTest::newRow("jpeg in a shape") << QByteArray("jpeg") << true;
    }
    void pictures()
    {
        QFETCH(QByteArray, kind);
        QFETCH(bool, inShape);
        QImage image(8, 4, QImage::Format_RGB32);
        image.fill(Qt::green);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, kind == "png" ? "PNG" : "JPEG");
        // The goal size is in twips and decides the shown size: 1500 / 15 = 100 and 600 / 15 = 40
        // pixels, although the image has 8 by 4. The hex digits of \blipuid sit in a group of
        // their own and must not be mixed with the picture's bytes.
        const QByteArray pict = "{\\pict\\picscalex100\\picscaley100\\" + kind +
                                "blip\\picw8\\pich4\\picwgoal1500\\pichgoal600{\\*\\blipuid 00ff} " + bytes.toHex() +
                                "}";
        const QByteArray rtf =
            inShape ? "{\\rtf1 a{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright1500{\\sp{\\sn shapeType}{\\sv 75}}"
                      "{\\sp{\\sn pib}{\\sv " +
                          pict +
                          "}}{\\sp{\\sn wzName}{\\sv Imagen 1}}}"
                          "{\\shprslt{\\pict\\wmetafile8 0102}}}b}"
                    : "{\\rtf1 a{\\*\\shppict" + pict + "}{\\nonshppict{\\pict\\wmetafile8 0102}}b}";
        QTextDocument doc;
        rtf::ReadRtf(rtf, &doc);
        QCOMPARE(doc.toPlainText(), QString("a") + QChar(QChar::ObjectReplacementCharacter) + "b");
        QTextCursor c(&doc);
        // The picture is at index 1, and a cursor reports the character before it.
        c.setPosition(2);
        const QTextImageFormat f = c.charFormat().toImageFormat();
        QVERIFY(f.isValid());
        QCOMPARE(f.width(), 100.0);
        QCOMPARE(f.height(), 40.0);
        // The format only names the image; the pixels must be found in the document's resources
        // under that name.
        QVERIFY(!doc.resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>().isNull());
        const QByteArray written = rtf::WriteRtf(&doc);
        QVERIFY(written.contains("\\" + kind + "blip"));
        QVERIFY(written.contains("\\picwgoal1500\\pichgoal600"));
        // Looks for the first 32 bytes only, as 64 hex digits; the full data is compared after the
        // second read, at the end.
        QVERIFY(written.contains(bytes.toHex().left(64)));
        QTextDocument back;
        rtf::ReadRtf(written, &back);
        QCOMPARE(back.toPlainText(), doc.toPlainText());
        QTextCursor bc(&back);
        bc.setPosition(2);
        QCOMPARE(bc.charFormat().property(rtf::PictureData).toByteArray(), bytes);
    }

    // Other pictures travel unchanged as the group they were read in.
    void opaquePicture()
    {
        // The group holds what a rebuilt copy would easily change: a line end among the hex
        // digits, a nested group, and three raw bytes after \bin3 of which the middle one is a
        // closing brace.
        const QByteArray group = "{\\pict\\wmetafile8\\picw2540\\pich1270\\picwgoal1440\\pichgoal720 "
                                 "010009000003\r\n{\\*\\blipuid 0011}abcdef\\bin3 \x01}\x02}";
        QTextDocument doc;
        rtf::ReadRtf("{\\rtf1 antes " + group + " despu\\'e9s}", &doc);
        QCOMPARE(doc.toPlainText(), u"antes \uFFFC después"_qs);
        QTextCursor c(&doc);
        // "antes " fills 0 to 5 and the picture is at 6. Its size comes from the goal: 1440 / 15 =
        // 96 and 720 / 15 = 48.
        c.setPosition(7);
        QCOMPARE(c.charFormat().toImageFormat().width(), 96.0); // shown at the size the file asks
        QCOMPARE(c.charFormat().toImageFormat().height(), 48.0);
        const QByteArray written = rtf::WriteRtf(&doc);
        QVERIFY(written.contains(group));
        QTextDocument back;
        rtf::ReadRtf(written, &back);
        // A second pass has to keep the group byte for byte too, so repeated saving does not wear
        // it down.
        QVERIFY(rtf::WriteRtf(&back).contains(group));
    }

    // A picture put in by the user (no bytes from a file) is written as PNG.
    void pictureFromResource()
    {
        QTextDocument doc;
        QImage image(5, 5, QImage::Format_RGB32);
        image.fill(Qt::blue);
        doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("mem:1")), image);
        QTextCursor c(&doc);
        c.insertImage(QStringLiteral("mem:1"));
        const QByteArray written = rtf::WriteRtf(&doc);
        // With no size in the format, the written one comes from the image itself, 5 by 5 pixels.
        QVERIFY(written.contains("\\pngblip\\picw5\\pich5"));
        QTextDocument back;
        rtf::ReadRtf(written, &back);
        QTextCursor bc(&back);
        bc.setPosition(1);
        QCOMPARE(bc.charFormat().property(rtf::PictureKind).toString(), QStringLiteral("png"));
    }

    // Characters other than the object character that carry a picture's format are written
    // as text, once each; the picture itself once.
    void textWithAPictureFormat()
    {
        QTextDocument doc;
        QTextImageFormat f;
        f.setName(QStringLiteral("mem:2"));
        f.setProperty(rtf::PictureData, PngBytes(2, 2, Qt::red));
        f.setProperty(rtf::PictureKind, QStringLiteral("png"));
        QTextCursor c(&doc);
        c.insertImage(f);
        // Puts letters under an image format, so the format alone cannot tell the writer that a
        // character is a picture.
        c.insertText(QStringLiteral("abc"), f);
        const QByteArray written = rtf::WriteRtf(&doc);
        QCOMPARE(written.count("\\pict"), 1);
        QTextDocument back;
        rtf::ReadRtf(written, &back);
        QCOMPARE(back.toPlainText(), u"\uFFFCabc"_qs);
        QTextCursor bc(&back);
        // Position 3 reports index 2, the b; it must come back as ordinary text.
        bc.setPosition(3);
        QVERIFY(!bc.charFormat().isImageFormat());
        // TextFormatOf has to drop both the stored bytes and the image type, or text given its
        // result would still pass for a picture.
        QVERIFY(rtf::TextFormatOf(f).property(rtf::PictureData).isNull());
        QVERIFY(!rtf::TextFormatOf(f).isImageFormat());
    }

    void stringForm()
    {
        const QString s = u"{\\rtf1 \\'f1 ñ 中}"_qs;
        const QByteArray bytes = rtf::RtfStringToBytes(s);
        QCOMPARE(bytes, QByteArray("{\\rtf1 \\'f1 \xf1 \\u20013?}"));
        QCOMPARE(TextOf(bytes), u"ñ ñ 中"_qs);
        QCOMPARE(rtf::RtfBytesToString("a\xf1"), u"añ"_qs);
    }

    // Real files read, written and read again keep their text.
    void samplesRewritten()
    {
        MIRVO_SHARED_FOLDER(valid, QStringLiteral("rtf-samples/valid"));
        for (const QString& f : SampleFiles(valid, QStringLiteral("*.rtf"))) {
            QTextDocument doc;
            rtf::ReadRtf(ReadAll(f), &doc);
            QTextDocument back;
            rtf::ReadRtf(rtf::WriteRtf(&doc), &back);
            // Only the text is compared, and the message names the file that changed.
            QVERIFY2(back.toPlainText() == doc.toPlainText(), qPrintable(f));
        }
    }

    // When LibreOffice is installed, it reads the writer's output with the same text.
    void readByLibreOffice()
    {
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty()) QSKIP("soffice is not installed");
        QTemporaryDir dir;
        QTextDocument doc;
        doc.setPlainText(u"Canino macho, 4 años.\nVómito y diarrea: ¿gastritis?\tTratamiento €"_qs);
        QTextCursor c(&doc);
        // Selects 7 up to 12, the word "macho", so the output also holds a change of format in
        // mid-line.
        c.setPosition(7);
        c.setPosition(12, QTextCursor::KeepAnchor);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        c.mergeCharFormat(bold);
        QFile out(dir.filePath(QStringLiteral("nota.rtf")));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(rtf::WriteRtf(&doc));
        // Closing flushes the data to disk before the other program opens the file.
        out.close();
        QString text = mirvotest::officeText(soffice, out.fileName(), dir.path());
        // The exported text can begin with a byte order mark, which Collapse would not remove as
        // it is no white space.
        QCOMPARE(Collapse(text.remove(QChar(0xFEFF))), Collapse(doc.toPlainText()));
    }
};

// Both classes use Q_OBJECT inside a .cpp file, so the moc output has to be included here, after
// their definitions.
MIRVO_TEST_CLASS(RtfReaderTest)
MIRVO_TEST_CLASS(RtfWriterTest)
#include "tst_rtf.moc"
