/*
 * Subtracts the calendar fields of the birth date from those of today and repairs negative
 * differences by borrowing, days before months. A failure is told in a box and gives the empty
 * text.
 */
#include "core/agetext.h"

#include "core/globals.h"
#include "platform/sys/clock.h"
#include "platform/sys/vbconv.h"
#include "platform/ui/boxes.h"

#include <cstdlib>

QString AgeText(const QVariant& birthDate)
{
    try {
        if (!IsDate(birthDate)) return QString();
        const QDateTime born = CDate(birthDate);
        // Past this point the birth is not in the future, so the year count cannot end below zero.
        if (born > Now()) return QStringLiteral("0");
        const QDate today = Today();
        int years = today.year() - born.date().year();
        int months = today.month() - born.date().month();
        int days = today.day() - born.date().day();
        // Days go first because their borrow can push months below zero. Born 20/11/2022, on
        // 05/02/2024: 2 years, -9 months, -15 days; then 15 days and -10 months; then 1 year and 2
        // months, "1a2m".
        if (days < 0) {
            days = 30 - std::abs(days);
            months -= 1;
        }
        if (months < 0) {
            years -= 1;
            months = 12 - std::abs(months);
        }
        if (years == 0) return QString::number(months) + 'm' + QString::number(days) + 'd';
        if (years >= 1 && years <= 5) return QString::number(years) + 'a' + QString::number(months) + 'm';
        return QString::number(years) + 'a';
    } catch (...) {
        Prog().MessageText = QStringLiteral("Existe un error no manejado al calcular la edad.");
        MsgBox(Prog().MessageText, vb::OKOnly | vb::Exclamation, QStringLiteral("Mirvo"));
        return QString();
    }
}
