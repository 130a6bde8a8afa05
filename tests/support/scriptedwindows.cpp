/*
 * Runs modal windows without an event loop of their own: runModal() shows the dialog, calls the
 * matching script step as an ordinary function and returns the dialog's result once the step is
 * done. Steps are used in the order expected, matched by object name. Modeless windows need no
 * step; they are shown, recorded and followed by weak pointers. Both kinds have their width
 * checked right after they are shown.
 */
#include "support/scriptedwindows.h"

#include "platform/ui/appsetup.h"

#include <QDialog>
#include <QTest>
#include <utility>

namespace {
// Every window a test shows is at least as wide as its title needs, so that no desktop cuts it.
void failWhenNarrowerThanItsTitle(const QWidget* window)
{
    const QString title = window->windowTitle();
    // There is nothing to cut without a title or a frame, and a full-screen or maximized window
    // takes its width from the desktop.
    if (title.isEmpty() || window->windowFlags().testFlag(Qt::FramelessWindowHint) || window->isFullScreen() ||
        window->isMaximized())
        return;
    const int needed = TitleBarWidth(title);
    if (window->width() >= needed) return;
    const QByteArray message = QStringLiteral("Window \"%1\" is %2 pixels wide, its title \"%3\" needs %4")
                                   .arg(window->objectName())
                                   .arg(window->width())
                                   .arg(title)
                                   .arg(needed)
                                   .toUtf8();
    QTest::qFail(message.constData(), __FILE__, __LINE__);
}
} // namespace

ScriptedWindows& ScriptedWindows::expect(const QString& name, Step step)
{
    const char* function = QTest::currentTestFunction();
    m_script.append({name, std::move(step), function ? QString::fromUtf8(function) : QString()});
    return *this;
}

QStringList ScriptedWindows::pending() const
{
    QStringList out;
    for (const Expected& entry : m_script)
        out << entry.name;
    return out;
}

QList<QWidget*> ScriptedWindows::modeless() const
{
    QList<QWidget*> out;
    for (const auto& window : m_modeless)
        if (window) out << window.data();
    return out;
}

void ScriptedWindows::reset()
{
    for (const Expected& entry : m_script)
        m_dropped << QStringLiteral("modal window %1 (expected in %2)").arg(entry.name, entry.expectedIn);
    m_script.clear();
    m_shown.clear();
    // Stops following the modeless windows but does not close them.
    m_modeless.clear();
}

QStringList ScriptedWindows::takeDropped() { return std::exchange(m_dropped, {}); }

int ScriptedWindows::runModal(QDialog* dialog)
{
    const QString name = dialog->objectName();
    m_shown << name;
    // An unexpected dialog is rejected unshown, and the waiting entry stays for the window it
    // names.
    if (m_script.isEmpty() || m_script.front().name != name) {
        const QByteArray message =
            QStringLiteral("Unexpected modal window \"%1\" (expected %2)")
                .arg(name, m_script.isEmpty() ? QStringLiteral("nothing") : m_script.front().name)
                .toUtf8();
        QTest::qFail(message.constData(), __FILE__, __LINE__);
        dialog->reject();
        return QDialog::Rejected;
    }
    // Taken off before it runs, so a modal window opened by the step itself meets the next entry.
    Step step = m_script.takeFirst().step;
    // Set before show(), as a change of modality on a visible window has no effect until it is
    // hidden.
    dialog->setModal(true);
    dialog->show();
    failWhenNarrowerThanItsTitle(dialog);
    // Turns null if the dialog is deleted during the step; the result is then Rejected.
    QPointer<QDialog> guard(dialog);
    step(dialog);
    if (guard && guard->isVisible()) {
        const QByteArray message =
            QStringLiteral("Modal window \"%1\" still open after its script step").arg(name).toUtf8();
        QTest::qFail(message.constData(), __FILE__, __LINE__);
        guard->reject();
    }
    return guard ? guard->result() : QDialog::Rejected;
}

void ScriptedWindows::showModeless(QWidget* window)
{
    m_shown << window->objectName();
    m_modeless << window;
    window->show();
    failWhenNarrowerThanItsTitle(window);
}
