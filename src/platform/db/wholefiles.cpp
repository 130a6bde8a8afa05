// Whole database files: compaction, copies, the raw reading under the file's read locks (the
// folder backup's consistent copy) and the integrity check.
#include "platform/db/engine_p.h"
#include "platform/db/sidelock_p.h"
#include "platform/sys/longwork.h"
#include "platform/sys/workfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <climits>
#include <functional>

namespace dao {
using namespace detail;

namespace {
// The tables of a file, by SQLite's reading of its schema (types in any letter case).
QStringList tableNamesOf(sqlite3* db)
{
    // Lower-cased and sorted names let two lists be compared with a plain !=. If the statement
    // cannot be prepared the list stays empty, and finalizing the null st does nothing.
    QStringList names;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT lower(name) FROM sqlite_master WHERE lower(type) = 'table' ORDER BY 1", -1, &st,
                           nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return names;
}
// A long statement of a connection tells its job how far it has gone, between its steps.
class StatementProgress {
public:
    // The done function runs inside sqlite3_step, so whatever it captures must outlive this
    // object. The object itself must live on the stack around the step it reports on.
    StatementProgress(sqlite3* db, longwork::Job& job, std::function<qint64()> done = {})
        : m_db(db), m_job(job), m_done(std::move(done))
    {
        sqlite3_progress_handler(m_db, 10000, &StatementProgress::tick, this);
    }
    ~StatementProgress() { sqlite3_progress_handler(m_db, 0, nullptr, nullptr); }
    // SQLite holds this object's address, and a copy's destructor would take away the handler of
    // the original.
    StatementProgress(const StatementProgress&) = delete;
    StatementProgress& operator=(const StatementProgress&) = delete;

private:
    static int tick(void* self)
    {
        auto* progress = static_cast<StatementProgress*>(self);
        // The done function is called only when a report is due, so a costly one, such as a look
        // at a file's size, does not run at every tick. Without one the job is told 0.
        if (progress->m_job.due()) progress->m_job.advance(progress->m_done ? progress->m_done() : 0);
        // Any other value would make SQLite interrupt the statement.
        return 0;
    }
    sqlite3* m_db;
    longwork::Job& m_job;
    std::function<qint64()> m_done;
};

QStringList tableNamesOf(const QString& path)
{
    sqlite3* db = nullptr;
    QStringList names;
    // Read-only, so a missing file is not created. A file that does not open gives an empty list,
    // which differs from that of a source with tables.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        names = tableNamesOf(db);
    sqlite3_close_v2(db);
    return names;
}
} // namespace

// Lets SQLite write a compacted copy with VACUUM INTO, then compares the table names of both files
// before accepting it. The source is not replaced; that is left to the caller. Once the statement
// is running, a failure removes the destination, or a second try would stop at DatabaseExists.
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
    const ConnPtr conn = ConnOf(db);
    try {
        sqlite3_stmt* st = conn->prepare(QStringLiteral("VACUUM INTO ?"), jet::DatabaseDamaged);
        // Declared inside the try block, so the statement is finalized before either db->Close()
        // below runs.
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, sqlite3_finalize);
        Bind(st, 1, dst);
        // What is left: the source's size less what the new file holds so far.
        longwork::Job job(QStringLiteral("Compactando"), QFileInfo(src).fileName(), QFileInfo(src).size());
        int rc;
        {
            // The inner block ends the progress reports before the error code is read and the
            // connection is used for the table names.
            StatementProgress progress(conn->db, job, [&dst] { return QFileInfo(dst).size(); });
            rc = sqlite3_step(st);
        }
        if (rc != SQLITE_DONE) {
            // The low byte of an extended code is the primary one: SQLITE_CANTOPEN_ISDIR, 526,
            // gives 14, which is SQLITE_CANTOPEN.
            const int ext = sqlite3_extended_errcode(conn->db) & 0xFF;
            QFile::remove(dst);
            if (ext == SQLITE_FULL) RaiseJetError(jet::DiskFull);
            if (ext == SQLITE_CANTOPEN || ext == SQLITE_PERM) RaiseJetError(jet::CannotOpen);
            RaiseJetError(jet::DatabaseDamaged);
        }
        // A compaction that left a table behind is no compaction.
        if (tableNamesOf(conn->db) != tableNamesOf(dst)) {
            QFile::remove(dst);
            RaiseJetError(jet::DatabaseDamaged);
        }
    } catch (...) {
        db->Close();
        throw;
    }
    db->Close();
}

namespace {
// Holds two locks for as long as it lives: the side lock, taken first, and SQLite's read lock,
// kept by an open transaction. The bytes are read through SQLite's own file handle, because on
// Unix closing another descriptor of the same file would drop the process's POSIX locks on it.
class DatabaseFileReadingImpl : public DatabaseFileReading {
public:
    explicit DatabaseFileReadingImpl(const QString& path) : m_path(path)
    {
        if (!QFileInfo::exists(path)) RaiseJetError(jet::FileNotFound);
        m_lockFd = takeSideLock(path, false, true);
        try {
            // A constructor that throws gets no destructor call, so the side lock and a
            // half-opened connection have to be given back here.
            open();
        } catch (...) {
            close();
            throw;
        }
    }
    ~DatabaseFileReadingImpl() override { close(); }
    qint64 Size() const override { return m_size; }
    qint64 Read(char* into, qint64 size, qint64 offset) override
    {
        // Reads stop at the size measured on opening: with 1000 bytes, asking for 100 at offset
        // 950 gives 50, and at offset 1200 the -200 becomes 0. The upper limit is there because
        // xRead takes an int.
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
            // A failed open can still leave a handle that needs closing before m_db is used again.
            sqlite3_close_v2(m_db);
            m_db = nullptr;
            if (sqlite3_open_v2(name.constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
                RaiseJetError(jet::CannotOpen);
        }
        // Set before the first read, which may have to wait for a writer to finish.
        sqlite3_busy_timeout(m_db, LockTimeout());
        // A read inside a transaction keeps the engine's read lock until the transaction ends.
        sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(m_db, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr);
        // BEGIN alone takes no lock in SQLite; this first read does. Finalizing the statement
        // afterwards does not release it, since the transaction is still open.
        if (rc == SQLITE_OK) rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_ROW) {
            const int ext = sqlite3_extended_errcode(m_db) & 0xFF;
            if (ext == SQLITE_BUSY || ext == SQLITE_LOCKED) RaiseJetError(jet::RecordLocked);
            if (ext == SQLITE_NOTADB || ext == SQLITE_CORRUPT) RaiseJetError(jet::DatabaseDamaged);
            RaiseJetError(jet::CannotOpen);
        }
        sqlite3_int64 size = 0;
        // The pointer belongs to the connection and is valid only until it closes, so it is never
        // freed here. The size is asked for once the read lock is held.
        if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_FILE_POINTER, &m_file) != SQLITE_OK || !m_file ||
            !m_file->pMethods || m_file->pMethods->xFileSize(m_file, &size) != SQLITE_OK)
            RaiseJetError(jet::CannotOpen);
        m_size = size;
    }
    // Serves both the destructor and a failed constructor, so it copes with a connection that was
    // never opened. The transaction and the connection end before the side lock is released.
    void close()
    {
        if (m_db) {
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

// Asks SQLite for at most one problem, as one is enough to refuse the file. A sound database
// answers with a single row holding "ok"; any other text counts as damage.
void CheckDatabase(const QString& path)
{
    DatabasePtr db = OpenDatabase(path, false, true);
    const ConnPtr conn = ConnOf(db);
    QString verdict;
    try {
        sqlite3_stmt* st = conn->prepare(QStringLiteral("PRAGMA integrity_check(1)"), jet::DatabaseDamaged);
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, sqlite3_finalize);
        // No total is given and StatementProgress gets no done function, so this job only ever
        // hears 0.
        longwork::Job job(QStringLiteral("Revisando"), workfiles::TargetOfPartialCopy(QFileInfo(path).fileName()), 0);
        int rc;
        {
            StatementProgress progress(conn->db, job);
            rc = sqlite3_step(st);
        }
        // The column's text belongs to the statement, so it is copied into verdict before the
        // guard finalizes it.
        if (rc == SQLITE_ROW)
            verdict = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        else
            RaiseFromSqlite(conn->db, rc, jet::DatabaseDamaged);
    } catch (...) {
        db->Close();
        throw;
    }
    // The verdict is judged after closing, outside the try block, so raising the error does not
    // close the database a second time.
    db->Close();
    // The engine's own account of the damage is for no user: the program's words alone.
    if (verdict != QLatin1String("ok")) RaiseJetError(jet::DatabaseDamaged);
}

} // namespace dao
