#pragma once
// What a pet's or a note's old values become in the file rebuilt by the repair by import.
#include <QDate>
#include <QVariant>

namespace restavo {

// A pet's next appointment ("dd/mm/yyyy HH:MM", as the agenda writes it): Null when the old
// value is no date; a 14-character value rewritten as "dd/mm/yyyy HH:MM", or as the date alone
// when what follows the date is no time; any other date copied as it stands.
QVariant ImportedNextAppointment(const QVariant& old);

// A note's date and time. The zero date becomes 1 January 1980 at "00:00", a date that is
// Null or unreadable 1 January 1980 at the old time; both count as repaired. Any other date
// keeps its calendar day and the old time.
struct ImportedNoteDate {
    QDate day;
    QVariant time;
    bool repaired = false;
};
ImportedNoteDate ImportNoteDate(const QVariant& oldDate, const QVariant& oldTime);
// The day repaired notes are given.
inline QDate RepairedNoteDay() { return QDate(1980, 1, 1); }

// The diagnosis cut to the 210 characters the field holds; Null stays Null.
QVariant ImportedDiagnosis(const QVariant& old);

} // namespace restavo
