#pragma once
// How consultation notes are listed by date: the date-list entry of a note, and the order in
// which the date list, the clinical report and the period list give a pet's notes. A note stored
// with no date, or with a date or time that reads as none (older files, other tools), shows its
// stored text and comes after all the others.
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace dao {
class Recordset;
}

namespace notedates {

// A stored note date as the list shows it: "dd/mm/yyyy", or as stored when it is no date.
QString DateText(const QVariant& date);
// A stored note time as the list shows it: "hh:mm" when it reads as a time, or as stored.
QString TimeText(const QVariant& time);
// One entry of the date list: the date, a blank, the time.
QString EntryText(const QVariant& date, const QVariant& time);
// The moment an entry names: none when the entry is not a whole "dd/mm/yyyy hh:mm".
std::optional<QDateTime> EntryMoment(const QString& entry);
// True when the stored note takes its place by date and time: its date is stored as a date (a
// text such as "02/03/2026" that another tool wrote is none: no date search finds it) and its
// entry names a moment.
bool IsDated(const dao::Recordset& note);

// Hands each note of a set of rows, in their order, to the function it is given.
using RowWalk = std::function<void(const std::function<void(const dao::Recordset& note)>& visit)>;

// Reads the notes `walk` gives in its order, the notes that are not dated after all the others
// (in that order too). `walk` may be called twice.
void ForEachInListOrder(const RowWalk& walk, const std::function<void(const dao::Recordset& note, bool dated)>& read);

} // namespace notedates
