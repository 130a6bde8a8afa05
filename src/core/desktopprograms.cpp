/*
 * Starts external programs by trying a list of command lines in order. The calculator and the date
 * settings each have a replaceable list held in a function-local static and fall back to built-in
 * names while that list is empty. They differ on failure: a missing calculator raises an error,
 * while missing date settings give false.
 */
#include "core/desktopprograms.h"

#include "platform/sys/vberror.h"

#include <QProcess>
#include <QStandardPaths>

namespace {
// Returns a reference to the one shared list, so the setter assigns through it. The list is
// created at the first call.
QStringList& calculators()
{
    static QStringList list;
    return list;
}

QStringList& dateTimeSettings()
{
    static QStringList list;
    return list;
}
} // namespace

bool StartFirstProgramFound(const QStringList& candidates)
{
    for (const QString& candidate : candidates) {
        QStringList words = candidate.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // An empty or blank candidate is skipped here, because takeFirst needs at least one word.
        if (words.isEmpty()) continue;
        // takeFirst removes the program name, leaving just the arguments in words: "systemsettings
        // kcm_clock" looks for systemsettings and passes kcm_clock.
        const QString path = QStandardPaths::findExecutable(words.takeFirst());
        if (path.isEmpty()) continue;
        // Only a program missing from the path moves the search on. One that is found but does not
        // start ends it with an error, and later candidates are not tried.
        if (!QProcess::startDetached(path, words))
            RaiseVbError(vberr::InvalidProcedureCall, QStringLiteral("No se pudo iniciar ") + candidate);
        return true;
    }
    return false;
}

void SetCalculatorCandidates(const QStringList& programs) { calculators() = programs; }

// Setting an empty list brings the usual names back; it does not mean that there are no
// calculators.
QStringList CalculatorCandidates()
{
    if (!calculators().isEmpty()) return calculators();
    return {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),         QStringLiteral("galculator"),
            QStringLiteral("mate-calc"),        QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc")};
}

void StartCalculatorProgram()
{
    if (!StartFirstProgramFound(CalculatorCandidates()))
        RaiseVbError(vberr::FileNotFound, QStringLiteral("No se encontró el archivo"));
}

void SetDateTimeSettingsCandidates(const QStringList& programs) { dateTimeSettings() = programs; }

QStringList DateTimeSettingsCandidates()
{
    if (!dateTimeSettings().isEmpty()) return dateTimeSettings();
    return {QStringLiteral("gnome-control-center datetime"), QStringLiteral("systemsettings kcm_clock"),
            QStringLiteral("time-admin"), QStringLiteral("xfce4-datetime-settings"),
            QStringLiteral("cinnamon-settings calendar")};
}

bool StartDateTimeSettings() { return StartFirstProgramFound(DateTimeSettingsCandidates()); }
