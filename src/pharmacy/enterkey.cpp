/*
 * Strips default buttons and turns a plain Enter into a click on the focused button.
 */
#include "pharmacy/enterkey.h"

#include <QKeyEvent>
#include <QPushButton>

void DropDefaultButtons(QWidget* window)
{
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

bool TakeEnterKey(QWidget* window, QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
    // The keypad's Enter carries KeypadModifier, which therefore still counts as plain.
    if (event->modifiers() & ~Qt::KeypadModifier) return false;
    auto* button = qobject_cast<QPushButton*>(window->focusWidget());
    // A held Enter clicks once; its repeats are swallowed without a click.
    if (button && button->isVisible() && button->isEnabled() && !event->isAutoRepeat()) button->click();
    return true;
}
