/*
 * Converts text between the LF line ends of Qt widgets and the CR LF of storage, and dates between
 * values and day-first text. The functions keep no state of their own. Text to be stored first
 * passes through the widget conversion, so mixed line ends come out uniform. FormatDateValue hands
 * a string that is not an ISO date to ParseDateText and formats what comes back.
 */
#include "platform/ui/storedtext.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

namespace bound {

QString ToWidgetText(const QString& stored)
{
    QString text = stored;
    // Pairs go first: if lone CRs were replaced before them, "\r\n" would turn into two line
    // breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString ToStoredText(const QString& widgetText)
{
    QString text = ToWidgetText(widgetText); // no stray CR survives
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

// Expects LF text: "a\nb" has 3 characters and one break, so it gives 4.
int StoredLength(const QString& widgetText) { return int(widgetText.size() + widgetText.count(QLatin1Char('\n'))); }

QString FormatDateValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) return QString();
    if (value.metaType().id() == QMetaType::QDate) return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    QDateTime dt;
    if (value.metaType().id() == QMetaType::QDateTime) {
        dt = value.toDateTime();
    } else if (value.metaType().id() == QMetaType::QString) {
        const QString s = value.toString();
        dt = QDateTime::fromString(s, Qt::ISODate);
        if (!dt.isValid()) {
            // The parsed value is a QDate or QDateTime, so the nested call cannot reach this
            // branch again. Text that is no date is returned unchanged.
            const QVariant parsed = ParseDateText(s);
            if (!parsed.isValid()) return s;
            return FormatDateValue(parsed);
        }
    } else {
        return value.toString();
    }
    if (!dt.isValid()) return QString();
    // Midnight counts as no time of day, so a value at 00:00:00 shows its date alone.
    if (dt.time() == QTime(0, 0)) return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
    return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QVariant ParseDateText(const QString& text)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(\d{1,2})[/\-.](\d{1,2})(?:[/\-.](\d{1,4}))?)"
                       R"((?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?\s*([AaPp]\.?\s*[Mm]\.?)?)?\s*$)"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) return QVariant();
    int a = m.captured(1).toInt();
    int b = m.captured(2).toInt();
    int year = QDate::currentDate().year();
    if (m.capturedLength(3) > 0) {
        year = m.captured(3).toInt();
        // One or two digits get a century: 29 gives 2029, 30 gives 1930.
        if (m.capturedLength(3) <= 2) year += year < 30 ? 2000 : 1900;
    }
    QDate date(year, b, a);                        // day first
    // "12/24/2005" has no month 24, so it becomes 24 December; "03/04/2005" is valid at once and
    // stays 3 April.
    if (!date.isValid()) date = QDate(year, a, b); // as the platform did: month first when day first fails
    if (!date.isValid() || year < 100) return QVariant();
    if (m.capturedLength(4) == 0) return date;
    int hour = m.captured(4).toInt();
    const int minute = m.captured(5).toInt();
    const int second = m.capturedLength(6) ? m.captured(6).toInt() : 0;
    if (m.capturedLength(7)) {
        if (hour < 1 || hour > 12) return QVariant();
        const bool pm = m.captured(7).at(0).toLower() == QLatin1Char('p');
        // The remainder turns 12 into 0 before the half day is added: 12 AM gives 0, 12 PM gives
        // 12, 4 PM gives 16.
        hour = hour % 12 + (pm ? 12 : 0);
    }
    const QTime time(hour, minute, second);
    if (!time.isValid()) return QVariant();
    return QDateTime(date, time);
}

} // namespace bound
