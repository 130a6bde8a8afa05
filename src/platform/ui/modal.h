#pragma once
// Modal and modeless windows are shown through one runner. The desktop runner blocks in
// exec(); tests install a runner that hands each window to a script (fill it, press its
// buttons) instead of blocking.
#include <QEvent>
#include <functional>

class QDialog;
class QWidget;

class WindowRunner {
public:
    virtual ~WindowRunner() = default;
    // Shows the dialog modally; returns its result code (QDialog::Accepted / Rejected or done()'s value).
    virtual int runModal(QDialog* dialog) = 0;
    // Shows a window without blocking (progress window, find dialog, picture viewer).
    virtual void showModeless(QWidget* window) = 0;
};

WindowRunner& Windows();
void SetWindowRunner(WindowRunner* runner); // nullptr: back to the desktop runner

// Shows the dialog modally through the runner. When it has closed, the window that opened it
// (its parent's window, else the modal window open before it) is sent ModalClosedEvent(): it
// is the active window again.
int ShowModal(QDialog* dialog);
QEvent::Type ModalClosedEvent();
void ShowModeless(QWidget* window);
