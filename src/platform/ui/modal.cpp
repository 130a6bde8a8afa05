/*
 * Sends windows through a replaceable runner and keeps a stack of open modal dialogs, from which
 * ShowModal works out whom to notify after closing.
 */
#include "platform/ui/modal.h"

#include <QCoreApplication>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QScopeGuard>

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
namespace {
// The modal windows open now, innermost last.
QList<QPointer<QWidget>>& openModals()
{
    static QList<QPointer<QWidget>> open;
    return open;
}

QWidget* openerOf(const QDialog* dialog)
{
    if (dialog->parentWidget()) return dialog->parentWidget()->window();
    // Entries whose window has been destroyed are null and are passed over.
    for (qsizetype i = openModals().size() - 1; i >= 0; --i)
        if (openModals()[i]) return openModals()[i];
    return nullptr;
}
} // namespace

QEvent::Type ModalClosedEvent()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

int ShowModal(QDialog* dialog)
{
    // Must come before the append, or a dialog without a parent would find itself as opener.
    const QPointer<QWidget> opener = openerOf(dialog);
    openModals().append(dialog);
    // Runs on return, after the event below has been sent, and also when an exception leaves the
    // runner.
    const auto closed = qScopeGuard([] { openModals().removeLast(); });
    const int result = Windows().runModal(dialog);
    // Null if there was no opener or it was destroyed while the dialog ran.
    if (opener) {
        QEvent back(ModalClosedEvent());
        QCoreApplication::sendEvent(opener, &back);
    }
    return result;
}
void ShowModeless(QWidget* window) { Windows().showModeless(window); }
