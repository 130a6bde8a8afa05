// Creating, opening and closing databases: the connection's settings, the checks of a file
// before it is used, the list of open databases and the lock timeout.
#include "platform/db/engine_p.h"
#include "platform/db/sidelock_p.h"
#include "platform/sys/appfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace dao::detail {

namespace {
int g_lockTimeout = 5000;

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

void checkEngineTables(Conn& c)
{
    const std::optional<QList<StoredSchemaRow>> rows = ReadSchemaRows(c.path);
    if (!rows) return; // what SQLite makes of such pages is its to say
    for (const StoredSchemaRow& row : *rows)
        if (const QString foreign = ForeignEngineItem(row); !foreign.isEmpty()) {
            const QString path = c.path;
            c.close();
            RaiseForeignSchema(path, foreign);
        }
}

ConnPtr openConn(const QString& path, bool exclusive, bool readOnly, bool create)
{
    auto c = std::make_shared<Conn>();
    c->path = path;
    c->exclusive = exclusive;
    c->readOnly = readOnly;
    c->lockFd = takeSideLock(path, exclusive, readOnly);
    int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (create) flags |= SQLITE_OPEN_CREATE;
    flags |= SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &c->db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const int ext = c->db ? sqlite3_extended_errcode(c->db) : rc;
        c->close();
        if ((ext & 0xFF) == SQLITE_NOTADB || (ext & 0xFF) == SQLITE_CORRUPT) RaiseJetError(jet::DatabaseDamaged);
        RaiseJetError(jet::CannotOpen);
    }
    // SQLite computes its statistics table as it loads the schema: the engine's own tables are
    // looked at in the file's pages first.
    if (!create) checkEngineTables(*c);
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
    // A commit is on disk once it returns: the journal's removal too, with its folder synced, so
    // that a power cut a moment later does not find a journal that rolls it back.
    sqlite3_exec(c->db, "PRAGMA synchronous = EXTRA", nullptr, nullptr, nullptr);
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
    const int ext = sqlite3_extended_errcode(c.db) & 0xFF;
    c.close();
    if (ext == SQLITE_BUSY || ext == SQLITE_LOCKED) RaiseJetError(jet::CannotOpen);
    if (ext == SQLITE_CANTOPEN || ext == SQLITE_PERM || ext == SQLITE_AUTH) RaiseJetError(jet::CannotOpen);
    RaiseJetError(jet::DatabaseDamaged);
}

} // namespace

QString resolve(const QString& path) { return QDir::isAbsolutePath(path) ? path : AppPath(path); }

} // namespace dao::detail

namespace dao {
using namespace detail;

namespace {
DatabasePtr wrap(const ConnPtr& c, const QString& name)
{
    DatabasePtr db = MakeDatabase(c, name);
    registry().prune();
    registry().databases.push_back(db);
    registry().conns.push_back(c);
    return db;
}
} // namespace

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
    if (fi.size() == 0) RaiseJetError(jet::DatabaseDamaged);
    ConnPtr c = openConn(full, exclusive, readOnly, false);
    checkReadable(*c);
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

void CloseAllDatabases()
{
    registry().prune();
    for (const auto& w : registry().databases)
        if (auto db = w.lock()) {
            try {
                db->Close();
            } catch (...) {
            }
        }
    for (const auto& w : registry().conns)
        if (auto c = w.lock()) c->close();
    registry().prune();
}

QList<DatabasePtr> OpenDatabases()
{
    registry().prune();
    QList<DatabasePtr> out;
    for (const auto& w : registry().databases)
        if (auto db = w.lock(); db && db->IsOpen()) out << db;
    return out;
}

void SetLockTimeout(int milliseconds)
{
    g_lockTimeout = milliseconds;
    for (const auto& w : registry().conns)
        if (auto c = w.lock(); c && c->db) sqlite3_busy_timeout(c->db, milliseconds);
}

int LockTimeout() { return g_lockTimeout; }

} // namespace dao
