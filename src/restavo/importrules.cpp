/*
 * Turns single old values into what the new file stores, without touching a database: unusable
 * dates are replaced or dropped, a long diagnosis is cut, and other values pass through.
 */
#include "restavo/importrules.h"

#include "platform/sys/vbconv.h"

namespace restavo {

namespace {
constexpr int DiagnosisSize = 210;
constexpr int ShortAppointmentLength = 14;

bool isZeroDate(const QDateTime& moment)
{
    return moment.date() == vbconv::TimeOnlyDate() && moment.time() == QTime(0, 0);
}
} // namespace

QVariant ImportedNextAppointment(const QVariant& old)
{
    if (old.isNull() || !IsDate(old)) return {};
    const QString text = old.toString();
    // Only this length is rewritten: "3/3/2024 10:30" has 14 characters and becomes "03/03/2024
    // 10:30", while a full 16-character value is returned untouched.
    if (text.size() != ShortAppointmentLength) return old;
    const QString day = Format(CDate(old).date(), QStringLiteral("dd/mm/yyyy"));
    const QString trimmed = text.trimmed();
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    if (blank < 0) return day;
    const std::optional<QTime> time = ParseTimeText(trimmed.mid(blank + 1));
    if (!time) return day;
    return day + QLatin1Char(' ') + Format(*time, QStringLiteral("hh:mm"));
}

ImportedNoteDate ImportNoteDate(const QVariant& oldDate, const QVariant& oldTime)
{
    if (oldDate.isNull() || !IsDate(oldDate)) return {RepairedNoteDay(), oldTime, true};
    const QDateTime moment = CDate(oldDate);
    // Only midnight on that day counts as zero; with another time the date is kept as it stands.
    if (isZeroDate(moment)) return {RepairedNoteDay(), QStringLiteral("00:00"), true};
    return {moment.date(), oldTime, false};
}

QVariant ImportedDiagnosis(const QVariant& old)
{
    if (old.isNull()) return old;
    const QString text = old.toString();
    return text.size() > DiagnosisSize ? QVariant(text.left(DiagnosisSize)) : old;
}

} // namespace restavo
