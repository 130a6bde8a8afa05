/*
 * Starts the first calculator program found on the path, taken from a list that a caller can
 * replace for the whole process.
 */
#include "records/calculator.h"

#include "platform/sys/vberror.h"

#include <QProcess>
#include <QStandardPaths>

namespace {
QStringList& candidates()
{
    // Created on first use, so it exists whenever a caller asks for it.
    static QStringList list;
    return list;
}
} // namespace

void SetCalculatorCandidates(const QStringList& programs) { candidates() = programs; }

QStringList CalculatorCandidates()
{
    if (!candidates().isEmpty()) return candidates();
    return {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),         QStringLiteral("galculator"),
            QStringLiteral("mate-calc"),        QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc")};
}

void StartCalculatorProgram()
{
    for (const QString& program : CalculatorCandidates()) {
        const QString path = QStandardPaths::findExecutable(program);
        if (path.isEmpty()) continue;
        // Only the first program found is tried: if it does not start, the error is raised and the
        // later candidates are not looked at.
        if (!QProcess::startDetached(path, {}))
            RaiseVbError(vberr::InvalidProcedureCall, QStringLiteral("No se pudo iniciar la calculadora."));
        return;
    }
    RaiseVbError(vberr::FileNotFound, QStringLiteral("No se encontró el archivo"));
}
