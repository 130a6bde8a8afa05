#pragma once
// The document writer: a text document typed through a caret, the way the program once drove
// an outside word processor (new document or template, caret to the end, typed text in the
// current font, paragraphs, alignment, text inserted at the end and turned into a table),
// then written to a file as OpenDocument Text or RTF. The program's front for it, which picks
// the file and opens it on the desktop, is core/documents.h.
#include <QString>
#include <QTextCharFormat>
#include <memory>

class QTextDocument;

enum class DocumentFormat { Odt, Rtf };

// The looks a text becomes as a table (the format numbers the callers pass).
namespace tablelook {
constexpr int GridWithHeader = 35;   // every cell ruled, the first row bold (owners directory)
constexpr int RuledWithHeader = 37;  // rules between the rows only, the first row bold (day list)
constexpr int Grid = 9;              // every cell ruled, all rows alike (month list)
} // namespace tablelook

// Characters of the document from start to end (end excluded), as an inserted text gives it.
struct DocumentRange {
    int start = 0;
    int end = 0;
};

class WordDocument {
public:
    // A new empty document, caret at its start, in the default font (Times New Roman 12),
    // left-aligned.
    WordDocument();
    ~WordDocument();
    WordDocument(const WordDocument&) = delete;
    WordDocument& operator=(const WordDocument&) = delete;

    // Starts the document from an RTF file (its content replaces the document's, followed by
    // an empty paragraph when its last one holds text; the caret goes to its start). The file is only read. Raises VbError 53 when it is missing, 75
    // when it cannot be read and 321 when it is no RTF.
    void openTemplate(const QString& rtfPath);

    // The caret to the end of the document (EndKey with unit 6).
    void endKey();
    // Types text at the caret in the current character format; each CR LF (or lone CR or LF)
    // starts a new paragraph, a U+2028 is a line break inside the paragraph.
    void typeText(const QString& text);
    // Ends the paragraph at the caret; the new one keeps its alignment.
    void typeParagraph();

    // The font of what is typed afterwards.
    void setFontName(const QString& family);
    void setFontSize(double points);
    void setBold(bool bold);
    void setUnderline(bool underline);
    // 0 left, 1 centred (2 right, 3 justified): the paragraph at the caret and those typed after it.
    void setAlignment(int alignment);

    // Inserts text at the end of the document (the end bookmark's range), in the format in
    // force at the end (the current font when the caret is there); CR LF as in typeText. Gives the range of the inserted characters.
    DocumentRange insertAtEnd(const QString& text);
    // The paragraphs of the range become a table: a row per paragraph (an empty paragraph
    // gives an empty row; the empty paragraph after a final CR LF gives none), a cell per
    // TAB-separated piece, as many columns as the longest row, short rows padded with empty
    // cells. A line break inside a piece stays a line break inside its cell. format picks the
    // look (tablelook); an unknown number gives the plain grid. The caret goes after the table.
    void convertToTable(const DocumentRange& range, int format);

    // The document as typed so far (for reading back and measuring).
    QTextDocument* document() const;

    // Writes the whole document to path (a new file or one to replace). Raises VbError
    // (75, 76, 61 ...) when the file cannot be written.
    void save(const QString& path, DocumentFormat format) const;

private:
    struct State;
    std::unique_ptr<State> d;
};
