#pragma once
// The stored form of the appointment book (table Agenda of MIRVODAT.MDB): one row a day, its
// Citas either the placeholder "No hay citas" or appointment lines "HH:MM", two blanks and the
// pet's name, each line followed by CR LF.
#include <QString>
#include <QStringList>
#include <QVariant>

namespace agenda {
inline const QString NoCitas = QStringLiteral("No hay citas");
inline const QString CitasPrompt = QStringLiteral("Las citas de este día...");
inline const QString CrLf = QStringLiteral("\r\n");

// A day's Citas with no appointment: the placeholder, or Null (an unreadable value is taken as
// an empty day rather than an error each time the day is shown).
bool IsEmptyDay(const QVariant& citas);
// The lines of a day's Citas in stored order: only text followed by CR LF counts as a line,
// empty lines are skipped.
QStringList CitaLines(const QVariant& citas);
// The hours, minutes, months and years offered by the window's lists. The years run from 2000
// to 2030 and on to next year once that is later.
QStringList HourItems();
QStringList MinuteItems();
QStringList MonthItems();
QStringList YearItems(int currentYear);
} // namespace agenda
