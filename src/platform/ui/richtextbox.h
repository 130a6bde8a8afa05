#pragma once
// The rich-text box: a QTextEdit with the properties and methods the program's windows use
// (TextRTF, Text, SelStart, SelLength, SelText, SelRTF, SelBold ... Find, LoadFile, SaveFile,
// Locked, MaxLength) and a change flag for the record views.
//
// Text positions (SelStart, SelLength, Find) count the box's plain text as Text gives it, with
// CR LF at every line end, as the program's procedures count them. CrLfPositions is the one
// place where they are translated to the document's positions (one character per break).
#include "platform/ui/crlfpositions.h"
#include "platform/ui/rtfbindable.h"

#include <QColor>
#include <QTextEdit>
#include <memory>
#include <optional>
#include <vector>

class QTextDocument;

class RichTextBox : public QTextEdit, public RtfBindable {
    Q_OBJECT
public:
    enum FileType { rtfRTF = 0, rtfText = 1 };
    enum FindOptions { rtfWholeWord = 2, rtfMatchCase = 4, rtfNoHighlight = 8 };
    enum SelAlignments { rtfLeft = 0, rtfRight = 1, rtfCenter = 2 };

    explicit RichTextBox(QWidget* parent = nullptr);

    // The whole contents as RTF (one character per byte, Windows-1252). Setting text that is
    // not RTF puts it in as plain text.
    QString TextRTF() const;
    void SetTextRTF(const QString& rtf);
    // Shows a document filled apart from the box (which then owns it), the caret at its start.
    void TakeDocument(std::unique_ptr<QTextDocument> document);
    // The plain text, CR LF at line ends.
    QString Text() const;
    void SetText(const QString& text);
    int TextLength() const; // Text().size() without building it

    int SelStart() const;
    void SetSelStart(int start); // also empties the selection
    int SelLength() const;
    void SetSelLength(int length);
    QString SelText() const;
    void SetSelText(const QString& text);
    QString SelRTF() const;
    void SetSelRTF(const QString& rtf);
    // nullopt when the selection mixes values.
    std::optional<bool> SelBold() const;
    void SetSelBold(bool on);
    std::optional<bool> SelItalic() const;
    void SetSelItalic(bool on);
    std::optional<bool> SelUnderline() const;
    void SetSelUnderline(bool on);
    std::optional<bool> SelStrikeThru() const;
    void SetSelStrikeThru(bool on);
    // rtfLeft, rtfRight or rtfCenter of the paragraphs the selection (or the caret) is in;
    // justified counts as left.
    std::optional<int> SelAlignment() const;
    void SetSelAlignment(int alignment);
    std::optional<QString> SelFontName() const;
    void SetSelFontName(const QString& name);
    std::optional<double> SelFontSize() const;
    void SetSelFontSize(double points);
    std::optional<QColor> SelColor() const;
    void SetSelColor(const QColor& color);

    // Finds text between start and end (text positions; end -1: the end of the text) and
    // selects it (unless rtfNoHighlight); the position found or -1.
    int Find(const QString& text, int start = 0, int end = -1, int options = 0);

    // Raise VbError: 53 no such file, 321 not valid RTF (rich text), 75/70/... from the file.
    void LoadFile(const QString& path, FileType type = rtfRTF);
    void SaveFile(const QString& path, FileType type = rtfRTF) const;

    bool Locked() const { return isReadOnly(); }
    void SetLocked(bool locked);
    // Most characters the user may type or paste (Text length); 0: no limit.
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int length) { m_maxLength = std::max(0, length); }

    // True once the contents changed since they were last set by SetTextRTF/SetBoundRtf or
    // the flag was cleared.
    bool Changed() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }

    // Translation between Text positions and the document's.
    const CrLfPositions& positions() const;

    // RtfBindable
    QString boundRtf() const override { return TextRTF(); }
    void setBoundRtf(const QString& rtf) override;
    bool boundChanged() const override { return m_changed; }
    void clearBoundChanged() override { m_changed = false; }
    QWidget* bindingWidget() override { return this; }

protected:
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    template <class Get> std::optional<QVariant> selectionValue(Get get) const;
    void mergeSelection(const QTextCharFormat& format);
    void replaceDocument(QTextDocument* document);
    int roomLeft() const;

    mutable CrLfPositions m_positions;
    mutable bool m_positionsValid = false;
    int m_maxLength = 0;
    bool m_changed = false;
};
