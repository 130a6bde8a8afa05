// Reading what a damaged file still holds. SQLite stops a table scan at the first page it cannot
// read; the scan here starts again past it, seeking by rowid, so one bad page costs only the rows
// on it.
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <limits>
#include <memory>
#include <optional>
#include <sqlite3.h>

namespace dao {
namespace {
using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

struct Connection {
    sqlite3* db = nullptr;
    ~Connection() { sqlite3_close(db); }
};

QString fullPath(const QString& path) { return QDir::isAbsolutePath(path) ? path : AppPath(path); }

bool isReadError(int rc)
{
    const int primary = rc & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_IOERR;
}

[[noreturn]] void raiseFor(int rc)
{
    if (isReadError(rc)) RaiseJetError(jet::DatabaseDamaged);
    if ((rc & 0xFF) == SQLITE_FULL) RaiseJetError(jet::DiskFull);
    RaiseJetError(jet::DiskIO);
}

Statement prepare(sqlite3* db, const QString& sql)
{
    sqlite3_stmt* st = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
    if (rc != SQLITE_OK) raiseFor(sqlite3_extended_errcode(db));
    return Statement(st, sqlite3_finalize);
}

void exec(sqlite3* db, const QString& sql)
{
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        raiseFor(sqlite3_extended_errcode(db));
}

QString quoted(const QString& name) { return QLatin1Char('"') + QString(name).replace('"', "\"\"") + QLatin1Char('"'); }

struct SchemaItem {
    QString name, sql;
};

QList<SchemaItem> schemaOf(sqlite3* db, const char* type)
{
    Statement st = prepare(db, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = '%1' AND sql IS "
                                              "NOT NULL AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")
                                   .arg(QLatin1String(type)));
    QList<SchemaItem> items;
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
        items.append({QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0))),
                      QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 1)))});
    if (rc != SQLITE_DONE) RaiseJetError(jet::DatabaseDamaged);
    return items;
}

// One table's readable rows, in rowid order.
class TableSalvage {
public:
    TableSalvage(sqlite3* from, sqlite3* to, const QString& table)
        : m_read(prepare(from, QStringLiteral("SELECT *, rowid FROM %1 WHERE rowid > ? ORDER BY rowid").arg(quoted(table)))),
          m_write(prepare(to, insertInto(sqlite3_column_count(m_read.get()) - 1, table)))
    {
    }

    void copy(SalvageReport& report)
    {
        qint64 after = std::numeric_limits<qint64>::min();
        const int columns = sqlite3_column_count(m_read.get()) - 1;
        for (;;) {
            sqlite3_bind_int64(m_read.get(), 1, after);
            int rc;
            while ((rc = sqlite3_step(m_read.get())) == SQLITE_ROW) {
                for (int i = 0; i < columns; ++i)
                    sqlite3_bind_value(m_write.get(), i + 1, sqlite3_column_value(m_read.get(), i));
                const int written = sqlite3_step(m_write.get());
                sqlite3_reset(m_write.get());
                if (written == SQLITE_DONE && sqlite3_changes(sqlite3_db_handle(m_write.get())) > 0)
                    ++report.rowsRead;
                else if (written != SQLITE_DONE && (written & 0xFF) != SQLITE_CONSTRAINT) raiseFor(written);
                after = sqlite3_column_int64(m_read.get(), columns);
            }
            sqlite3_reset(m_read.get());
            if (rc == SQLITE_DONE) return;
            report.unreadableRows = true;
            const std::optional<qint64> resume = readableStartPast(after);
            if (!resume) return;
            after = *resume;
        }
    }

private:
    Statement m_read;
    Statement m_write;

    static QString insertInto(int columns, const QString& table)
    {
        QString marks = QStringLiteral("?");
        for (int i = 1; i < columns; ++i)
            marks += QStringLiteral(",?");
        return QStringLiteral("INSERT OR IGNORE INTO %1 VALUES (%2)").arg(quoted(table), marks);
    }

    // Whether the first row past key reads.
    bool readsPast(qint64 key)
    {
        sqlite3_bind_int64(m_read.get(), 1, key);
        const int rc = sqlite3_step(m_read.get());
        sqlite3_reset(m_read.get());
        return rc == SQLITE_ROW || rc == SQLITE_DONE;
    }

    // After a read error past `bad`: the smallest key past which reading works again, found by
    // leaps of doubling length and then halving the last leap; none when no key does.
    std::optional<qint64> readableStartPast(qint64 bad)
    {
        qint64 leap = 1;
        qint64 good;
        for (;;) {
            if (bad > std::numeric_limits<qint64>::max() - leap) return std::nullopt;
            good = bad + leap;
            if (readsPast(good)) break;
            bad = good;
            if (leap < std::numeric_limits<qint64>::max() / 2) leap *= 2;
        }
        while (good - bad > 1) {
            const qint64 middle = bad + (good - bad) / 2;
            (readsPast(middle) ? good : bad) = middle;
        }
        return good;
    }
};
} // namespace

SalvageReport SalvageDatabase(const QString& source, const QString& destination)
{
    const QString from = fullPath(source), to = fullPath(destination);
    if (!QFileInfo::exists(from)) RaiseJetError(jet::FileNotFound);
    if (QFileInfo::exists(to)) RaiseJetError(jet::DatabaseExists);
    Connection in, out;
    if (sqlite3_open_v2(QFile::encodeName(from).constData(), &in.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        RaiseJetError(jet::CannotOpen);
    if (sqlite3_open_v2(QFile::encodeName(to).constData(), &out.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK)
        RaiseJetError(jet::CannotOpen);
    exec(in.db, QStringLiteral("PRAGMA cell_size_check = ON"));
    // A file cut short is otherwise refused whole; the connection only reads.
    exec(in.db, QStringLiteral("PRAGMA writable_schema = ON"));
    exec(out.db, QStringLiteral("PRAGMA ignore_check_constraints = ON"));

    SalvageReport report;
    const QList<SchemaItem> tables = schemaOf(in.db, "table");
    const QList<SchemaItem> indexes = schemaOf(in.db, "index");
    exec(out.db, QStringLiteral("BEGIN"));
    for (const char* pragma : {"user_version", "application_id"}) {
        Statement value = prepare(in.db, QStringLiteral("PRAGMA %1").arg(QLatin1String(pragma)));
        if (sqlite3_step(value.get()) == SQLITE_ROW)
            exec(out.db, QStringLiteral("PRAGMA %1 = %2").arg(QLatin1String(pragma)).arg(sqlite3_column_int64(value.get(), 0)));
    }
    for (const SchemaItem& table : tables)
        exec(out.db, table.sql);
    for (const SchemaItem& table : tables)
        TableSalvage(in.db, out.db, table.name).copy(report);
    // An index the rows read no longer fit is left out, and so is the layer's description of it.
    for (const SchemaItem& index : indexes) {
        if (sqlite3_exec(out.db, index.sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK) continue;
        sqlite3_stmt* forget = nullptr;
        if (sqlite3_prepare_v2(out.db, "DELETE FROM MSysMirvoIndexes WHERE SqliteName = ?", -1, &forget, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_text(forget, 1, index.name.toUtf8().constData(), -1, SQLITE_TRANSIENT);
            sqlite3_step(forget);
        }
        sqlite3_finalize(forget);
    }
    exec(out.db, QStringLiteral("COMMIT"));
    return report;
}

} // namespace dao
