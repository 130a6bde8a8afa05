/*
 * Turns a QTextDocument, or a range of its positions, into RTF bytes. A Writer walks the frame
 * tree and appends text, pictures and tables to m_body, numbering fonts and colours as it first
 * meets them. The header with those tables is built afterwards and put in front, because only then
 * is every number known. m_cur and m_para remember the formatting that the body has already
 * stated, so that only changes are written. The tables and the body are not reset, so each
 * WriteRtf call uses a fresh Writer.
 */
#include "platform/ui/rtfwriter.h"

#include "platform/sys/cp1252.h"
#include "platform/ui/documentwriter.h"
#include "platform/ui/rtfreader.h"

#include <QBuffer>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <cmath>
#include <vector>

namespace rtf {
namespace {

// Character formatting as RTF counts it: font and colours are table indexes (colour 0 is
// automatic), the size is in half points (24 is 12 pt), and vertical is 1 for superscript and -1
// for subscript.
struct RunState {
    int font = 0;
    int halfPoints = 24;
    int color = 0;
    int highlight = 0;
    int vertical = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
};

// Paragraph formatting, lengths in twips; align is 0 left, 1 centred, 2 right, 3 justified. The
// defaulted comparison covers each field, so a new one takes part in writeParagraph's test at
// once.
struct ParaProps {
    int align = 0;
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0;
    bool inTable = false;
    bool operator==(const ParaProps&) const = default;
};

// 1440 twips per inch over 96 pixels per inch gives 15 per pixel: 10 px become 150.
int Twips(double px) { return int(std::lround(px * 15.0)); }

// The width tables are laid out in: a page of text between one-inch margins.
constexpr int kTableWidthTwips = 9000;

class Writer {
public:
    explicit Writer(const QTextDocument* doc) : m_doc(doc)
    {
        const QFont font = doc->defaultFont();
        // The default family must be registered first: index 0 is what \deff0 names and what
        // stateOf falls back to.
        fontIndex(font.family());
        // A font sized in pixels reports a point size of -1, and 12 pt is taken instead.
        m_defaultHalfPoints = font.pointSizeF() > 0 ? int(std::lround(font.pointSizeF() * 2)) : 24;
        m_body.reserve(1 << 16);
    }

    QByteArray write(int from, int to, bool wholeDocument = false);

private:
    int fontIndex(const QString& family);
    int colorIndex(const QColor& color);
    RunState stateOf(const QTextCharFormat& f);
    void writeState(const RunState& want, RunState& cur, QByteArray& out);
    void writeText(const QString& text, int start, int length, QByteArray& out);
    void writeFragment(const QTextFragment& fragment, int from, int to);
    void writeImage(const QTextImageFormat& f);
    void writeParagraph(const QTextBlock& block);
    void writeFrame(const QTextFrame* frame);
    bool inRange(const QTextBlock& block) const;
    void writeBlock(const QTextBlock& block, bool paragraphMark);
    void writeTable(const QTextTable* table);
    QByteArray rowDefinition(const QTextTable* table) const;
    static void escapeText(const QString& text, QByteArray& out);

    const QTextDocument* m_doc;
    QByteArray m_body;
    std::vector<QString> m_fonts;
    QHash<QString, int> m_fontIndex;
    std::vector<QColor> m_colors;
    QHash<QRgb, int> m_colorIndex;
    // What a program reading m_body would have in effect at its end. Change it only together with
    // the control words written there.
    RunState m_cur;
    int m_defaultHalfPoints = 24;
    ParaProps m_para;
    // Forces the next writeParagraph to state its properties even if they equal m_para.
    bool m_firstPara = true;
    // Set while a table is written: paragraphs get \intbl, and writeFrame takes a nested table as
    // plain paragraphs.
    bool m_inTable = false;
    int m_from = 0;
    int m_to = 0;
    bool m_wholeDocument = false;
};

// The index is the family's place in m_fonts, which is also how write() numbers the font table, so
// entries must never be reordered or removed.
int Writer::fontIndex(const QString& family)
{
    auto it = m_fontIndex.constFind(family);
    if (it != m_fontIndex.constEnd()) return *it;
    const int index = int(m_fonts.size());
    m_fonts.push_back(family);
    m_fontIndex.insert(family, index);
    return index;
}

int Writer::colorIndex(const QColor& color)
{
    // rgb() leaves alpha out, so colours that differ only in transparency share one entry.
    const QRgb rgb = color.rgb();
    auto it = m_colorIndex.constFind(rgb);
    if (it != m_colorIndex.constEnd()) return *it;
    m_colors.push_back(color);
    const int index = int(m_colors.size()); // entry 0 is "auto"
    m_colorIndex.insert(rgb, index);
    return index;
}

// Besides translating the format, this registers its font and colours, so it has to run before
// write() builds the header.
RunState Writer::stateOf(const QTextCharFormat& f)
{
    RunState s;
    const QStringList families = f.fontFamilies().toStringList();
    s.font = families.isEmpty() || families.first().isEmpty() ? 0 : fontIndex(families.first());
    // Sizes are rounded to half points: 10.5 pt gives 21. The clamp keeps them between 1 pt and
    // 1638 pt.
    s.halfPoints = f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0
                       ? std::clamp(int(std::lround(f.fontPointSize() * 2)), 2, 3276)
                       : m_defaultHalfPoints;
    // RTF's \b is only on or off, so weights from DemiBold up count as bold and lighter ones as
    // normal.
    s.bold = f.hasProperty(QTextFormat::FontWeight) && f.fontWeight() >= QFont::DemiBold;
    s.italic = f.fontItalic();
    s.underline = f.fontUnderline();
    s.strike = f.fontStrikeOut();
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        s.color = colorIndex(f.foreground().color());
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        s.highlight = colorIndex(f.background().color());
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript) s.vertical = 1;
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript) s.vertical = -1;
    return s;
}

// Writes only what differs between cur and want, then makes cur equal to want. Going from plain 12
// pt to bold 14 pt gives "\fs28\b " and nothing else.
void Writer::writeState(const RunState& want, RunState& cur, QByteArray& out)
{
    const qsizetype before = out.size();
    if (want.font != cur.font) out += "\\f" + QByteArray::number(want.font);
    if (want.halfPoints != cur.halfPoints) out += "\\fs" + QByteArray::number(want.halfPoints);
    if (want.bold != cur.bold) out += want.bold ? "\\b" : "\\b0";
    if (want.italic != cur.italic) out += want.italic ? "\\i" : "\\i0";
    if (want.underline != cur.underline) out += want.underline ? "\\ul" : "\\ulnone";
    if (want.strike != cur.strike) out += want.strike ? "\\strike" : "\\strike0";
    if (want.color != cur.color) out += "\\cf" + QByteArray::number(want.color);
    if (want.highlight != cur.highlight) out += "\\highlight" + QByteArray::number(want.highlight);
    if (want.vertical != cur.vertical)
        out += want.vertical > 0 ? "\\super" : want.vertical < 0 ? "\\sub" : "\\nosupersub";
    // The space ends the last control word and is not text; without it \b followed by "old" would
    // read as \bold. When nothing changed it must be left out, since it would then show as a
    // blank.
    if (out.size() != before) out += ' ';
    cur = want;
}

// Plain ASCII goes out as it is, with a backslash before the three characters RTF reserves. The
// control words below carry their own closing space.
void Writer::escapeText(const QString& text, QByteArray& out)
{
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c >= 0x20 && c < 0x80) {
            if (c == '\\' || c == '{' || c == '}') out += '\\';
            out += char(c);
            continue;
        }
        switch (c) {
        case '\t': out += "\\tab "; continue;
        case QChar::LineSeparator: out += "\\line "; continue;
        case QChar::ParagraphSeparator: out += "\\par "; continue;
        case QChar::Nbsp: out += "\\~"; continue;
        case 0x2011: out += "\\_"; continue;
        // U+FFFC is 65532, which as a signed 16-bit number is -4.
        case QChar::ObjectReplacementCharacter: out += "\\u-4?"; continue; // as text, not a picture
        default: break;
        }
        // Other control characters have no place in RTF text and are dropped.
        if (c < 0x20) continue;
        const int code = Cp1252Code(ch);
        // Windows-1252 codes from 0x80 up become two hex digits: 0xE9 gives \'e9.
        if (code >= 0x80) {
            static const char hex[] = "0123456789abcdef";
            out += "\\'";
            out += hex[code >> 4];
            out += hex[code & 15];
        } else {
            out += "\\u" + QByteArray::number(qint16(c)) + '?';
        }
    }
}

// The picture comes from the first source that has one: the opaque group, the PNG or JPEG bytes
// kept in the format, or the document's image resource, which is encoded as PNG.
void Writer::writeImage(const QTextImageFormat& f)
{
    const QByteArray opaque = f.property(OpaqueGroup).toByteArray();
    if (!opaque.isEmpty()) {
        m_body += opaque;
        return;
    }
    QByteArray data = f.property(PictureData).toByteArray();
    QString kind = f.property(PictureKind).toString();
    QImage image;
    if (data.isEmpty()) {
        const QVariant res = m_doc->resource(QTextDocument::ImageResource, QUrl(f.name()));
        if (res.canConvert<QImage>())
            image = res.value<QImage>();
        else if (res.canConvert<QPixmap>())
            image = res.value<QPixmap>().toImage();
        else if (res.typeId() == QMetaType::QByteArray)
            image.loadFromData(res.toByteArray());
        // Without any image there is nothing to write, and the picture is left out.
        if (image.isNull()) return;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        kind = QStringLiteral("png");
    } else {
        // Decoded only to learn the size in pixels; the kept bytes themselves are written, so a
        // JPEG is not compressed again.
        image.loadFromData(data, kind == QLatin1String("jpeg") ? "JPEG" : "PNG");
    }
    const int pw = image.isNull() ? 0 : image.width();
    const int ph = image.isNull() ? 0 : image.height();
    // A format without a width or height shows the picture at its own pixel size.
    const double w = f.width() > 0 ? f.width() : pw;
    const double h = f.height() > 0 ? f.height() : ph;
    int goalw = Twips(w);
    int goalh = Twips(h);
    // Keep the file's own goal size when the shown size still matches it.
    const int fileGoalW = f.property(PictureGoalWidth).toInt();
    const int fileGoalH = f.property(PictureGoalHeight).toInt();
    // Rounding to whole pixels can move a size by up to 7.5 twips, hence the tolerance of 8. A
    // goal of 1505 shown as 100 px computes to 1500 and stays 1505, so repeated loading and saving
    // does not make it drift.
    if (fileGoalW > 0 && std::abs(fileGoalW - goalw) <= 8) goalw = fileGoalW;
    if (fileGoalH > 0 && std::abs(fileGoalH - goalh) <= 8) goalh = fileGoalH;
    m_body += "{\\pict";
    m_body += kind == QLatin1String("jpeg") ? "\\jpegblip" : "\\pngblip";
    m_body += "\\picw" + QByteArray::number(pw) + "\\pich" + QByteArray::number(ph);
    m_body += "\\picwgoal" + QByteArray::number(goalw) + "\\pichgoal" + QByteArray::number(goalh) + "\r\n";
    static const char hex[] = "0123456789abcdef";
    const qsizetype start = m_body.size();
    // Two digits per byte and a line break after each full 64 bytes: 130 bytes need 260 + 4. The
    // pointer is taken after resizing because resizing may move the buffer.
    m_body.resize(start + data.size() * 2 + data.size() / 64 * 2);
    char* p = m_body.data() + start;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(data[i]);
        *p++ = hex[b >> 4];
        *p++ = hex[b & 15];
        if ((i + 1) % 64 == 0) {
            *p++ = '\r';
            *p++ = '\n';
        }
    }
    m_body.resize(p - m_body.constData());
    m_body += "}";
}

// Writes the part of the fragment inside from..to. For the range 5 to 8, a fragment at 3 with 10
// characters gives the three characters from offset 2.
void Writer::writeFragment(const QTextFragment& fragment, int from, int to)
{
    const int fStart = fragment.position();
    const int start = std::max(from, fStart);
    const int end = std::min(to, fStart + fragment.length());
    if (start >= end) return;
    const QTextCharFormat f = fragment.charFormat();
    const QString text = fragment.text().mid(start - fStart, end - start);
    if (f.isImageFormat()) {
        // A picture is its object character; any other character there is text.
        for (QChar c : text) {
            // Equal pictures side by side can share one fragment, so each object character writes
            // its own picture.
            if (c == QChar::ObjectReplacementCharacter) {
                writeImage(f.toImageFormat());
            } else {
                writeState(stateOf(TextFormatOf(f)), m_cur, m_body);
                escapeText(QString(c), m_body);
            }
        }
        return;
    }
    const RunState want = stateOf(f);
    if (f.isAnchor() && !f.anchorHref().isEmpty()) {
        m_body += "{\\field{\\*\\fldinst{HYPERLINK \"";
        escapeText(f.anchorHref(), m_body);
        m_body += "\"}}{\\fldrslt{";
        // The link's formatting is set inside a group and ends with its closing brace, so it is
        // tracked in a copy. Changing m_cur here would make the text after the link skip control
        // words it still needs.
        RunState inner = m_cur;
        writeState(want, inner, m_body);
        escapeText(text, m_body);
        m_body += "}}}";
        return;
    }
    writeState(want, m_cur, m_body);
    escapeText(text, m_body);
}

// Paragraph properties carry over to the next paragraph in RTF, so nothing is written when they
// are unchanged. Otherwise \pard resets them all and only the non-zero ones follow: a left margin
// of 40 px gives \li600. \pard leaves character formatting alone, so m_cur stays valid.
void Writer::writeParagraph(const QTextBlock& block)
{
    const QTextBlockFormat bf = block.blockFormat();
    ParaProps p;
    const Qt::Alignment a = bf.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignHCenter)
        p.align = 1;
    else if (a & (Qt::AlignRight | Qt::AlignTrailing))
        p.align = 2;
    else if (a & Qt::AlignJustify)
        p.align = 3;
    p.li = Twips(bf.leftMargin());
    p.ri = Twips(bf.rightMargin());
    p.fi = Twips(bf.textIndent());
    p.sb = Twips(bf.topMargin());
    p.sa = Twips(bf.bottomMargin());
    p.inTable = m_inTable;
    if (!m_firstPara && p == m_para) return;
    m_firstPara = false;
    m_para = p;
    m_body += "\\pard";
    static const char* const align[] = {"", "\\qc", "\\qr", "\\qj"};
    if (p.inTable) m_body += "\\intbl";
    m_body += align[p.align];
    if (p.li) m_body += "\\li" + QByteArray::number(p.li);
    if (p.ri) m_body += "\\ri" + QByteArray::number(p.ri);
    if (p.fi) m_body += "\\fi" + QByteArray::number(p.fi);
    if (p.sb) m_body += "\\sb" + QByteArray::number(p.sb);
    if (p.sa) m_body += "\\sa" + QByteArray::number(p.sa);
    m_body += ' ';
}

bool Writer::inRange(const QTextBlock& block) const
{
    const int bStart = block.position();
    // length() counts the paragraph separator, so this is the separator's position.
    const int bEnd = bStart + block.length() - 1;
    // A final empty paragraph starts exactly at m_to and would fail the test below; a whole
    // document must still include it.
    if (m_wholeDocument) return true;
    if (bEnd < m_from || bStart > m_to) return false;
    // A block that starts where the range ends is outside it, unless the range is empty and sits
    // right there.
    return bStart < m_to || (bStart == m_from && m_from == m_to);
}

// paragraphMark is false for the last paragraph of a cell, which \cell ends instead.
void Writer::writeBlock(const QTextBlock& block, bool paragraphMark)
{
    const int bStart = block.position();
    const int bEnd = bStart + block.length() - 1; // the paragraph separator
    writeParagraph(block);
    // The number or bullet belongs to the start of the item, so a range that begins inside the
    // item leaves it out.
    if (QTextList* list = block.textList(); list && m_from <= bStart) {
        const QTextCharFormat cf = block.charFormat();
        writeState(stateOf(cf), m_cur, m_body);
        escapeText(list->itemText(block) + '\t', m_body);
    }
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.isValid()) writeFragment(fragment, m_from, m_to);
    }
    // The mark is written only if the separator lies inside the range, so a selection ending
    // within a paragraph does not close it. In a whole document the last separator is at m_to
    // itself, hence the flag.
    if (paragraphMark && bEnd >= m_from && (bEnd < m_to || m_wholeDocument)) m_body += "\\par\r\n";
}

// Goes through child frames and blocks in document order, calling itself for frames that are not
// written as tables.
void Writer::writeFrame(const QTextFrame* frame)
{
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (const QTextFrame* child = it.currentFrame()) {
            const auto* table = qobject_cast<const QTextTable*>(child);
            // A table that the range only touches is written with its full grid; writeFragment
            // then leaves out the cell text outside the range.
            const bool touched = child->lastPosition() >= m_from && child->firstPosition() <= m_to;
            if (table && !m_inTable && touched)
                writeTable(table);
            else
                writeFrame(child);
        } else if (const QTextBlock block = it.currentBlock(); inRange(block)) {
            writeBlock(block, true);
        }
    }
}

// The row's cells with their right edges and rules, the same for every row of the table.
QByteArray Writer::rowDefinition(const QTextTable* table) const
{
    const QTextTableFormat format = table->format();
    const int columns = table->columns();
    const QList<QTextLength> constraints = format.columnWidthConstraints();
    QList<int> widths(columns, 0);
    int fixed = 0, flexible = 0;
    for (int c = 0; c < columns; ++c) {
        // There may be fewer constraints than columns; the rest count as flexible.
        const QTextLength length = c < constraints.size() ? constraints[c] : QTextLength();
        if (length.type() == QTextLength::FixedLength)
            widths[c] = Twips(length.rawValue());
        else if (length.type() == QTextLength::PercentageLength)
            widths[c] = int(std::lround(kTableWidthTwips * length.rawValue() / 100));
        if (widths[c] > 0)
            fixed += widths[c];
        else
            ++flexible;
    }
    // Flexible columns share what the fixed ones leave: with one of 3000, two others get 3000
    // each. The minimum of 360 keeps them visible when nothing is left.
    for (int& w : widths)
        if (w <= 0) w = std::max(360, (kTableWidthTwips - fixed) / std::max(1, flexible));

    const QVariant look = format.property(TableLookProperty);
    // A table with a look is ruled even if its border is 0.
    const bool ruled = look.isValid() || format.border() > 0;
    const bool rowsOnly = look.isValid() && look.toInt() == tablelook::RuledWithHeader;
    QByteArray cellRules;
    if (ruled) {
        // Rules are at least 10 twips wide: a border of 0 gives 10, one of 1 px gives 15.
        const QByteArray rule = "\\brdrs\\brdrw" + QByteArray::number(std::max(10, Twips(format.border())));
        cellRules = "\\clbrdrt" + rule + "\\clbrdrb" + rule;
        if (!rowsOnly) cellRules += "\\clbrdrl" + rule + "\\clbrdrr" + rule;
    }
    QByteArray out = "\\trowd\\trgaph70\\trleft0";
    int right = 0;
    for (int w : widths) {
        // \cellx takes the cell's right edge, not its width: three columns of 3000 give 3000, 6000
        // and 9000. The rules come before it because they apply to the cell it closes.
        right += w;
        out += cellRules + "\\cellx" + QByteArray::number(right);
    }
    return out + "\r\n";
}

// Each RTF row carries its own definition, so the same one is repeated before every row.
void Writer::writeTable(const QTextTable* table)
{
    const QByteArray definition = rowDefinition(table);
    m_inTable = true;
    for (int r = 0; r < table->rows(); ++r) {
        m_body += definition;
        m_firstPara = true; // each row states its paragraphs again
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            // A cell that another spans is written empty, to keep the columns in place.
            if (cell.row() == r && cell.column() == c) {
                // The last paragraph directly in the cell gets no \par, since \cell ends it and a
                // \par before that would add an empty paragraph.
                QTextBlock last;
                for (auto it = cell.begin(); !it.atEnd(); ++it)
                    if (!it.currentFrame()) last = it.currentBlock();
                for (auto it = cell.begin(); !it.atEnd(); ++it) {
                    if (const QTextFrame* inner = it.currentFrame())
                        writeFrame(inner);
                    else
                        writeBlock(it.currentBlock(), it.currentBlock() != last);
                }
            }
            // Still set when the row has written no paragraph yet, as when its first cell is
            // covered by one from above. \cell needs \pard\intbl before it.
            if (m_firstPara) writeParagraph(table->document()->findBlock(cell.firstPosition()));
            m_body += "\\cell ";
        }
        m_body += "\\row\r\n";
    }
    // The next paragraph now differs from m_para in inTable, which makes writeParagraph state
    // \pard without \intbl and so leave the table.
    m_inTable = false;
}

// The body must be written first, as it fills the font and colour tables that the header lists.
QByteArray Writer::write(int from, int to, bool wholeDocument)
{
    m_from = from;
    m_to = to;
    m_wholeDocument = wholeDocument;
    // m_cur has to match the \f0\fs written next, or the first run would leave out a change it
    // needs.
    m_cur.font = 0;
    m_cur.halfPoints = m_defaultHalfPoints;
    m_body += "\\f0\\fs" + QByteArray::number(m_defaultHalfPoints) + ' ';
    writeFrame(m_doc->rootFrame());

    QByteArray out;
    out.reserve(m_body.size() + 512);
    out += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang3082{\\fonttbl";
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        out += "{\\f" + QByteArray::number(qsizetype(i)) + "\\fnil\\fcharset0 ";
        escapeText(m_fonts[i], out);
        out += ";}";
    }
    out += "}\r\n";
    if (!m_colors.empty()) {
        // The lone semicolon is the automatic colour, entry 0, so the first colour in m_colors is
        // number 1, as colorIndex counts.
        out += "{\\colortbl ;";
        for (const QColor& c : m_colors)
            out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
                   QByteArray::number(c.blue()) + ';';
        out += "}\r\n";
    }
    out += "\\viewkind4\\uc1 ";
    out += m_body;
    out += "}\r\n";
    return out;
}
} // namespace

QByteArray WriteRtf(const QTextDocument* document)
{
    // Every paragraph ends with \par, the last one too, as word processors write it.
    Writer writer(document);
    // characterCount() includes the final separator, so the range ends at that separator's
    // position.
    return writer.write(0, std::max(0, document->characterCount() - 1), true);
}

// The ends may come in either order. Unlike the whole-document form, the document's last paragraph
// gets no \par here.
QByteArray WriteRtf(const QTextDocument* document, int from, int to)
{
    if (from > to) std::swap(from, to);
    Writer writer(document);
    return writer.write(std::max(0, from), std::min(to, std::max(0, document->characterCount() - 1)));
}

QByteArray WriteRtf(const QTextCursor& selection)
{
    return WriteRtf(selection.document(), selection.selectionStart(), selection.selectionEnd());
}
} // namespace rtf
