#include "platform/sys/mousepointer.h"

#include <QCursor>
#include <QGuiApplication>

namespace {
bool busy = false;
}

void SetHourglass()
{
    if (busy) return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    busy = true;
}

void SetDefaultPointer()
{
    if (!busy) return;
    QGuiApplication::restoreOverrideCursor();
    busy = false;
}

bool HourglassShown() { return busy; }

PointerGuard::PointerGuard() : m_wasBusy(busy) {}

PointerGuard::~PointerGuard()
{
    if (m_wasBusy)
        SetHourglass();
    else
        SetDefaultPointer();
}
