#pragma once
// Desktop programs that Mirvo starts in windows of their own: the calculator and the system's
// date and time settings. Each is the first of a list of usual candidates found on the path.
#include <QString>
#include <QStringList>

// Starts the first candidate found on the path; a candidate is a command line, the program
// and its arguments separated by blanks. False when none is found; VbError 5 when the one
// found cannot be started.
bool StartFirstProgramFound(const QStringList& candidates);

// The calculators looked for, in order (tests set their own list; empty: the usual ones).
void SetCalculatorCandidates(const QStringList& programs);
QStringList CalculatorCandidates();
// Starts the calculator; raises VbError 53 when there is none and VbError 5 when it cannot be
// started.
void StartCalculatorProgram();

// The date and time settings programs looked for, in order (tests set their own list; empty:
// the usual ones of the common desktops).
void SetDateTimeSettingsCandidates(const QStringList& programs);
QStringList DateTimeSettingsCandidates();
// Starts the system's date and time settings; false when no such program is found.
bool StartDateTimeSettings();
