#pragma once
// A box or window closed over a window gives the focus back to the control that had it, once
// its window is active again: the control gets the focus anew, as the desktop gives it.
#include <QCoreApplication>
#include <QFocusEvent>
#include <QWidget>

namespace mirvotest {
inline void focusBack(QWidget* control)
{
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(control, &out);
    QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(control, &in);
}
} // namespace mirvotest
