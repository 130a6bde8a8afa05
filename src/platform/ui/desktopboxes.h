#pragma once
// The desktop's answers to the box seam: Qt's own widget dialogs.
#include "platform/ui/boxes.h"

class DesktopBoxHost : public BoxHost {
public:
    int messageBox(const MessageBoxRequest& request) override;
    std::optional<QString> inputBox(const InputBoxRequest& request) override;
    void beep() override;
    bool fileDialog(FileDialogRequest& request) override;
    bool fontDialog(FontDialogRequest& request) override;
    bool printerDialog(PrinterDialogRequest& request) override;
};
