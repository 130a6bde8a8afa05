/*
 * Passes message boxes, beeps and the common dialogs to the BoxHost in use. Boxes() looks it up at
 * each call, so SetBoxHost() takes effect from the next one; just a pointer is kept, so an
 * installed host must stay alive until it is replaced.
 */
#include "platform/ui/boxes.h"

#include "platform/ui/desktopboxes.h"
#include "platform/sys/vberror.h"

namespace {
BoxHost* installedHost = nullptr;
QString& defaultTitle()
{
    static QString title;
    return title;
}
} // namespace

BoxHost& Boxes()
{
    if (installedHost) return *installedHost;
    // Built at the first call made with no host installed, then kept until the program ends.
    static DesktopBoxHost desktop;
    return desktop;
}

void SetBoxHost(BoxHost* host) { installedHost = host; }
void SetDefaultBoxTitle(const QString& title) { defaultTitle() = title; }
QString DefaultBoxTitle() { return defaultTitle(); }

int MsgBox(const QString& prompt, int style, const QString& title)
{
    return Boxes().messageBox({prompt, style, title.isEmpty() ? DefaultBoxTitle() : title});
}

void Beep() { Boxes().beep(); }

void RaiseIfCancelled(bool accepted)
{
    if (!accepted) RaiseVbError(vberr::CancelError);
}

bool ShowFileDialog(FileDialogRequest& request, bool cancelRaises)
{
    const bool accepted = Boxes().fileDialog(request);
    // On a cancel this throws, so the caller gets false only without cancelRaises.
    if (cancelRaises) RaiseIfCancelled(accepted);
    return accepted;
}

bool ShowFontDialog(FontDialogRequest& request, bool cancelRaises)
{
    const bool accepted = Boxes().fontDialog(request);
    if (cancelRaises) RaiseIfCancelled(accepted);
    return accepted;
}

bool ShowPrinterDialog(PrinterDialogRequest& request, bool cancelRaises)
{
    const bool accepted = Boxes().printerDialog(request);
    if (cancelRaises) RaiseIfCancelled(accepted);
    return accepted;
}
