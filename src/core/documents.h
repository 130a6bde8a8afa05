#pragma once
// The program's documents for the word processor: typed through the document writer
// (platform/ui/documentwriter.h), written to a new file of the output folder and opened with
// the desktop's word processor.
#include "platform/sys/vberror.h"
#include "platform/ui/documentwriter.h"

#include <QString>
#include <functional>

// The format documents are written in: RTF when the key "DocumentFormat" of section "Report"
// reads "RTF" (any letter case), OpenDocument Text otherwise.
DocumentFormat OutputDocumentFormat();
// "odt" or "rtf".
QString DocumentExtension(DocumentFormat format);

// Starts document from the template `fileName` of the program folder ("Reporte.rtf"),
// looked up ignoring letter case. Gives false, leaving the document as it was, when there is
// none or it is no RTF (a binary word-processor file); raises as WordDocument::openTemplate
// when it cannot be read.
bool OpenProgramTemplate(WordDocument& document, const QString& fileName);

// Raised by WriteOutputDocument when the document was written whole but the desktop could not
// open it (no program for its kind of file): number 5, with the file written.
class DocumentNotOpened : public VbError {
public:
    explicit DocumentNotOpened(const QString& path);
    const QString& path() const { return m_path; }

private:
    QString m_path;
};
// What the user is told then: the document was saved, under its name, and could not be opened.
QString DocumentNotOpenedText(const QString& path);

// Runs typing on a new document, then writes the document to NewOutputFilePath(label, ...)
// in OutputDocumentFormat() and opens it with the desktop (OpenWithDesktop). When typing
// raises, what it typed is still written and opened and its error goes on to the caller.
// A file that cannot be written or an opening that fails raises VbError (the folder's or the
// file's number; DocumentNotOpened when the desktop could not open it). Gives the file written.
QString WriteOutputDocument(const QString& label, const std::function<void(WordDocument&)>& typing);
// WriteOutputDocument for a window's key: a document the desktop could not open is told saved
// (DocumentNotOpenedText) in a box titled `title`, the pointer set back first, and counts as
// done. False when the document could not be typed or written: the caller tells that failure.
bool DeliverOutputDocument(const QString& label, const std::function<void(WordDocument&)>& typing,
                           const QString& title);
