#include "records/notedatelist.h"

#include "platform/db/dao.h"
#include "platform/sys/vbconv.h"
#include "platform/ui/boundcontrols.h"
#include "platform/ui/datacontrol.h"

namespace notedates {
namespace {
const QString kDate = QStringLiteral("FechaDeLaHistoria");
const QString kTime = QStringLiteral("HoraDeLaHistoria");
const QString kEntryForm = QStringLiteral("dd/mm/yyyy hh:mm");
} // namespace

QString DateText(const QVariant& date)
{
    if (dao::IsNull(date)) return QString();
    // Only a value the database reads as a date is one: a text such as "2/3/2026" is shown as
    // stored, since no date search finds it; a date with a time of day shows that time too.
    if (date.typeId() == QMetaType::QDateTime || date.typeId() == QMetaType::QDate)
        return bound::FormatDateValue(date);
    return date.toString();
}

QString TimeText(const QVariant& time)
{
    if (dao::IsNull(time)) return QString();
    const QString text = time.toString();
    if (const auto t = ParseTimeText(text)) return Format(*t, QStringLiteral("hh:mm"));
    return text;
}

QString EntryText(const QVariant& date, const QVariant& time) { return DateText(date) + QLatin1Char(' ') + TimeText(time); }

std::optional<QDateTime> EntryMoment(const QString& entry)
{
    const auto moment = ParseDateText(entry);
    if (!moment || Format(*moment, kEntryForm) != entry) return std::nullopt;
    return moment;
}

bool IsDated(const dao::Recordset& note)
{
    const QVariant date = note.Value(kDate);
    if (date.typeId() != QMetaType::QDateTime && date.typeId() != QMetaType::QDate) return false;
    return EntryMoment(EntryText(date, note.Value(kTime))).has_value();
}

void ForEachInListOrder(DataControl& view,
                        const std::function<void(const dao::Recordset& note, bool dated)>& read)
{
    // The dated notes as they are met, the places of the others kept for a second walk, which
    // a view of dated notes alone never needs.
    QList<qsizetype> undated;
    qsizetype place = 0;
    view.forEachRowQuietly([&](const dao::Recordset& note) {
        const qsizetype here = place++;
        if (IsDated(note))
            read(note, true);
        else
            undated << here;
    });
    if (undated.isEmpty()) return;
    place = 0;
    qsizetype next = 0;
    view.forEachRowQuietly([&](const dao::Recordset& note) {
        if (next < undated.size() && undated.at(next) == place++) {
            ++next;
            read(note, false);
        }
    });
}

} // namespace notedates
