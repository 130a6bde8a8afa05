#include "platform/sys/mousepointer.h"

#include <QCursor>
#include <QGuiApplication>

namespace {
bool busy = false;

// Code that empties Qt's override-cursor stack by itself takes our hourglass with it: the
// pointer is then the normal one again, whatever `busy` still says.
bool ourCursorGone() { return busy && !QGuiApplication::overrideCursor(); }
} // namespace

void SetHourglass()
{
    if (busy && !ourCursorGone()) return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    busy = true;
}

void SetDefaultPointer()
{
    if (!busy) return;
    if (!ourCursorGone()) QGuiApplication::restoreOverrideCursor();
    busy = false;
}

bool HourglassShown() { return busy && !ourCursorGone(); }

PointerGuard::PointerGuard() : m_wasBusy(HourglassShown()) {}

PointerGuard::~PointerGuard()
{
    if (m_wasBusy)
        SetHourglass();
    else
        SetDefaultPointer();
}
