/*
 * Writes a document that a caller types through a callback, saves it in the configured format and
 * opens it on the desktop. WriteOutputDocument is the core: it holds back an error raised while
 * typing so that the partial document still reaches the user, then raises it again.
 * DeliverOutputDocument wraps it for windows, turning the outcome into a bool and treating a saved
 * but unopened document as success.
 */
#include "core/documents.h"

#include "core/filehelpers.h"
#include "core/options.h"
#include "core/outputfiles.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/desktopopen.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/vberror.h"
#include "platform/ui/boxes.h"

#include <QDir>
#include <QTextDocument>
#include <QUrl>
#include <exception>

DocumentFormat OutputDocumentFormat()
{
    // Blanks around the stored value are ignored, so " rtf " also selects RTF; an empty or unknown
    // value gives ODT.
    const QString stored = GetSetting(QStringLiteral("Report"), QStringLiteral("DocumentFormat"));
    return stored.trimmed().compare(QLatin1String("RTF"), Qt::CaseInsensitive) == 0 ? DocumentFormat::Rtf
                                                                                   : DocumentFormat::Odt;
}

QString DocumentExtension(DocumentFormat format)
{
    return format == DocumentFormat::Rtf ? QStringLiteral("rtf") : QStringLiteral("odt");
}

// The template is opened under the spelling found on disk, which may differ in letter case from
// fileName.
bool OpenProgramTemplate(WordDocument& document, const QString& fileName)
{
    const QString found = FindOnDisk(AppFolder() + fileName);
    if (found.isEmpty()) return false;
    try {
        document.openTemplate(found);
    } catch (const VbError& e) {
        // A binary word-processor file under that name cannot be read: as if there were none.
        if (e.number() == vberr::InvalidFileFormat) return false;
        throw;
    }
    return true;
}

// Carries the path as given for the caller, while the message shows it with native separators.
// Being a VbError, it is also caught by handlers that know nothing of this class.
DocumentNotOpened::DocumentNotOpened(const QString& path)
    : VbError(vberr::InvalidProcedureCall, QStringLiteral("No se puede abrir el documento ") + QDir::toNativeSeparators(path)),
      m_path(path)
{
}

QString DocumentNotOpenedText(const QString& path)
{
    return QStringLiteral("El documento se guardó como:\r\n") + QDir::toNativeSeparators(path) +
           QStringLiteral("\r\npero no fue posible abrirlo: no hay un programa para este tipo de documento. "
                          "Ábralo con su procesador de palabras.");
}

namespace {
// The save comes first because the desktop opens the file from disk. If save raises, nothing is
// opened; if opening fails, the file stays and the error carries its path.
void WriteAndOpen(const WordDocument& document, const QString& path, DocumentFormat format)
{
    document.save(path, format);
    if (!OpenWithDesktop(QUrl::fromLocalFile(path))) throw DocumentNotOpened(path);
}
} // namespace

QString WriteOutputDocument(const QString& label, const std::function<void(WordDocument&)>& typing)
{
    WordDocument document;
    std::exception_ptr typingFailure;
    try {
        typing(document);
    } catch (...) {
        // The error is kept rather than passed on, so that the text typed so far can still be
        // written below.
        typingFailure = std::current_exception();
    }
    // A failure before anything was typed leaves no document to show.
    if (typingFailure && document.document()->isEmpty()) std::rethrow_exception(typingFailure);

    const DocumentFormat format = OutputDocumentFormat();
    QString path;
    try {
        path = NewOutputFilePath(label, DocumentExtension(format));
        WriteAndOpen(document, path, format);
    } catch (...) {
        // With a typing error pending, a failure to write or open is dropped: the typing error
        // came first and is the one the caller gets. Otherwise the write error goes on unchanged.
        if (!typingFailure) throw;
    }
    // Reached after the partial document was handled, so a typing error means no path is returned
    // even when a file was written.
    if (typingFailure) std::rethrow_exception(typingFailure);
    return path;
}

// The DocumentNotOpened handler must stand before the catch-all, which would otherwise report a
// document already on disk as failed. The catch-all drops the error itself, so the caller learns
// only that it failed.
bool DeliverOutputDocument(const QString& label, const std::function<void(WordDocument&)>& typing,
                           const QString& title)
{
    try {
        WriteOutputDocument(label, typing);
        return true;
    } catch (const DocumentNotOpened& e) {
        SetDefaultPointer();
        MsgBox(DocumentNotOpenedText(e.path()), vb::Exclamation, title);
        return true;
    } catch (...) {
        return false;
    }
}
