/*
 * Copies, checks, compacts and changes database files straight through SQLite's C interface. The
 * steps share no connection: each opens its own by path and closes it, so what passes from one to
 * the next is the file itself. Compaction and backup build new content under a .tmp name and
 * rename it into place last, so a failed build leaves the previous file as it was. A failed open,
 * statement, copy, check or rename ends the process with status 1, so callers have no result to
 * test.
 */
#include "bench/reference.h"

#include "platform/sys/copynames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

namespace bench::reference {
namespace {
sqlite3* openRaw(const QString& path, int flags)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        std::exit(1);
    }
    // A lock held by another connection is waited for up to 5000 ms before a statement fails as
    // busy.
    sqlite3_busy_timeout(db, 5000);
    return db;
}

void execRaw(sqlite3* db, const QString& sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql), err ? err : "?");
        std::exit(1);
    }
}
} // namespace

// The same check as the program's: the engine's consistency check of the whole file.
void checkRaw(const QString& path)
{
    sqlite3* db = openRaw(path, SQLITE_OPEN_READONLY);
    sqlite3_stmt* st = nullptr;
    // With the limit of 1 the check stops at the first problem, and a sound file gives the single
    // row "ok", so one step is enough.
    sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &st, nullptr);
    const int rc = sqlite3_step(st);
    const bool ok = rc == SQLITE_ROW && qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok") == 0;
    if (!ok)
        std::fprintf(stderr, "check: %d %s\n", rc,
                     rc == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : sqlite3_errmsg(db));
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    if (!ok) {
        std::fprintf(stderr, "check failed: %s\n", qPrintable(path));
        std::exit(1);
    }
}

void lockTestRaw(const QString& path)
{
    sqlite3* db = openRaw(path, SQLITE_OPEN_READWRITE);
    // EXCLUSIVE takes the lock at once, where a plain BEGIN would put it off until the first
    // access. Nothing is changed in between, so COMMIT only releases it.
    execRaw(db, QStringLiteral("BEGIN EXCLUSIVE"));
    execRaw(db, QStringLiteral("COMMIT"));
    sqlite3_close_v2(db);
}

void backupRaw(const QString& from, const QString& to)
{
    QFile::remove(to);
    sqlite3* src = openRaw(from, SQLITE_OPEN_READONLY);
    sqlite3* dst = openRaw(to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
    // -1 copies all the pages in one call, which ends with SQLITE_DONE rather than SQLITE_OK. When
    // the backup cannot be set up, b is null and the error is kept on the destination connection.
    const int rc = b ? sqlite3_backup_step(b, -1) : sqlite3_errcode(dst);
    if (b) sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) {
        std::fprintf(stderr, "backup of %s failed: %d %s\n", qPrintable(from), rc, sqlite3_errmsg(dst));
        std::exit(1);
    }
    sqlite3_close_v2(dst);
    sqlite3_close_v2(src);
}

void replaceRaw(const QString& from, const QString& to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) std::exit(1);
}

void compactReference(const QString& path)
{
    lockTestRaw(path);
    const QString bak = BackupCopyName(path, QStringLiteral("BAK"));
    backupRaw(path, bak + QStringLiteral(".tmp"));
    replaceRaw(bak + QStringLiteral(".tmp"), bak);
    const QString compacted = path + QStringLiteral(".tmp");
    // VACUUM INTO refuses a target that already has content, so a file left by an interrupted run
    // has to go first.
    QFile::remove(compacted);
    sqlite3* db = openRaw(path, SQLITE_OPEN_READWRITE);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "VACUUM INTO ?", -1, &st, nullptr);
    const QByteArray target = QFile::encodeName(compacted);
    sqlite3_bind_text(st, 1, target.constData(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) != SQLITE_DONE) {
        std::fprintf(stderr, "VACUUM INTO failed: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    // The database is replaced only after its compacted copy has passed the check; up to the
    // rename the original stays usable.
    checkRaw(compacted);
    replaceRaw(compacted, path);
}

void backupReference(const QString& path, const QString& thirdFolder)
{
    lockTestRaw(path);
    QDir().mkpath(thirdFolder);
    for (const QString& target :
         {BackupCopyName(path, QStringLiteral("CPY")), BackupCopyName(path, QStringLiteral("BK3")),
          CopyNameIn(thirdFolder, path, QStringLiteral("BK4"))})
        checkedCopyRaw(path, target);
}

void checkedCopyRaw(const QString& from, const QString& to)
{
    const QString temporary = to + QStringLiteral(".tmp");
    backupRaw(from, temporary);
    checkRaw(temporary);
    replaceRaw(temporary, to);
}

void fresh(const QString& base, const QString& work)
{
    // All plain files beside work go, not just work itself, so copies from an earlier round cannot
    // affect the next. base must therefore lie in another folder. QFile::copy does not overwrite,
    // so the old work file must be gone too.
    const QString folder = QFileInfo(work).absolutePath();
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        QFile::remove(folder + QLatin1Char('/') + name);
    if (!QFile::copy(base, work)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(base));
        std::exit(1);
    }
}

void ExecuteInOneTransaction(const QString& path, const QStringList& statements)
{
    sqlite3* db = openRaw(path, SQLITE_OPEN_READWRITE);
    // One transaction means one commit for the whole list; a failing statement exits before
    // COMMIT, so none of the changes are kept.
    execRaw(db, QStringLiteral("BEGIN"));
    for (const QString& sql : statements)
        execRaw(db, sql);
    execRaw(db, QStringLiteral("COMMIT"));
    sqlite3_close_v2(db);
}

} // namespace bench::reference
