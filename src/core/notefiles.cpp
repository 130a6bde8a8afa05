/*
 * Moves text between disk and the program: a file dialog that leaves its result in Prog(), rich
 * text loaded into and saved from a RichTextBox, and plain text read into Prog().WorkText or
 * written from a text box. Both readers first resolve their path through FileToOpen, which
 * announces a missing file itself, so they just stop on an empty answer. Failures travel as
 * exceptions inside each routine and end as a message to the user instead of reaching the caller.
 * The load and save routines put the default mouse pointer back, and the two savers do so before
 * showing an error.
 */
#include "core/notefiles.h"

#include "core/editcommands.h"
#include "core/filehelpers.h"
#include "core/globals.h"
#include "core/showerror.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/cp1252.h"
#include "platform/sys/mousepointer.h"
#include "platform/sys/vberror.h"
#include "platform/ui/boxes.h"
#include "platform/ui/richtextbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <new>

namespace {
const QString kTitle = QStringLiteral("Mirvo");

void ShowMessage(const QString& text, int icon)
{
    // The text also stays in Prog().MessageText, set before the box opens.
    Prog().MessageText = text;
    MsgBox(text, vb::OKOnly | icon, kTitle);
}

void MissingFileMessage() { ShowMessage(QStringLiteral("Error el archivo no existe."), vb::Exclamation); }

// The file on disk for path (letter case ignored). An empty path, or a missing file (after its
// message), answers "" with the default mouse pointer back.
QString FileToOpen(const QString& path)
{
    if (path.isEmpty()) {
        SetDefaultPointer();
        return {};
    }
    const QString onDisk = FindOnDisk(path);
    if (onDisk.isEmpty()) {
        MissingFileMessage();
        SetDefaultPointer();
    }
    return onDisk;
}

// A text file's bytes as text: UTF-8 (its leading mark dropped) when they are valid UTF-8,
// Windows-1252 otherwise.
QString TextFromFile(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes count as an error instead of
    // being held for a next call. A file ending in the single byte E9 is therefore not valid UTF-8
    // and is read as Windows-1252, where that byte is "é".
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? FromCp1252(bytes) : text;
}

// The text of a text box with CR LF line ends.
QString TextWithCrLf(QWidget* textBox)
{
    // A rich text box supplies its own text unaltered; the line end conversion below is for the
    // other controls.
    if (auto* rich = qobject_cast<RichTextBox*>(textBox)) return rich->Text();
    QString text = ControlText(textBox);
    // The pairs must be folded first: if lone CRs were changed before them, "\r\n" would become
    // two line breaks. "a\rb\r\nc" passes through "a\nb\nc" and ends as "a\r\nb\r\nc".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace('\r', '\n');
    text.replace('\n', QLatin1String("\r\n"));
    return text;
}
} // namespace

void FileSelecter(const QString& initialDir)
{
    ProgramState& p = Prog();
    // Cleared before the dialog runs, so neither a cancel nor a failure leaves the previous choice
    // behind.
    p.FilePath.clear();
    p.CancelFlag = false;
    Trapped(QStringLiteral("modFile/FileSelecter() "), [&] {
        FileDialogParamsBlock& params = p.FileDialogParams;
        FileDialogRequest request;
        request.title = params.FileDialogTitle;
        request.filter = params.FileDialogFilter;
        request.filterIndex = params.FileDialogFilterIndex;
        request.fileName = params.FileDialogFileName;
        request.defaultExt = params.FileDialogDefaultExt;
        request.initialDir = DirExists(initialDir) ? AppPath(initialDir) : GetMyDocumentsPath();
        // Any action other than 2 opens; only an open dialog insists that the file exists.
        request.action = params.FileDialogAction == 2 ? FileDialogRequest::Save : FileDialogRequest::Open;
        request.fileMustExist = request.action == FileDialogRequest::Open;
        if (!ShowFileDialog(request)) {
            p.CancelFlag = true;
            return;
        }
        // A bare name counts in the folder the dialog was showing.
        QString chosen = request.fileName;
        if (QFileInfo(chosen).isRelative()) chosen = QDir(request.initialDir).filePath(chosen);
        // The path is made absolute and its "." and ".." parts are resolved before the name and
        // folder are taken from it.
        chosen = QDir::cleanPath(QFileInfo(chosen).absoluteFilePath());
        p.FilePath = chosen;
        params.FileDialogFileName = Extract_Filename(chosen);
        params.FileDialogDir = QFileInfo(p.FilePath).absolutePath();
    });
}

void OpenFile(RichTextBox* box, const QString& path)
{
    const QString onDisk = FileToOpen(path);
    if (onDisk.isEmpty()) return;
    // Turns an error number into the message for the user; the three catch blocks below all end
    // here, whatever the exception type.
    auto failure = [&](int number, const QString& description) {
        switch (number) {
        case vberr::OutOfMemory:
            ShowMessage(QStringLiteral("El formato del historial tiene texto que no puede leerse con ") + kTitle +
                            QStringLiteral("\r\nLe sugiero que elabore y guarde otra vez el formato del historial"),
                        vb::Critical);
            break;
        case vberr::BadFileNameOrNumber:
            ShowMessage(QStringLiteral("El archivo está en una localización inaccesible."), vb::Critical);
            break;
        default: ShowError(QStringLiteral("Abriendo archivo/modFile/OpenFile "), number, description);
        }
    };
    try {
        // Raised inside the outer try, so a null box is reported through failure() like any other
        // error.
        if (!box) RaiseVbError(vberr::ObjectVariableNotSet);
        // The inner try gives error 321 a second chance as plain text. Another number is rethrown,
        // and a failure of the second load also leaves this handler; both reach the outer catch.
        try {
            box->LoadFile(onDisk, RichTextBox::rtfRTF);
        } catch (const VbError& e) {
            if (e.number() != 321) throw;
            ShowMessage(QStringLiteral("El formato del historial tiene un formato de texto enriquecido\r\n"
                                       "inválido, que no puede leerse con ") +
                            kTitle + QStringLiteral(".\r\nSe intentará leer como archivo de solo texto."),
                        vb::Critical);
            box->LoadFile(onDisk, RichTextBox::rtfText);
        }
    } catch (const VbError& e) {
        failure(e.number(), e.description());
    } catch (const std::bad_alloc&) {
        failure(vberr::OutOfMemory, VbErrorText(vberr::OutOfMemory));
    } catch (const std::exception& e) {
        failure(vberr::InvalidProcedureCall, QString::fromLocal8Bit(e.what()));
    }
    SetDefaultPointer();
}

void SaveFileAs(RichTextBox* box, const QString& path)
{
    PointerGuard pointer;
    SetHourglass();
    // The exception is kept instead of reported at once, so that the pointer is back to normal
    // before the error box appears.
    std::exception_ptr failure;
    try {
        if (!box) RaiseVbError(vberr::ObjectVariableNotSet);
        // An empty path is passed on as it is, not resolved against the program folder, so
        // SaveFile decides what it means.
        box->SaveFile(path.isEmpty() ? path : AppPath(path), RichTextBox::rtfRTF);
    } catch (...) {
        failure = std::current_exception();
    }
    SetDefaultPointer();
    if (failure) ShowCaughtError(QStringLiteral("modFile/SaveFileAs() "), failure);
}

bool OpenTextFile(const QString& path)
{
    const QString onDisk = FileToOpen(path);
    if (onDisk.isEmpty()) return false;
    PointerGuard pointer;
    SetHourglass();
    const bool read = Trapped(QStringLiteral("modFile/OpenTextFile() "), [&] {
        QFile file(onDisk);
        if (!file.open(QIODevice::ReadOnly)) RaiseVbError(VbNumberForFileError(file.error(), onDisk));
        const QByteArray bytes = file.readAll();
        // readAll() has no failure result of its own; without this check a partly read file would
        // pass for a whole one. WorkText is assigned last, so a failure leaves it unchanged.
        if (file.error() != QFileDevice::NoError) RaiseVbError(VbNumberForFileError(file.error(), onDisk));
        Prog().WorkText = TextFromFile(bytes);
    });
    return read;
}

void SaveTextFile(QWidget* textBox, const QString& path)
{
    // Every step runs; the last failure is reported at the end.
    std::exception_ptr failure;
    // Runs one stage and holds its exception, so the later stages still get to cancel the write
    // and restore the pointer. A later failure replaces an earlier one.
    auto step = [&](auto&& body) {
        try {
            body();
        } catch (...) {
            failure = std::current_exception();
        }
    };
    const QString full = path.isEmpty() ? path : AppPath(path);
    QSaveFile file(full);
    // QSaveFile normally writes a temporary file and replaces the target in commit(). With the
    // fallback it writes straight into the target when the folder does not let it create that
    // temporary file.
    file.setDirectWriteFallback(true);
    bool opened = false;
    step([&] {
        // An empty path or a folder is refused before open(), so it gets the bad file name error
        // rather than one derived from the file.
        if (full.isEmpty() || QFileInfo(full).isDir()) RaiseVbError(vberr::BadFileNameOrNumber);
        if (!file.open(QIODevice::WriteOnly)) RaiseVbError(VbNumberForFileError(file.error(), full));
        opened = true;
    });
    PointerGuard pointer;
    SetHourglass();
    bool written = false;
    step([&] {
        if (!opened) return; // the open failure is the one reported
        // One more CR LF always follows the text: "abc" is written as five bytes, and an empty box
        // gives a file of two.
        const QByteArray bytes = ToCp1252(TextWithCrLf(textBox) + QLatin1String("\r\n"));
        if (file.write(bytes) != bytes.size()) RaiseVbError(VbNumberForFileError(file.error(), full));
        written = true;
    });
    step([&] {
        if (!opened) return;
        // The conversion or the write failed: the pending data is dropped and commit() is not
        // called, while the failure already held remains the one reported.
        if (!written) {
            file.cancelWriting();
            return;
        }
        // The new content takes the target's place here, so an error at this point still counts as
        // a failed save.
        if (!file.commit()) RaiseVbError(VbNumberForFileError(file.error(), full));
    });
    SetDefaultPointer();
    if (failure) ShowCaughtError(QStringLiteral("modFile/SaveTextFile() "), failure);
}
