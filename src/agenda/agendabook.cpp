/*
 * Splits the stored text of a day into its appointment lines and builds the entries of the hour,
 * minute, month and year lists; nothing here keeps state or touches the database.
 */
#include "agenda/agendabook.h"

#include "platform/db/dao.h"

namespace agenda {

bool IsEmptyDay(const QVariant& citas) { return dao::IsNull(citas) || citas.toString() == NoCitas; }

QStringList CitaLines(const QVariant& citas)
{
    if (IsEmptyDay(citas)) return {};
    // A text without CR LF splits into one piece, so there is always one to remove and such a text
    // yields no line.
    QStringList pieces = citas.toString().split(CrLf);
    pieces.removeLast(); // the text after the last CR LF is no line
    pieces.removeAll(QString());
    return pieces;
}

namespace {
QStringList twoDigitSteps(int count, int step)
{
    QStringList items;
    // Two digits each keep a time five characters long, as the comparison of lines by left(5)
    // needs.
    for (int i = 0; i < count; ++i)
        items << QStringLiteral("%1").arg(i * step, 2, 10, QLatin1Char('0'));
    return items;
}
} // namespace

QStringList HourItems() { return twoDigitSteps(24, 1); }
QStringList MinuteItems() { return twoDigitSteps(12, 5); }

QStringList MonthItems()
{
    return {QStringLiteral("Enero"),   QStringLiteral("Febrero"), QStringLiteral("Marzo"),
            QStringLiteral("Abril"),   QStringLiteral("Mayo"),    QStringLiteral("Junio"),
            QStringLiteral("Julio"),   QStringLiteral("Agosto"),  QStringLiteral("Septiembre"),
            QStringLiteral("Octubre"), QStringLiteral("Noviembre"), QStringLiteral("Diciembre")};
}

QStringList YearItems(int currentYear)
{
    QStringList items;
    // In 2029 the list ends at 2030, in 2030 at 2031.
    const int last = std::max(2030, currentYear + 1);
    for (int year = 2000; year <= last; ++year)
        items << QString::number(year);
    return items;
}

} // namespace agenda
