#include "platform/ui/documentwriter.h"

#include "platform/sys/vberror.h"
#include "platform/sys/zipfiles.h"
#include "platform/ui/rtfreader.h"
#include "platform/ui/rtfwriter.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QTextTable>
#include <algorithm>

namespace {
const QString kDefaultFamily = QStringLiteral("Times New Roman");
constexpr double kDefaultSize = 12;

// Sets the family both ways: the family list Qt lays text out with, and the single family
// that Qt's OpenDocument writer reads (without it the writer names the font "Sans").
void SetFamily(QTextCharFormat& format, const QString& family)
{
    format.setFontFamilies(QStringList{family});
    format.setProperty(QTextFormat::FontFamily, family);
}

// The text split at its paragraph breaks (CR LF, or a lone CR or LF).
QStringList Paragraphs(const QString& text)
{
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
        out.append(text.mid(start, i - start));
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    out.append(text.mid(start));
    return out;
}

void InsertParagraphs(QTextCursor& cursor, const QString& text, const QTextCharFormat& format)
{
    const QStringList paragraphs = Paragraphs(text);
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) cursor.insertBlock(cursor.blockFormat(), format);
        if (!paragraphs[i].isEmpty()) cursor.insertText(paragraphs[i], format);
    }
}

QTextTableFormat TableFormatFor(int look, int columns)
{
    QTextTableFormat format;
    format.setCellSpacing(0);
    format.setCellPadding(3);
    format.setBorderCollapse(true);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    format.setBorderBrush(Qt::black);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorder(look == tablelook::RuledWithHeader ? 0.5 : 1);
    QList<QTextLength> widths;
    for (int c = 0; c < columns; ++c)
        widths.append(QTextLength(QTextLength::PercentageLength, 100.0 / columns));
    format.setColumnWidthConstraints(widths);
    // The look's number travels with the table for the RTF writer's borders.
    format.setProperty(rtf::TableLookProperty, look);
    return format;
}

bool BoldHeader(int look) { return look == tablelook::GridWithHeader || look == tablelook::RuledWithHeader; }

void RaiseFileError(const QFileDevice& file, const QString& path)
{
    const int number = VbNumberForFileError(file.error(), path);
    RaiseVbError(number, VbErrorText(number) + QStringLiteral(": ") + path);
}

// Qt's OpenDocument writer puts a stray tab before every line break. Line breaks go to it as a
// character of the private use area and come out of its content.xml as line-break elements.
const QChar kLineBreakMark(0xE8B0);

// Replaces every `from` character of the document by `to`; true when there was one.
bool ReplaceCharacter(QTextDocument* document, QChar from, QChar to)
{
    bool replaced = false;
    for (QTextCursor found = document->find(QString(from)); !found.isNull(); found = document->find(QString(from), found)) {
        found.insertText(QString(to));
        replaced = true;
    }
    return replaced;
}

QByteArray RestoreLineBreaks(const QByteArray& odt)
{
    std::optional<QList<ZipEntry>> entries = ReadZip(odt);
    if (!entries) return odt;
    for (ZipEntry& entry : *entries)
        if (entry.name == QLatin1String("content.xml"))
            entry.data.replace(QString(kLineBreakMark).toUtf8(), "<text:line-break/>");
    return WriteZip(*entries);
}

// Gives every run and paragraph mark its single font family before the OpenDocument writer
// reads them (formats read from a template carry only the family list).
void FillSingleFamilies(QTextDocument* document)
{
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            if (format.hasProperty(QTextFormat::FontFamily) || format.fontFamilies().toStringList().isEmpty())
                continue;
            QTextCursor run(document);
            run.setPosition(fragment.position());
            run.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            QTextCharFormat single;
            single.setProperty(QTextFormat::FontFamily, format.fontFamilies().toStringList().first());
            run.mergeCharFormat(single);
        }
    }
}
} // namespace

struct WordDocument::State {
    QTextDocument document;
    QTextCursor cursor{&document};
    QTextCharFormat format; // what is typed next
};

WordDocument::WordDocument() : d(std::make_unique<State>())
{
    d->document.setDefaultFont(QFont(kDefaultFamily, int(kDefaultSize)));
    SetFamily(d->format, kDefaultFamily);
    d->format.setFontPointSize(kDefaultSize);
    d->cursor.setCharFormat(d->format);
}

WordDocument::~WordDocument() = default;

void WordDocument::openTemplate(const QString& rtfPath)
{
    QFile file(rtfPath);
    if (!QFileInfo::exists(rtfPath)) RaiseVbError(vberr::FileNotFound, VbErrorText(vberr::FileNotFound) + ": " + rtfPath);
    if (!file.open(QIODevice::ReadOnly)) RaiseFileError(file, rtfPath);
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) RaiseFileError(file, rtfPath);
    if (!rtf::LooksLikeRtf(data))
        RaiseVbError(vberr::InvalidFileFormat, VbErrorText(vberr::InvalidFileFormat) + ": " + rtfPath);
    rtf::ReadRtf(data, &d->document);
    // The reader drops the empty paragraph after the template's last paragraph mark: what is
    // typed at the end starts a paragraph of its own.
    if (d->document.lastBlock().length() > 1) {
        QTextCursor end(&d->document);
        end.movePosition(QTextCursor::End);
        end.insertBlock();
    }
    d->cursor = QTextCursor(&d->document);
}

void WordDocument::endKey()
{
    d->cursor.movePosition(QTextCursor::End);
    // As in a word processor, what is typed next takes the format at the new place.
    if (!d->document.isEmpty()) {
        d->format = rtf::TextFormatOf(d->cursor.charFormat());
        d->format.clearProperty(QTextFormat::IsAnchor);
        d->format.clearProperty(QTextFormat::AnchorHref);
    }
}

void WordDocument::typeText(const QString& text) { InsertParagraphs(d->cursor, text, d->format); }

void WordDocument::typeParagraph() { d->cursor.insertBlock(d->cursor.blockFormat(), d->format); }

void WordDocument::setFontName(const QString& family) { SetFamily(d->format, family); }
void WordDocument::setFontSize(double points) { d->format.setFontPointSize(points); }
void WordDocument::setBold(bool bold) { d->format.setFontWeight(bold ? QFont::Bold : QFont::Normal); }
void WordDocument::setUnderline(bool underline) { d->format.setFontUnderline(underline); }

void WordDocument::setAlignment(int alignment)
{
    static const Qt::Alignment kAlignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
    QTextBlockFormat format;
    format.setAlignment(kAlignments[std::clamp(alignment, 0, 3)]);
    d->cursor.mergeBlockFormat(format);
}

DocumentRange WordDocument::insertAtEnd(const QString& text)
{
    QTextCursor end(&d->document);
    end.movePosition(QTextCursor::End);
    const int start = end.position();
    // With the caret at the end, the font last chosen there is in force (as for an empty paragraph).
    const QTextCharFormat format = d->cursor.position() == start ? d->format : rtf::TextFormatOf(end.charFormat());
    InsertParagraphs(end, text, format);
    return {start, end.position()};
}

void WordDocument::convertToTable(const DocumentRange& range, int format)
{
    QTextDocument& doc = d->document;
    const int last = std::max(0, doc.characterCount() - 1);
    const int start = std::clamp(std::min(range.start, range.end), 0, last);
    const int end = std::clamp(std::max(range.start, range.end), 0, last);
    // Whole paragraphs: the range's first one to the one its last character lies in (a range
    // ending in a paragraph break leaves the empty paragraph after it out).
    const QTextBlock first = doc.findBlock(start);
    const QTextBlock final = doc.findBlock(std::max(start, end - 1));
    QTextCursor cursor(&doc);
    cursor.setPosition(first.position());
    cursor.setPosition(final.position() + final.length() - 1, QTextCursor::KeepAnchor);
    QTextCharFormat cellFormat = rtf::TextFormatOf(doc.findBlock(start).charFormat());
    if (first.length() > 1) {
        QTextCursor at(first);
        at.movePosition(QTextCursor::NextCharacter);
        cellFormat = rtf::TextFormatOf(at.charFormat());
    }

    QList<QStringList> rows;
    int columns = 1;
    for (const QString& line : cursor.selectedText().split(QChar::ParagraphSeparator)) {
        rows.append(line.split(QLatin1Char('\t')));
        columns = std::max(columns, int(rows.last().size()));
    }
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    // The table goes at the end of the paragraph before the emptied one, which then goes.
    if (cursor.block().previous().isValid()) cursor.deletePreviousChar();
    QTextTable* table = cursor.insertTable(int(rows.size()), columns, TableFormatFor(format, columns));
    QTextCharFormat headerFormat = cellFormat;
    if (BoldHeader(format)) headerFormat.setFontWeight(QFont::Bold);
    // Last cell first: text typed into a cell moves none of the cells before it.
    for (qsizetype r = rows.size() - 1; r >= 0; --r) {
        const QTextCharFormat& runFormat = r == 0 ? headerFormat : cellFormat;
        for (int c = int(rows[r].size()) - 1; c >= 0; --c) {
            if (rows[r][c].isEmpty()) continue;
            QTextCursor cell = table->cellAt(int(r), c).firstCursorPosition();
            cell.insertText(rows[r][c], runFormat);
        }
    }
    // Qt puts an empty paragraph after the table; the one that followed the range takes its place.
    QTextCursor after = table->lastCursorPosition();
    after.movePosition(QTextCursor::NextBlock);
    if (after.block().next().isValid()) after.deleteChar();
    cursor.endEditBlock();
    d->cursor = after;
}

QTextDocument* WordDocument::document() const { return &d->document; }

void WordDocument::save(const QString& path, DocumentFormat format) const
{
    QByteArray bytes;
    if (format == DocumentFormat::Rtf) {
        bytes = rtf::WriteRtf(&d->document);
    } else {
        const bool marked = ReplaceCharacter(&d->document, QChar::LineSeparator, kLineBreakMark);
        FillSingleFamilies(&d->document);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QTextDocumentWriter writer(&buffer, "ODF");
        if (!writer.write(&d->document)) RaiseVbError(vberr::DeviceIOError, VbErrorText(vberr::DeviceIOError) + ": " + path);
        if (marked) {
            ReplaceCharacter(&d->document, kLineBreakMark, QChar::LineSeparator);
            bytes = RestoreLineBreaks(bytes);
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) RaiseFileError(file, path);
    if (file.write(bytes) != bytes.size() || !file.flush()) RaiseFileError(file, path);
    file.close();
    if (file.error() != QFileDevice::NoError) RaiseFileError(file, path);
}
