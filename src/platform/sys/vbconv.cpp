/*
 * Converts between texts, numbers, dates and QVariants by VB's rules, with Spanish names for
 * months and days. Texts become moments through ParseDateText, which leaves the time part to
 * ParseTimeText; IsDate, CDate and the QVariant form of Format all rest on it, so they agree on
 * which texts are dates. The other Format forms end in the QDateTime one, which walks the pattern
 * token by token. CInt and CLng share RoundHalfEven and numberOf; numberOf and CBool read texts
 * with the strict wholeNumber, whereas Val takes whatever number a text begins with.
 */
#include "platform/sys/vbconv.h"

#include "platform/sys/clock.h"
#include "platform/sys/vberror.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace {
const char* const monthNames[] = {"enero", "febrero", "marzo",      "abril",   "mayo",      "junio",
                                  "julio", "agosto",  "septiembre", "octubre", "noviembre", "diciembre"};
const char* const monthAbbrevs[] = {"ene", "feb", "mar", "abr", "may", "jun", "jul", "ago", "sep", "oct", "nov", "dic"};
// Qt numbers the days Monday = 1 ... Sunday = 7.
const char* const dayNames[] = {"lunes", "martes", "miércoles", "jueves", "viernes", "sábado", "domingo"};
const char* const dayAbbrevs[] = {"lun", "mar", "mié", "jue", "vie", "sáb", "dom"};

// Two-digit years below 30 fall in the 2000s: 29 is 2029, 30 is 1930.
int pivotYear(int year) { return year < 30 ? 2000 + year : 1900 + year; }

bool isNumberType(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return true;
    default: return false;
    }
}

// A text that is wholly a number ("." as decimal separator, or &H/&O), for CInt/CBool of texts.
std::optional<double> wholeNumber(const QString& raw)
{
    const QString text = raw.trimmed();
    static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    static const QRegularExpression radix(QStringLiteral("^&([hHoO])([0-9a-fA-F]+)$"));
    if (decimal.match(text).hasMatch()) return text.toDouble();
    if (const auto m = radix.match(text); m.hasMatch()) {
        bool ok = false;
        const int base = m.captured(1).toLower() == QLatin1String("h") ? 16 : 8;
        // The pattern lets digits such as 9 or F through after &O too; the conversion then fails
        // and the text is no number. &H1F gives 31.
        const qlonglong v = m.captured(2).toLongLong(&ok, base);
        if (ok) return double(v);
    }
    return std::nullopt;
}
} // namespace

QString SpanishMonthName(int month)
{
    return month >= 1 && month <= 12 ? QString::fromUtf8(monthNames[month - 1]) : QString();
}

QString SpanishMonthAbbrev(int month)
{
    return month >= 1 && month <= 12 ? QString::fromUtf8(monthAbbrevs[month - 1]) : QString();
}

std::optional<QTime> ParseTimeText(const QString& text)
{
    // An hour alone passes the pattern so that "4 pm" can be read; minutes and seconds are
    // optional, and the marker may have dots and blanks, as in "a. m.".
    static const QRegularExpression re(
        QStringLiteral("^(\\d{1,2})(?::(\\d{1,2})(?::(\\d{1,2}))?)?\\s*(a\\.?\\s*m\\.?|p\\.?\\s*m\\.?)?$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    const bool hasMinutes = m.capturedLength(2) > 0;
    const QString ampm = m.captured(4).toLower();
    if (!hasMinutes && ampm.isEmpty()) return std::nullopt; // "16" alone is a number, not a time
    int hour = m.captured(1).toInt();
    const int minute = hasMinutes ? m.captured(2).toInt() : 0;
    const int second = m.capturedLength(3) ? m.captured(3).toInt() : 0;
    if (minute > 59 || second > 59) return std::nullopt;
    if (!ampm.isEmpty()) {
        // With a marker the hour runs to 12 at most: 12 am becomes 0, 12 pm stays 12 and 4 pm
        // becomes 16.
        if (hour > 12) return std::nullopt;
        const bool pm = ampm.startsWith('p');
        if (hour == 12)
            hour = pm ? 12 : 0;
        else if (pm)
            hour += 12;
    } else if (hour > 23) {
        return std::nullopt;
    }
    return QTime(hour, minute, second);
}

std::optional<QDateTime> ParseDateText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    // \2 demands the same separator twice, so 1/2/2024 matches and 1/2-2024 does not. The year and
    // a time after a blank are optional.
    static const QRegularExpression dateRe(
        QStringLiteral("^(\\d{1,2})([/.-])(\\d{1,2})(?:\\2(\\d{1,4}))?(?:\\s+(.+))?$"));
    const auto m = dateRe.match(trimmed);
    if (!m.hasMatch()) {
        // A time alone is a moment of VB's day zero.
        if (const auto time = ParseTimeText(trimmed)) return QDateTime(vbconv::TimeOnlyDate(), *time);
        return std::nullopt;
    }
    const int day = m.captured(1).toInt();
    const int month = m.captured(3).toInt();
    // Without a year the current one is taken, so 29/2 is a date only in a leap year.
    int year = Today().year();
    if (m.capturedLength(4) > 0) {
        year = m.captured(4).toInt();
        // One or two digits go through the pivot, so 5/3/24 is 5 March 2024. Three or four are
        // taken as written, but one below 100, such as 024, is refused.
        if (m.capturedLength(4) <= 2)
            year = pivotYear(year);
        else if (year < 100)
            return std::nullopt;
    }
    const QDate date(year, month, day);
    if (!date.isValid()) return std::nullopt; // never read month first
    QTime time(0, 0);
    if (m.capturedLength(5) > 0) {
        // A tail that is no time makes the whole text invalid; the date is not returned without
        // it.
        const auto t = ParseTimeText(m.captured(5));
        if (!t) return std::nullopt;
        time = *t;
    }
    return QDateTime(date, time);
}

bool IsDate(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDate: return value.toDate().isValid();
    case QMetaType::QDateTime: return value.toDateTime().isValid();
    case QMetaType::QTime: return value.toTime().isValid();
    case QMetaType::UnknownType: return false;
    default: break;
    }
    // Refused by type, before the text is looked at: a double 3.5 would otherwise be read as the
    // text "3.5", which is 3 May of the current year.
    if (isNumberType(value) || value.typeId() == QMetaType::Bool) return false;
    return ParseDateText(value.toString()).has_value();
}

QDateTime CDate(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        if (value.toDate().isValid()) return QDateTime(value.toDate(), QTime(0, 0));
        break;
    case QMetaType::QDateTime:
        if (value.toDateTime().isValid()) return value.toDateTime();
        break;
    case QMetaType::QTime:
        if (value.toTime().isValid()) return QDateTime(vbconv::TimeOnlyDate(), value.toTime());
        break;
    default:
        // Numbers, booleans and empty values are not converted; they leave the switch as an
        // invalid date does and raise the type mismatch.
        if (!isNumberType(value) && value.typeId() != QMetaType::Bool && value.isValid())
            if (const auto parsed = ParseDateText(value.toString())) return *parsed;
        break;
    }
    RaiseVbError(vberr::TypeMismatch);
}

namespace {
QString two(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// Length of the run of one letter starting at i, upper and lower case counted alike, so "Mm" is
// one token of two.
int runLength(const QString& pattern, qsizetype i)
{
    const QChar c = pattern[i].toLower();
    int n = 0;
    while (i + n < pattern.size() && pattern[i + n].toLower() == c)
        ++n;
    return n;
}

// The next letter token after position i, skipping separators.
QChar nextLetter(const QString& pattern, qsizetype i)
{
    for (; i < pattern.size(); ++i)
        if (pattern[i].isLetter()) return pattern[i].toLower();
    return QChar();
}
} // namespace

QString Format(const QDateTime& moment, const QString& pattern)
{
    if (!moment.isValid()) return QString();
    const QDate date = moment.date();
    const QTime time = moment.time();
    // Looked up before the walk, because the marker can stand after the hour that depends on it.
    const bool twelveHour = pattern.contains(QLatin1String("AM/PM"), Qt::CaseInsensitive) ||
                            pattern.contains(QLatin1String("A/P"), Qt::CaseInsensitive);
    QString out;
    QChar lastToken; // the letter of the last date or time token written
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        const QChar lc = c.toLower();
        if (c == '"') {
            // An unclosed quote makes the rest of the pattern literal text.
            const qsizetype end = pattern.indexOf('"', i + 1);
            const qsizetype stop = end < 0 ? pattern.size() : end;
            out += pattern.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        if (c == '\\') {
            if (i + 1 < pattern.size()) out += pattern[i + 1];
            i += 2;
            continue;
        }
        // Handled before the letter runs: otherwise the M of AM/PM would be written as a month or
        // minute. The case of the pattern's first letter sets the case of the output.
        if (lc == 'a' && pattern.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
            const QString word = time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            out += pattern[i].isUpper() ? word : word.toLower();
            i += 5;
            continue;
        }
        if (lc == 'a' && pattern.mid(i, 3).compare(QLatin1String("A/P"), Qt::CaseInsensitive) == 0) {
            const QString word = time.hour() < 12 ? QStringLiteral("A") : QStringLiteral("P");
            out += pattern[i].isUpper() ? word : word.toLower();
            i += 3;
            continue;
        }
        // Any other character, other letters included, gives 0 and is copied as it stands.
        const int n =
            (lc == 'd' || lc == 'm' || lc == 'y' || lc == 'h' || lc == 'n' || lc == 's') ? runLength(pattern, i) : 0;
        if (n == 0) {
            out += c;
            ++i;
            continue;
        }
        if (lc == 'd') {
            // Five or more d write the whole date: 5 March 2024 gives 05/03/2024.
            if (n == 1)
                out += QString::number(date.day());
            else if (n == 2)
                out += two(date.day());
            else if (n == 3)
                out += QString::fromUtf8(dayAbbrevs[date.dayOfWeek() - 1]);
            else if (n == 4)
                out += QString::fromUtf8(dayNames[date.dayOfWeek() - 1]);
            else
                out += two(date.day()) + '/' + two(date.month()) + '/' + QString::number(date.year());
        } else if (lc == 'm') {
            // One or two m mean minutes right after an hour token or before seconds: hh:mm and
            // mm:ss give minutes, dd/mm/yyyy the month. In "hh:mm dd/mm" the second mm follows a
            // d, so it is the month again. Three or more m are never minutes.
            const bool minutes = n <= 2 && (lastToken == 'h' || nextLetter(pattern, i + n) == 's');
            if (minutes)
                out += n == 1 ? QString::number(time.minute()) : two(time.minute());
            else if (n == 1)
                out += QString::number(date.month());
            else if (n == 2)
                out += two(date.month());
            else if (n == 3)
                out += SpanishMonthAbbrev(date.month());
            else
                out += SpanishMonthName(date.month());
        } else if (lc == 'y') {
            // A single y is the day of the year (1 February gives 32), two are the year's last two
            // digits, three or more the year padded to four.
            if (n <= 2)
                out += n == 1 ? QString::number(date.dayOfYear()) : two(date.year() % 100);
            else
                out += QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
        } else if (lc == 'h') {
            int hour = time.hour();
            // On the twelve-hour clock hours 0 and 12 both show as 12, and 13 shows as 1.
            if (twelveHour) hour = hour % 12 == 0 ? 12 : hour % 12;
            out += n == 1 ? QString::number(hour) : two(hour);
        } else if (lc == 'n') {
            out += n == 1 ? QString::number(time.minute()) : two(time.minute());
        } else if (lc == 's') {
            out += n == 1 ? QString::number(time.second()) : two(time.second());
        }
        // Set only for tokens: literals and separators leave it alone, so the colon in h:mm does
        // not hide the hour from the m.
        lastToken = lc;
        i += n;
    }
    return out;
}

QString Format(const QDate& date, const QString& pattern)
{
    return date.isValid() ? Format(QDateTime(date, QTime(0, 0)), pattern) : QString();
}

QString Format(const QTime& time, const QString& pattern)
{
    // The day only carries the time; date tokens in the pattern would show VB's day zero.
    return time.isValid() ? Format(QDateTime(vbconv::TimeOnlyDate(), time), pattern) : QString();
}

QString Format(const QVariant& value, const QString& pattern)
{
    if (!value.isValid() || value.isNull()) return QString();
    switch (value.typeId()) {
    case QMetaType::QDate: return Format(value.toDate(), pattern);
    case QMetaType::QDateTime: return Format(value.toDateTime(), pattern);
    case QMetaType::QTime: return Format(value.toTime(), pattern);
    default: break;
    }
    // Numbers, booleans and texts that are no date ignore the pattern and come back as plain text.
    if (!isNumberType(value) && value.typeId() != QMetaType::Bool)
        if (const auto parsed = ParseDateText(value.toString())) return Format(*parsed, pattern);
    return value.toString();
}

double Val(const QString& text)
{
    // Blanks, tabs and line feeds are skipped anywhere, as VB's Val does.
    QString s;
    s.reserve(text.size());
    for (const QChar c : text)
        if (c != ' ' && c != '\t' && c != '\n') s += c;
    if (s.startsWith('&') && s.size() > 1) {
        const QChar kind = s[1].toLower();
        const int base = kind == 'h' ? 16 : kind == 'o' ? 8 : 0;
        if (base == 0) return 0;
        qsizetype i = 2;
        QString digits;
        // Collects digits up to the first character the base does not have: &H1G gives 1.
        while (i < s.size()) {
            bool ok = false;
            QString(s[i]).toInt(&ok, base);
            if (!ok) break;
            digits += s[i++];
        }
        if (digits.isEmpty()) return 0;
        return double(digits.toLongLong(nullptr, base));
    }
    // Anchored at the start only, so "12abc" gives 12 and, with the blanks already gone, "1 234"
    // gives 1234. The exponent counts only when complete: "1e" gives 1.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eEdD][+-]?\\d+)?"));
    const auto m = number.match(s);
    if (!m.hasMatch()) return 0;
    QString found = m.captured(0);
    found.replace('d', 'e').replace('D', 'e');
    return found.toDouble();
}

double RoundHalfEven(double value)
{
    // Infinity and NaN pass through unchanged, for CInt and CLng to refuse as overflow.
    if (!std::isfinite(value)) return value;
    const double lower = std::floor(value);
    const double diff = value - lower;
    if (diff < 0.5) return lower;
    if (diff > 0.5) return lower + 1;
    // An exact half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4. For -2.5 lower is -3,
    // which is odd, so the result is -2.
    return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}

int CInt(double value)
{
    const double r = RoundHalfEven(value);
    // The range is that of VB's 16-bit Integer, although int is wider, and it is tested after
    // rounding: 32767.4 fits, 32767.5 becomes 32768 and overflows, while -32768.5 rounds to -32768
    // and fits.
    if (!std::isfinite(r) || r < -32768 || r > 32767) RaiseVbError(vberr::Overflow);
    return int(r);
}

qint32 CLng(double value)
{
    const double r = RoundHalfEven(value);
    // A double holds both 32-bit bounds exactly, so the comparison is exact. It must come before
    // the cast, which is undefined for a value out of range.
    if (!std::isfinite(r) || r < double(std::numeric_limits<qint32>::min()) ||
        r > double(std::numeric_limits<qint32>::max()))
        RaiseVbError(vberr::Overflow);
    return qint32(r);
}

namespace {
double numberOf(const QVariant& value)
{
    if (!value.isValid()) return 0; // Empty
    // VB's True is -1 as a number, so CInt and CLng of true give -1, not 1.
    if (value.typeId() == QMetaType::Bool) return value.toBool() ? -1 : 0;
    if (isNumberType(value)) return value.toDouble();
    // The text must be a number as a whole: "12abc" and an empty text raise the type mismatch,
    // where Val gives 12 and 0.
    if (const auto n = wholeNumber(value.toString())) return *n;
    RaiseVbError(vberr::TypeMismatch);
}
} // namespace

int CInt(const QVariant& value) { return CInt(numberOf(value)); }
qint32 CLng(const QVariant& value) { return CLng(numberOf(value)); }

bool CBool(const QVariant& value)
{
    if (!value.isValid()) return false; // Empty
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    if (isNumberType(value)) return value.toDouble() != 0;
    const QString text = value.toString().trimmed();
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
    // Every number but zero is true, so "-1" and "0.5" are true and "0" is false; a text that is
    // neither a word nor a number raises the mismatch.
    if (const auto n = wholeNumber(text)) return *n != 0;
    RaiseVbError(vberr::TypeMismatch);
}

QString Trim(const QString& text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    // Only the space character is cut; tabs and line breaks stay, unlike with QString::trimmed().
    // A text of spaces alone ends with from equal to to and gives an empty text.
    while (from < to && text[from] == u' ')
        ++from;
    while (to > from && text[to - 1] == u' ')
        --to;
    return text.mid(from, to - from);
}
