// A failed SQLite call raised as the Jet error a program of the layer expects.
#include "platform/db/engine_p.h"

namespace dao::detail {

void RaiseFromSqlite(sqlite3* db, int rc, int fallback, const TableMeta* table, int lockNumber)
{
    // The low byte of an extended code is its primary code: SQLITE_CONSTRAINT_UNIQUE is 2067, and
    // 2067 & 0xFF is 19, SQLITE_CONSTRAINT. Without a connection only rc and its general text are
    // known.
    const int ext = db ? sqlite3_extended_errcode(db) : rc;
    const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    switch (ext & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: RaiseJetError(lockNumber);
    case SQLITE_CONSTRAINT: {
        if (ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY) RaiseJetError(jet::DuplicateKey);
        if (ext == SQLITE_CONSTRAINT_NOTNULL) {
            // SQLite names the field at the end: "NOT NULL constraint failed: Orders.City" gives
            // City. A null in a key field has an error of its own.
            const QString col = msg.section(QLatin1Char('.'), -1);
            if (table && table->inKeyIndex(col)) RaiseJetError(jet::NullInIndex);
            RaiseJetError(jet::NullInRequired, JetErrorText(jet::NullInRequired) + QStringLiteral(" (%1)").arg(col));
        }
        if (ext == SQLITE_CONSTRAINT_CHECK) {
            // The message of a failed CHECK ends with the constraint's name, whose suffix selects
            // the error.
            if (msg.endsWith(QLatin1String(":size"))) RaiseJetError(jet::FieldTooSmall);
            if (msg.endsWith(QLatin1String(":zl"))) RaiseJetError(jet::ZeroLength);
            if (msg.endsWith(QLatin1String(":key"))) RaiseJetError(jet::NullInIndex);
        }
        RaiseJetError(jet::DuplicateKey, msg);
    }
    case SQLITE_READONLY: RaiseJetError(jet::UpdateNotAllowed);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: RaiseJetError(jet::DatabaseDamaged);
    case SQLITE_FULL: RaiseJetError(jet::DiskFull);
    case SQLITE_IOERR: RaiseJetError(jet::DiskIO);
    case SQLITE_CANTOPEN: RaiseJetError(jet::CannotOpen);
    default: break;
    }
    const bool noTable = msg.startsWith(QLatin1String("no such table"));
    // These failures share the general SQLITE_ERROR code, so only the message tells them apart.
    if (noTable || msg.startsWith(QLatin1String("no such column"))) {
        const int number = noTable ? jet::TableNotFound : jet::TooFewParameters;
        const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
        // From "no such column: o.City" the part after the colon is "o.City", and the part after
        // its last dot, City, is the name passed on.
        RaiseNotFound(file ? QString::fromUtf8(file) : QString(), msg.section(u':', 1).trimmed().section(u'.', -1), number,
                      JetErrorText(number) + QStringLiteral(" (%1)").arg(msg));
    }
    RaiseJetError(fallback, JetErrorText(fallback) + QStringLiteral(" (%1)").arg(msg));
}

} // namespace dao::detail
