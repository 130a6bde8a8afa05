// Reading what a damaged file still holds. SQLite stops a table scan at the first page it cannot
// read; the scan here starts again past it, seeking by rowid, so one bad page costs only the rows
// on it. Nothing of the damaged file is ever run: its rows go into tables the program made.
#include "platform/db/dao.h"
#include "platform/db/keymarks_p.h"
#include "platform/db/salvage_p.h"
#include "platform/sys/appfolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <sqlite3.h>

namespace dao {
namespace {
using namespace salvage;
constexpr qint64 NoKey = std::numeric_limits<qint64>::min();
constexpr qint64 LastKey = std::numeric_limits<qint64>::max();

struct Connection {
    sqlite3* db = nullptr;
    ~Connection() { sqlite3_close(db); }
};

QString fullPath(const QString& path) { return QDir::isAbsolutePath(path) ? path : AppPath(path); }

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

using Value = std::unique_ptr<sqlite3_value, void (*)(sqlite3_value*)>;

Value copyOf(sqlite3_value* value) { return Value(sqlite3_value_dup(value), sqlite3_value_free); }

QVariant variantOf(sqlite3_value* value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER: return qint64(sqlite3_value_int64(value));
    case SQLITE_FLOAT: return sqlite3_value_double(value);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(value)), sqlite3_value_bytes(value));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_value_blob(value)), sqlite3_value_bytes(value));
    default: return {};
    }
}

// The storage class a key field of this declared type holds in the program's files (days are
// stored as text); 0 where any will do.
int keyClassOf(const QString& type)
{
    if (type.contains(QLatin1String("INT")) || type == QLatin1String("LONG") || type == QLatin1String("COUNTER"))
        return SQLITE_INTEGER;
    if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("TEXT")) ||
        type.contains(QLatin1String("CLOB")) || type.startsWith(QLatin1String("DATE")) ||
        type == QLatin1String("TIMESTAMP"))
        return SQLITE_TEXT;
    return 0;
}

// A row read, held until the next one tells whether its key is in order.
struct HeldRow {
    qint64 key = NoKey;
    std::vector<Value> values;
};

// One table's readable rows, in rowid order, into its table in the new file, field by field.
// Keys only ever rise: a row whose key is not above the last one copied is damage, unless it
// falls in a stretch of keys the reading skipped (rows a damaged page hands out of order), and
// the reading never goes back below a key already passed. A row whose key runs ahead of the rows
// after it, or whose key field holds the wrong type, is suspect and is not copied as read: the
// keys up to its own that the reading skips are looked up one by one. A row that cannot be read
// whole is read field by field.
class TableSalvage {
public:
    TableSalvage(sqlite3* from, sqlite3* to, const SourceTable& source, const TargetTable& target, Walk& walk,
                 SalvageReport& report)
        : m_from(from), m_to(to), m_source(source.name), m_key(source.key), m_target(target.name), m_walk(walk),
          m_report(report)
    {
        const QList<int> fields = FieldsFor(target.columns, source.columns);
        QStringList read, written, marks;
        for (int t = 0; t < fields.size(); ++t) {
            if (fields[t] < 0) continue;
            const ColumnDef& column = target.columns[t];
            read << quoted(source.columns[fields[t]].name);
            written << quoted(column.name), marks << QStringLiteral("?");
            m_fields << column.name;
            m_empty.push_back(emptyValue(target, t));
            m_required.push_back(target.notNull.value(t));
            if (target.keyColumns.contains(column.name, Qt::CaseInsensitive))
                if (const int keyClass = keyClassOf(column.type)) m_keys.append({int(m_fields.size() - 1), keyClass});
        }
        if (m_fields.isEmpty() || m_key.isEmpty()) return;
        m_readColumns = read;
        const QString columns = read.join(QLatin1Char(','));
        m_read = tryPrepare(from, QStringLiteral("SELECT %1, %3 FROM %2 WHERE %3 >= ? ORDER BY %3")
                                      .arg(columns, quoted(source.name), m_key));
        m_lookup = tryPrepare(
            from, QStringLiteral("SELECT %1, %3 FROM %2 WHERE %3 = ?").arg(columns, quoted(source.name), m_key));
        m_keyAt = tryPrepare(from, QStringLiteral("SELECT %2 FROM %1 WHERE %2 >= ? ORDER BY %2 LIMIT 1")
                                       .arg(quoted(source.name), m_key));
        if (!m_lookup || !m_keyAt) m_read.reset();
        m_write = prepare(to, QStringLiteral("INSERT OR IGNORE INTO %1 (%2) VALUES (%3)")
                                  .arg(quoted(target.name), written.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
        Statement last = tryPrepare(from, QStringLiteral("SELECT max(%2) FROM %1").arg(quoted(source.name), m_key));
        if (last && sqlite3_step(last.get()) == SQLITE_ROW && sqlite3_column_type(last.get(), 0) == SQLITE_INTEGER)
            m_lastKey = sqlite3_column_int64(last.get(), 0);
    }

    bool readable() const { return m_read != nullptr; }
    qint64 lastKey() const { return m_lastKey; }

    void copy()
    {
        std::optional<qint64> from = NoKey;
        while (from) {
            if (readRun(*from)) break;
            damaged();
            if (m_copiedLast || m_walk.stopped() || m_walk.outOfBound()) return;
            lookUpHoles();
            from = readNextRowAlone() ? m_next : readableStartFrom(m_next);
        }
        // The keys a damaged reading skipped may still be found one by one.
        if (m_damaged) lookUpHoles();
    }

private:
    // Keys tried one by one past a stretch that cannot be read, before leaps: every row of a
    // damaged stretch of the program's tables (keys counted up one by one) is found this way.
    static constexpr qint64 KeysTriedOneByOne = 4096;
    struct KeyField {
        int field;
        int storageClass;
    };

    sqlite3* m_from;
    sqlite3* m_to;
    QString m_source, m_key, m_target;
    Statement m_read{nullptr, sqlite3_finalize};
    Statement m_lookup{nullptr, sqlite3_finalize};
    Statement m_keyAt{nullptr, sqlite3_finalize};
    Statement m_write{nullptr, sqlite3_finalize};
    Walk& m_walk;
    SalvageReport& m_report;
    QStringList m_fields;      // of the target, in the order read
    QStringList m_readColumns; // the source's, quoted
    std::vector<Value> m_empty; // what a field that cannot be read is left as
    std::vector<bool> m_required; // the field may not be Null
    QList<KeyField> m_keys;
    qint64 m_lastKey = NoKey;
    qint64 m_next = NoKey; // the smallest key not yet passed
    qint64 m_suspectEnd = NoKey; // keys up to this one are looked up where the reading skips them
    std::map<qint64, qint64> m_holes; // keys below m_next never copied: first -> last
    bool m_copiedLast = false;
    bool m_damaged = false;

    void damaged() { m_damaged = m_report.unreadableRows = true; }

    // Null, or for a field that may not be Null its default (else 0 or the empty text).
    Value emptyValue(const TargetTable& target, int field)
    {
        QString expression = QStringLiteral("NULL");
        if (target.notNull.value(field)) {
            expression = target.defaults.value(field);
            if (expression.isEmpty())
                expression = keyClassOf(target.columns[field].type) == SQLITE_TEXT ? QStringLiteral("''") : QStringLiteral("0");
        }
        Statement st = prepare(m_to, QStringLiteral("SELECT ") + expression);
        if (sqlite3_step(st.get()) != SQLITE_ROW) raiseFor(sqlite3_extended_errcode(m_to));
        return copyOf(sqlite3_column_value(st.get(), 0));
    }

    HeldRow held(sqlite3_stmt* read) const
    {
        HeldRow row;
        row.key = sqlite3_column_int64(read, int(m_fields.size()));
        for (int i = 0; i < m_fields.size(); ++i)
            row.values.push_back(copyOf(sqlite3_column_value(read, i)));
        return row;
    }

    bool keyOfWrongType(const HeldRow& row) const
    {
        for (const KeyField& key : m_keys)
            if (sqlite3_value_type(row.values[size_t(key.field)].get()) != key.storageClass) return true;
        return false;
    }

    // Inserts the row, a Null where its field may not be Null given that field's default, and
    // tells a row so filled, or read in part (told names the fields not read); whether it went
    // in.
    bool store(const HeldRow& row, PartlyReadRow told = {})
    {
        std::vector<sqlite3_value*> values;
        for (int i = 0; i < m_fields.size(); ++i) {
            values.push_back(row.values[size_t(i)].get());
            if (!m_required[size_t(i)] || sqlite3_value_type(values.back()) != SQLITE_NULL) continue;
            values.back() = m_empty[size_t(i)].get();
            if (!told.unreadFields.contains(m_fields[i])) told.unreadFields << m_fields[i];
        }
        for (int i = 0; i < m_fields.size(); ++i)
            sqlite3_bind_value(m_write.get(), i + 1, values[size_t(i)]);
        const int written = sqlite3_step(m_write.get());
        sqlite3_reset(m_write.get());
        m_walk.atKey(row.key);
        if (written != SQLITE_DONE && (written & 0xFF) != SQLITE_CONSTRAINT) raiseFor(written);
        if (written != SQLITE_DONE || sqlite3_changes(m_to) == 0) return false;
        ++m_report.rowsRead;
        if (!told.unreadFields.isEmpty()) {
            told.table = m_target;
            for (int i = 0; i < m_fields.size(); ++i)
                told.values.insert(m_fields[i], variantOf(values[size_t(i)]));
            m_report.partlyRead.append(told);
        }
        return true;
    }

    bool inHole(qint64 key) const
    {
        auto hole = m_holes.upper_bound(key);
        return hole != m_holes.begin() && std::prev(hole)->second >= key;
    }

    // Copies a row unless its key was passed: above the keys passed, the keys skipped below it
    // become a hole; in a hole, the hole closes over it. Whether it went in.
    bool take(const HeldRow& row, const PartlyReadRow& told = {})
    {
        const qint64 key = row.key;
        if (key >= m_next) {
            const qint64 first = std::max<qint64>(m_next, 1);
            if (key > first) m_holes[first] = key - 1;
            passed(key);
            return store(row, told);
        }
        auto hole = m_holes.upper_bound(key);
        if (hole == m_holes.begin() || std::prev(hole)->second < key) return false;
        --hole;
        const auto [start, end] = *hole;
        m_holes.erase(hole);
        if (start < key) m_holes[start] = key - 1;
        if (key < end) m_holes[key + 1] = end;
        return store(row, told);
    }

    // A row read in order; the keys of a suspect stretch that the reading skipped are looked
    // up first.
    void writeInOrder(const HeldRow& row)
    {
        lookUp(m_next, std::min(row.key - 1, m_suspectEnd));
        take(row);
    }

    void passed(qint64 key)
    {
        if (key == LastKey) m_copiedLast = true;
        else m_next = std::max(m_next, key + 1);
    }

    // Copies rows from key `from` on until the end (true) or damage, or the walk ends (false).
    bool readRun(qint64 from)
    {
        sqlite3_stmt* read = m_read.get();
        sqlite3_bind_int64(read, 1, from);
        struct Reset {
            sqlite3_stmt* st;
            ~Reset() { sqlite3_reset(st); }
        } reset{read};
        std::optional<HeldRow> pending;
        int rc = SQLITE_OK;
        while (!m_copiedLast && m_walk.visit() && (rc = sqlite3_step(read)) == SQLITE_ROW) {
            HeldRow row = held(read);
            if (pending && row.key <= pending->key && row.key >= m_next) {
                // The row held ran ahead of this one: suspect.
                m_suspectEnd = std::max(m_suspectEnd, pending->key);
                pending.reset();
                damaged();
            }
            if (row.key < m_next && !inHole(row.key)) { // behind what was passed: damage
                damaged();
                continue;
            }
            if (pending) writeInOrder(*pending), pending.reset();
            if (keyOfWrongType(row)) {
                m_suspectEnd = std::max(m_suspectEnd, row.key);
                continue;
            }
            pending = std::move(row);
        }
        if (m_walk.stopped()) return false;
        if (pending) writeInOrder(*pending);
        lookUp(m_next, m_suspectEnd);
        m_suspectEnd = NoKey;
        if (m_walk.outOfBound()) return false;
        return rc == SQLITE_DONE || m_copiedLast;
    }

    // After damage: the next row by key, read alone (field by field if need be); false when
    // there is none that way.
    bool readNextRowAlone()
    {
        if (!m_walk.visit()) return false;
        sqlite3_stmt* next = m_keyAt.get();
        sqlite3_bind_int64(next, 1, m_next);
        const bool found = sqlite3_step(next) == SQLITE_ROW;
        const qint64 key = sqlite3_column_int64(next, 0);
        sqlite3_reset(next);
        return found && key >= m_next && copyAlone(key) && !m_copiedLast;
    }

    // Looks up the keys first..last one by one, copying each row found; after a long stretch
    // of keys that find nothing the rest is left to the reading in order.
    void lookUp(qint64 first, qint64 last)
    {
        qint64 misses = 0;
        for (qint64 key = std::max<qint64>(first, 1); key <= last && misses < KeysTriedOneByOne && !m_copiedLast; ++key) {
            if (!m_walk.visit()) return;
            misses = copyAlone(key) ? 0 : misses + 1;
            passed(key);
        }
    }

    // After damage: the keys the reading skipped below the last one passed are looked up one
    // by one, each stretch until a long run of them finds nothing.
    void lookUpHoles()
    {
        const std::map<qint64, qint64> holes = m_holes;
        for (const auto& [start, end] : holes) {
            qint64 misses = 0;
            for (qint64 key = start; key <= end && misses < KeysTriedOneByOne; ++key) {
                if (!m_walk.visit()) return;
                misses = copyAlone(key) ? 0 : misses + 1;
            }
        }
        m_holes.clear();
    }

    // Copies the row of key read alone, whole or what can be read of it (then told); false
    // when there is none.
    bool copyAlone(qint64 key)
    {
        sqlite3_stmt* lookup = m_lookup.get();
        sqlite3_bind_int64(lookup, 1, key);
        const int rc = sqlite3_step(lookup);
        std::optional<HeldRow> row;
        if (rc == SQLITE_ROW && sqlite3_column_int64(lookup, int(m_fields.size())) == key) row = held(lookup);
        sqlite3_reset(lookup);
        if (row) {
            take(*row);
            return true;
        }
        return rc != SQLITE_ROW && rc != SQLITE_DONE && copyReadableFields(key);
    }

    // A row that cannot be read whole: each field read alone, those that cannot be read left
    // empty, and the row told. False when no field reads.
    bool copyReadableFields(qint64 key)
    {
        HeldRow row;
        row.key = key;
        PartlyReadRow told;
        bool anyRead = false;
        for (int i = 0; i < m_fields.size(); ++i) {
            if (!m_walk.visit()) return false;
            Statement field = tryPrepare(m_from, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                                     .arg(m_readColumns[i], quoted(m_source), m_key));
            if (field) sqlite3_bind_int64(field.get(), 1, key);
            if (field && sqlite3_step(field.get()) == SQLITE_ROW) {
                row.values.push_back(copyOf(sqlite3_column_value(field.get(), 0)));
                anyRead = true;
            } else {
                row.values.push_back(copyOf(m_empty[size_t(i)].get()));
                told.unreadFields << m_fields[i];
            }
        }
        if (anyRead) take(row, told);
        return anyRead;
    }

    // Whether reading from key on works: its first row reads, in order, or there is none.
    std::optional<bool> readsFrom(qint64 key)
    {
        if (!m_walk.visit()) return std::nullopt;
        sqlite3_stmt* read = m_read.get();
        sqlite3_bind_int64(read, 1, key);
        const int rc = sqlite3_step(read);
        const bool works = rc == SQLITE_DONE || (rc == SQLITE_ROW && sqlite3_column_int64(read, int(m_fields.size())) >= key);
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
        for (const QStringList& index : textRows(db, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE lower(type) = "
                                                                    "'index' AND sql IS NOT NULL")))
            m_indexes.append({index[0], index[1]});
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

// The new file gives no number the damaged one gave: its counters come along as far as they read.
void carryKeyMarks(sqlite3* in, sqlite3* out, const QList<TargetTable>& targets)
{
    for (const TargetTable& table : targets) {
        int rc;
        const qint64 mark = detail::ReadKeyMark(in, table.name, rc);
        if (rc != SQLITE_OK || mark == 0) continue;
        if (const int written = detail::WriteKeyMark(out, table.name, mark); written != SQLITE_OK) raiseFor(written);
    }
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

    const QList<SourceTable> damagedTables = PlainTablesOf(in.db);
    exec(out.db, QStringLiteral("BEGIN"));
    const QList<TargetTable> targets = TablesToFill(out.db);
    const QList<int> sources = SourcesFor(targets, damagedTables);
    IndexesAside indexes(out.db);
    Walk walk(QFileInfo(from).size(), int(targets.size()), progress);
    SalvageReport report;
    for (int number = 0; number < targets.size() && !walk.stopped(); ++number) {
        // A table not found, or not read at all, is said.
        if (sources[number] < 0) {
            report.unreadableRows = true;
            continue;
        }
        ++report.tablesFound;
        TableSalvage table(in.db, out.db, damagedTables[sources[number]], targets[number], walk, report);
        if (!table.readable()) {
            report.unreadableRows = true;
            continue;
        }
        walk.startTable(number, table.lastKey());
        table.copy();
    }
    if (walk.stopped()) {
        exec(out.db, QStringLiteral("ROLLBACK"));
        report.cancelled = true;
        return report;
    }
    walk.finish();
    carryKeyMarks(in.db, out.db, targets);
    indexes.rebuild();
    exec(out.db, QStringLiteral("COMMIT"));
    return report;
}

} // namespace dao
