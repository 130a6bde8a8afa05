/*
 * Gives a QTextEdit the text, selection and format properties of VB's RichTextBox. Callers count
 * positions in text whose line ends are CR LF, while the document counts a line end as one
 * character, so positions go through the CrLfPositions map, rebuilt on first use after a change.
 * RTF is read into a separate document that replaceDocument then swaps in; plain text is put into
 * the current one. The selection getters return nullopt when the selection is mixed. Both loading
 * and editing set m_changed, and setBoundRtf clears it after loading.
 */
#include "platform/ui/richtextbox.h"

#include "platform/sys/cp1252.h"
#include "platform/sys/vberror.h"
#include "platform/ui/richclipboard.h"
#include "platform/ui/rtfreader.h"
#include "platform/ui/rtfwriter.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>

// ---- RichTextBox --------------------------------------------------------------------------

RichTextBox::RichTextBox(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(true);
    setTabChangesFocus(false);
    // Comes from the document, so replaceDocument has to connect each new one again; textChanged
    // comes from the widget and needs connecting only once. Clearing the map here already serves
    // code that asks for positions before textChanged arrives.
    connect(document(), &QTextDocument::contentsChange, this, [this] { m_positionsValid = false; });
    connect(this, &QTextEdit::textChanged, this, [this] {
        m_positionsValid = false;
        m_changed = true;
    });
}

// The reference holds until the next change; after that, a call builds the map anew in the same
// place.
const CrLfPositions& RichTextBox::positions() const
{
    if (!m_positionsValid) {
        m_positions = CrLfPositions(document());
        m_positionsValid = true;
    }
    return m_positions;
}

QString RichTextBox::TextRTF() const { return rtf::RtfBytesToString(rtf::WriteRtf(document())); }

void RichTextBox::SetTextRTF(const QString& rtfText)
{
    const QByteArray bytes = rtf::RtfStringToBytes(rtfText);
    if (!rtf::LooksLikeRtf(bytes)) {
        SetText(rtfText);
        return;
    }
    auto* doc = new QTextDocument(this);
    doc->setDefaultFont(document()->defaultFont());
    // Undo stays off while the document fills, so that the load is no step to undo;
    // replaceDocument turns it on.
    doc->setUndoRedoEnabled(false);
    rtf::ReadRtf(bytes, doc);
    replaceDocument(doc);
}

void RichTextBox::TakeDocument(std::unique_ptr<QTextDocument> document)
{
    // The parent is what replaceDocument later goes by to tell that this document is ours to
    // delete.
    document->setParent(this);
    replaceDocument(document.release());
}

void RichTextBox::replaceDocument(QTextDocument* doc)
{
    // A document filled apart from the widget is laid out once, when it is shown.
    // The first document belongs to the editor, which deletes it in setDocument; the later
    // ones are ours.
    QTextDocument* old = document();
    // Asked before setDocument, which may delete the old document.
    const bool ours = old && old->parent() == this;
    doc->setUndoRedoEnabled(true);
    setDocument(doc);
    // Deleted only once control is back in the event loop, so code further up the call that still
    // uses the old document does not lose it midway.
    if (ours) old->deleteLater();
    connect(doc, &QTextDocument::contentsChange, this, [this] { m_positionsValid = false; });
    m_positionsValid = false;
    moveCursor(QTextCursor::Start);
    m_changed = true;
    // Announced by hand, so that listeners learn of a swapped document as they do of an edit.
    emit textChanged();
}

void RichTextBox::setBoundRtf(const QString& rtfText)
{
    SetTextRTF(rtfText);
    // Has to come last, since loading sets the flag: text that comes from the bound data is no
    // change by the user.
    m_changed = false;
}

QString RichTextBox::Text() const { return CrLfPositions::text(document()); }

int RichTextBox::TextLength() const
{
    const QTextDocument* doc = document();
    // For "ab", a line end and "cd" the document counts 6 characters with the closing mark, so the
    // last position is 5, which is 6 in CR LF text.
    return positions().toText(doc->characterCount() - 1);
}

void RichTextBox::SetText(const QString& text)
{
    // A new text, like a load: undo does not bring the old one back.
    QTextDocument* doc = document();
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    QTextCursor c(doc);
    c.select(QTextCursor::Document);
    // The caret's format, or the text format around a picture the caret stands at.
    c.insertText(CrLfPositions::fromCrLf(text), rtf::TextFormatOf(currentCharFormat()));
    doc->setUndoRedoEnabled(undo);
    m_positionsValid = false;
    moveCursor(QTextCursor::Start);
}

int RichTextBox::SelStart() const { return positions().toText(textCursor().selectionStart()); }

void RichTextBox::SetSelStart(int start)
{
    const int max = document()->characterCount() - 1;
    QTextCursor c = textCursor();
    // A start past the end goes to the end, a negative one to 0. Moving the cursor drops the
    // selection, so SelStart is to be set before SelLength.
    c.setPosition(std::clamp(positions().toDoc(std::max(0, start)), 0, max));
    setTextCursor(c);
}

int RichTextBox::SelLength() const
{
    const QTextCursor c = textCursor();
    return positions().toText(c.selectionEnd()) - positions().toText(c.selectionStart());
}

void RichTextBox::SetSelLength(int length)
{
    const int max = document()->characterCount() - 1;
    QTextCursor c = textCursor();
    const int start = c.selectionStart();
    // Added up in CR LF text and only then turned into a document position, as a line end counts 2
    // there. In "ab", line end, "cd", a start of 1 and a length of 4 select up to text position 5,
    // which is document position 4: "b", the line end and "c".
    const int endText = positions().toText(start) + std::max(0, length);
    c.setPosition(start);
    c.setPosition(std::clamp(positions().toDoc(endText), start, max), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

QString RichTextBox::SelText() const { return CrLfPositions::toCrLf(textCursor().selectedText()); }

void RichTextBox::SetSelText(const QString& text)
{
    QTextCursor c = textCursor();
    // Replaces the selection; the caret then stands after the new text with nothing selected.
    c.insertText(CrLfPositions::fromCrLf(text));
    setTextCursor(c);
}

QString RichTextBox::SelRTF() const { return rtf::RtfBytesToString(rtf::WriteRtf(textCursor())); }

void RichTextBox::SetSelRTF(const QString& rtfText)
{
    const QByteArray bytes = rtf::RtfStringToBytes(rtfText);
    QTextCursor c = textCursor();
    if (!rtf::InsertRtf(bytes, c).isRtf) c.insertText(CrLfPositions::fromCrLf(rtfText));
    setTextCursor(c);
}

// Asks get for the value of each stretch of equal format in the selection, and gives up with
// nullopt at the first that differs. Without a selection it is the format at the caret.
template <class Get> std::optional<QVariant> RichTextBox::selectionValue(Get get) const
{
    const QTextCursor c = textCursor();
    if (!c.hasSelection()) return get(c.charFormat());
    const int from = c.selectionStart();
    const int to = c.selectionEnd();
    std::optional<QVariant> value;
    for (QTextBlock b = document()->findBlock(from); b.isValid() && b.position() < to; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            // Blocks are walked whole, so stretches outside the selection are passed over: for 5
            // to 10, one at 0 with length 5 ends just before it and does not count.
            if (f.position() >= to || f.position() + f.length() <= from) continue;
            const QVariant v = get(f.charFormat());
            if (!value)
                value = v;
            else if (*value != v)
                return std::nullopt;
        }
    }
    // Only empty lines are selected, so no stretch gave a value.
    if (!value) return get(c.charFormat());
    return value;
}

// Changes just the properties set in format, so making a mixed selection bold keeps its colours
// and sizes. Without a selection the format applies to what is typed next at the caret.
void RichTextBox::mergeSelection(const QTextCharFormat& format)
{
    QTextCursor c = textCursor();
    if (c.hasSelection()) c.mergeCharFormat(format);
    mergeCurrentCharFormat(format);
}

namespace {
std::optional<bool> AsBool(const std::optional<QVariant>& v)
{
    if (!v) return std::nullopt;
    return v->toBool();
}
} // namespace

std::optional<bool> RichTextBox::SelBold() const
{
    // Semi-bold and heavier count as bold, though the setter writes only Bold or Normal.
    return AsBool(selectionValue([](const QTextCharFormat& f) { return QVariant(f.fontWeight() >= QFont::DemiBold); }));
}

void RichTextBox::SetSelBold(bool on)
{
    QTextCharFormat f;
    f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    mergeSelection(f);
}

std::optional<bool> RichTextBox::SelItalic() const
{
    return AsBool(selectionValue([](const QTextCharFormat& f) { return QVariant(f.fontItalic()); }));
}

void RichTextBox::SetSelItalic(bool on)
{
    QTextCharFormat f;
    f.setFontItalic(on);
    mergeSelection(f);
}

std::optional<bool> RichTextBox::SelUnderline() const
{
    return AsBool(selectionValue([](const QTextCharFormat& f) { return QVariant(f.fontUnderline()); }));
}

void RichTextBox::SetSelUnderline(bool on)
{
    QTextCharFormat f;
    f.setFontUnderline(on);
    mergeSelection(f);
}

std::optional<bool> RichTextBox::SelStrikeThru() const
{
    return AsBool(selectionValue([](const QTextCharFormat& f) { return QVariant(f.fontStrikeOut()); }));
}

void RichTextBox::SetSelStrikeThru(bool on)
{
    QTextCharFormat f;
    f.setFontStrikeOut(on);
    mergeSelection(f);
}

std::optional<int> RichTextBox::SelAlignment() const
{
    const QTextCursor c = textCursor();
    std::optional<int> value;
    for (QTextBlock b = document()->findBlock(c.selectionStart()); b.isValid(); b = b.next()) {
        // The first paragraph counts even for a bare caret, as value is still empty then. A later
        // one that starts where the selection ends does not: with paragraphs at 0 and 10, a
        // selection from 3 to 10 asks only the first.
        if (value && b.position() >= c.selectionEnd()) break;
        const Qt::Alignment a = b.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        // Whatever is neither centred nor right, justified text included, reads as left.
        const int v = (a & Qt::AlignHCenter)                       ? rtfCenter
                      : (a & (Qt::AlignRight | Qt::AlignTrailing)) ? rtfRight
                                                                   : rtfLeft;
        if (value && *value != v) return std::nullopt;
        value = v;
    }
    return value.value_or(rtfLeft);
}

void RichTextBox::SetSelAlignment(int alignment)
{
    QTextBlockFormat f;
    f.setAlignment(alignment == rtfCenter ? Qt::AlignHCenter : alignment == rtfRight ? Qt::AlignRight : Qt::AlignLeft);
    QTextCursor c = textCursor();
    // Alignment belongs to paragraphs: a partly selected one changes as a whole, and a bare caret
    // changes its own.
    c.mergeBlockFormat(f);
    setTextCursor(c);
}

std::optional<QString> RichTextBox::SelFontName() const
{
    // Text with no family of its own shows in the default font. Naming that font here keeps such
    // text from counting as mixed with text set to the same family.
    const QString fallback = document()->defaultFont().family();
    const auto v = selectionValue([&](const QTextCharFormat& f) {
        const QStringList families = f.fontFamilies().toStringList();
        return QVariant(families.isEmpty() ? fallback : families.first());
    });
    if (!v) return std::nullopt;
    return v->toString();
}

void RichTextBox::SetSelFontName(const QString& name)
{
    QTextCharFormat f;
    f.setFontFamilies({name});
    mergeSelection(f);
}

std::optional<double> RichTextBox::SelFontSize() const
{
    const double fallback = document()->defaultFont().pointSizeF();
    const auto v = selectionValue([&](const QTextCharFormat& f) {
        // An unset size would read as 0, so the property is checked first.
        return QVariant(f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : fallback);
    });
    if (!v) return std::nullopt;
    return v->toDouble();
}

void RichTextBox::SetSelFontSize(double points)
{
    QTextCharFormat f;
    // Sizes outside the range go to its nearer end: 0 becomes 1.
    f.setFontPointSize(std::clamp(points, 1.0, 1638.0));
    mergeSelection(f);
}

std::optional<QColor> RichTextBox::SelColor() const
{
    const QColor fallback = palette().color(QPalette::Text);
    const auto v = selectionValue([&](const QTextCharFormat& f) {
        // An unset foreground would read as black, whatever text colour the palette has.
        return QVariant(f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : fallback);
    });
    if (!v) return std::nullopt;
    return v->value<QColor>();
}

void RichTextBox::SetSelColor(const QColor& color)
{
    QTextCharFormat f;
    f.setForeground(color);
    mergeSelection(f);
}

// Searches the CR LF text from start up to, not including, end, and returns the position there, or
// -1. A negative end, or one past the text, means the whole rest. Unless rtfNoHighlight is given,
// the match is selected; a failed search leaves the selection as it was.
int RichTextBox::Find(const QString& what, int start, int end, int options)
{
    if (what.isEmpty()) return -1;
    const QString text = Text();
    if (end < 0 || end > text.size()) end = int(text.size());
    start = std::max(0, start);
    const Qt::CaseSensitivity cs = (options & rtfMatchCase) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == '_'; };
    qsizetype at = start;
    while (true) {
        at = text.indexOf(what, at, cs);
        // A match has to end within the range; any later one would end further on still, so the
        // search stops.
        if (at < 0 || at + what.size() > end) return -1;
        // The neighbours are looked up in the whole text, even outside the range. Looking for the
        // word "can" in "scan can", the match at 1 follows an "s" and is passed over; the one at 5
        // is returned.
        const bool whole =
            !(options & rtfWholeWord) || ((at == 0 || !isWordChar(text[at - 1])) &&
                                          (at + what.size() >= text.size() || !isWordChar(text[at + what.size()])));
        if (whole) break;
        // Goes on by one character, not by the match's length, so that an overlapping match is not
        // missed.
        ++at;
    }
    if (!(options & rtfNoHighlight)) {
        SetSelStart(int(at));
        SetSelLength(int(what.size()));
    }
    return int(at);
}

void RichTextBox::LoadFile(const QString& path, FileType type)
{
    QFile file(path);
    // An empty path or a folder has its own error number, so this check comes before any that
    // looks at the file.
    if (path.isEmpty() || QFileInfo(path).isDir()) RaiseVbError(vberr::BadFileNameOrNumber);
    if (!file.exists()) RaiseVbError(vberr::FileNotFound);
    if (!file.open(QIODevice::ReadOnly)) RaiseVbError(VbNumberForFileError(file.error(), path));
    const QByteArray bytes = file.readAll();
    // readAll returns what it got even when reading broke off; only error() tells the two apart.
    if (file.error() != QFileDevice::NoError) RaiseVbError(VbNumberForFileError(file.error(), path));
    if (type == rtfRTF) {
        // The last check before the box is touched: up to here a failure leaves the old text in
        // place.
        if (!rtf::LooksLikeRtf(bytes)) RaiseVbError(321, QStringLiteral("Formato de archivo no válido"));
        auto* doc = new QTextDocument(this);
        doc->setDefaultFont(document()->defaultFont());
        doc->setUndoRedoEnabled(false);
        rtf::ReadRtf(bytes, doc);
        replaceDocument(doc);
    } else {
        SetText(FromCp1252(bytes));
    }
}

void RichTextBox::SaveFile(const QString& path, FileType type) const
{
    // Made before the file is opened. Saving does not clear m_changed.
    const QByteArray bytes = type == rtfRTF ? rtf::WriteRtf(document()) : ToCp1252(Text());
    if (path.isEmpty() || QFileInfo(path).isDir()) RaiseVbError(vberr::BadFileNameOrNumber);
    // Written beside and renamed over the old file, so that a failed save leaves it whole;
    // in place only where the folder takes no new file.
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) RaiseVbError(VbNumberForFileError(file.error(), path));
    if (file.write(bytes) != bytes.size()) {
        // Read first, because cancelWriting sets an error of its own.
        const QFileDevice::FileError error = file.error();
        file.cancelWriting();
        RaiseVbError(VbNumberForFileError(error, path));
    }
    // The new file takes the old one's place only here, so a failure can still show after all
    // bytes were written.
    if (!file.commit()) RaiseVbError(VbNumberForFileError(file.error(), path));
}

void RichTextBox::SetLocked(bool locked)
{
    setReadOnly(locked);
    // Comes after setReadOnly, which sets these flags itself. Selecting by keyboard is added so
    // that locked text can still be walked through and copied without a mouse.
    if (locked) setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

int RichTextBox::roomLeft() const
{
    if (m_maxLength <= 0) return std::numeric_limits<int>::max();
    // The selection counts as room because an insertion replaces it: with a limit of 10, a length
    // of 8 and 3 selected, 5 may go in. Callers take the largest int as "no limit".
    return std::max(0, m_maxLength - TextLength() + SelLength());
}

// Qt asks here for what copy, cut and drag carry, so all of them take RTF along.
QMimeData* RichTextBox::createMimeDataFromSelection() const
{
    const QTextCursor c = textCursor();
    return richclipboard::MimeDataOfDocument(document(), c.selectionStart(), c.selectionEnd());
}

bool RichTextBox::canInsertFromMimeData(const QMimeData* source) const
{
    // Images are named here because QTextEdit does not accept a bare one by itself.
    return !richclipboard::RtfOfMimeData(source).isEmpty() || source->hasImage() ||
           QTextEdit::canInsertFromMimeData(source);
}

void RichTextBox::insertFromMimeData(const QMimeData* source)
{
    if (isReadOnly() || !source) return;
    QTextCursor c = textCursor();
    const int room = roomLeft();
    const QByteArray rtfBytes = richclipboard::RtfOfMimeData(source);
    // RTF goes first as the richest form, but only without a length limit, since its text length
    // is not counted here.
    if (!rtfBytes.isEmpty() && room == std::numeric_limits<int>::max()) {
        rtf::InsertRtf(rtfBytes, c);
        setTextCursor(c);
        ensureCursorVisible();
        return;
    }
    // Only when no text comes along: a program that offers its text together with an image of it
    // gets the text pasted.
    if (source->hasImage() && !source->hasText() && room == std::numeric_limits<int>::max()) {
        const QImage image = qvariant_cast<QImage>(source->imageData());
        if (image.isNull()) return;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        static int counter = 0;
        // The counter is shared by all boxes and never repeats in a run, so a pasted picture does
        // not take over the name, and with it the image, of an earlier one.
        const QString name = QStringLiteral("pasted:%1").arg(++counter);
        document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
        QTextImageFormat f;
        f.setName(name);
        f.setWidth(image.width());
        f.setHeight(image.height());
        // The image resource serves for showing; the PNG bytes travel in the format itself, with
        // the picture's place in the text.
        f.setProperty(rtf::PictureData, png);
        f.setProperty(rtf::PictureKind, QStringLiteral("png"));
        c.insertImage(f);
        setTextCursor(c);
        return;
    }
    if (room != std::numeric_limits<int>::max()) {
        // With a length limit only as much plain text as fits goes in.
        QString text = CrLfPositions::fromCrLf(source->text());
        // Line ends are widened before the cut, so that they use up 2 of the room: with room for
        // 4, "ab", line end, "cd" keeps "ab" and the line end.
        text.replace('\n', QLatin1String("\r\n"));
        text = CrLfPositions::fromCrLf(text.left(room));
        c.insertText(text);
        setTextCursor(c);
        return;
    }
    QTextEdit::insertFromMimeData(source);
}

void RichTextBox::keyPressEvent(QKeyEvent* event)
{
    if (m_maxLength > 0 && !isReadOnly()) {
        const QString typed = event->text();
        const bool newLine = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        // Backspace and the arrow keys carry no printable text, so they still work in a full box.
        const bool inserts = newLine || (!typed.isEmpty() && typed[0].isPrint());
        if (inserts && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
            roomLeft() < (newLine ? 2 : int(typed.size()))) {
            // Accepted although nothing is done, so that the key does not go on to the parent,
            // where Enter could press a dialog's default button.
            event->accept();
            return;
        }
    }
    QTextEdit::keyPressEvent(event);
}
