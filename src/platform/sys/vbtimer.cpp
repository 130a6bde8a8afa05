/*
 * Runs a QTimer only while the timer is enabled, its interval is above zero and no general stop is
 * set. Every setter goes through update(), which applies that rule. Timeouts and fire() both end
 * in tick(), and the shared list lets a general stop reach timers already made.
 */
#include "platform/sys/vbtimer.h"

namespace {
bool allStopped = false;
QList<VbTimer*>& liveTimers()
{
    static QList<VbTimer*> timers;
    return timers;
}
} // namespace

VbTimer::VbTimer(QObject* parent, int interval, bool enabled)
    : QObject(parent), m_interval(interval), m_enabled(enabled)
{
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, &VbTimer::tick);
    liveTimers().append(this);
    // Runs from the QObject destructor, so the pointer is only compared, never followed.
    connect(this, &QObject::destroyed, [this] { liveTimers().removeAll(this); });
    update();
}

void VbTimer::setInterval(int milliseconds)
{
    m_interval = qMax(0, milliseconds);
    update();
}

void VbTimer::setEnabled(bool enabled)
{
    m_enabled = enabled;
    update();
}

bool VbTimer::fire()
{
    if (!m_enabled) return false;
    tick();
    return true;
}

void VbTimer::StopAllForTests(bool stopped)
{
    allStopped = stopped;
    for (VbTimer* timer : liveTimers())
        timer->update();
}

void VbTimer::update()
{
    if (m_enabled && m_interval > 0 && !allStopped) {
        // Setting the interval or enabling restarts the count, as in VB.
        m_timer.start(m_interval);
    } else {
        m_timer.stop();
    }
}

void VbTimer::tick()
{
    // Counted before emitting, so a handler already sees its own run.
    ++m_fired;
    emit Timer();
}
