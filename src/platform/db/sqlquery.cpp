/*
 * Turns a query and its values into one readable statement, and joins queries. JetText goes
 * through the statement once and puts the literal from JetLiteral in place of each placeholder.
 * Values belong to placeholders by position alone, so joining appends both lists in the same
 * order.
 */
#include "platform/db/sqlquery.h"

#include "platform/db/dao.h"

namespace dao {

QString JetLiteral(const QVariant& value)
{
    if (IsNull(value)) return QStringLiteral("Null");
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate: return SqlDate(value.toDate().startOfDay());
    case QMetaType::QDateTime: return SqlDate(value.toDateTime());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::Double:
    case QMetaType::Float: return value.toString();
    default: return SqlText(value.toString());
    }
}

QString SqlQuery::JetText() const
{
    QString out;
    out.reserve(sql.size() + 16 * values.size());
    qsizetype next = 0;
    QChar quote;       // inside a '...' or "..." literal
    bool name = false; // inside a [name]
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            // A doubled quote needs no case of its own: in 'O''Brien?' the literal closes and
            // opens again at once, so the question mark stays text.
            if (c == quote) quote = QChar();
        } else if (name) {
            if (c == QLatin1Char(']')) name = false;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('[')) {
            name = true;
        } else if (c == QLatin1Char('?') && next < values.size()) {
            // Once the values run out, further question marks are copied as they stand.
            out += JetLiteral(values.at(next++));
            continue;
        }
        out += c;
    }
    return out;
}

SqlQuery& SqlQuery::operator+=(const SqlQuery& more)
{
    sql += more.sql;
    values += more.values;
    return *this;
}

} // namespace dao
