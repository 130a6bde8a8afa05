#pragma once
// Today and now, settable by tests so that ages, dates and monthly copies are reproducible.
#include <QDateTime>

QDate Today();
QDateTime Now();
// Fixes the clock at the given moment (an invalid QDateTime returns to the real clock).
void SetClockForTests(const QDateTime& moment);
