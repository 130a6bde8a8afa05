#pragma once
// A query as a value: a Jet statement with "?" placeholders and the values bound to them, in
// order. Typed or stored text reaches the database only as a bound value; the statement holds
// fixed fragments and column names alone.
//
// JetText() writes the statement with each value as a Jet literal (text quoted with doubled
// quotes, dates as #mm/dd/yyyy#, True/False, Null), for messages, logs and comparisons; it is
// never executed.
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace dao {

struct SqlQuery {
    QString sql;
    QVariantList values;

    SqlQuery() = default;
    SqlQuery(const QString& statement, QVariantList bound = {}) : sql(statement), values(std::move(bound)) {}
    SqlQuery(const char16_t* statement) : sql(QString::fromUtf16(statement)) {}

    // Code written when queries were plain text reads the statement through this.
    operator const QString&() const { return sql; }

    bool isEmpty() const { return sql.isEmpty(); }
    QString JetText() const;

    // Appends a fragment with its values.
    SqlQuery& operator+=(const SqlQuery& more);
    friend SqlQuery operator+(SqlQuery a, const SqlQuery& b) { return a += b; }

    friend bool operator==(const SqlQuery& a, const SqlQuery& b) { return a.sql == b.sql && a.values == b.values; }
    friend bool operator!=(const SqlQuery& a, const SqlQuery& b) { return !(a == b); }
    // A statement without values equals its text.
    friend bool operator==(const SqlQuery& a, const QString& b) { return a.values.isEmpty() && a.sql == b; }
    friend bool operator==(const QString& a, const SqlQuery& b) { return b == a; }
};

// One value written as a Jet literal.
QString JetLiteral(const QVariant& value);

} // namespace dao
