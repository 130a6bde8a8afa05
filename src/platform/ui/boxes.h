#pragma once
// The one seam for message boxes, input boxes, beeps and the common dialogs.
// The program calls the functions below; a BoxHost answers them. The desktop host shows
// Qt's widget dialogs (in Spanish); tests install a scripted host that checks and answers
// every box.
#include <QColor>
#include <QFont>
#include <QPageSize>
#include <QString>
#include <optional>

class QWidget;

namespace vb {
// MsgBox style bits, as VB numbers them.
enum MsgBoxStyle : int {
    OKOnly = 0,
    OKCancel = 1,
    AbortRetryIgnore = 2,
    YesNoCancel = 3,
    YesNo = 4,
    RetryCancel = 5,
    Critical = 16,
    Question = 32,
    Exclamation = 48,
    Information = 64,
    DefaultButton1 = 0,
    DefaultButton2 = 256,
    DefaultButton3 = 512,
};
// MsgBox answers.
enum MsgBoxResult : int { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };
} // namespace vb

struct MessageBoxRequest {
    QString prompt;
    int style = vb::OKOnly; // buttons | icon | default button
    QString title;          // already defaulted to the program title
    int buttons() const { return style & 0x0F; }
    int icon() const { return style & 0xF0; }
    int defaultButton() const { return (style & 0xF00) >> 8; } // 0 first, 1 second, 2 third
};

struct InputBoxRequest {
    QString prompt;
    QString title;
    QString defaultText;
};

// The VB common dialog's file fields. filter is "description|pattern|description|pattern...".
struct FileDialogRequest {
    enum Action { Open = 1, Save = 2 };
    Action action = Open;
    QString title;
    QString filter;
    int filterIndex = 1; // 1-based, as VB
    QString defaultExt;  // without the dot
    QString initialDir;
    QString fileName; // in: proposed name; out: chosen full path
    bool overwritePrompt = false;
    bool fileMustExist = false;
};

struct FontDialogRequest {
    QString name;
    double size = 10; // points; half points may be typed

    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    // In: the preset colour, or an invalid QColor for none. Out: the chosen colour; still
    // invalid when none was preset and the user chose none.
    QColor color = Qt::black;
    int minSize = 0; // 0: no limit
    int maxSize = 0;
    bool effects = true; // underline, strike-out and colour offered
};

struct PrinterDialogRequest {
    QString printerName;
    int copies = 1;
    bool landscape = false;
    QPageSize paperSize; // invalid: the printer's own
    QString outputFile;  // a PDF file to print into instead of the printer; "" for the printer
};

class BoxHost {
public:
    virtual ~BoxHost() = default;
    virtual int messageBox(const MessageBoxRequest& request) = 0;
    // nullopt when the user cancelled (VB's InputBox then gives "").
    virtual std::optional<QString> inputBox(const InputBoxRequest& request) = 0;
    virtual void beep() = 0;
    // Each dialog returns false when the user cancelled; on OK it fills the request.
    virtual bool fileDialog(FileDialogRequest& request) = 0;
    virtual bool fontDialog(FontDialogRequest& request) = 0;
    virtual bool printerDialog(PrinterDialogRequest& request) = 0;
};

// The host in use; the desktop host unless one was installed.
BoxHost& Boxes();
// Installs a host (nullptr: back to the desktop host). The caller keeps ownership.
void SetBoxHost(BoxHost* host);
// The title boxes carry when none is given ("Mirvo" in the program).
void SetDefaultBoxTitle(const QString& title);
QString DefaultBoxTitle();

// VB-style entry points.
int MsgBox(const QString& prompt, int style = vb::OKOnly, const QString& title = QString());
void Beep();

// Common dialogs through the host. Each returns true when the user pressed OK (the request
// then holds the choice). With cancelRaises, a Cancel raises VbError 32755 instead, for the
// callers that trap the common dialog's cancel error.
bool ShowFileDialog(FileDialogRequest& request, bool cancelRaises = false);
bool ShowFontDialog(FontDialogRequest& request, bool cancelRaises = false);
bool ShowPrinterDialog(PrinterDialogRequest& request, bool cancelRaises = false);
// Raises VbError 32755 ("Se ha seleccionado Cancelar.") when accepted is false.
void RaiseIfCancelled(bool accepted);
