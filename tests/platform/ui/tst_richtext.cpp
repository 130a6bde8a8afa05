/*
 * Drives `RichTextBox` by its properties, by key presses and by the clipboard, and checks what
 * comes back as text, as RTF or as a file. Most round trips use a second box: what one box writes
 * as RTF is loaded into the other and compared. Positions and lengths count a line end as the two
 * characters CR LF, while the Qt document beneath has one character there, and many cases turn on
 * that difference. Box tests start with a new box from `init`; the clipboard belongs to the whole
 * process, so its tests clear it afterwards.
 */
#include "platform/sys/vberror.h"
#include "platform/ui/richclipboard.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/rtfreader.h"
#include "platform/ui/rtfwriter.h"
#include "support/testenv.h"
#include "support/testmain.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <memory>

namespace {
// The sample note many tests share: "Canino macho, 4 años", "Vómito", "diarrea" and "Fin". `\line`
// parts the second and third, so the four lines are three paragraphs. `\fs` counts half points, so
// `\fs20` is 10 points and `\fs28` is 14. Offsets in the tests are worked out from this text;
// changing it moves them.
const char* const kNote =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern Courier New;}}"
    "{\\colortbl ;\\red255\\green0\\blue0;}"
    "\\f0\\fs20 Canino \\b macho\\b0 , \\i 4 a\\'f1os\\i0\\par "
    "\\ul V\\'f3mito\\ulnone\\line \\cf1 diarrea\\cf0\\par "
    "\\qc\\f1\\fs28 Fin\\par}";

// A file that cannot be opened reads as empty, so the comparison in the caller fails.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.readAll();
}

// The number of the `VbError` the body raises, or 0 if it ends normally. Exceptions of other types
// are not caught here.
int VbNumberOf(const std::function<void()>& body)
{
    try {
        body();
    } catch (const VbError& e) {
        return e.number();
    }
    return 0;
}

// The characters of the box's document that are bold, as a string of 0/1.
QString BoldMap(const RichTextBox& box)
{
    QString map;
    // With nothing selected, a cursor reports the format of the character before it, so position 1
    // describes the first character. The count includes the document's final paragraph mark, which
    // the loop leaves out. A paragraph break takes one digit here, not two as in `Text()`.
    QTextCursor c(box.document());
    for (int pos = 1; pos < box.document()->characterCount(); ++pos) {
        c.setPosition(pos);
        map += c.charFormat().fontWeight() >= QFont::DemiBold ? '1' : '0';
    }
    return map;
}
} // namespace

class RichTextBoxTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // A new box for each test and each data row, so that no selection, lock, length limit or
        // undo step carries over.
        m_box = std::make_unique<RichTextBox>();
        m_box->resize(300, 200);
    }
    void cleanup() { m_box.reset(); }

    // The box's text counts CR LF at every paragraph end and line break.
    void textHasCrLf()
    {
        m_box->SetTextRTF(QString::fromLatin1(kNote));
        QCOMPARE(m_box->Text(), u"Canino macho, 4 años\r\nVómito\r\ndiarrea\r\nFin"_qs);
        // The length is that of the CR LF string: 20 + 2 + 6 + 2 + 7 + 2 + 3 = 42 for the sample
        // note.
        QCOMPARE(m_box->TextLength(), int(m_box->Text().size()));
        // Only the last \par of a document opens no new line.
        m_box->SetTextRTF(QStringLiteral("{\\rtf1 a\\par\\par}"));
        // The first `\par` ends "a" and opens an empty paragraph; the second only closes that one,
        // so a single CR LF remains.
        QCOMPARE(m_box->Text(), QStringLiteral("a\r\n"));
        // Writing the RTF and reading it again must not add a line, or a note would grow each time
        // it is saved.
        m_box->SetTextRTF(m_box->TextRTF());
        QCOMPARE(m_box->Text(), QStringLiteral("a\r\n"));
        // CR LF, a lone CR and a lone LF each count as one line end, giving four paragraphs; on
        // reading all of them come back as CR LF.
        m_box->SetText(QStringLiteral("a\r\nb\rc\nd"));
        QCOMPARE(m_box->Text(), QStringLiteral("a\r\nb\r\nc\r\nd"));
        QCOMPARE(m_box->document()->blockCount(), 4);
        m_box->SetText(QString());
        QCOMPARE(m_box->Text(), QString());
        QCOMPARE(m_box->TextLength(), 0);
    }

    // SelStart and SelLength count the CR LF text on both sides of a break.
    void selectionPositions_data()
    {
        // `start` and `length` are what is set, `readStart` and `readLength` what is read
        // afterwards. They differ where the request falls outside the text or inside a CR LF.
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("readStart");
        QTest::addColumn<int>("readLength");
        // Text: "uno\r\ndos\r\n\r\ntres" with a line break (not a paragraph) after "dos".
        QTest::newRow("first word") << 0 << 3 << "uno" << 0 << 3;
        // Four characters from 2 are "o", CR, LF and "d": the break counts as two.
        QTest::newRow("over a break") << 2 << 4 << "o\r\nd" << 2 << 4;
        QTest::newRow("second line") << 5 << 3 << "dos" << 5 << 3;
        QTest::newRow("line break") << 8 << 2 << "\r\n" << 8 << 2;
        QTest::newRow("after the empty line") << 12 << 4 << "tres" << 12 << 4;
        // Position 4 lies between CR and LF, where the document has no place for a caret. The
        // start moves on to 5, and the length of 3 is counted from there.
        QTest::newRow("inside CR LF moves on") << 4 << 3 << "dos" << 5 << 3;
        // The text is 16 long, so from 14 only two characters are left of the 99 asked for.
        QTest::newRow("past the end") << 14 << 99 << "es" << 14 << 2;
        QTest::newRow("negative start") << -3 << 1 << "u" << 0 << 1;
        QTest::newRow("whole") << 0 << 16 << "uno\r\ndos\r\n\r\ntres" << 0 << 16;
    }
    void selectionPositions()
    {
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(QString, selected);
        QFETCH(int, readStart);
        QFETCH(int, readLength);
        m_box->SetText(QStringLiteral("uno\r\ndos"));
        // The line break is put in through a cursor because `SetText` turns a line end into a
        // paragraph. A new cursor stands at the start of the document, hence the move to the end.
        QTextCursor c(m_box->document());
        c.movePosition(QTextCursor::End);
        c.insertText(QString(QChar(QChar::LineSeparator)));
        c.insertBlock();
        c.insertText(QStringLiteral("tres"));
        QCOMPARE(m_box->Text(), QStringLiteral("uno\r\ndos\r\n\r\ntres"));
        // The start goes first: setting it drops any selection, as the zero length shows, and the
        // length is then counted from it.
        m_box->SetSelStart(start);
        QCOMPARE(m_box->SelLength(), 0);
        m_box->SetSelLength(length);
        QCOMPARE(m_box->SelText(), selected);
        QCOMPARE(m_box->SelStart(), readStart);
        QCOMPARE(m_box->SelLength(), readLength);
        // The rule callers rely on: cutting `Text()` at the positions read gives the same string
        // as `SelText()`.
        QCOMPARE(m_box->Text().mid(m_box->SelStart(), m_box->SelLength()), selected);
    }

    // Positions follow edits made after the last read.
    void positionsFollowEdits()
    {
        m_box->SetText(QStringLiteral("a\r\nb"));
        m_box->SetSelStart(3);
        // This read before the edit is part of the test. Positions worked out here must not be
        // used again once the text has changed.
        QCOMPARE(m_box->SelStart(), 3);
        m_box->SetSelText(QStringLiteral("x\r\ny\r\n"));
        QCOMPARE(m_box->Text(), QStringLiteral("a\r\nx\r\ny\r\nb"));
        // The inserted text is six characters long with its two line ends, so the caret goes from
        // 3 to 9, right before "b".
        QCOMPARE(m_box->SelStart(), 9);
        m_box->SetSelStart(0);
        m_box->SetSelLength(1);
        m_box->SetSelText(QString());
        QCOMPARE(m_box->Text(), QStringLiteral("\r\nx\r\ny\r\nb"));
        // With "a" gone, "b" stands at 8 and position 7 is between CR and LF, so the start moves
        // on to 8 and one character selects "b".
        m_box->SetSelStart(7);
        m_box->SetSelLength(1);
        QCOMPARE(m_box->SelText(), QStringLiteral("b"));
    }

    // TextRTF gives RTF that reads back to the same text and formats; text that is not RTF
    // goes in as plain text.
    void textRtfRoundTrip()
    {
        m_box->SetTextRTF(QString::fromLatin1(kNote));
        const QString rtfText = m_box->TextRTF();
        QVERIFY(rtfText.startsWith(QLatin1String("{\\rtf1")));
        RichTextBox other;
        // Loading into a box that never held the note shows that text and formats really travel in
        // the RTF.
        other.SetTextRTF(rtfText);
        QCOMPARE(other.Text(), m_box->Text());
        QCOMPARE(BoldMap(other), BoldMap(*m_box));
        other.SetSelStart(int(other.Text().indexOf(QLatin1String("diarrea"))));
        other.SetSelLength(7);
        QCOMPARE(other.SelColor(), std::optional<QColor>(QColor(255, 0, 0)));
        other.SetSelStart(int(other.Text().indexOf(QLatin1String("Fin"))));
        // Nothing is selected here. The caret stands before "Fin" and reads the font of that word,
        // not the Arial of the paragraph above it.
        QCOMPARE(other.SelFontName(), std::optional<QString>(QStringLiteral("Courier New")));
        QCOMPARE(other.SelFontSize(), std::optional<double>(14));
        QCOMPARE(other.document()->lastBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

        // The string does not begin as RTF, so it is taken as it stands, accent included.
        m_box->SetTextRTF(u"Sin formato: ñ"_qs);
        QCOMPARE(m_box->Text(), u"Sin formato: ñ"_qs);
        // A string holding Spanish letters as Windows-1252 characters keeps them.
        m_box->SetTextRTF(u"{\\rtf1 ma\\'f1ana ñand\u00fa}"_qs);
        // The first ñ was written as the escape `\'f1` and the second as a plain character; both
        // must give the same letter.
        QCOMPARE(m_box->Text(), u"mañana ñandú"_qs);
    }

    // Sel* read one value over a uniform selection, nothing over a mixed one, and set it.
    void selectionFormats()
    {
        m_box->SetTextRTF(QString::fromLatin1(kNote));
        m_box->SetSelStart(7);
        m_box->SetSelLength(5); // "macho"
        QCOMPARE(m_box->SelBold(), std::optional<bool>(true));
        QCOMPARE(m_box->SelItalic(), std::optional<bool>(false));
        // From 0 to 12 the selection covers plain and bold text, so bold has no single value,
        // while font and size are the same throughout and still read.
        m_box->SetSelStart(0);
        m_box->SetSelLength(12); // "Canino macho"
        QCOMPARE(m_box->SelBold(), std::nullopt);
        QCOMPARE(m_box->SelFontName(), std::optional<QString>(QStringLiteral("Arial")));
        QCOMPARE(m_box->SelFontSize(), std::optional<double>(10));
        // Setting a value over a mixed selection gives it to the whole selection, after which it
        // reads as one value again.
        m_box->SetSelBold(true);
        QCOMPARE(m_box->SelBold(), std::optional<bool>(true));
        m_box->SetSelItalic(true);
        m_box->SetSelUnderline(true);
        m_box->SetSelFontName(QStringLiteral("Times New Roman"));
        m_box->SetSelFontSize(16);
        m_box->SetSelColor(QColor(0, 0, 255));
        QCOMPARE(m_box->SelItalic(), std::optional<bool>(true));
        QCOMPARE(m_box->SelUnderline(), std::optional<bool>(true));
        QCOMPARE(m_box->SelFontName(), std::optional<QString>(QStringLiteral("Times New Roman")));
        QCOMPARE(m_box->SelFontSize(), std::optional<double>(16));
        QCOMPARE(m_box->SelColor(), std::optional<QColor>(QColor(0, 0, 255)));
        // Only the selection changed, and it survives TextRTF.
        RichTextBox other;
        other.SetTextRTF(m_box->TextRTF());
        other.SetSelStart(0);
        other.SetSelLength(12);
        QCOMPARE(other.SelBold(), std::optional<bool>(true));
        QCOMPARE(other.SelColor(), std::optional<QColor>(QColor(0, 0, 255)));
        // The two characters right after the selection, ", ", must still be plain; this catches a
        // format that runs past the end.
        other.SetSelStart(12);
        other.SetSelLength(2);
        QCOMPARE(other.SelBold(), std::optional<bool>(false));
        // With no selection the value is that of the text typed next.
        m_box->SetSelStart(m_box->TextLength());
        // At the end of the text there is nothing to format, so the setting is kept for the caret
        // and is read back from it.
        m_box->SetSelBold(true);
        QCOMPARE(m_box->SelBold(), std::optional<bool>(true));
    }

    // Strike-through and paragraph alignment, as the report builders set them at the caret
    // before each piece of text; both survive TextRTF.
    void strikeAndAlignment()
    {
        m_box->SetTextRTF(QString::fromLatin1(kNote));
        QCOMPARE(m_box->SelAlignment(), std::optional<int>(RichTextBox::rtfLeft));
        m_box->SetSelStart(int(m_box->Text().indexOf(QLatin1String("Fin"))));
        QCOMPARE(m_box->SelAlignment(), std::optional<int>(RichTextBox::rtfCenter));
        m_box->SetSelStart(0);
        m_box->SetSelLength(m_box->TextLength());
        // The whole note holds left-aligned paragraphs and a centred one, so alignment reads as
        // nothing; no text is struck, so strike-through reads as false and not as nothing.
        QCOMPARE(m_box->SelAlignment(), std::nullopt);
        QCOMPARE(m_box->SelStrikeThru(), std::optional<bool>(false));
        // Over two paragraphs: both take it.
        m_box->SetSelStart(3);
        // The first line is 20 characters plus CR LF, so 3 to 23 ends one letter into "Vómito".
        // Touching a paragraph is enough for all of it to be aligned.
        m_box->SetSelLength(20);
        m_box->SetSelAlignment(RichTextBox::rtfRight);
        QCOMPARE(m_box->SelAlignment(), std::optional<int>(RichTextBox::rtfRight));
        m_box->SetSelStart(0);
        m_box->SetSelLength(6);
        m_box->SetSelStrikeThru(true);
        QCOMPARE(m_box->SelStrikeThru(), std::optional<bool>(true));
        // Two more characters, a space and the "m", are not struck, so the value over all eight is
        // mixed.
        m_box->SetSelLength(8);
        QCOMPARE(m_box->SelStrikeThru(), std::nullopt);

        // Built at the caret: a centred title, then left-aligned text.
        RichTextBox report;
        report.SetTextRTF(QString());
        // With the caret in an empty paragraph the alignment applies to that paragraph, and those
        // opened by the text inserted next carry it on.
        report.SetSelAlignment(RichTextBox::rtfCenter);
        report.SetSelText(QStringLiteral("TITULO\r\n\r\n"));
        // Only the paragraph the caret has reached turns left; the title above must stay centred,
        // which is checked at the end.
        report.SetSelAlignment(RichTextBox::rtfLeft);
        report.SetSelText(QStringLiteral("cuerpo"));
        QCOMPARE(report.Text(), QStringLiteral("TITULO\r\n\r\ncuerpo"));

        for (RichTextBox* box : {m_box.get(), &report}) {
            RichTextBox other;
            other.SetTextRTF(box->TextRTF());
            QCOMPARE(other.Text(), box->Text());
            // Walks both documents paragraph by paragraph. `SelAlignment` reads where the caret
            // is, so each box's caret is moved along before comparing.
            for (QTextBlock a = box->document()->begin(), b = other.document()->begin(); a.isValid();
                 a = a.next(), b = b.next()) {
                other.setTextCursor(QTextCursor(b));
                box->setTextCursor(QTextCursor(a));
                QCOMPARE(other.SelAlignment(), box->SelAlignment());
            }
        }
        RichTextBox back;
        back.SetTextRTF(m_box->TextRTF());
        back.SetSelStart(0);
        back.SetSelLength(6);
        // Strike-through and right alignment were set separately on the first line, and both must
        // be there after the round trip.
        QCOMPARE(back.SelStrikeThru(), std::optional<bool>(true));
        back.SetSelStart(0);
        QCOMPARE(back.SelAlignment(), std::optional<int>(RichTextBox::rtfRight));
        report.SetSelStart(0);
        QCOMPARE(report.SelAlignment(), std::optional<int>(RichTextBox::rtfCenter));
        report.SetSelStart(report.TextLength());
        QCOMPARE(report.SelAlignment(), std::optional<int>(RichTextBox::rtfLeft));
    }

    // SelRTF reads and replaces the selection with its formatting.
    void selRtf()
    {
        m_box->SetTextRTF(QString::fromLatin1(kNote));
        m_box->SetSelStart(7);
        m_box->SetSelLength(5);
        // Taken with "macho" selected, so it must hold that word and its bold, and nothing of the
        // rest of the note.
        const QString macho = m_box->SelRTF();
        RichTextBox other;
        other.SetText(QStringLiteral("perro "));
        other.SetSelStart(6);
        other.SetSelRTF(macho);
        QCOMPARE(other.Text(), QStringLiteral("perro macho"));
        other.SetSelStart(6);
        other.SetSelLength(5);
        QCOMPARE(other.SelBold(), std::optional<bool>(true));
        other.SetSelStart(0);
        other.SetSelLength(5);
        // A string that is not RTF replaces the selection as plain text, the same rule as for
        // `SetTextRTF`.
        other.SetSelRTF(QStringLiteral("gato"));
        QCOMPARE(other.Text(), QStringLiteral("gato macho"));
    }

    void find_data()
    {
        // An `end` of -1 searches to the end of the text. `found` is the position in CR LF text,
        // or -1 for no match.
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("found");
        // Text: "Sal y sal\r\nsalud SAL"
        QTest::newRow("ignores case") << "sal" << 0 << -1 << 0 << 0;
        // Starting at 1 passes over the "Sal" at 0, so the next match is the word at 6.
        QTest::newRow("from start") << "sal" << 1 << -1 << 0 << 6;
        // The first line is 9 characters and its CR LF takes 9 and 10, so "salud" begins at 11.
        QTest::newRow("after a break") << "sal" << 7 << -1 << 0 << 11;
        QTest::newRow("match case") << "SAL" << 1 << -1 << int(RichTextBox::rtfMatchCase) << 17;
        // The "sal" at 11 is only the start of "salud", so the whole-word search goes on to 17.
        QTest::newRow("whole word") << "sal" << 7 << -1 << int(RichTextBox::rtfWholeWord) << 17;
        // `end` is the position after the last character allowed. "salud" fills 11 to 15, so an
        // end of 15 cuts off its last letter and 16 just lets it in.
        QTest::newRow("end limits") << "salud" << 0 << 15 << 0 << -1;
        QTest::newRow("end includes") << "salud" << 0 << 16 << 0 << 11;
        QTest::newRow("none") << "gato" << 0 << -1 << 0 << -1;
        // An empty string is never found, rather than matching at the start.
        QTest::newRow("empty") << "" << 0 << -1 << 0 << -1;
    }
    void find()
    {
        QFETCH(QString, what);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, options);
        QFETCH(int, found);
        m_box->SetText(QStringLiteral("Sal y sal\r\nsalud SAL"));
        // The caret is put where no match begins, so it can be told whether `Find` moved it: a hit
        // selects the match, a miss leaves the caret at 2.
        m_box->SetSelStart(2);
        QCOMPARE(m_box->Find(what, start, end, options), found);
        if (found >= 0) {
            QCOMPARE(m_box->SelStart(), found);
            QCOMPARE(m_box->SelLength(), int(what.size()));
        } else {
            QCOMPARE(m_box->SelStart(), 2);
        }
        m_box->SetSelStart(2);
        // With this option the same position is returned but the selection stays put. The caret is
        // set back first because the earlier search may have moved it.
        QCOMPARE(m_box->Find(what, start, end, options | RichTextBox::rtfNoHighlight), found);
        QCOMPARE(m_box->SelStart(), 2);
    }

    // LoadFile and SaveFile: rich text and plain text, and the errors the callers tell apart.
    void files()
    {
        QTemporaryDir dir;
        const QString rtfPath = dir.filePath(QStringLiteral("formato.rtf"));
        m_box->SetTextRTF(QString::fromLatin1(kNote));
        m_box->SaveFile(rtfPath);
        QVERIFY(ReadAll(rtfPath).startsWith("{\\rtf1"));
        RichTextBox other;
        // The old text shows that loading replaces the contents instead of adding to them.
        other.SetText(QStringLiteral("antes"));
        other.LoadFile(rtfPath);
        QCOMPARE(other.Text(), m_box->Text());
        QCOMPARE(BoldMap(other), BoldMap(*m_box));
        QCOMPARE(other.SelStart(), 0);

        const QString txtPath = dir.filePath(QStringLiteral("nota.txt"));
        m_box->SaveFile(txtPath, RichTextBox::rtfText);
        // Plain text is saved as Windows-1252 with one byte per letter, ñ as F1 and ó as F3, with
        // CR LF between lines and none after the last.
        QCOMPARE(ReadAll(txtPath), QByteArray("Canino macho, 4 a\xf1os\r\nV\xf3mito\r\ndiarrea\r\nFin"));
        other.LoadFile(txtPath, RichTextBox::rtfText);
        QCOMPARE(other.Text(), m_box->Text());

        // Without a type `LoadFile` expects RTF. A text file raises 321 and, as the next check
        // shows, the box keeps what it had.
        QCOMPARE(VbNumberOf([&] { other.LoadFile(txtPath); }), 321);
        QCOMPARE(other.Text(), m_box->Text()); // left as it was
        // Callers can tell a file that is not there, 53, from a name that cannot be a file, 52,
        // which covers a folder and an empty name.
        QCOMPARE(VbNumberOf([&] { other.LoadFile(dir.filePath(QStringLiteral("no.rtf"))); }), 53);
        QCOMPARE(VbNumberOf([&] { other.LoadFile(dir.path()); }), 52);
        QCOMPARE(VbNumberOf([&] { other.LoadFile(QString()); }), 52);
        QCOMPARE(VbNumberOf([&] { m_box->SaveFile(dir.path()); }), 52);
        // Any error will do when the folder is missing; the test does not fix its number.
        QVERIFY(VbNumberOf([&] { m_box->SaveFile(dir.filePath(QStringLiteral("no/existe.rtf"))); }) != 0);
    }

    // Locked: the user cannot change the text; code can.
    void locked()
    {
        m_box->show();
        m_box->SetText(QStringLiteral("fija"));
        m_box->SetLocked(true);
        QVERIFY(m_box->Locked());
        m_box->setFocus();
        // Typing and deleting are tried separately, since either could get through a lock that
        // stopped only the other.
        QTest::keyClicks(m_box.get(), QStringLiteral("xyz"));
        QTest::keyClick(m_box.get(), Qt::Key_Backspace);
        QCOMPARE(m_box->Text(), QStringLiteral("fija"));
        // The lock is still on here: setting the text from code does not pass through it.
        m_box->SetText(QStringLiteral("otra"));
        QCOMPARE(m_box->Text(), QStringLiteral("otra"));
        m_box->SetLocked(false);
        QVERIFY(!m_box->Locked());
        m_box->SetSelStart(4);
        QTest::keyClicks(m_box.get(), QStringLiteral("s"));
        QCOMPARE(m_box->Text(), QStringLiteral("otras"));
    }

    // The change flag: set by typing and by code, cleared by a bound load.
    void changeFlag()
    {
        m_box->show();
        // Loading a bound value is not an edit, although the contents change, so both flags must
        // read false afterwards.
        m_box->setBoundRtf(QString::fromLatin1(kNote));
        QVERIFY(!m_box->Changed());
        QVERIFY(!m_box->boundChanged());
        QCOMPARE(m_box->Text().left(6), QStringLiteral("Canino"));
        m_box->setFocus();
        QTest::keyClick(m_box.get(), Qt::Key_A);
        QVERIFY(m_box->boundChanged());
        // Clearing the bound flag clears `Changed()` as well.
        m_box->clearBoundChanged();
        QVERIFY(!m_box->Changed());
        QTest::keyClick(m_box.get(), Qt::Key_Left); // moving the caret is no change
        QVERIFY(!m_box->Changed());
        m_box->SetSelBold(true); // a caret format alone is no change of the contents
        // The same call over three selected letters alters the contents, so now the flag is set.
        m_box->SetSelStart(0);
        m_box->SetSelLength(3);
        m_box->SetSelBold(true);
        QVERIFY(m_box->Changed());
        // An empty value is a load too: it empties the box and clears the flag that the formatting
        // has just set.
        m_box->setBoundRtf(QString());
        QVERIFY(!m_box->Changed());
        QCOMPARE(m_box->Text(), QString());
        // Typing a Spanish letter.
        QKeyEvent ene(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, u"ñ"_qs);
        // The event carries the letter as its text and no known key code, so the box has to go by
        // the text.
        QApplication::sendEvent(m_box.get(), &ene);
        QCOMPARE(m_box->Text(), u"ñ"_qs);
        QVERIFY(m_box->Changed());
    }

    // Whatever the box is given next (another note, an empty one, plain text), undo does not
    // bring the previous note back; the user's own typing is undone.
    void loadsAreNotUndone()
    {
        m_box->show();
        m_box->setFocus();
        // The three kinds of content a box can be given next: nothing, plain text and RTF. None
        // may leave the earlier load within reach of undo.
        for (const QString& next : {QString(), QStringLiteral("texto plano"), QStringLiteral("{\\rtf1 otra nota}")}) {
            m_box->setBoundRtf(QStringLiteral("{\\rtf1 nota de Firulais}"));
            m_box->setBoundRtf(next);
            const QString shown = m_box->Text();
            // Undo with no typing in between must do nothing: the text stays what the second load
            // showed.
            m_box->undo();
            QCOMPARE(m_box->Text(), shown);
            QTest::keyClicks(m_box.get(), QStringLiteral("xy"));
            QVERIFY(m_box->Text() != shown);
            // Letters typed in a row form one undo step, so a single undo takes back both "x" and
            // "y" and stops at the loaded text.
            m_box->undo();
            QCOMPARE(m_box->Text(), shown);
        }
        m_box->SetText(QStringLiteral("uno"));
        m_box->SetText(QStringLiteral("dos"));
        // `SetText` follows the same rule as the bound load: undo does not return to "uno".
        m_box->undo();
        QCOMPARE(m_box->Text(), QStringLiteral("dos"));
    }

    // MaxLength counts the CR LF text: typing and pasting stop at the limit.
    void maxLength()
    {
        m_box->show();
        m_box->setFocus();
        m_box->SetMaxLength(8);
        m_box->SetText(QStringLiteral("abc"));
        m_box->SetSelStart(3);
        // Three characters are there and five are typed, which reaches the limit of 8 exactly.
        QTest::keyClicks(m_box.get(), QStringLiteral("defgh"));
        QCOMPARE(m_box->Text(), QStringLiteral("abcdefgh"));
        // Return would add CR LF, two characters, and there is no room left for them.
        QTest::keyClick(m_box.get(), Qt::Key_Return);
        QCOMPARE(m_box->Text(), QStringLiteral("abcdefgh"));
        // Replacing a selection makes room.
        m_box->SetSelStart(0);
        m_box->SetSelLength(2);
        // The two selected letters go and the CR LF takes their place: 8 - 2 + 2 = 8, which still
        // fits.
        QTest::keyClick(m_box.get(), Qt::Key_Return);
        QCOMPARE(m_box->Text(), QStringLiteral("\r\ncdefgh"));
        // Pasting puts in what fits, as plain text.
        m_box->SetSelStart(0);
        m_box->SetSelLength(2);
        // The clipboard takes ownership of the data object, so nothing deletes it here.
        QApplication::clipboard()->setMimeData(richclipboard::MimeDataOfRtf("{\\rtf1 \\b 12\\par 34}"));
        m_box->paste();
        // Removing the selected CR LF leaves room for two characters, so of "12", line end, "34"
        // only "12" goes in.
        QCOMPARE(m_box->Text(), QStringLiteral("12cdefgh"));
        // Eight zeros: the pasted "12" was bold in the RTF but arrives without its format.
        QCOMPARE(BoldMap(*m_box), QStringLiteral("00000000"));
        // Zero means no limit, so typing goes on past eight characters.
        m_box->SetMaxLength(0);
        m_box->SetSelStart(8);
        QTest::keyClicks(m_box.get(), QStringLiteral("ij"));
        QCOMPARE(m_box->Text(), QStringLiteral("12cdefghij"));
    }

    // Text set by code or loaded from a text file where the caret stands at a picture (a note
    // that begins with one) is text: the note is saved with the text, not copies of the picture.
    void textSetAtAPicture()
    {
        QImage image(8, 4, QImage::Format_RGB32);
        image.fill(Qt::green);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // RTF carries the picture as hexadecimal digits, so the PNG is built in memory and written
        // into the note in that form.
        const QString note = QStringLiteral("{\\rtf1 {\\pict\\pngblip %1}texto}").arg(QString::fromLatin1(png.toHex()));
        QTemporaryDir dir;
        const QString txtPath = dir.filePath(QStringLiteral("nota.txt"));
        QFile txt(txtPath);
        QVERIFY(txt.open(QIODevice::WriteOnly));
        txt.write("hola");
        // Closed here so that the bytes are on disk before the box opens the file by its path.
        txt.close();
        for (const bool fromFile : {false, true}) {
            m_box->SetTextRTF(note);
            QCOMPARE(m_box->Text(), u"\uFFFCtexto"_qs);
            // Makes sure the case is really set up: the caret's format is the picture's. Text
            // inserted with that format would become a picture, which is what must not happen.
            QVERIFY(m_box->currentCharFormat().isImageFormat());
            if (fromFile)
                m_box->LoadFile(txtPath, RichTextBox::rtfText);
            else
                m_box->SetText(QStringLiteral("hola"));
            QCOMPARE(m_box->Text(), QStringLiteral("hola"));
            const QString saved = m_box->TextRTF();
            // The screen text alone would not prove it, so the saved RTF is searched for a picture
            // as well.
            QVERIFY2(!saved.contains(QLatin1String("\\pict")), qPrintable(saved.left(200)));
            RichTextBox other;
            other.SetTextRTF(saved);
            QCOMPARE(other.Text(), QStringLiteral("hola"));
        }
    }

    // A large note goes in and out whole.
    void largeNote()
    {
        QByteArray rtfBytes = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 ";
        for (int i = 0; i < 20000; ++i)
            rtfBytes += "L\\'ednea \\b " + QByteArray::number(i) + "\\b0\\par ";
        rtfBytes += "}";
        // The note is built as bytes, while the box takes a string, so it is converted first.
        m_box->SetTextRTF(rtf::RtfBytesToString(rtfBytes));
        QCOMPARE(m_box->document()->blockCount(), 20000); // the last \par opens no empty line
        // Numbers run from 0 to 19999, so this one is found in the last paragraph only. Its
        // position takes in the two-character line ends of all the paragraphs before it.
        const int at = int(m_box->Text().indexOf(QLatin1String("19999")));
        QVERIFY(at > 0);
        m_box->SetSelStart(at);
        m_box->SetSelLength(5);
        // Bold is turned on and off around each number, so a correct position so far into the note
        // selects bold text alone.
        QCOMPARE(m_box->SelBold(), std::optional<bool>(true));
        RichTextBox other;
        other.SetTextRTF(m_box->TextRTF());
        QCOMPARE(other.Text(), m_box->Text());
    }

private:
    // Made by `init` and released by `cleanup`, so it is set only while a test runs.
    std::unique_ptr<RichTextBox> m_box;
};

class RichClipboardTest : public QObject {
    Q_OBJECT
private slots:
    // Data left on the clipboard would otherwise be found by the next test, since all boxes in the
    // process share it.
    void cleanup() { QApplication::clipboard()->clear(); }

    // Copy from a box: RTF (both names), HTML and plain text; another box pastes it with
    // its formatting.
    void copyAndPaste()
    {
        RichTextBox from;
        from.SetTextRTF(QString::fromLatin1(kNote));
        from.SetSelStart(0);
        // Fourteen characters take in the comma and the space after "macho", so bold text has
        // plain text on both sides.
        from.SetSelLength(14); // "Canino macho, "
        from.copy();
        const QMimeData* data = QApplication::clipboard()->mimeData();
        QVERIFY(data);
        QVERIFY(data->data(QStringLiteral("text/rtf")).startsWith("{\\rtf1"));
        // Programs ask for RTF under either name, so both must give the same bytes.
        QCOMPARE(data->data(QStringLiteral("application/rtf")), data->data(QStringLiteral("text/rtf")));
        QVERIFY(data->html().contains(QLatin1String("macho")));
        QCOMPARE(data->text(), QStringLiteral("Canino macho, "));
        QVERIFY(richclipboard::HasRtf());

        RichTextBox to;
        to.SetText(QStringLiteral("[]"));
        // Between the two brackets, so that the text around the pasted piece shows it went in at
        // the caret.
        to.SetSelStart(1);
        to.paste();
        QCOMPARE(to.Text(), QStringLiteral("[Canino macho, ]"));
        // Eight plain characters, "[Canino ", then five bold ones for "macho" and three plain ones
        // for ", ]", sixteen in all.
        QCOMPARE(BoldMap(to), QStringLiteral("0000000011111000"));
    }

    // Setting RTF puts the rich text alone on the clipboard, with its plain and HTML forms.
    void setAndGet()
    {
        QApplication::clipboard()->setText(QStringLiteral("viejo"));
        // Plain text alone is not rich text, and asking for RTF then gives an empty string instead
        // of an error.
        QVERIFY(!richclipboard::HasRtf());
        QCOMPARE(richclipboard::GetRtf(), QString());
        const QString rtfText = u"{\\rtf1\\ansi \\b Dx:\\b0  otitis \\'f1\\par ma\\'f1ana}"_qs;
        richclipboard::SetRtf(rtfText);
        QVERIFY(richclipboard::HasRtf());
        // The RTF comes back exactly as it was set, not written anew from a document.
        QCOMPARE(richclipboard::GetRtf(), rtfText);
        const QMimeData* data = QApplication::clipboard()->mimeData();
        // The plain form on the clipboard has a single LF at a line end, unlike the CR LF of the
        // box's `Text()`.
        QCOMPARE(data->text(), u"Dx: otitis ñ\nmañana"_qs);
        QVERIFY(data->html().contains(QLatin1String("font-weight")));
        QVERIFY(data->html().contains(u"mañana"_qs));
        // Characters outside Windows-1252 travel as \u escapes.
        richclipboard::SetRtf(u"{\\rtf1 Ω}"_qs);
        QCOMPARE(QApplication::clipboard()->mimeData()->text(), u"Ω"_qs);
    }

    // Only data that is RTF counts as rich text.
    void rtfOfMimeData_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("isRtf");
        QTest::newRow("text/rtf") << "text/rtf" << QByteArray("{\\rtf1 a}") << true;
        // Leading spaces before the opening brace are allowed.
        QTest::newRow("application/rtf") << "application/rtf" << QByteArray("  {\\rtf1 a}") << true;
        QTest::newRow("text/richtext") << "text/richtext" << QByteArray("{\\rtf1 a}") << true;
        // This row and the next show that both must fit: a type that is RTF with other bytes is
        // refused, and so are RTF bytes under another type.
        QTest::newRow("not rtf") << "text/rtf" << QByteArray("<b>a</b>") << false;
        QTest::newRow("other type") << "text/html" << QByteArray("{\\rtf1 a}") << false;
    }
    void rtfOfMimeData()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, isRtf);
        QMimeData data;
        data.setData(type, bytes);
        QCOMPARE(richclipboard::RtfOfMimeData(&data).isEmpty(), !isRtf);
        // Null data is accepted and gives nothing.
        QVERIFY(richclipboard::RtfOfMimeData(nullptr).isEmpty());
    }

    // Plain text from another program pastes as text; a picture as a picture.
    void pasteFromOtherPrograms()
    {
        RichTextBox box;
        // No delete follows for this object or the picture's below, because the clipboard owns
        // what it is given.
        auto* text = new QMimeData;
        text->setText(QStringLiteral("uno\ndos"));
        QApplication::clipboard()->setMimeData(text);
        box.paste();
        // The lone LF of the pasted text becomes the CR LF the box uses everywhere.
        QCOMPARE(box.Text(), QStringLiteral("uno\r\ndos"));

        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::green);
        auto* picture = new QMimeData;
        picture->setImageData(image);
        QApplication::clipboard()->setMimeData(picture);
        box.paste();
        // The caret is left after "dos", so the picture follows it. It counts as one character,
        // U+FFFC.
        QCOMPARE(box.Text(), u"uno\r\ndos\uFFFC"_qs);
        // The picture is written as PNG and read back.
        RichTextBox other;
        other.SetTextRTF(box.TextRTF());
        QCOMPARE(other.Text(), box.Text());
        QVERIFY(box.TextRTF().contains(QLatin1String("\\pngblip")));
    }
};

// Both classes declare `Q_OBJECT` in this source file, so the generated .moc has to be included
// below them.
MIRVO_TEST_CLASS(RichTextBoxTest)
MIRVO_TEST_CLASS(RichClipboardTest)
#include "tst_richtext.moc"
