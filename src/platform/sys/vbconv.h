#pragma once
// The VB conversions the program relies on, with the rules of a Spanish desktop:
// dates are typed and shown day first, never read month first.
//
// Dates typed by the user (IsDate / CDate / ParseDateText):
//   - day, month, year separated by "/", "-" or "." : "5/3/2024", "05/03/2024", "5-3-24";
//   - a one- or two-digit year follows VB's pivot: 00-29 -> 2000-2029, 30-99 -> 1930-1999;
//     a year of three or four digits is taken as written (100 to 9999, VB's range);
//   - day and month alone ("5/3") take the year of Today();
//   - an optional time after a blank: "05/03/2024 16:30";
//   - an impossible day ("31/02/2024", "13/25/2020") is no date: the text is never re-read
//     month first.
// Times typed by the user (ParseTimeText, and IsDate/CDate of a time alone):
//   "16:30", "9:5", "16:30:15", "4:30 PM", "4:30 p.m.", "4 PM"; hours 0-23 (1-12 with AM/PM),
//   minutes and seconds 0-59. A time alone converts to the date 30/12/1899 at that time, as VB.
// Values: a QDate, QDateTime or QTime is a date; a number is not (VB's IsDate(5) is False);
// anything else converts as its text. Leading and trailing blanks are ignored.
//
// Format(value, pattern) with VB's date tokens: d dd ddd dddd, m mm mmm mmmm, yy yyyy, h hh,
// n nn, s ss, AM/PM; "m"/"mm" right after an hour token (separators between allowed) means
// minutes, as in "hh:mm" and "h:mm". Month and day names are Spanish and lower case ("junio",
// "jun", "lunes", "lun"). Other characters are copied; text between double quotes and the
// character after "\" are copied literally. Patterns in use: "dd/mm/yyyy", "hh:mm", "h:mm",
// "dd/mmmm/yyyy", "dd/mmm/yyyy" and the SQL "mm/dd/yyyy". A value that is no date is returned
// as its text; an empty value gives "".
//
// Numbers:
//   Val(text)   the leading number of the text ("." is the decimal separator; blanks, tabs and
//               line feeds inside are skipped; "&H1F" and "&O17" read hex and octal; an exponent
//               "E"/"D" is read); 0 when there is none. Never fails.
//   CInt(x)     to a 16-bit integer, halves to the even neighbour (12.5 -> 12, 13.5 -> 14);
//               outside -32768..32767 raises VbError 6 (overflow); a text that is no number
//               raises VbError 13 (type mismatch). CLng the same for 32 bits.
//   CBool(x)    "True"/"False" (any letter case) and numbers (0 False, else True); a number
//               held in a text counts too ("-1", "0"); anything else raises VbError 13.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>
#include <optional>

namespace vbconv {
// VB's date zero: a time alone is a moment of this day.
inline QDate TimeOnlyDate() { return QDate(1899, 12, 30); }
} // namespace vbconv

// A typed date (with optional time), or nullopt.
std::optional<QDateTime> ParseDateText(const QString& text);
// A typed time, or nullopt.
std::optional<QTime> ParseTimeText(const QString& text);

bool IsDate(const QVariant& value);
// The date of the value; raises VbError 13 when it is no date.
QDateTime CDate(const QVariant& value);

QString Format(const QVariant& value, const QString& pattern);
QString Format(const QDate& date, const QString& pattern);
QString Format(const QDateTime& moment, const QString& pattern);
QString Format(const QTime& time, const QString& pattern);

// Spanish month names, 1-12: "enero" ... / "ene" ...
QString SpanishMonthName(int month);
QString SpanishMonthAbbrev(int month);

double Val(const QString& text);
// Rounds to the nearest whole number, halves to even (VB's CInt/CLng/Round rule).
double RoundHalfEven(double value);
int CInt(double value);
int CInt(const QVariant& value);
qint32 CLng(double value);
qint32 CLng(const QVariant& value);
bool CBool(const QVariant& value);

// VB's Trim: blanks off both ends (blanks only, not tabs or line ends).
QString Trim(const QString& text);
