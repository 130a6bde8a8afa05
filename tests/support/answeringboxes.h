#pragma once
// A box host that answers every message box itself and keeps its texts, for runs that meet many
// boxes or boxes that depend on what the run meets. Input boxes and dialogs are cancelled.
#include "platform/ui/boxes.h"
#include "support/testenv.h"

#include <QStringList>
#include <functional>

namespace mirvotest {

// Installed for the lifetime of the object; then the test's script is back. The answer is OK
// unless a function gives it (it sees the box's text already kept, and may raise).
class AnsweringBoxes : public BoxHost {
public:
    using Answer = std::function<int(const MessageBoxRequest&)>;
    explicit AnsweringBoxes(Answer answer = {}) : m_answer(std::move(answer)) { SetBoxHost(this); }
    ~AnsweringBoxes() override { SetBoxHost(&boxes()); }
    int messageBox(const MessageBoxRequest& r) override
    {
        texts << r.prompt;
        return m_answer ? m_answer(r) : vb::OK;
    }
    std::optional<QString> inputBox(const InputBoxRequest&) override { return std::nullopt; }
    void beep() override {}
    bool fileDialog(FileDialogRequest&) override { return false; }
    bool fontDialog(FontDialogRequest&) override { return false; }
    bool printerDialog(PrinterDialogRequest&) override { return false; }

    QStringList texts;

private:
    Answer m_answer;
};

} // namespace mirvotest
