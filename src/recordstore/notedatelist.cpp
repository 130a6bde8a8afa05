#include "recordstore/notedatelist.h"

#include "platform/db/dao.h"
#include "platform/sys/vbconv.h"
#include "platform/ui/storedtext.h"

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

namespace {
// The day of a stored date with no time of day, as the database reads it; none otherwise.
std::optional<QDate> StoredDay(const QVariant& date)
{
    if (date.typeId() == QMetaType::QDate) return date.toDate();
    if (date.typeId() != QMetaType::QDateTime) return std::nullopt;
    const QDateTime moment = date.toDateTime();
    if (moment.time() != QTime(0, 0)) return std::nullopt;
    return moment.date();
}

// A time stored exactly as "hh:mm".
bool IsPlainTime(const QString& time)
{
    if (time.size() != 5 || time.at(2) != QLatin1Char(':')) return false;
    for (const int i : {0, 1, 3, 4})
        if (!time.at(i).isDigit()) return false;
    return time.left(2).toInt() < 24 && time.mid(3).toInt() < 60;
}
} // namespace

bool IsDated(const dao::Recordset& note)
{
    const QVariant date = note.Value(kDate);
    if (date.typeId() != QMetaType::QDateTime && date.typeId() != QMetaType::QDate) return false;
    // Most notes: a day and a time as the program stores them, which always make an entry that
    // reads back; the rest are judged by their entry.
    const QVariant time = note.Value(kTime);
    if (const auto day = StoredDay(date); day && day->year() >= 1000 && day->year() <= 9999 &&
                                          time.typeId() == QMetaType::QString && IsPlainTime(time.toString()))
        return true;
    return EntryMoment(EntryText(date, time)).has_value();
}

void ForEachInListOrder(const RowWalk& walk, const std::function<void(const dao::Recordset& note, bool dated)>& read)
{
    // The dated notes as they are met, the places of the others kept for a second walk, which
    // a view of dated notes alone never needs.
    QList<qsizetype> undated;
    qsizetype place = 0;
    walk([&](const dao::Recordset& note) {
        const qsizetype here = place++;
        if (IsDated(note))
            read(note, true);
        else
            undated << here;
    });
    if (undated.isEmpty()) return;
    place = 0;
    qsizetype next = 0;
    walk([&](const dao::Recordset& note) {
        if (next < undated.size() && undated.at(next) == place++) {
            ++next;
            read(note, false);
        }
    });
}

} // namespace notedates
