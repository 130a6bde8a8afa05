#pragma once
// The plain text of a document as the program counts it: CR LF at every paragraph end and line
// break, where the document holds one character. The one place where the two are translated.
#include <QString>
#include <vector>

class QTextDocument;

// Positions in the CR LF text of a document <-> positions in the document.
class CrLfPositions {
public:
    CrLfPositions() = default;
    explicit CrLfPositions(const QTextDocument* document);
    int toText(int docPos) const;
    int toDoc(int textPos) const;
    // The document's text with CR LF for paragraph ends and line breaks.
    static QString text(const QTextDocument* document);
    // Document text (paragraph and line separators) with CR LF at each break.
    static QString toCrLf(QString raw);
    // The text with every CR LF, lone CR or lone LF as a paragraph separator ('\n').
    static QString fromCrLf(const QString& text);

private:
    std::vector<int> m_breaks; // document positions of paragraph separators and line breaks
};
