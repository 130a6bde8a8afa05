/*
 * Gives the current date and time, or the fixed moment while a valid one is set; Today goes
 * through Now, so both follow it.
 */
#include "platform/sys/clock.h"

namespace {
QDateTime& fixedMoment()
{
    static QDateTime moment;
    return moment;
}
} // namespace

QDateTime Now()
{
    const QDateTime& fixed = fixedMoment();
    return fixed.isValid() ? fixed : QDateTime::currentDateTime();
}

QDate Today() { return Now().date(); }

void SetClockForTests(const QDateTime& moment) { fixedMoment() = moment; }
