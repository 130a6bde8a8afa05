/*
 * Runs the events pending in Qt and counts each call.
 */
#include "platform/sys/doevents.h"

#include <QCoreApplication>

namespace {
int count = 0;
}

void DoEvents()
{
    ++count;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

int DoEventsCount() { return count; }
