/*
 * Relays a job's start, progress and end to the one watcher, with progress at most once per 100
 * ms.
 */
#include "platform/sys/longwork.h"

#include <QElapsedTimer>

namespace longwork {
namespace {
Watcher* theWatcher = nullptr;
QElapsedTimer& clock()
{
    static QElapsedTimer timer;
    if (!timer.isValid()) timer.start();
    return timer;
}
constexpr qint64 kTellEveryMs = 100;
} // namespace

void SetWatcher(Watcher* watcher) { theWatcher = watcher; }

Job::Job(const QString& action, const QString& file, qint64 total) : m_progress{action, file, 0, total}
{
    m_lastTold = clock().elapsed();
    if (theWatcher) theWatcher->started(m_progress);
}

Job::~Job()
{
    if (theWatcher) theWatcher->ended();
}

bool Job::due() const { return clock().elapsed() - m_lastTold >= kTellEveryMs; }

void Job::advance(qint64 done)
{
    // Kept even when nothing is told, so the next report carries the latest count; the last bytes
    // may go untold before ended().
    m_progress.done = done;
    if (!due()) return;
    m_lastTold = clock().elapsed();
    if (theWatcher) theWatcher->advanced(m_progress);
}

} // namespace longwork
