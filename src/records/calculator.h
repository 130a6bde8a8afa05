#pragma once
// The desktop's calculator: the first of the usual calculator programs found on the path.
#include <QString>
#include <QStringList>

// The programs looked for, in order (tests set their own list; empty: the usual ones).
void SetCalculatorCandidates(const QStringList& programs);
QStringList CalculatorCandidates();
// Starts the calculator in a window of its own; raises VbError 53 when there is none and
// VbError 5 when it cannot be started.
void StartCalculatorProgram();
