#include "platform/ui/modal.h"

#include <QDialog>

namespace {
class DesktopWindowRunner : public WindowRunner {
public:
    int runModal(QDialog* dialog) override { return dialog->exec(); }
    void showModeless(QWidget* window) override
    {
        window->show();
        window->raise();
    }
};

WindowRunner* installedRunner = nullptr;
} // namespace

WindowRunner& Windows()
{
    if (installedRunner) return *installedRunner;
    static DesktopWindowRunner desktop;
    return desktop;
}

void SetWindowRunner(WindowRunner* runner) { installedRunner = runner; }
int ShowModal(QDialog* dialog) { return Windows().runModal(dialog); }
void ShowModeless(QWidget* window) { Windows().showModeless(window); }
