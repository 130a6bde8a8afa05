// Values as the layer stores them: declared types, dates as text, the storage and caller forms of
// a value, binding to statements; names and values written into SQL text.
#include "platform/db/engine_p.h"

#include <QRegularExpression>
#include <climits>
#include <optional>

namespace dao::detail {

// Makes an SQL identifier of a name; a double quote inside is doubled, so a"b becomes "a""b".
QString Quote(const QString& name)
{
    QString s = name;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// Gives the DAO type and size for a declared type. The order of the tests matters: exact names
// come before the looser searches for a part of a name.
std::pair<int, int> DaoTypeOf(const QString& declType)
{
    const QString t = declType.trimmed().toUpper();
    // A size in parentheses makes even TEXT a sized text: TEXT(30) gives dbText and 30, while
    // plain TEXT is a memo further down.
    static const QRegularExpression sized(QStringLiteral(R"(^(VARCHAR|CHAR|NVARCHAR|TEXT)\s*\(\s*(\d+)\s*\)$)"));
    const auto m = sized.match(t);
    if (m.hasMatch()) return {dbText, m.captured(2).toInt()};
    if (t == QLatin1String("BOOLEAN") || t == QLatin1String("BIT") || t == QLatin1String("YESNO"))
        return {dbBoolean, 1};
    if (t == QLatin1String("TINYINT") || t == QLatin1String("BYTE")) return {dbByte, 1};
    if (t == QLatin1String("SMALLINT") || t == QLatin1String("SHORT")) return {dbInteger, 2};
    // TINYINT and SMALLINT also contain INT and must have been dealt with above, or they would
    // become dbLong.
    if (t.contains(QLatin1String("INT")) || t == QLatin1String("LONG") || t == QLatin1String("COUNTER"))
        return {dbLong, 4};
    if (t == QLatin1String("CURRENCY") || t == QLatin1String("MONEY")) return {dbCurrency, 8};
    if (t == QLatin1String("FLOAT") || t == QLatin1String("SINGLE")) return {dbSingle, 4};
    if (t == QLatin1String("DOUBLE") || t == QLatin1String("REAL") || t.startsWith(QLatin1String("NUMERIC")) ||
        t.startsWith(QLatin1String("DECIMAL")))
        return {dbDouble, 8};
    if (t == QLatin1String("DATETIME") || t == QLatin1String("DATE") || t == QLatin1String("TIMESTAMP"))
        return {dbDate, 8};
    if (t == QLatin1String("LONGTEXT") || t == QLatin1String("MEMO") || t == QLatin1String("TEXT") ||
        t.contains(QLatin1String("CLOB")))
        return {dbMemo, 0};
    // Text types without a readable size, such as a bare VARCHAR, get 255.
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("TEXT"))) return {dbText, 255};
    // An unknown type is 0, the one type for which FromStored hands out a blob as bytes.
    return {0, 0};
}

// A plain day, without going through a local-time QDateTime (whose construction reads the
// system's time zone each time).
QString isoOf(const QDate& d)
{
    int y = 0, m = 0, day = 0;
    d.getDate(&y, &m, &day);
    // A year outside 1 to 9999 does not fit the four digits below, and an invalid date has none;
    // toString gives an empty string for the latter.
    if (!d.isValid() || y < 1 || y > 9999) return d.toString(QStringLiteral("yyyy-MM-dd"));
    // One digit at a time: for 2024, 2024 / 1000 is 2, 2024 / 100 % 10 is 0, 2024 / 10 % 10 is 2
    // and 2024 % 10 is 4. There is no closing zero, so the length is passed along.
    const char text[10] = {char('0' + y / 1000),
                           char('0' + y / 100 % 10),
                           char('0' + y / 10 % 10),
                           char('0' + y % 10),
                           '-',
                           char('0' + m / 10),
                           char('0' + m % 10),
                           '-',
                           char('0' + day / 10),
                           char('0' + day % 10)};
    return QString::fromLatin1(text, 10);
}

QString isoOf(const QDateTime& dt)
{
    // Midnight is written as a plain day, so a QDate and a QDateTime at its start are stored as
    // the same text.
    if (dt.time() == QTime(0, 0)) return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

namespace {
// The local time of each stored text is kept for the next time: making one reads the system's
// time zone.
std::optional<QDateTime> storedFormDate(const QString& s)
{
    const std::optional<StoredDateParts> d = ReadStoredDateForm(s.utf16(), s.size());
    if (!d) return std::nullopt;
    // Two decimal digits for each part after the year make the key unique: 2024-03-05 14:07:09
    // becomes 20240305140709.
    const qint64 key =
        ((((qint64(d->year) * 100 + d->month) * 100 + d->day) * 100 + d->hour) * 100 + d->minute) * 100 + d->second;
    // Each thread has its own table, so no lock is needed.
    thread_local QHash<qint64, QDateTime> made;
    const auto it = made.constFind(key);
    if (it != made.cend()) return *it;
    // The table is emptied whole at 8192 entries, which bounds its memory; a dropped date is
    // simply made again.
    if (made.size() >= 8192) made.clear();
    const QDateTime dt(QDate(d->year, d->month, d->day), QTime(d->hour, d->minute, d->second));
    made.insert(key, dt);
    return dt;
}
} // namespace

// Tries the usual stored form first and then looser ones. A text that fits none gives an invalid
// QDateTime, which callers must test for.
QDateTime parseStoredDate(const QString& s)
{
    if (const std::optional<QDateTime> stored = storedFormDate(s)) return *stored;
    if (s.size() == 10) {
        const QDate d = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
        if (d.isValid()) return QDateTime(d, QTime(0, 0));
    }
    // Cutting at 19 characters drops fractions of a second: "2024-03-05 14:07:09.250" is read as
    // 14:07:09. Cutting at 16 leaves hours and minutes.
    QDateTime dt = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid()) dt = QDateTime::fromString(s.left(16), QStringLiteral("yyyy-MM-dd HH:mm"));
    if (!dt.isValid()) dt = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    return dt;
}

namespace {
[[noreturn]] void typeMismatch() { RaiseVbError(vberr::TypeMismatch); }
} // namespace

// Brings a caller's value to the form kept in the file: integers and booleans as qint64, other
// numbers as double, dates and texts as strings. What cannot be converted raises a type mismatch,
// or an overflow for an integer out of range.
QVariant ToStorage(const QVariant& v, int daoType)
{
    if (IsNull(v)) return QVariant();
    switch (daoType) {
    case dbBoolean: {
        // Texts are taken in English and in Spanish, the latter being what the text case below
        // writes. A numeric text counts by its value, so "-1" is stored as 1.
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
                s.compare(QLatin1String("Verdadero"), Qt::CaseInsensitive) == 0)
                return qint64(1);
            if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 ||
                s.compare(QLatin1String("Falso"), Qt::CaseInsensitive) == 0)
                return qint64(0);
            bool ok = false;
            const double d = s.toDouble(&ok);
            if (!ok) typeMismatch();
            return qint64(d != 0 ? 1 : 0);
        }
        return qint64(v.toBool() ? 1 : 0);
    }
    case dbByte:
    case dbInteger:
    case dbLong: {
        qint64 i = 0;
        const int id = v.typeId();
        // The two common integer types are read directly; going through a double would round a
        // qint64 above 2^53.
        if (id == QMetaType::Int) {
            i = *static_cast<const int*>(v.constData());
        } else if (id == QMetaType::LongLong) {
            i = *static_cast<const qlonglong*>(v.constData());
        } else {
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (!ok) typeMismatch();
            // Rounding comes before the range test: for dbByte, 255.4 becomes 255 and fits, while
            // 255.6 becomes 256 and overflows.
            i = qRound64(d);
        }
        const qint64 lo = daoType == dbByte ? 0 : daoType == dbInteger ? -32768 : -2147483648LL;
        const qint64 hi = daoType == dbByte ? 255 : daoType == dbInteger ? 32767 : 2147483647LL;
        if (i < lo || i > hi) RaiseVbError(vberr::Overflow);
        return i;
    }
    case dbCurrency:
    case dbSingle:
    case dbDouble: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok) typeMismatch();
        return d;
    }
    case dbDate: {
        if (v.typeId() == QMetaType::QDate) return isoOf(v.toDate());
        if (v.typeId() == QMetaType::QDateTime) return isoOf(v.toDateTime());
        // A time alone is put on day zero of Automation dates: 14:30 is stored as "1899-12-30
        // 14:30:00".
        if (v.typeId() == QMetaType::QTime) return isoOf(QDateTime(QDate(1899, 12, 30), v.toTime()));
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            // Day comes before month: "03/04/2024" is 3 April and is stored as "2024-04-03". The
            // stored forms are tried only when these formats fail.
            for (const char* f : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "d/M/yyyy", "dd/MM/yyyy"}) {
                const QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
                if (dt.isValid()) return isoOf(dt);
            }
            const QDateTime iso = parseStoredDate(s);
            if (iso.isValid()) return isoOf(iso);
        }
        typeMismatch();
    }
    case dbText:
    case dbMemo:
    default:
        // A text field keeps what a user would read, not the stored form of the type: 5 March 2024
        // becomes "05/03/2024", and a QDateTime keeps its time even at midnight.
        if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("Verdadero") : QStringLiteral("Falso");
        if (v.typeId() == QMetaType::QDate) return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
        if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        return v.toString();
    }
}

QVariant FromStored(int sqliteType, qint64 i, double d, const QByteArray& text, int daoType)
{
    return FromStored(sqliteType, i, d, text.constData(), int(text.size()), daoType);
}

// Goes first by the type SQLite found in the cell and then by the declared one, since a column can
// hold values of another type than its own.
QVariant FromStored(int sqliteType, qint64 i, double d, const char* text, int bytes, int daoType)
{
    switch (sqliteType) {
    case SQLITE_NULL: return QVariant();
    case SQLITE_INTEGER:
        if (daoType == dbBoolean) return QVariant(i != 0);
        if (daoType == dbSingle || daoType == dbDouble || daoType == dbCurrency) return QVariant(double(i));
        if (daoType == dbText || daoType == dbMemo) return QString::number(i);
        // A value that fits comes back as an int, a larger one such as 3000000000 as a qint64.
        if (i >= INT_MIN && i <= INT_MAX) return QVariant(int(i));
        return QVariant(i);
    case SQLITE_FLOAT:
        if (daoType == dbBoolean) return QVariant(d != 0);
        if (daoType == dbText || daoType == dbMemo) return QString::number(d);
        return QVariant(d);
    default: {
        if (sqliteType == SQLITE_BLOB && daoType == 0) return QByteArray(text, bytes);
        QString s = QString::fromUtf8(text, bytes);
        if (daoType == dbDate) {
            // A date text that cannot be read is handed on as a string, so its content is not
            // lost.
            const QDateTime dt = parseStoredDate(s);
            if (dt.isValid()) return dt;
        }
        if (daoType == dbBoolean) return QVariant(s != QLatin1String("0") && !s.isEmpty());
        return s;
    }
    }
}

QVariant FromColumn(sqlite3_stmt* st, int col, int daoType)
{
    const int t = sqlite3_column_type(st, col);
    if (t == SQLITE_TEXT) {
        // As UTF-8 whatever the file's encoding: SQLite converts a UTF-16 file's texts.
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
        // The text must be fetched before its length: that call does the conversion, and
        // sqlite3_column_bytes then counts the UTF-8 bytes.
        return FromStored(t, 0, 0, QByteArray(p, sqlite3_column_bytes(st, col)), daoType);
    }
    if (t == SQLITE_BLOB) {
        const char* p = static_cast<const char*>(sqlite3_column_blob(st, col));
        return FromStored(t, 0, 0, QByteArray(p, sqlite3_column_bytes(st, col)), daoType);
    }
    // For a null both calls give zero, which FromStored ignores.
    return FromStored(t, sqlite3_column_int64(st, col), sqlite3_column_double(st, col), QByteArray(), daoType);
}

// Binds by the value's own type, not the column's. Index counts from 1, as SQLite does.
void Bind(sqlite3_stmt* st, int index, const QVariant& v)
{
    if (IsNull(v)) {
        sqlite3_bind_null(st, index);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool: sqlite3_bind_int64(st, index, v.toBool() ? 1 : 0); break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar: sqlite3_bind_int64(st, index, v.toLongLong()); break;
    case QMetaType::Double:
    case QMetaType::Float: sqlite3_bind_double(st, index, v.toDouble()); break;
    case QMetaType::QDate: {
        const QByteArray s = isoOf(v.toDate()).toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy; the byte array is gone before the
        // statement runs.
        sqlite3_bind_text(st, index, s.constData(), int(s.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QDateTime: {
        const QByteArray s = isoOf(v.toDateTime()).toUtf8();
        sqlite3_bind_text(st, index, s.constData(), int(s.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(st, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QByteArray s = v.toString().toUtf8();
        sqlite3_bind_text(st, index, s.constData(), int(s.size()), SQLITE_TRANSIENT);
    }
    }
}

void BindAll(sqlite3_stmt* st, const QVariantList& params)
{
    // SQLite would run an unbound placeholder as null, so the counts must agree before anything is
    // bound. Too many values raise the same error as too few.
    const int expected = sqlite3_bind_parameter_count(st);
    if (expected != params.size())
        RaiseJetError(jet::TooFewParameters, QStringLiteral("Pocos parámetros. Se esperaba %1.").arg(expected));
    for (int i = 0; i < params.size(); ++i)
        Bind(st, i + 1, params[i]);
}

} // namespace dao::detail

namespace dao {

// A quote in the text is doubled so that it does not end the literal: O'Brien becomes 'O''Brien'.
QString SqlText(const QString& text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

QString SqlDate(const QDateTime& m)
{
    // Jet reads a date between number signs month first: 5 March 2024 is #03/05/2024#. Midnight is
    // left out, as in isoOf.
    if (m.time() == QTime(0, 0)) return m.toString(QStringLiteral("#MM/dd/yyyy#"));
    return m.toString(QStringLiteral("#MM/dd/yyyy HH:mm:ss#"));
}

} // namespace dao
