#pragma once
// The age of a pet from its birth date as a short text, against Today()/Now():
// under one year "<months>m<days>d", one to five years "<years>a<months>m", above five
// "<years>a"; a birth date after now gives "0"; a value that is no date (IsDate) gives "".
// A day borrow always counts a month as 30 days (28/02 -> 01/03 gives "0m3d").
#include <QString>
#include <QVariant>

QString AgeText(const QVariant& birthDate);
