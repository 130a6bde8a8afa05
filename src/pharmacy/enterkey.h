#pragma once
// The drug window and the two prescription option windows have no default button. Enter clicks
// the push button that has the focus, as Space does, and does nothing in a box that takes no
// new lines; a multi-line box keeps Enter for its new lines.
class QKeyEvent;
class QWidget;

// Takes every push button of the window out of Qt's default-button choice, which would
// otherwise make the first of them the button that Enter in any box clicks.
void DropDefaultButtons(QWidget* window);
// For the window's keyPressEvent: true when the key was Enter, which is then taken.
bool TakeEnterKey(QWidget* window, QKeyEvent* event);
