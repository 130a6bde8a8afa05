#pragma once
// What a test reads back from a database file: rows as text, and the file's digest. For test
// programs that link the database layer.
#include "platform/db/dao.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>

namespace mirvotest {

// Rows of a query as "a|b|c" lines, one per row (Null for Null).
inline QStringList rows(const dao::DatabasePtr& db, const QString& sql)
{
    QStringList out;
    dao::RecordsetPtr rs = db->OpenRecordset(sql, dao::dbOpenSnapshot);
    while (!rs->IsEOF()) {
        QStringList cells;
        for (int i = 0; i < rs->FieldCount(); ++i) {
            const QVariant v = rs->Value(i);
            cells << (dao::IsNull(v) ? QStringLiteral("Null") : v.toString());
        }
        out << cells.join(QLatin1Char('|'));
        rs->MoveNext();
    }
    rs->Close();
    return out;
}

// The same from a file nobody has open, opened read-only for the query.
inline QStringList rowsOf(const QString& path, const QString& sql)
{
    dao::DatabasePtr db = dao::OpenDatabase(path, false, true);
    QStringList out = rows(db, sql);
    db->Close();
    return out;
}

inline QByteArray digestOf(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

// The file's SHA-1 in hex, "<missing>" when it cannot be read.
inline QByteArray digest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return digestOf(f.readAll());
}

} // namespace mirvotest
