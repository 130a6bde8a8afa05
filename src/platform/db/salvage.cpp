// Reading what a damaged file still holds. SQLite stops a table scan at the first page it cannot
// read; the scan here starts again past it, seeking by rowid, so one bad page costs only the rows
// on it. Nothing of the damaged file is ever run: its rows go into tables the program made.
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <sqlite3.h>

namespace dao {
namespace {
using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;
constexpr qint64 NoKey = std::numeric_limits<qint64>::min();
constexpr qint64 LastKey = std::numeric_limits<qint64>::max();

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

Statement tryPrepare(sqlite3* db, const QString& sql)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) sqlite3_finalize(st), st = nullptr;
    return Statement(st, sqlite3_finalize);
}

Statement prepare(sqlite3* db, const QString& sql)
{
    Statement st = tryPrepare(db, sql);
    if (!st) raiseFor(sqlite3_extended_errcode(db));
    return st;
}

void exec(sqlite3* db, const QString& sql)
{
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        raiseFor(sqlite3_extended_errcode(db));
}

QString quoted(const QString& name) { return QLatin1Char('"') + QString(name).replace('"', "\"\"") + QLatin1Char('"'); }

QString textOf(sqlite3_stmt* st, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)));
}

// Pairs of column 0 and column 1 of a query; a read error raises 3049.
QList<std::pair<QString, QString>> pairsOf(sqlite3* db, const QString& sql)
{
    Statement st = prepare(db, sql);
    QList<std::pair<QString, QString>> items;
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
        items.append({textOf(st.get(), 0), textOf(st.get(), 1)});
    if (rc != SQLITE_DONE) RaiseJetError(jet::DatabaseDamaged);
    return items;
}

// The damaged file's plain tables, by name; virtual tables (code of an extension) are left out.
QList<QString> plainTablesOf(sqlite3* db)
{
    static const QRegularExpression plainTable(QStringLiteral(R"(^\s*CREATE\s+TABLE\b)"),
                                               QRegularExpression::CaseInsensitiveOption);
    QList<QString> names;
    for (const auto& [name, sql] : pairsOf(db, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' "
                                                              "AND sql IS NOT NULL")))
        if (plainTable.match(sql).hasMatch()) names << name;
    return names;
}

// The tables the program made in the new file, the layer's own left out.
QList<QString> tablesToFill(sqlite3* db)
{
    QList<QString> names;
    for (const auto& [name, sql] : pairsOf(db, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' "
                                                              "AND substr(name, 1, 7) <> 'sqlite_' AND substr(name, "
                                                              "1, 4) <> 'MSys'")))
        names << name;
    return names;
}

QStringList columnsOf(sqlite3* db, const QString& table)
{
    QStringList names;
    Statement st = tryPrepare(db, QStringLiteral("SELECT * FROM %1").arg(quoted(table)));
    if (st)
        for (int i = 0; i < sqlite3_column_count(st.get()); ++i)
            names << QString::fromUtf8(sqlite3_column_name(st.get(), i));
    return names;
}

// What every table's reading shares: a bound on the rows and keys visited, set by the damaged
// file's size (a sound file never reaches it, a damaged one cannot make the reading go on for
// ever), progress, and the caller's answer to it.
class Walk {
public:
    Walk(qint64 fileSize, int tables, const SalvageProgress& progress)
        : m_visitsLeft(fileSize / 2 + 65536), m_tables(std::max(tables, 1)), m_progress(progress)
    {
        m_sinceReport.start();
    }

    // False once the walk is to end: bound reached or stopped by the caller.
    bool visit()
    {
        if (m_stopped || --m_visitsLeft < 0) return false;
        report(false);
        return !m_stopped;
    }
    bool stopped() const { return m_stopped; }
    bool outOfBound() const { return m_visitsLeft < 0; }

    void startTable(int number, qint64 lastKey)
    {
        m_table = number;
        m_firstKey = NoKey;
        m_lastKey = lastKey;
        m_key = NoKey;
    }
    void atKey(qint64 key)
    {
        if (m_firstKey == NoKey) m_firstKey = key;
        m_key = key;
    }
    void finish() { m_table = m_tables, report(true); }

private:
    qint64 m_visitsLeft;
    int m_tables;
    const SalvageProgress& m_progress;
    QElapsedTimer m_sinceReport;
    int m_percent = -1;
    bool m_stopped = false;
    int m_table = 0;
    qint64 m_firstKey = NoKey, m_lastKey = NoKey, m_key = NoKey;

    int percent() const
    {
        double inTable = 0;
        if (m_key != NoKey && m_lastKey != NoKey && m_lastKey > m_firstKey)
            inTable = std::clamp((double(m_key) - double(m_firstKey)) / (double(m_lastKey) - double(m_firstKey)), 0.0, 1.0);
        return std::min(100, int((m_table + inTable) * 100 / m_tables));
    }

    // The caller hears of each new percentage, and at least ten times a second.
    void report(bool always)
    {
        if (!m_progress) return;
        const int now = percent();
        if (!always && now == m_percent && !m_sinceReport.hasExpired(100)) return;
        m_percent = now;
        m_sinceReport.restart();
        if (!m_progress(now)) m_stopped = true;
    }
};

// One table's readable rows, in rowid order, into the table of the same name in the new file,
// field by field by name. Keys only ever rise: a row whose key is not above the last one copied
// is damage, and the reading never goes back below a key already copied.
class TableSalvage {
public:
    TableSalvage(sqlite3* from, sqlite3* to, const QString& source, const QString& target, Walk& walk)
        : m_read(nullptr, sqlite3_finalize), m_write(nullptr, sqlite3_finalize), m_walk(walk)
    {
        const QStringList wanted = columnsOf(to, target);
        QStringList shared;
        for (const QString& column : columnsOf(from, source))
            if (wanted.contains(column, Qt::CaseInsensitive) && !shared.contains(column, Qt::CaseInsensitive))
                shared << column;
        if (shared.isEmpty()) return;
        QStringList columns, marks;
        for (const QString& column : shared)
            columns << quoted(column), marks << QStringLiteral("?");
        m_columns = int(shared.size());
        m_read = tryPrepare(from, QStringLiteral("SELECT %1, rowid FROM %2 WHERE rowid >= ? ORDER BY rowid")
                                      .arg(columns.join(QLatin1Char(',')), quoted(source)));
        m_write = prepare(to, QStringLiteral("INSERT OR IGNORE INTO %1 (%2) VALUES (%3)")
                                  .arg(quoted(target), columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
        Statement last = tryPrepare(from, QStringLiteral("SELECT max(rowid) FROM %1").arg(quoted(source)));
        if (last && sqlite3_step(last.get()) == SQLITE_ROW && sqlite3_column_type(last.get(), 0) == SQLITE_INTEGER)
            m_lastKey = sqlite3_column_int64(last.get(), 0);
    }

    bool readable() const { return m_read != nullptr; }
    qint64 lastKey() const { return m_lastKey; }

    void copy(SalvageReport& report)
    {
        std::optional<qint64> from = NoKey;
        while (from) {
            if (readRun(*from, report)) return;
            report.unreadableRows = true;
            if (m_copiedLast) return; // the largest key there is was copied
            from = readableStartFrom(m_next);
        }
    }

private:
    // Keys tried one by one past a stretch that cannot be read, before leaps: every row of a
    // damaged stretch of the program's tables (keys counted up one by one) is found this way.
    static constexpr qint64 KeysTriedOneByOne = 4096;

    Statement m_read;
    Statement m_write;
    Walk& m_walk;
    int m_columns = 0;
    qint64 m_lastKey = NoKey;
    qint64 m_next = NoKey; // the smallest key not yet passed
    bool m_copiedLast = false;

    // Copies rows from key `from` on until the end (true) or damage, or the walk ends (false).
    bool readRun(qint64 from, SalvageReport& report)
    {
        sqlite3_stmt* read = m_read.get();
        sqlite3_bind_int64(read, 1, from);
        struct Reset {
            sqlite3_stmt* st;
            ~Reset() { sqlite3_reset(st); }
        } reset{read};
        int rc = SQLITE_OK;
        while (m_walk.visit() && (rc = sqlite3_step(read)) == SQLITE_ROW) {
            const qint64 key = sqlite3_column_int64(read, m_columns);
            if (key < std::max(from, m_next) || m_copiedLast) return false; // out of order: damage
            for (int i = 0; i < m_columns; ++i)
                sqlite3_bind_value(m_write.get(), i + 1, sqlite3_column_value(read, i));
            const int written = sqlite3_step(m_write.get());
            sqlite3_reset(m_write.get());
            if (written == SQLITE_DONE && sqlite3_changes(sqlite3_db_handle(m_write.get())) > 0)
                ++report.rowsRead;
            else if (written != SQLITE_DONE && (written & 0xFF) != SQLITE_CONSTRAINT)
                raiseFor(written);
            m_walk.atKey(key);
            if (key == LastKey) m_copiedLast = true;
            else m_next = key + 1;
        }
        if (m_walk.stopped() || m_walk.outOfBound()) return false;
        return rc == SQLITE_DONE;
    }

    // Whether reading from key on works: its first row reads, in order, or there is none.
    std::optional<bool> readsFrom(qint64 key)
    {
        if (!m_walk.visit()) return std::nullopt;
        sqlite3_stmt* read = m_read.get();
        sqlite3_bind_int64(read, 1, key);
        const int rc = sqlite3_step(read);
        const bool works = rc == SQLITE_DONE || (rc == SQLITE_ROW && sqlite3_column_int64(read, m_columns) >= key);
        sqlite3_reset(read);
        return works;
    }

    // After damage at `start`: the smallest key from which reading works again, tried key by
    // key first, then by leaps of doubling length and halving the last leap; none when no key
    // does or the walk ends. Damage before any row was read is looked past from key 1 on (the
    // layer's keys start there).
    std::optional<qint64> readableStartFrom(qint64 start)
    {
        qint64 bad = std::max<qint64>(start, 1);
        for (qint64 tried = 0; tried < KeysTriedOneByOne; ++tried, ++bad) {
            const std::optional<bool> works = readsFrom(bad);
            if (!works) return std::nullopt;
            if (*works) return bad;
            if (bad == LastKey) return std::nullopt;
        }
        --bad;
        qint64 leap = 1;
        qint64 good;
        for (;;) {
            if (bad > LastKey - leap) return std::nullopt;
            good = bad + leap;
            const std::optional<bool> works = readsFrom(good);
            if (!works) return std::nullopt;
            if (*works) break;
            bad = good;
            if (leap < LastKey / 2) leap *= 2;
        }
        while (good - bad > 1) {
            const qint64 middle = bad + (good - bad) / 2;
            const std::optional<bool> works = readsFrom(middle);
            if (!works) return std::nullopt;
            (*works ? good : bad) = middle;
        }
        return good;
    }
};

// The new file's indexes are built once its rows are in; one the rows read no longer fit is
// left out, and so is the layer's description of it.
class IndexesAside {
public:
    explicit IndexesAside(sqlite3* db) : m_db(db)
    {
        m_indexes = pairsOf(db, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS "
                                               "NOT NULL"));
        for (const auto& index : m_indexes)
            exec(db, QStringLiteral("DROP INDEX %1").arg(quoted(index.first)));
    }

    void rebuild()
    {
        for (const auto& [name, sql] : m_indexes) {
            if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK) continue;
            Statement forget = tryPrepare(m_db, QStringLiteral("DELETE FROM MSysMirvoIndexes WHERE SqliteName = ?"));
            if (!forget) continue;
            const QByteArray utf8 = name.toUtf8();
            sqlite3_bind_text(forget.get(), 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
            sqlite3_step(forget.get());
        }
    }

private:
    sqlite3* m_db;
    QList<std::pair<QString, QString>> m_indexes;
};

// The damaged file is only read, and nothing stored in it runs: no trigger, view or function
// of its schema, no other file attached.
void openDamaged(Connection& in, const QString& path)
{
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &in.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        RaiseJetError(jet::CannotOpen);
    sqlite3_db_config(in.db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(in.db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(in.db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_limit(in.db, SQLITE_LIMIT_ATTACHED, 0);
    exec(in.db, QStringLiteral("PRAGMA cell_size_check = ON"));
    // A file cut short is otherwise refused whole; the connection only reads.
    exec(in.db, QStringLiteral("PRAGMA writable_schema = ON"));
}
} // namespace

SalvageReport SalvageDatabase(const QString& source, const QString& destination, const SalvageProgress& progress)
{
    const QString from = fullPath(source), to = fullPath(destination);
    if (!QFileInfo::exists(from) || !QFileInfo::exists(to)) RaiseJetError(jet::FileNotFound);
    Connection in, out;
    openDamaged(in, from);
    if (sqlite3_open_v2(QFile::encodeName(to).constData(), &out.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        RaiseJetError(jet::CannotOpen);
    sqlite3_limit(out.db, SQLITE_LIMIT_ATTACHED, 0);
    exec(out.db, QStringLiteral("PRAGMA ignore_check_constraints = ON"));

    const QList<QString> damagedTables = plainTablesOf(in.db);
    exec(out.db, QStringLiteral("BEGIN"));
    const QList<QString> targets = tablesToFill(out.db);
    IndexesAside indexes(out.db);
    Walk walk(QFileInfo(from).size(), int(targets.size()), progress);
    SalvageReport report;
    for (int number = 0; number < targets.size() && !walk.stopped(); ++number) {
        const QString& target = targets[number];
        const auto found = std::find_if(damagedTables.begin(), damagedTables.end(), [&](const QString& name) {
            return name.compare(target, Qt::CaseInsensitive) == 0;
        });
        if (found == damagedTables.end()) continue;
        TableSalvage table(in.db, out.db, *found, target, walk);
        if (!table.readable()) {
            report.unreadableRows = true;
            continue;
        }
        walk.startTable(number, table.lastKey());
        table.copy(report);
    }
    if (walk.stopped()) {
        exec(out.db, QStringLiteral("ROLLBACK"));
        report.cancelled = true;
        return report;
    }
    walk.finish();
    indexes.rebuild();
    exec(out.db, QStringLiteral("COMMIT"));
    return report;
}

} // namespace dao
