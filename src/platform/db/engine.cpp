// The engine over SQLite: opening with the side lock, connections, Jet error numbers, stored
// values, Execute, transactions, compaction and copies.
#include "platform/db/engine_p.h"
#include "platform/db/jetsql.h"
#include "platform/db/jettext_p.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/clock.h"
#include "platform/sys/workfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <climits>
#include <cerrno>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dao::detail {

namespace {
// Runs a DAO-style database layer on SQLite: it opens, creates, compacts, copies and checks files,
// converts values both ways and turns SQLite failures into Jet error numbers. Opening takes a lock
// on a side file, then the SQLite handle, then verifies the schema; wrap puts the result in a
// DatabaseImpl and registers it. Conn owns the handle, the statement cache and the table cache,
// and DatabaseImpl works through it. Global counters for writes, schema changes and idle calls
// tell connections when cached knowledge is stale. Closing finalizes the cached statements, then
// the handle, and gives up the side lock last.
quint64 g_writeGen = 1;
// Raised by Idle. A connection whose idleSeen differs looks for other connections' commits at its
// next generation() call instead of waiting out the second.
quint64 g_idleCount = 0;
// In milliseconds. New connections take it as their busy timeout, and CopyDatabase also uses it as
// the limit of its own retry loop.
int g_lockTimeout = 5000;
constexpr int ApplicationId = 0x4D52564F; // "MRVO"
// CreateDatabase writes this number into the file's user_version, and Version recognizes it there.
constexpr int UserVersion40 = 4000;
} // namespace

// Shared by the connections of the process: invalidateMeta on one of them raises it, and
// checkSchema on the others then rereads the schema version at once.
quint64 g_schemaGen = 1;
quint64 WriteGeneration() { return g_writeGen; }
void BumpWriteGeneration() { ++g_writeGen; }
void BumpSchemaGeneration() { ++g_schemaGen; }

// Makes an SQL identifier of any name by doubling the quotes inside it: a"b becomes "a""b". Names
// cannot be bound as parameters, so they must pass through here before entering a statement.
QString Quote(const QString& name)
{
    QString s = name;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// Returns the position in fields, or -1 for an unknown name, which a caller must test before using
// it as an index.
int TableMeta::fieldIndex(const QString& n) const
{
    // Names mostly come spelt as stored: an exact comparison first is much cheaper.
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].Name == n) return i;
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].Name.compare(n, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// Tells the two kinds of NOT NULL failure apart for RaiseFromSqlite: a field of a primary or
// required index gives NullInIndex, another field NullInRequired.
bool TableMeta::inKeyIndex(const QString& field) const
{
    for (const Index& ix : indexes)
        if ((ix.Primary || ix.Required) && ix.Fields.contains(field, Qt::CaseInsensitive)) return true;
    return false;
}

// ---- Errors ----------------------------------------------------------------------------------

void RaiseFromSqlite(sqlite3* db, int rc, int fallback, const TableMeta* table, int lockNumber)
{
    // Code and message are taken before anything else uses the handle, since a later call on it
    // would replace them. Without a handle only rc is known.
    const int ext = db ? sqlite3_extended_errcode(db) : rc;
    const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    // The low byte is the primary code and the rest refines it: SQLITE_CONSTRAINT_UNIQUE is 2067,
    // and 2067 & 0xFF is 19, SQLITE_CONSTRAINT. The cases have no break and rely on RaiseJetError
    // not returning.
    switch (ext & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: RaiseJetError(lockNumber);
    case SQLITE_CONSTRAINT: {
        if (ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY) RaiseJetError(jet::DuplicateKey);
        if (ext == SQLITE_CONSTRAINT_NOTNULL) {
            // SQLite reports "NOT NULL constraint failed: Clients.Name"; the part after the last
            // dot, Name, is the column.
            const QString col = msg.section(QLatin1Char('.'), -1);
            if (table && table->inKeyIndex(col)) RaiseJetError(jet::NullInIndex);
            RaiseJetError(jet::NullInRequired, JetErrorText(jet::NullInRequired) + QStringLiteral(" (%1)").arg(col));
        }
        // A failed CHECK is reported by constraint name, and the endings ":size", ":zl" and ":key"
        // carry its meaning. Renaming such constraints in table definitions would turn these
        // errors into the general one below.
        if (ext == SQLITE_CONSTRAINT_CHECK) {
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
    // Both messages come with the general SQLITE_ERROR code, so the text is the only way to tell
    // them from other SQL errors. An unknown column counts as a missing parameter.
    if (noTable || msg.startsWith(QLatin1String("no such column"))) {
        const int number = noTable ? jet::TableNotFound : jet::TooFewParameters;
        const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
        // For "no such table: main.Orders" the part after the colon is trimmed to main.Orders, and
        // its last dotted piece, Orders, is the item passed on.
        RaiseNotFound(file ? QString::fromUtf8(file) : QString(), msg.section(u':', 1).trimmed().section(u'.', -1), number,
                      JetErrorText(number) + QStringLiteral(" (%1)").arg(msg));
    }
    RaiseJetError(fallback, JetErrorText(fallback) + QStringLiteral(" (%1)").arg(msg));
}

// ---- Values ----------------------------------------------------------------------------------

std::pair<int, int> DaoTypeOf(const QString& declType)
{
    const QString t = declType.trimmed().toUpper();
    // A length in brackets decides for text whatever the type word: VARCHAR(40) and TEXT(40) both
    // give {dbText, 40}. A bare TEXT does not match and ends up as a memo below.
    static const QRegularExpression sized(QStringLiteral(R"(^(VARCHAR|CHAR|NVARCHAR|TEXT)\s*\(\s*(\d+)\s*\)$)"));
    const auto m = sized.match(t);
    if (m.hasMatch()) return {dbText, m.captured(2).toInt()};
    if (t == QLatin1String("BOOLEAN") || t == QLatin1String("BIT") || t == QLatin1String("YESNO"))
        return {dbBoolean, 1};
    if (t == QLatin1String("TINYINT") || t == QLatin1String("BYTE")) return {dbByte, 1};
    if (t == QLatin1String("SMALLINT") || t == QLatin1String("SHORT")) return {dbInteger, 2};
    // This loose test must stay after TINYINT and SMALLINT, which contain INT too. INTEGER and
    // BIGINT both come out as dbLong.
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
    // Reached by character types without a readable length, such as a bare VARCHAR, which get 255.
    // LONGTEXT and TEXT were caught as memos just above and must be tested first.
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("TEXT"))) return {dbText, 255};
    // No known type. Conn::table turns this 0 into dbMemo.
    return {0, 0};
}

// A plain day, without going through a local-time QDateTime (whose construction reads the
// system's time zone each time).
QString isoOf(const QDate& d)
{
    int y = 0, m = 0, day = 0;
    d.getDate(&y, &m, &day);
    // The digit arithmetic below holds for four-digit years only; other years and invalid dates
    // are left to Qt.
    if (!d.isValid() || y < 1 || y > 9999) return d.toString(QStringLiteral("yyyy-MM-dd"));
    // Each digit is cut out by division: for 2024, 2024 / 1000 is 2, 2024 / 100 % 10 is 0, 2024 /
    // 10 % 10 is 2 and 2024 % 10 is 4. The array has no terminator, so its length is given below.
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
    // Midnight is written as the day alone, so a pure date takes the same form whether it came as
    // a QDate or a QDateTime. parseStoredDate reads such a text back as midnight.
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
    // Packs the parts as decimal digits, two for each part after the year: 2024-03-05 14:07:09
    // gives 20240305140709. As each part stays under 100, different moments cannot share a key.
    const qint64 key =
        ((((qint64(d->year) * 100 + d->month) * 100 + d->day) * 100 + d->hour) * 100 + d->minute) * 100 + d->second;
    // One table for each thread, so no locking is needed.
    thread_local QHash<qint64, QDateTime> made;
    const auto it = made.constFind(key);
    if (it != made.cend()) return *it;
    // Emptied whole at 8192 entries, which bounds the memory without tracking the age of entries.
    if (made.size() >= 8192) made.clear();
    const QDateTime dt(QDate(d->year, d->month, d->day), QTime(d->hour, d->minute, d->second));
    made.insert(key, dt);
    return dt;
}
} // namespace

// Reads a date as stored, trying the usual form first and looser ones after it. A text that fits
// none gives an invalid QDateTime, so callers must test isValid.
QDateTime parseStoredDate(const QString& s)
{
    if (const std::optional<QDateTime> stored = storedFormDate(s)) return *stored;
    if (s.size() == 10) {
        const QDate d = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
        if (d.isValid()) return QDateTime(d, QTime(0, 0));
    }
    // The cut to 19 characters drops what follows the seconds: "2024-03-05 14:07:09.250" is read
    // as 14:07:09. The cut to 16 below does the same for a form without seconds.
    QDateTime dt = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid()) dt = QDateTime::fromString(s.left(16), QStringLiteral("yyyy-MM-dd HH:mm"));
    if (!dt.isValid()) dt = QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    return dt;
}

namespace {
[[noreturn]] void typeMismatch() { RaiseVbError(vberr::TypeMismatch); }
} // namespace

// Converts a value to the form its field type is stored in, raising a type mismatch when it cannot
// be read as that type and an overflow when a whole number is out of range. A null stays null
// whatever the type; whether the field accepts it is left to the table's constraints.
QVariant ToStorage(const QVariant& v, int daoType)
{
    if (IsNull(v)) return QVariant();
    switch (daoType) {
    case dbBoolean: {
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
                s.compare(QLatin1String("Verdadero"), Qt::CaseInsensitive) == 0)
                return qint64(1);
            if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 ||
                s.compare(QLatin1String("Falso"), Qt::CaseInsensitive) == 0)
                return qint64(0);
            // Other texts must be numbers: "-1" gives 1, "0" gives 0, and "abc" or an empty text
            // is a type mismatch.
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
        // Int and LongLong are read directly. Going through double, as the other types do, would
        // lose digits of integers beyond 2^53 before the range check.
        if (id == QMetaType::Int) {
            i = *static_cast<const int*>(v.constData());
        } else if (id == QMetaType::LongLong) {
            i = *static_cast<const qlonglong*>(v.constData());
        } else {
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (!ok) typeMismatch();
            // Fractions are rounded, not cut off: 2.7 is stored as 3.
            i = qRound64(d);
        }
        // The limits are those of the DAO type, since SQLite's integer columns would accept more:
        // 300 overflows a dbByte but fits a dbInteger.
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
        // A time without a day is placed on 30 December 1899, day zero of OLE dates, so 14:30 is
        // stored as "1899-12-30 14:30:00".
        if (v.typeId() == QMetaType::QTime) return isoOf(QDateTime(QDate(1899, 12, 30), v.toTime()));
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            // Day-first forms are tried before the stored form: "5/3/2024" means 5 March and is
            // stored as "2024-03-05".
            for (const char* f : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "d/M/yyyy", "dd/MM/yyyy"}) {
                const QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
                if (dt.isValid()) return isoOf(dt);
            }
            const QDateTime iso = parseStoredDate(s);
            if (iso.isValid()) return isoOf(iso);
        }
        // Texts that fit no form end here, and so do plain numbers, which are not taken as day
        // counts.
        typeMismatch();
    }
    case dbText:
    case dbMemo:
    default:
        // Text fields and unlisted type codes share this branch. Booleans and dates become Spanish
        // words and day-first texts here, not the 0/1 and year-first forms that boolean and date
        // fields use.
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

// The way back from ToStorage: the storage class says which of i, d or text holds the value, and
// daoType what the caller should get. text need not end in a zero byte, as its length comes with
// it.
QVariant FromStored(int sqliteType, qint64 i, double d, const char* text, int bytes, int daoType)
{
    switch (sqliteType) {
    case SQLITE_NULL: return QVariant();
    case SQLITE_INTEGER:
        if (daoType == dbBoolean) return QVariant(i != 0);
        // A whole number found in a floating or currency field still comes back as double, so the
        // field's type does not vary from row to row.
        if (daoType == dbSingle || daoType == dbDouble || daoType == dbCurrency) return QVariant(double(i));
        if (daoType == dbText || daoType == dbMemo) return QString::number(i);
        // Int where the value fits and 64 bits beyond: 5 comes back as an int, 3000000000 as a
        // qint64.
        if (i >= INT_MIN && i <= INT_MAX) return QVariant(int(i));
        return QVariant(i);
    case SQLITE_FLOAT:
        if (daoType == dbBoolean) return QVariant(d != 0);
        if (daoType == dbText || daoType == dbMemo) return QString::number(d);
        return QVariant(d);
    default: {
        // Bytes stay bytes only when no field type is known; for a typed field a blob is read as
        // UTF-8 text like the rest.
        if (sqliteType == SQLITE_BLOB && daoType == 0) return QByteArray(text, bytes);
        QString s = QString::fromUtf8(text, bytes);
        if (daoType == dbDate) {
            const QDateTime dt = parseStoredDate(s);
            // A date text that cannot be read is not lost: it falls through and comes back as the
            // string itself.
            if (dt.isValid()) return dt;
        }
        if (daoType == dbBoolean) return QVariant(s != QLatin1String("0") && !s.isEmpty());
        return s;
    }
    }
}

QVariant FromColumn(sqlite3_stmt* st, int col, int daoType)
{
    // The storage class is read first, because the column functions below may convert the value
    // and the class is unspecified afterwards.
    const int t = sqlite3_column_type(st, col);
    if (t == SQLITE_TEXT) {
        // As UTF-8 whatever the file's encoding: SQLite converts a UTF-16 file's texts.
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
        // The length is asked for after the text, so it counts the bytes of the UTF-8 form just
        // made. QByteArray takes a copy, as SQLite's buffer lives only until the next step or
        // reset.
        return FromStored(t, 0, 0, QByteArray(p, sqlite3_column_bytes(st, col)), daoType);
    }
    if (t == SQLITE_BLOB) {
        const char* p = static_cast<const char*>(sqlite3_column_blob(st, col));
        return FromStored(t, 0, 0, QByteArray(p, sqlite3_column_bytes(st, col)), daoType);
    }
    return FromStored(t, sqlite3_column_int64(st, col), sqlite3_column_double(st, col), QByteArray(), daoType);
}

// Binds one value by its Qt type, not by a field type; the index counts from 1 as in SQLite.
// Numbers keep their class, and a type not listed goes in as its text.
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
        // The same form as in storage, so a bound date compares correctly with stored date texts.
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because s ends with this
        // block.
        const QByteArray s = isoOf(v.toDate()).toUtf8();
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

// Binds the list to parameters 1 to n in order. The count must match exactly: too many values are
// refused with the same error as too few.
void BindAll(sqlite3_stmt* st, const QVariantList& params)
{
    const int expected = sqlite3_bind_parameter_count(st);
    if (expected != params.size())
        RaiseJetError(jet::TooFewParameters, QStringLiteral("Pocos parámetros. Se esperaba %1.").arg(expected));
    for (int i = 0; i < params.size(); ++i)
        Bind(st, i + 1, params[i]);
}

// ---- Connections -----------------------------------------------------------------------------

Conn::~Conn() { close(); }

namespace {
QString lockPathOf(const QString& path) { return workfiles::DatabaseLockName(path); }

// Whether the name still leads to the open file.
bool namesSameFile(int fd, const QString& name)
{
    // Device and inode together identify a file, so a name that was removed and created again is
    // told apart from the file behind fd. A failed stat counts as a different file.
    struct stat open {}, named {};
    return ::fstat(fd, &open) == 0 && ::stat(QFile::encodeName(name).constData(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Ends a side lock. The lock file goes too when it served only a reading (a check of a copy) or
// the file it locked is gone (a temporary file renamed or removed, a database that was missing),
// and nobody else holds it (this descriptor takes it alone for a moment). A live database keeps
// its lock file, which a folder that became read-only could not make again. Whoever opened the
// file meanwhile finds its name gone once locked, and takes a new one.
void releaseSideLock(int fd, const QString& lockedPath, bool readOnly)
{
    // -1 stands for no lock: a file held by this process, or a read-only folder where no lock file
    // could be made.
    if (fd < 0) return;
    const QString lockPath = lockPathOf(lockedPath);
    if (!readOnly && QFileInfo::exists(lockedPath)) {
        ::close(fd);
        return;
    }
    // Asks for byte 0 exclusively without waiting. This turns a shared lock into an exclusive one,
    // and it fails as long as another open description holds the byte.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    // The name is compared again because another program may already have made a new lock file
    // under it; unlinking that one would cut its owner off from later openers.
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0 && namesSameFile(fd, lockPath))
        ::unlink(QFile::encodeName(lockPath).constData());
    ::close(fd); // releases the open-file-description lock
}
} // namespace

// Can be called again after a first close: the destructor, Close and CloseAllDAO may all reach the
// same connection, and the second call finds no handle, no statements and a lockFd of -1.
void Conn::close()
{
    // Cached statements belong to the connection and must be finalized before the handle goes, or
    // SQLite would keep the file open behind them.
    for (sqlite3_stmt* st : std::as_const(stmtCache))
        sqlite3_finalize(st);
    stmtCache.clear();
    textOrderOf.clear();
    textOrderKeys.clear();
    if (db) {
        // A transaction left open is given up, not committed.
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        // The v2 form accepts statements that are still open elsewhere and delays the real closing
        // until the last of them is finalized.
        sqlite3_close_v2(db);
        db = nullptr;
        BumpWriteGeneration();
    }
    // After the handle, so that nobody can lock the file while this connection still uses it.
    releaseSideLock(lockFd, path, readOnly);
    lockFd = -1;
    txnDepth = 0;
    meta.clear();
    // It points into meta, which has just been emptied.
    lastTable = nullptr;
}

void Conn::requireOpen() const
{
    if (!db) RaiseJetError(jet::NotOpen);
}

// Gives a number that changes when data may have changed, for comparison with one noted earlier.
// Writes through the layer count in g_writeGen, commits seen from outside in externalGen: 7 and 2
// give 9, and one more outside commit gives 10.
quint64 Conn::generation()
{
    // The outside check costs a statement, so it runs at most once a second unless Idle was called
    // or the timer was invalidated. Within that second the result may lag behind other processes.
    if (db && (idleSeen != g_idleCount || !lastCheck.isValid() || lastCheck.elapsed() >= 1000)) {
        idleSeen = g_idleCount;
        lastCheck.start();
        // data_version changes when another connection commits, not for this connection's own
        // writes. Passing the old value as fallback makes a failed reading count as no change.
        const qint64 v = scalarInt(QStringLiteral("PRAGMA data_version"), dataVersion);
        if (v != dataVersion) {
            // -1 means nothing was read yet, so the first reading only sets the base and is not
            // taken for a change.
            if (dataVersion != -1) ++externalGen;
            dataVersion = v;
        }
    }
    return g_writeGen + externalGen;
}

quint64 Conn::exactGeneration()
{
    // Invalidating the timer makes generation() look at the file at once instead of trusting a
    // check up to a second old.
    lastCheck.invalidate();
    return generation();
}

// The caller owns the statement and must finalize it. Only the first statement of sql is compiled,
// so several in one text have to go through exec.
sqlite3_stmt* Conn::prepare(const QString& sql, int jetNumberOnError)
{
    requireOpen();
    sqlite3_stmt* st = nullptr;
    const QByteArray u = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db, u.constData(), int(u.size()), &st, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        RaiseFromSqlite(db, rc, jetNumberOnError);
    }
    return st;
}

// Returns a statement owned by the connection: callers reset it when done and must not finalize
// it. The same text gives the same statement, so a nested use would restart the outer one.
sqlite3_stmt* Conn::cached(const QString& sql)
{
    requireOpen();
    auto it = stmtCache.find(sql);
    if (it != stmtCache.end()) {
        // The last user may have stopped midway; old position and old parameters must not leak
        // into this use.
        sqlite3_reset(*it);
        sqlite3_clear_bindings(*it);
        return *it;
    }
    sqlite3_stmt* st = prepare(sql, jet::SqlSyntax);
    stmtCache.insert(sql, st);
    return st;
}

// Runs one or more statements separated by semicolons and ignores the rows they return.
void Conn::exec(const QString& sql, int jetNumberOnError)
{
    requireOpen();
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    // The message is freed unread, because RaiseFromSqlite takes it from the handle again.
    sqlite3_free(err);
    if (rc != SQLITE_OK) RaiseFromSqlite(db, rc, jetNumberOnError);
}

qint64 Conn::scalarInt(const QString& sql, qint64 fallback)
{
    sqlite3_stmt* st = cached(sql);
    qint64 r = fallback;
    // No row, a null and a failed step all leave the fallback in place.
    if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL) r = sqlite3_column_int64(st, 0);
    // Without the reset the open statement would keep its read lock on the file.
    sqlite3_reset(st);
    return r;
}

// Forgets what is known of the schema, to be called after changing it. The version -1 makes
// checkSchema read again even if schema_version came back to its old number, as after a rollback,
// and the bump makes other connections of the process look too.
void Conn::invalidateMeta()
{
    meta.clear();
    lastTable = nullptr;
    yesNoKnown = false;
    metaSchemaVersion = -1;
    BumpSchemaGeneration();
    // Statements prepared against the old schema are re-prepared by SQLite itself.
}

// Runs fn so that its changes happen together or not at all, then bumps the write counter. Inside
// an open transaction it nests as a savepoint and leaves the commit to the outer level. With
// singleStatement, fn must run just one writing statement, as only SQLite's own atomicity protects
// it then.
void Conn::writeTransaction(const std::function<void()>& fn, int lockNumber, bool singleStatement)
{
    requireOpen();
    if (readOnly) RaiseJetError(jet::UpdateNotAllowed);
    if (singleStatement) {
        try {
            requireOwnSchema();
            fn();
        } catch (...) {
            BumpWriteGeneration();
            throw;
        }
        BumpWriteGeneration();
        return;
    }
    const bool own = sqlite3_get_autocommit(db);
    if (own) {
        // IMMEDIATE takes the write lock at the start, so a conflict is reported with lockNumber
        // before fn has done any work.
        const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) RaiseFromSqlite(db, rc, jet::SqlSyntax, nullptr, lockNumber);
    } else {
        exec(QStringLiteral("SAVEPOINT mirvo_write"));
    }
    try {
        // Checked under the write lock, so no other program can change the schema between this
        // check and the writes of fn.
        requireOwnSchema();
        fn();
        if (own) {
            const int rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) RaiseFromSqlite(db, rc, jet::SqlSyntax, nullptr, lockNumber);
        } else {
            exec(QStringLiteral("RELEASE mirvo_write"));
        }
    } catch (...) {
        if (own) {
            // Some errors make SQLite roll back by itself; a second ROLLBACK would then only fail.
            if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        } else {
            // ROLLBACK TO undoes the changes but leaves the savepoint standing, so it has to be
            // released as well. Results are ignored, as the first error is the one to pass on.
            sqlite3_exec(db, "ROLLBACK TO mirvo_write; RELEASE mirvo_write", nullptr, nullptr, nullptr);
        }
        // Bumped on failure too: readers may have cached rows that fn wrote before it was undone.
        BumpWriteGeneration();
        throw;
    }
    BumpWriteGeneration();
}

void Conn::requireOwnSchema(qint64 version)
{
    // -2 marks a version not given; checkSchema passes the one it has already read.
    if (version == -2) version = scalarInt(QStringLiteral("PRAGMA schema_version"), -1);
    if (version == ownSchemaVersion) return;
    if (const QString foreign = ForeignSchemaItem(db); !foreign.isEmpty())
        RaiseJetError(jet::UnrecognizedFormat, JetErrorText(jet::UnrecognizedFormat) + QStringLiteral(" [") +
                                                   QFileInfo(path).fileName() + QStringLiteral("] Contiene: ") +
                                                   foreign + u'.');
    ownSchemaVersion = version;
}

void Conn::checkSchema()
{
    // The stored definitions are read again when the schema changed: at once for changes made
    // through the layer in this process, within a second for other processes.
    if (metaSchemaVersion == -1 || schemaGenSeen != g_schemaGen || !schemaCheck.isValid() ||
        schemaCheck.elapsed() >= 1000) {
        const qint64 sv = scalarInt(QStringLiteral("PRAGMA schema_version"), -1);
        schemaGenSeen = g_schemaGen;
        schemaCheck.start();
        if (sv != metaSchemaVersion) {
            // Comes before the caches are renewed, so definitions are not read from a schema that
            // was refused.
            requireOwnSchema(sv);
            meta.clear();
            lastTable = nullptr;
            yesNoKnown = false;
            metaSchemaVersion = sv;
        }
    }
}

// Returns the lower-case names of the yes/no columns of the tables together, not table by table: a
// name counts once any table declares it so. The reference is to a member that changes when the
// schema is read again.
const QSet<QString>& Conn::yesNoFields()
{
    requireOpen();
    checkSchema();
    if (yesNoKnown) return yesNo;
    yesNo.clear();
    sqlite3_stmt* st = cached(
        QStringLiteral("SELECT lower(p.name) FROM sqlite_master m, pragma_table_info(m.name) p WHERE lower(m.type) = 'table' "
                       "AND upper(p.type) IN ('BOOLEAN', 'BIT', 'YESNO', 'LOGICAL')"));
    while (sqlite3_step(st) == SQLITE_ROW)
        yesNo.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
    sqlite3_reset(st);
    yesNoKnown = true;
    return yesNo;
}

// Looks a table up in any letter case and returns its description, or null when there is none. The
// pointer leads into the cache and holds only until the next table() call or schema change, so
// callers copy what they need longer.
const TableMeta* Conn::table(const QString& name)
{
    requireOpen();
    checkSchema();
    // Repeated calls for one table with the same spelling skip the lower-casing and the hash
    // lookup.
    if (lastTable && name == lastTableName) return lastTable;
    const QString key = name.toLower();
    auto it = meta.find(key);
    if (it != meta.end()) {
        lastTableName = name;
        lastTable = &*it;
        return lastTable;
    }

    // Fetches the stored spelling as well as the SQL; the spelling names the table from here on,
    // while the cache key stays lower case.
    sqlite3_stmt* st = cached(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE lower(type) = 'table' AND name = ? "
                                             "COLLATE NOCASE"));
    Bind(st, 1, name);
    if (sqlite3_step(st) != SQLITE_ROW) {
        sqlite3_reset(st);
        return nullptr;
    }
    TableMeta m;
    m.name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    const QString ddl = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    sqlite3_reset(st);

    sqlite3_stmt* info = prepare(QStringLiteral("PRAGMA table_info(%1)").arg(Quote(m.name)), jet::SqlSyntax);
    int pkCount = 0;
    QString pkName;
    QString pkType;
    while (sqlite3_step(info) == SQLITE_ROW) {
        Field f;
        f.Name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info, 1)));
        const QString decl = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info, 2)));
        auto [type, size] = DaoTypeOf(decl);
        // Types the layer does not know are handled as memo text.
        f.Type = type ? type : dbMemo;
        f.Size = size;
        f.Required = sqlite3_column_int(info, 3) != 0;
        f.OrdinalPosition = int(m.fields.size());
        // The rule is not in table_info; it shows as a constraint named after the field with
        // ":zl", so the table's SQL is searched for that name.
        if (f.Type == dbText || f.Type == dbMemo)
            f.AllowZeroLength =
                !ddl.contains(QStringLiteral("CONSTRAINT %1").arg(Quote(f.Name + QStringLiteral(":zl"))));
        if (sqlite3_column_int(info, 5) > 0) {
            ++pkCount;
            pkName = f.Name;
            pkType = decl.toUpper();
        }
        m.fields.append(f);
    }
    sqlite3_finalize(info);
    // A single key column declared exactly INTEGER is SQLite's row id and gets its numbers by
    // itself. Keys over several columns, or declared INT, do not, so they get no autoField.
    if (pkCount == 1 && pkType == QLatin1String("INTEGER")) {
        m.autoField = pkName;
        m.fields[m.fieldIndex(pkName)].Attributes = dbAutoIncrField;
    }

    // Index descriptions of the layer; other files: the engine's own index list.
    bool haveMeta = false;
    // The index table is looked for first, because a query on a missing table would raise instead
    // of giving no rows.
    if (scalarInt(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = '%1'").arg(IndexTable)) > 0) {
        sqlite3_stmt* ix =
            cached(QStringLiteral("SELECT IndexName, SqliteName, Fields, IsPrimary, IsUnique, IsRequired, "
                                  "IgnoreNulls FROM %1 WHERE TableName = ? COLLATE NOCASE ORDER BY rowid")
                       .arg(IndexTable));
        Bind(ix, 1, m.name);
        while (sqlite3_step(ix) == SQLITE_ROW) {
            haveMeta = true;
            Index x;
            x.Name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(ix, 0)));
            // Field names are kept in one text in key order: "Year;Number" gives the two fields
            // Year and Number.
            x.Fields = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(ix, 2)))
                           .split(QLatin1Char(';'), Qt::SkipEmptyParts);
            x.Primary = sqlite3_column_int(ix, 3) != 0;
            x.Unique = sqlite3_column_int(ix, 4) != 0;
            x.Required = sqlite3_column_int(ix, 5) != 0;
            x.IgnoreNulls = sqlite3_column_int(ix, 6) != 0;
            m.indexes.append(x);
            // Parallel to indexes: the two lists are appended together, and the same position
            // means the same index.
            m.sqliteIndexNames.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(ix, 1))));
        }
        sqlite3_reset(ix);
    }
    // Nothing described, so the indexes are rebuilt from SQLite's own lists.
    if (!haveMeta) {
        if (!m.autoField.isEmpty()) {
            Index x;
            x.Name = QStringLiteral("PrimaryKey");
            x.Primary = x.Unique = true;
            x.Fields = {m.autoField};
            m.indexes.append(x);
            // The row id key has no SQLite index of its own; the empty name keeps both lists the
            // same length.
            m.sqliteIndexNames.append(QString());
        }
        sqlite3_stmt* list = prepare(QStringLiteral("PRAGMA index_list(%1)").arg(Quote(m.name)), jet::SqlSyntax);
        while (sqlite3_step(list) == SQLITE_ROW) {
            Index x;
            x.Name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list, 1)));
            // Lookup indexes are made by the layer for speed and are not part of the table's
            // definition, so they are left out.
            if (x.Name.contains(LookupIndexMark)) continue;
            x.Unique = sqlite3_column_int(list, 2) != 0;
            x.Primary =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list, 3))) == QLatin1String("pk");
            // A statement of its own for each index, prepared and not cached, since the index name
            // is part of the text.
            sqlite3_stmt* cols = prepare(QStringLiteral("PRAGMA index_info(%1)").arg(Quote(x.Name)), jet::SqlSyntax);
            while (sqlite3_step(cols) == SQLITE_ROW)
                x.Fields.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(cols, 2))));
            sqlite3_finalize(cols);
            m.sqliteIndexNames.append(x.Name);
            m.indexes.append(x);
        }
        sqlite3_finalize(list);
    }
    m.caseVariantKeys = CaseVariantKeyFields(m);
    lastTableName = name;
    lastTable = &*meta.insert(key, m); // may move the others: only this one is remembered
    return lastTable;
}

// ---- Opening ---------------------------------------------------------------------------------

namespace {

// The databases and connections opened by this process, held weakly so that being listed does not
// keep one alive. prune drops the entries whose object is gone.
struct Registry {
    std::vector<std::weak_ptr<Database>> databases;
    std::vector<std::weak_ptr<Conn>> conns;
    void prune()
    {
        std::erase_if(databases, [](const auto& w) { return w.expired(); });
        std::erase_if(conns, [](const auto& w) { return w.expired(); });
    }
};
Registry& registry()
{
    static Registry r;
    return r;
}

// The files this process holds (HoldFile), by their cleaned absolute path.
QSet<QString>& heldFiles()
{
    static QSet<QString> held;
    return held;
}

// Brings relative and untidy spellings of a path to one form, so a hold is recognized however the
// file is named. Symbolic links are not resolved.
QString holdKey(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

// Opens the lock file and locks its first byte without waiting: shared for normal opens, which can
// coexist, exclusive for one that must be alone. Returns the descriptor that carries the lock, or
// -1 when readOnly and no lock file can be opened.
int lockSideFile(const QString& path, bool exclusive, bool readOnly)
{
    const QByteArray lp = QFile::encodeName(lockPathOf(path));
    int fd = ::open(lp.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // A shared lock needs only a readable descriptor, so a lock file that cannot be written still
    // serves; an exclusive one needs write access.
    if (fd < 0 && !exclusive) fd = ::open(lp.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (readOnly) return -1; // a read-only folder: nothing can write, nothing to keep out
        RaiseJetError(jet::CannotOpen);
    }
    struct flock fl {};
    fl.l_type = exclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    // Locks of this kind belong to the open description and not to the process, so two connections
    // in one program conflict like two programs, and closing one does not drop the other's lock.
    if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        // Saved because close may change errno.
        const int err = errno;
        ::close(fd);
        // Someone else has the byte. An exclusive request can meet any other opener, a shared one
        // only an exclusive holder, hence the different errors.
        if (err == EAGAIN || err == EACCES) RaiseJetError(exclusive ? jet::ExclusiveByOther : jet::CannotOpen);
        RaiseJetError(jet::CannotOpen);
    }
    return fd;
}

// Takes the side lock; returns the descriptor or raises 3356/3051. A file this process holds
// needs none: -1.
int takeSideLock(const QString& path, bool exclusive, bool readOnly)
{
    // The process already has the exclusive lock through HoldFile; asking again on a new
    // descriptor would be refused by its own lock.
    if (heldFiles().contains(holdKey(path))) return -1;
    for (;;) {
        const int fd = lockSideFile(path, exclusive, readOnly);
        // The last holder removed the file before this lock was taken: lock the new one.
        if (fd < 0 || namesSameFile(fd, lockPathOf(path))) return fd;
        ::close(fd);
    }
}

// Keeps a file for this process alone while it lives. Its key in heldFiles lets this process's own
// openings pass without a side lock; the lock itself keeps other programs out.
class FileHoldImpl : public FileHold {
public:
    FileHoldImpl(QString key, int fd) : m_key(std::move(key)), m_fd(fd) { heldFiles().insert(m_key); }
    ~FileHoldImpl() override
    {
        // The key goes first: an opening after this point must take a side lock again, as the one
        // held here is about to end.
        heldFiles().remove(m_key);
        releaseSideLock(m_fd, m_key, false);
    }

private:
    QString m_key;
    int m_fd;
};

// Makes a connection in fixed order: side lock, SQLite handle, settings, functions. Failure at any
// step raises, and the Conn's own closing gives back what was already taken.
ConnPtr openConn(const QString& path, bool exclusive, bool readOnly, bool create)
{
    auto c = std::make_shared<Conn>();
    c->path = path;
    c->exclusive = exclusive;
    c->readOnly = readOnly;
    // Taken before SQLite touches the file, so that exclusive use is settled first.
    c->lockFd = takeSideLock(path, exclusive, readOnly);
    int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (create) flags |= SQLITE_OPEN_CREATE;
    // SQLite's own locking is off for this handle, so two threads must not use the connection at
    // the same time.
    flags |= SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &c->db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually gives a handle even when opening fails; the code is read from it before
        // close releases it.
        const int ext = c->db ? sqlite3_extended_errcode(c->db) : rc;
        c->close();
        if ((ext & 0xFF) == SQLITE_NOTADB || (ext & 0xFF) == SQLITE_CORRUPT) RaiseJetError(jet::DatabaseDamaged);
        RaiseJetError(jet::CannotOpen);
    }
    sqlite3_extended_result_codes(c->db, 1);
    // A misspelt [column] must fail, not be read as a text: Jet's "..." texts arrive single-quoted.
    sqlite3_db_config(c->db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(c->db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // Nothing of the file's own runs: the layer makes no view or trigger, and functions in its
    // schema must be harmless ones.
    sqlite3_db_config(c->db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(c->db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(c->db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_busy_timeout(c->db, g_lockTimeout);
    sqlite3_exec(c->db, "PRAGMA cache_size = -16384", nullptr, nullptr, nullptr); // 16 MB of pages
    registerFunctions(c->db);
    return c;
}

// A file whose schema would run SQL of its own is no database of the program's.
void checkOwnSchema(Conn& c)
{
    try {
        c.requireOwnSchema();
    } catch (...) {
        c.close();
        throw;
    }
}

// Opening alone reads nothing, so a file that is no database would only fail later. Counting
// sqlite_master forces the first read and brings that error out here; on failure the connection is
// closed before raising.
void checkReadable(Conn& c)
{
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(c.db, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
        checkOwnSchema(c);
        return;
    }
    // Read before close, which takes the handle away.
    const int ext = sqlite3_extended_errcode(c.db) & 0xFF;
    c.close();
    if (ext == SQLITE_BUSY || ext == SQLITE_LOCKED) RaiseJetError(jet::CannotOpen);
    if (ext == SQLITE_CANTOPEN || ext == SQLITE_PERM || ext == SQLITE_AUTH) RaiseJetError(jet::CannotOpen);
    RaiseJetError(jet::DatabaseDamaged);
}

} // namespace

// ---- Database --------------------------------------------------------------------------------

class DatabaseImpl : public Database {
public:
    // Shared with the recordsets and table definitions handed out, so the connection object can
    // outlive this database.
    ConnPtr conn;
    QString name;
    // Set by Execute: the rows changed by the last statement, or 0 after an ALTER handled there
    // directly.
    long long affected = 0;
    std::vector<std::weak_ptr<Recordset>> recordsets;

    ~DatabaseImpl() override = default;

    QString Name() const override { return name; }
    bool IsOpen() const override { return conn && conn->isOpen(); }
    bool Exclusive() const override { return conn && conn->exclusive; }
    bool ReadOnly() const override { return conn && conn->readOnly; }

    // Reads the number the file carries: 4000 gives the current format, 3000 gives "3.0", and a
    // file with user_version 12 is shown as "SQLite 12".
    QString Version() const override
    {
        conn->requireOpen();
        const qint64 v = conn->scalarInt(QStringLiteral("PRAGMA user_version"));
        if (v == UserVersion40) return CurrentFormatVersion;
        if (v == 3000) return QStringLiteral("3.0");
        return QStringLiteral("SQLite %1").arg(v);
    }

    void Close() override
    {
        // Closed before the connection, so that they can finish while it is still there. The list
        // is then emptied, which makes a second Close do nothing more here.
        for (const auto& w : recordsets)
            if (auto r = w.lock()) r->Close();
        recordsets.clear();
        if (conn) conn->close();
    }

    TableDefPtr CreateTableDef(const QString& tableName) const override
    {
        conn->requireOpen();
        return MakeTableDef(conn, tableName, false);
    }

    void AppendTableDef(const TableDefPtr& table) override
    {
        conn->requireOpen();
        if (conn->readOnly) RaiseJetError(jet::UpdateNotAllowed);
        StoreTableDef(table.get());
    }

    TableDefPtr TableDefs(const QString& tableName) override
    {
        const TableMeta* m = conn->table(tableName);
        if (!m)
            RaiseJetError(jet::ItemNotFound, JetErrorText(jet::ItemNotFound) + QStringLiteral(" (%1)").arg(tableName));
        // Copies of the name as stored, not as asked for, go into the definition; true marks the
        // table as existing, where CreateTableDef passes false.
        return MakeTableDef(conn, m->name, true);
    }

    static QString textLookupIndex(const QString& table, const QString& field)
    {
        // LookupIndexMark in the name is what makes Conn::table leave the index out of a table's
        // definition; without it the index would show up there when the file has no descriptions
        // of its own.
        return Quote(table + LookupIndexMark + field + QStringLiteral("~text"));
    }

    // Creates the index if it is missing and answers whether it is there. A read-only connection
    // or a failed statement gives false without raising.
    bool EnsureLookupIndex(const QString& table, const QString& field) override
    {
        conn->requireOpen();
        if (conn->readOnly) return false;
        const QString sql = QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                                .arg(Quote(table + LookupIndexMark + field), Quote(table), Quote(field));
        return sqlite3_exec(conn->db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    void CreateTextLookupIndex(const QString& table, const QString& field) override
    {
        conn->writeTransaction([&] {
            conn->exec(
                QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3 COLLATE %4)")
                    .arg(textLookupIndex(table, field), Quote(table), Quote(field), QLatin1String(CollationName)));
        });
    }

    void DropTextLookupIndex(const QString& table, const QString& field) override
    {
        conn->writeTransaction(
            [&] { conn->exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(textLookupIndex(table, field))); });
    }

    QStringList TableNames() const override
    {
        conn->requireOpen();
        QStringList out;
        // Leaves out SQLite's own tables and those whose name starts with MSys. Row id order
        // normally follows the order in which the tables were made.
        sqlite3_stmt* st = conn->cached(
            QStringLiteral("SELECT name FROM sqlite_master WHERE lower(type) = 'table' AND substr(name, 1, 7) <> 'sqlite_' "
                           "AND substr(name, 1, 4) <> 'MSys' ORDER BY rowid"));
        while (sqlite3_step(st) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        // The statement is cached and stays open otherwise, holding a read lock.
        sqlite3_reset(st);
        return out;
    }

    void DeleteTableDef(const QString& tableName) override
    {
        const TableMeta* m = conn->table(tableName);
        if (!m) RaiseJetError(jet::ItemNotFound);
        // Taken before the cache is emptied, since m points into it.
        const QString n = m->name;
        conn->writeTransaction([&] {
            // Table and index descriptions go in one transaction; otherwise a failure between the
            // two would leave descriptions of a table that is gone, to be picked up by a later one
            // of the same name.
            conn->exec(QStringLiteral("DROP TABLE %1").arg(Quote(n)));
            if (conn->scalarInt(
                    QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = '%1'").arg(IndexTable)) > 0)
                conn->exec(QStringLiteral("DELETE FROM %1 WHERE TableName = %2").arg(IndexTable, SqlText(n)));
        });
        conn->invalidateMeta();
    }

    RecordsetPtr OpenRecordset(const QString& source, int type, int options, const QVariantList& params) override
    {
        conn->requireOpen();
        RecordsetPtr rs = MakeRecordset(conn, source, type, options, params);
        recordsets.push_back(rs);
        // Drops the entries of recordsets already destroyed, so the list does not grow with each
        // opening.
        std::erase_if(recordsets, [](const auto& w) { return w.expired(); });
        return rs;
    }

    void Execute(const QString& sql, int options, const QVariantList& params) override;

    long long RecordsAffected() const override { return affected; }

    void BeginTrans() override { begin(false); }
    void BeginWriteTrans() override { begin(true); }

    // Opens a transaction at depth 0 and a savepoint below it, named after the depth it starts
    // from. A failure raises before the count goes up, so txnDepth stays equal to the levels
    // really open.
    void begin(bool writeLock)
    {
        conn->requireOpen();
        if (conn->txnDepth == 0 && writeLock) {
            if (conn->readOnly) RaiseJetError(jet::UpdateNotAllowed);
            // Takes the write lock at once; a plain BEGIN waits with its locks until the first
            // read or write and may be refused only then.
            const int rc = sqlite3_exec(conn->db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) RaiseFromSqlite(conn->db, rc, jet::SqlSyntax, nullptr, jet::RecordLocked);
        } else if (conn->txnDepth == 0) {
            conn->exec(QStringLiteral("BEGIN"));
        } else {
            conn->exec(QStringLiteral("SAVEPOINT mirvo_t%1").arg(conn->txnDepth));
        }
        ++conn->txnDepth;
    }

    void CommitTrans() override
    {
        conn->requireOpen();
        if (conn->txnDepth == 0) RaiseJetError(jet::NoTransaction);
        if (conn->txnDepth == 1) {
            // If the commit is refused, the error leaves txnDepth at 1 and the transaction can be
            // committed again or rolled back.
            const int rc = sqlite3_exec(conn->db, "COMMIT", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) RaiseFromSqlite(conn->db, rc, jet::SqlSyntax);
        } else {
            // Begin names the savepoint before counting it, so the innermost one carries depth
            // minus 1: at depth 2 that is mirvo_t1. Its changes join the outer level and become
            // permanent with the outer COMMIT.
            conn->exec(QStringLiteral("RELEASE mirvo_t%1").arg(conn->txnDepth - 1));
        }
        --conn->txnDepth;
        BumpWriteGeneration();
    }

    void Rollback() override
    {
        conn->requireOpen();
        if (conn->txnDepth == 0) RaiseJetError(jet::NoTransaction);
        if (conn->txnDepth == 1) {
            // In autocommit SQLite has already ended the transaction after an error; then only the
            // counter has to come down.
            if (!sqlite3_get_autocommit(conn->db)) conn->exec(QStringLiteral("ROLLBACK"));
        } else {
            conn->exec(QStringLiteral("ROLLBACK TO mirvo_t%1; RELEASE mirvo_t%1").arg(conn->txnDepth - 1));
        }
        --conn->txnDepth;
        // Definitions read inside the transaction may describe changes that have just been undone.
        conn->invalidateMeta();
        BumpWriteGeneration();
    }

    bool InTransaction() const override { return conn && conn->txnDepth > 0; }

    QList<RecordsetPtr> Recordsets() const override
    {
        QList<RecordsetPtr> out;
        for (const auto& w : recordsets)
            if (auto r = w.lock(); r && r->IsOpen()) out << r;
        return out;
    }
};

void DatabaseImpl::Execute(const QString& sql, int options, const QVariantList& params)
{
    Q_UNUSED(options);
    conn->requireOpen();
    // These ALTER forms are recognized before translation because SQLite has no matching statement
    // or the layer must keep its own descriptions. Each captures table and column, with or without
    // square brackets, so names containing spaces do not match.
    static const QRegularExpression alterText(
        QStringLiteral(
            R"(^\s*ALTER\s+TABLE\s+\[?([^\]\s]+)\]?\s+ALTER\s+COLUMN\s+\[?([^\]\s]+)\]?\s+(?:TEXT|CHAR|VARCHAR)\s*\(\s*(\d+)\s*\)\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression alterCounter(
        QStringLiteral(
            R"(^\s*ALTER\s+TABLE\s+\[?([^\]\s]+)\]?\s+ALTER\s+COLUMN\s+\[?([^\]\s]+)\]?\s+(?:COUNTER|AUTOINCREMENT)\s*\(\s*(-?\d+)\s*,\s*(-?\d+)\s*\)\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression alterAdd(
        QStringLiteral(
            R"(^\s*ALTER\s+TABLE\s+\[?([^\]\s]+)\]?\s+ADD\s+(?:COLUMN\s+)?\[?([^\]\s]+)\]?\s+(\w+)\s*(?:\(\s*(\d+)\s*\))?\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    if (auto m = alterText.match(sql); m.hasMatch()) {
        const TableMeta* t = conn->table(m.captured(1));
        if (!t) RaiseJetError(jet::TableNotFound);
        // A copy, since the rebuild changes the schema and the cached description with it.
        const TableMeta old = *t;
        const int i = old.fieldIndex(m.captured(2));
        if (i < 0) RaiseJetError(jet::ItemNotFound);
        QList<Field> fields = old.fields;
        fields[i].Type = dbText;
        fields[i].Size = m.captured(3).toInt();
        // A length too large for an int is read as 0 by toInt, so it is refused here together with
        // 0 and with anything over 255.
        if (fields[i].Size < 1 || fields[i].Size > 255) RaiseJetError(jet::InvalidFieldType);
        // SQLite cannot change a column's type in place, so the table is made anew with the
        // changed field list.
        rebuildTable(*conn, old, fields, jet::InvalidFieldType);
        affected = 0;
        return;
    }
    if (auto m = alterCounter.match(sql); m.hasMatch()) {
        const TableMeta* t = conn->table(m.captured(1));
        if (!t) RaiseJetError(jet::TableNotFound);
        // Only the table's own counter field can be renumbered. A table without one has an empty
        // autoField and is refused as well.
        if (t->autoField.compare(m.captured(2), Qt::CaseInsensitive) != 0) RaiseJetError(jet::InvalidFieldType);
        // SQLite counters advance by one, so no other step can be honoured.
        if (m.captured(4).toInt() != 1) RaiseJetError(jet::InvalidFieldType);
        const qint64 next = m.captured(3).toLongLong();
        const QString tableName = t->name;
        conn->writeTransaction(
            [&] {
                const qint64 maxId =
                    conn->scalarInt(QStringLiteral("SELECT max(rowid) FROM %1").arg(Quote(tableName)), 0);
                // The start must lie above the numbers in use: with a highest id of 120, 121 is
                // accepted and 120 refused. The check runs inside the write transaction, so no row
                // can be added in between.
                if (next <= maxId) RaiseJetError(jet::InvalidFieldType);
                // sqlite_sequence has no unique key on the name, so the old row is removed first
                // or the table would have two.
                conn->exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = %1").arg(SqlText(tableName)));
                conn->exec(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (%1, %2)")
                               .arg(SqlText(tableName))
                               .arg(next - 1));
            },
            jet::InvalidFieldType);
        affected = 0;
        return;
    }
    if (auto m = alterAdd.match(sql); m.hasMatch()) {
        static const QHash<QString, int> types = {
            {"TEXT", dbText},         {"CHAR", dbText},        {"VARCHAR", dbText},  {"MEMO", dbMemo},
            {"LONGTEXT", dbMemo},     {"LONG", dbLong},        {"INTEGER", dbLong},  {"INT", dbLong},
            {"SHORT", dbInteger},     {"SMALLINT", dbInteger}, {"BYTE", dbByte},     {"BIT", dbBoolean},
            {"YESNO", dbBoolean},     {"LOGICAL", dbBoolean},  {"DATETIME", dbDate}, {"DATE", dbDate},
            {"DOUBLE", dbDouble},     {"FLOAT", dbDouble},     {"SINGLE", dbSingle}, {"REAL", dbSingle},
            {"CURRENCY", dbCurrency}, {"MONEY", dbCurrency},   {"COUNTER", dbLong},  {"AUTOINCREMENT", dbLong}};
        const int type = types.value(m.captured(3).toUpper(), 0);
        if (!type) RaiseJetError(jet::InvalidFieldType);
        TableDefPtr td = TableDefs(m.captured(1));
        // Without a length in brackets the capture is empty and the size passed is 0.
        Field f = td->CreateField(m.captured(2), type, m.captured(4).toInt());
        f.AllowZeroLength = true;
        td->AppendField(f);
        affected = 0;
        return;
    }

    // The yes/no field names go along so that translation can treat those columns as booleans.
    QString translated = Translate(sql, &params, &conn->yesNoFields());
    const bool ddl = translated.startsWith(QLatin1String("CREATE"), Qt::CaseInsensitive) ||
                     translated.startsWith(QLatin1String("DROP"), Qt::CaseInsensitive) ||
                     translated.startsWith(QLatin1String("ALTER"), Qt::CaseInsensitive);
    if (ddl) translated = DdlTextKeysIgnoreCase(*conn, translated);
    sqlite3_stmt* st = conn->prepare(translated, jet::SqlSyntax);
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, sqlite3_finalize);
    BindAll(st, params);
    // A statement that cannot write is refused: rows are read through OpenRecordset. Schema
    // statements are exempt from the test.
    if (sqlite3_stmt_readonly(st) && !ddl) RaiseJetError(jet::CannotExecuteSelect);
    if (conn->readOnly) RaiseJetError(jet::UpdateNotAllowed);
    // The table written, for the decoding of constraint failures.
    static const QRegularExpression target(
        QStringLiteral(R"x(^\s*(?:INSERT\s+INTO|UPDATE|DELETE\s+FROM)\s+"?([^"\s(]+)"?)x"),
        QRegularExpression::CaseInsensitiveOption);
    // Looked up before the statement runs, because after a failure the table's indexes decide
    // which Jet error is raised. UPDATE "Orders" SET ... gives Orders; for other statements meta
    // stays null.
    const TableMeta* meta = nullptr;
    if (auto m = target.match(translated); m.hasMatch()) meta = conn->table(m.captured(1));
    const TableMeta metaCopy = meta ? *meta : TableMeta();
    conn->requireOwnSchema();
    const int rc = sqlite3_step(st);
    // Steps past rows a writing statement may return, since nobody reads them here.
    while (rc == SQLITE_ROW && sqlite3_step(st) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        RaiseFromSqlite(conn->db, rc, jet::SqlSyntax, meta ? &metaCopy : nullptr,
                        ddl ? jet::InvalidFieldType : jet::RecordLocked);
    affected = sqlite3_changes(conn->db);
    if (ddl) conn->invalidateMeta();
    BumpWriteGeneration();
}

} // namespace dao::detail

// ---- Engine entry points ---------------------------------------------------------------------

namespace dao {
using namespace detail;

namespace {
// Registers the connection apart from its database, because recordsets can keep the connection
// alive after the database object is gone and CloseAllDAO must still reach it.
DatabasePtr wrap(const ConnPtr& c, const QString& name)
{
    auto db = std::make_shared<DatabaseImpl>();
    db->conn = c;
    db->name = name;
    registry().prune();
    registry().databases.push_back(db);
    registry().conns.push_back(c);
    return db;
}

QString resolve(const QString& path) { return QDir::isAbsolutePath(path) ? path : AppPath(path); }

// The tables of a file, by SQLite's reading of its schema (types in any letter case).
QStringList tableNamesOf(sqlite3* db)
{
    // Sorted lower-case names, so two files can be compared list against list. A schema that
    // cannot be read gives an empty list.
    QStringList names;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT lower(name) FROM sqlite_master WHERE lower(type) = 'table' ORDER BY 1", -1, &st,
                           nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return names;
}
QStringList tableNamesOf(const QString& path)
{
    sqlite3* db = nullptr;
    QStringList names;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        names = tableNamesOf(db);
    // SQLite hands out a handle even for a failed open, so it is closed on both paths; a null one
    // does no harm.
    sqlite3_close_v2(db);
    return names;
}
} // namespace

// Claims the name with an empty file, lets SQLite fill it, marks it with the application id and
// format number, and adds the index table. On failure the connection is closed first and then the
// file removed. The database keeps path as its name, not the resolved one.
DatabasePtr CreateDatabase(const QString& path, const QString& locale, int options)
{
    Q_UNUSED(locale);
    Q_UNUSED(options);
    const QString full = resolve(path);
    const QFileInfo fi(full);
    if (fi.exists()) RaiseJetError(jet::DatabaseExists);
    if (!fi.absoluteDir().exists()) RaiseJetError(jet::InvalidPath);
    // The file is claimed first, so that of two programs creating it at once one gets 3204, and
    // a failure removes only a file this call made.
    const int claimed = ::open(QFile::encodeName(full).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (claimed < 0) {
        // errno is read at once, before another call can change it.
        if (errno == EEXIST) RaiseJetError(jet::DatabaseExists);
        RaiseJetError(errno == ENOENT || errno == ENOTDIR ? jet::InvalidPath : jet::CannotOpen);
    }
    ::close(claimed);
    ConnPtr c;
    try {
        c = openConn(full, false, false, true);
        c->exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
        c->exec(QStringLiteral("PRAGMA application_id = %1").arg(ApplicationId));
        c->exec(QStringLiteral("PRAGMA user_version = %1").arg(UserVersion40));
        ensureIndexTable(*c);
    } catch (...) {
        // c is still empty when openConn itself raised; then the connection has already cleaned up
        // after itself.
        if (c) c->close();
        QFile::remove(full);
        throw;
    }
    return wrap(c, path);
}

DatabasePtr OpenDatabase(const QString& path, bool exclusive, bool readOnly, const QString& connect)
{
    Q_UNUSED(connect);
    const QString full = resolve(path);
    const QFileInfo fi(full);
    if (!fi.exists())
        RaiseJetError(jet::FileNotFound, JetErrorText(jet::FileNotFound) + QStringLiteral(" (%1)").arg(full));
    if (fi.isDir()) RaiseJetError(jet::CannotOpen);
    if (!fi.isReadable() || (!readOnly && !fi.isWritable())) RaiseJetError(jet::CannotOpen);
    // SQLite would accept an empty file as a new database without tables, which would hide the
    // loss of the contents.
    if (fi.size() == 0) RaiseJetError(jet::DatabaseDamaged);
    ConnPtr c = openConn(full, exclusive, readOnly, false);
    checkReadable(*c);
    // SQLite falls back to read-only without an error when it cannot open a file for writing. That
    // is caught here and not at the first write.
    if (!readOnly && sqlite3_db_readonly(c->db, "main") == 1) {
        c->close();
        RaiseJetError(jet::CannotOpen);
    }
    if (!readOnly) {
        // A file left in WAL mode by another tool goes back to the rollback journal (WAL does
        // not work on network folders). A shared open while another connection keeps the file
        // in WAL cannot switch it; the next open that finds the file alone does.
        sqlite3_stmt* st = c->cached(QStringLiteral("PRAGMA journal_mode"));
        QString mode;
        if (sqlite3_step(st) == SQLITE_ROW)
            mode = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        // Reset before the mode is switched, since an unfinished statement on this connection
        // would stand in the way.
        sqlite3_reset(st);
        if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0) {
            if (exclusive)
                c->exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
            else
                sqlite3_exec(c->db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
        }
    }
    return wrap(c, path);
}

// Writes a packed copy of source to a new file destination, which must not exist yet. source is
// opened exclusively, so nobody changes it meanwhile, and it is left as it is. A destination from
// a failed VACUUM or with a different table list is removed.
void CompactDatabase(const QString& source, const QString& destination, const QString& locale, int options,
                     const QString& password)
{
    Q_UNUSED(locale);
    Q_UNUSED(options);
    Q_UNUSED(password);
    const QString src = resolve(source), dst = resolve(destination);
    if (!QFileInfo::exists(src)) RaiseJetError(jet::FileNotFound);
    if (QFileInfo::exists(dst)) RaiseJetError(jet::DatabaseExists);
    if (!QFileInfo(dst).absoluteDir().exists()) RaiseJetError(jet::InvalidPath);
    DatabasePtr db = OpenDatabase(src, true, false);
    auto* impl = static_cast<DatabaseImpl*>(db.get());
    try {
        sqlite3_stmt* st = impl->conn->prepare(QStringLiteral("VACUUM INTO ?"), jet::DatabaseDamaged);
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, sqlite3_finalize);
        // dst is a local that outlives the step, and Bind makes SQLite copy the text anyway.
        Bind(st, 1, dst);
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_DONE) {
            const int ext = sqlite3_extended_errcode(impl->conn->db) & 0xFF;
            QFile::remove(dst);
            if (ext == SQLITE_FULL) RaiseJetError(jet::DiskFull);
            if (ext == SQLITE_CANTOPEN || ext == SQLITE_PERM) RaiseJetError(jet::CannotOpen);
            RaiseJetError(jet::DatabaseDamaged);
        }
        // A compaction that left a table behind is no compaction.
        if (tableNamesOf(impl->conn->db) != tableNamesOf(dst)) {
            QFile::remove(dst);
            RaiseJetError(jet::DatabaseDamaged);
        }
    } catch (...) {
        // The statement's guard has already run when this handler is entered, so the connection
        // closes fully and its side lock is released before the error goes on.
        db->Close();
        throw;
    }
    db->Close();
}

// Copies a database through SQLite's backup interface, which reads under SQLite's own locks and so
// gives a consistent state even while others have the file open. An existing destination is
// replaced.
void CopyDatabase(const QString& source, const QString& destination)
{
    const QString src = resolve(source), dst = resolve(destination);
    if (!QFileInfo::exists(src)) RaiseJetError(jet::FileNotFound);
    sqlite3* from = nullptr;
    sqlite3* to = nullptr;
    auto cleanup = [&] {
        if (from) sqlite3_close_v2(from);
        if (to) sqlite3_close_v2(to);
    };
    if (sqlite3_open_v2(QFile::encodeName(src).constData(), &from, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        cleanup();
        RaiseJetError(jet::CannotOpen);
    }
    sqlite3_busy_timeout(from, g_lockTimeout);
    QFile::remove(dst);
    // A journal left beside the old destination would be taken for unfinished work of the new file
    // and played back into it.
    QFile::remove(dst + QStringLiteral("-journal"));
    if (sqlite3_open_v2(QFile::encodeName(dst).constData(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        cleanup();
        RaiseJetError(jet::CannotOpen);
    }
    sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
    if (!b) {
        cleanup();
        RaiseJetError(jet::CannotOpen);
    }
    QElapsedTimer waited;
    waited.start();
    int rc;
    // -1 asks for all pages in one call. Busy and locked are the results worth repeating, every 20
    // ms until the lock timeout has passed; with 5000 ms that is at most about 250 pauses. Other
    // codes end the loop.
    while ((rc = sqlite3_backup_step(b, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (waited.elapsed() > g_lockTimeout) break;
        QThread::msleep(20);
    }
    // Finishing releases the backup and leaves its error in the destination handle, so it must
    // come before the next line and before cleanup.
    sqlite3_backup_finish(b);
    const int ext = sqlite3_extended_errcode(to) & 0xFF;
    cleanup();
    if (rc != SQLITE_DONE) {
        // What was written so far is no usable database.
        QFile::remove(dst);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) RaiseJetError(jet::RecordLocked);
        if (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT) RaiseJetError(jet::DatabaseDamaged);
        if (ext == SQLITE_FULL) RaiseJetError(jet::DiskFull);
        RaiseJetError(jet::DiskIO);
    }
}

namespace {
// Gives the raw bytes of a database file while a read transaction keeps writers from changing it,
// so the pieces read one after another belong to the same state. Locks are held from construction
// to destruction, so an object should not be kept longer than the reading takes.
class DatabaseFileReadingImpl : public DatabaseFileReading {
public:
    explicit DatabaseFileReadingImpl(const QString& path) : m_path(path)
    {
        if (!QFileInfo::exists(path)) RaiseJetError(jet::FileNotFound);
        m_lockFd = takeSideLock(path, false, true);
        try {
            open();
        } catch (...) {
            // The destructor does not run for an object whose constructor raised, so the handle
            // and side lock are given back by hand.
            close();
            throw;
        }
    }
    ~DatabaseFileReadingImpl() override { close(); }
    qint64 Size() const override { return m_size; }
    qint64 Read(char* into, qint64 size, qint64 offset) override
    {
        // Cuts the request at the end of the file: with 1000 bytes, 100 asked for at offset 950
        // give 50, and at offset 1200 the negative rest becomes 0. xRead takes an int, so one call
        // gives at most INT_MAX bytes; callers go by the amount returned.
        const qint64 amount = std::clamp<qint64>(std::min(size, m_size - offset), 0, INT_MAX);
        if (amount > 0 && m_file->pMethods->xRead(m_file, into, int(amount), offset) != SQLITE_OK)
            RaiseJetError(jet::CannotOpen);
        return amount;
    }

private:
    void open()
    {
        const QByteArray name = QFile::encodeName(m_path);
        // Read-write when it may be, so that a save left half-done can be undone.
        if (sqlite3_open_v2(name.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            // A handle comes even from a failed open and must be closed before the second try
            // overwrites m_db.
            sqlite3_close_v2(m_db);
            m_db = nullptr;
            if (sqlite3_open_v2(name.constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
                RaiseJetError(jet::CannotOpen);
        }
        sqlite3_busy_timeout(m_db, g_lockTimeout);
        // A read inside a transaction keeps the engine's read lock until the transaction ends.
        sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
        // BEGIN alone takes no lock; this query is the first read and does. Finalizing it leaves
        // the lock in place because the transaction stays open.
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(m_db, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(st);
        sqlite3_finalize(st);
        // A count returns a row whenever the file can be read, so anything else is a failure.
        if (rc != SQLITE_ROW) {
            const int ext = sqlite3_extended_errcode(m_db) & 0xFF;
            if (ext == SQLITE_BUSY || ext == SQLITE_LOCKED) RaiseJetError(jet::RecordLocked);
            if (ext == SQLITE_NOTADB || ext == SQLITE_CORRUPT) RaiseJetError(jet::DatabaseDamaged);
            RaiseJetError(jet::CannotOpen);
        }
        sqlite3_int64 size = 0;
        // The file object belongs to the connection and is valid until m_db is closed. Reading
        // through it avoids a second descriptor of this process, whose closing would drop SQLite's
        // POSIX locks on the file.
        if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_FILE_POINTER, &m_file) != SQLITE_OK || !m_file ||
            !m_file->pMethods || m_file->pMethods->xFileSize(m_file, &size) != SQLITE_OK)
            RaiseJetError(jet::CannotOpen);
        m_size = size;
    }
    void close()
    {
        if (m_db) {
            // Ends the read transaction, and with it the lock that held writers back.
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close_v2(m_db);
            m_db = nullptr;
        }
        // The database lives on: its lock file stays.
        releaseSideLock(m_lockFd, m_path, false);
        m_lockFd = -1;
    }

    QString m_path;
    int m_lockFd = -1;
    sqlite3* m_db = nullptr;
    sqlite3_file* m_file = nullptr;
    qint64 m_size = 0;
};
} // namespace

std::unique_ptr<DatabaseFileReading> ReadDatabaseFile(const QString& path)
{
    return std::make_unique<DatabaseFileReadingImpl>(resolve(path));
}

// Reserves a file for this process until the returned object is destroyed. Openings by this
// process still succeed meanwhile; other programs using the layer are refused.
FileHoldPtr HoldFile(const QString& path)
{
    const QString key = holdKey(resolve(path));
    // A second hold of the same file is refused as any other open would be.
    if (heldFiles().contains(key)) RaiseJetError(jet::ExclusiveByOther);
    // The key enters heldFiles only with the object made below. If it were there already,
    // takeSideLock would return -1 and no lock would be taken.
    const int fd = takeSideLock(key, true, false);
    return std::make_unique<FileHoldImpl>(key, fd);
}

namespace detail {
ConnPtr ConnOf(const DatabasePtr& db)
{
    // Unchecked, so db must be a DatabaseImpl as made by wrap; requireOpen then refuses a closed
    // one.
    auto* impl = static_cast<DatabaseImpl*>(db.get());
    impl->conn->requireOpen();
    return impl->conn;
}
} // namespace detail

// Opens the file shared and read-only, and raises when it cannot be opened or SQLite finds it
// damaged. Returning without an error is the good result.
void CheckDatabase(const QString& path)
{
    DatabasePtr db = OpenDatabase(path, false, true);
    auto* impl = static_cast<DatabaseImpl*>(db.get());
    QString verdict;
    try {
        // The argument 1 ends the search at the first problem found, as one is enough for the
        // verdict; a sound file gives the single row "ok".
        sqlite3_stmt* st = impl->conn->prepare(QStringLiteral("PRAGMA integrity_check(1)"), jet::DatabaseDamaged);
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, sqlite3_finalize);
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW)
            verdict = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        else
            RaiseFromSqlite(impl->conn->db, rc, jet::DatabaseDamaged);
    } catch (...) {
        db->Close();
        throw;
    }
    // Closed before the verdict is judged, so the file is free again when the error reaches the
    // caller.
    db->Close();
    if (verdict != QLatin1String("ok"))
        RaiseJetError(jet::DatabaseDamaged, JetErrorText(jet::DatabaseDamaged) + QStringLiteral(" (%1)").arg(verdict));
}

void Idle(int) { ++g_idleCount; }

void CloseAllDAO()
{
    registry().prune();
    for (const auto& w : registry().databases)
        if (auto db = w.lock()) {
            // An error in one database must not keep the others open.
            try {
                db->Close();
            } catch (...) {
            }
        }
    // Catches connections whose database object is gone but which a recordset or definition still
    // holds. Closing one twice does nothing.
    for (const auto& w : registry().conns)
        if (auto c = w.lock()) c->close();
    registry().prune();
}

// Returns owning pointers, so the databases stay alive while a caller walks the list, even if the
// registry changes meanwhile.
QList<DatabasePtr> OpenDatabases()
{
    registry().prune();
    QList<DatabasePtr> out;
    for (const auto& w : registry().databases)
        if (auto db = w.lock(); db && db->IsOpen()) out << db;
    return out;
}

// Adds a level to each open database, nesting where a transaction is already running.
void BeginTrans()
{
    for (const DatabasePtr& db : OpenDatabases())
        db->BeginTrans();
}

// Commits one level in each database that has a transaction. The databases commit one after
// another, not as a unit, so an error stops at that database with the earlier ones already
// committed.
void CommitTrans()
{
    bool any = false;
    for (const DatabasePtr& db : OpenDatabases())
        if (db->InTransaction()) {
            db->CommitTrans();
            any = true;
        }
    if (!any) RaiseJetError(jet::NoTransaction);
}

// Takes back one level in each database that has a transaction; with none anywhere it raises
// NoTransaction, like CommitTrans.
void Rollback()
{
    bool any = false;
    for (const DatabasePtr& db : OpenDatabases())
        if (db->InTransaction()) {
            db->Rollback();
            any = true;
        }
    if (!any) RaiseJetError(jet::NoTransaction);
}

void SetLockTimeout(int milliseconds)
{
    // Kept for later openings; the loop then changes the connections already open, as SQLite
    // stores the timeout in each handle.
    g_lockTimeout = milliseconds;
    for (const auto& w : registry().conns)
        if (auto c = w.lock(); c && c->db) sqlite3_busy_timeout(c->db, milliseconds);
}

int LockTimeout() { return g_lockTimeout; }

QString SqlText(const QString& text)
{
    // Doubling the inner quotes keeps the text in one literal: it's becomes 'it''s'.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

QString SqlDate(const QDateTime& m)
{
    // Jet date literals are month first whatever the local settings: 5 March 2024 gives
    // #03/05/2024#, and a time other than midnight is added after the day.
    if (m.time() == QTime(0, 0)) return m.toString(QStringLiteral("#MM/dd/yyyy#"));
    return m.toString(QStringLiteral("#MM/dd/yyyy HH:mm:ss#"));
}

} // namespace dao
