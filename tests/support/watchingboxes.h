#pragma once
// A box host that passes every box on to the test's script after letting the test look at the
// program as it is when each message box comes up (to act while a prompt is open).
#include "platform/ui/boxes.h"
#include "support/testenv.h"

#include <functional>

namespace mirvotest {

// Passes every box on to the test's script, after letting the test look at the program as it
// is when each message box comes up. Installed for the lifetime of the object.
class WatchingBoxes : public BoxHost {
public:
    explicit WatchingBoxes(std::function<void(const MessageBoxRequest&)> watch) : m_watch(std::move(watch))
    {
        SetBoxHost(this);
    }
    ~WatchingBoxes() override { SetBoxHost(&boxes()); }
    int messageBox(const MessageBoxRequest& r) override
    {
        m_watch(r);
        return boxes().messageBox(r);
    }
    std::optional<QString> inputBox(const InputBoxRequest& r) override { return boxes().inputBox(r); }
    void beep() override { boxes().beep(); }
    bool fileDialog(FileDialogRequest& r) override { return boxes().fileDialog(r); }
    bool fontDialog(FontDialogRequest& r) override { return boxes().fontDialog(r); }
    bool printerDialog(PrinterDialogRequest& r) override { return boxes().printerDialog(r); }

private:
    std::function<void(const MessageBoxRequest&)> m_watch;
};

} // namespace mirvotest
