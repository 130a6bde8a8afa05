#pragma once
// Walks a window's controls with the keyboard, as a user does with Tab and Shift+Tab.
#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace mirvotest {
enum class TabDirection { Forward, Backward };

// The object names of the controls that Tab (or Shift+Tab) reaches in one round, starting with
// the control that has the focus. Gives up after `limit` presses when the walk never comes back.
inline QStringList tabCycle(TabDirection direction = TabDirection::Forward, int limit = 40)
{
    const Qt::KeyboardModifiers modifiers =
        direction == TabDirection::Forward ? Qt::NoModifier : Qt::KeyboardModifiers(Qt::ShiftModifier);
    QStringList names;
    QWidget* const start = QApplication::focusWidget();
    QWidget* now = start;
    for (int presses = 0; now && presses < limit; ++presses) {
        names << now->objectName();
        QTest::keyClick(now, Qt::Key_Tab, modifiers);
        now = QApplication::focusWidget();
        if (now == start) break;
    }
    return names;
}

// Presses Alt and a letter in a window as the desktop delivers it, so that the access key ("&" in
// a caption) of a visible, enabled control acts. A button pressed so clicks a moment later, as it
// shows itself pressed first: this waits for that click.
inline void accessKey(QWidget* window, Qt::Key letter)
{
    QPointer<QWidget> top = window->window();
    QTest::keyClick(top->windowHandle(), letter, Qt::AltModifier);
    (void)QTest::qWaitFor([&] {
        if (!top) return true;
        const QList<QAbstractButton*> buttons = top->findChildren<QAbstractButton*>();
        return std::none_of(buttons.begin(), buttons.end(), [](QAbstractButton* b) { return b->isDown(); });
    });
}

// Activates a window just shown, so that it has the keyboard focus as on the desktop.
inline bool activate(QWidget* window)
{
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}
} // namespace mirvotest
