// mirvo-bench maintenance: compaction and backup of a full clinical database, side by side with
// a reference that does the same work with SQLite's own means in the same run.
//
//   compact: lock test, safety copy, compaction into a new file, check of the new file, rename
//            over the database.  Reference: exclusive open and close, backup API copy,
//            VACUUM INTO, the same check, rename.
//   backup:  lock test, three copies each checked before it replaces the older one.
//            Reference: exclusive open and close, three backup-API copies, the same checks,
//            renames.
// The check is the one the program makes of every copy: the engine's integrity check.
//
// The database is the db benchmark's (full: 100,000 pets and 1,000,000 notes); each run works
// on a fresh copy of it.
#include "bench/bench.h"

#include "core/globals.h"
#include "datastore/backup.h"
#include "datastore/compact.h"
#include "platform/sys/copynames.h"
#include "platform/ui/boxes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <functional>
#include <sqlite3.h>

namespace {

// ---- The reference: SQLite's own means ------------------------------------------------------

sqlite3* openRaw(const QString& path, int flags)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        std::exit(1);
    }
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

// The same check as the program's: the engine's consistency check of the whole file.
void checkRaw(const QString& path)
{
    sqlite3* db = openRaw(path, SQLITE_OPEN_READONLY);
    sqlite3_stmt* st = nullptr;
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
    checkRaw(compacted);
    replaceRaw(compacted, path);
}

void backupReference(const QString& path, const QString& thirdFolder)
{
    lockTestRaw(path);
    QDir().mkpath(thirdFolder);
    for (const QString& target :
         {BackupCopyName(path, QStringLiteral("CPY")), BackupCopyName(path, QStringLiteral("BK3")),
          CopyNameIn(thirdFolder, path, QStringLiteral("BK4"))}) {
        const QString temporary = target + QStringLiteral(".tmp");
        backupRaw(path, temporary);
        checkRaw(temporary);
        replaceRaw(temporary, target);
    }
}

// ---- The runs -------------------------------------------------------------------------------

void fresh(const QString& base, const QString& work)
{
    const QString folder = QFileInfo(work).absolutePath();
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        QFile::remove(folder + QLatin1Char('/') + name);
    if (!QFile::copy(base, work)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(base));
        std::exit(1);
    }
}

int runMaintenance(bench::Scale scale)
{
    bench::UnattendedBoxes boxes;
    SetBoxHost(&boxes);
    const QString base = bench::ClinicalDatabase(scale);
    const QString folder =
        QDir::tempPath() + QStringLiteral("/mirvo-bench-maintenance-%1").arg(QCoreApplication::applicationPid());
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + QStringLiteral("/program"));
    QDir().mkpath(folder + QStringLiteral("/documents"));
    qputenv("MIRVO_DOCUMENTS", (folder + QStringLiteral("/documents")).toLocal8Bit());
    const QString work = folder + QStringLiteral("/program/MIRVODAT.MDB");
    const QString thirdFolder = ThirdCopyFolder();
    // Whole-file work is at the mercy of the disk: several rounds, the two sides taking turns
    // at going first, and the best time of each.
    const int rounds = 3;
    const auto measure = [&](const QString& name, const std::function<void()>& ourRun,
                             const std::function<void()>& referenceRun) {
        double ours = 1e300, reference = 1e300;
        for (int r = 0; r < 2 * rounds; ++r) {
            const bool ourTurn = (r % 2 == 0) == (r / 2 % 2 == 0);
            fresh(base, work);
            QDir(thirdFolder).removeRecursively();
            if (ourTurn) {
                ours = std::min(ours, bench::TimeMs(ourRun));
                if (Prog().CancelFlag) std::fprintf(stderr, "%s failed\n", qPrintable(name));
            } else {
                reference = std::min(reference, bench::TimeMs(referenceRun));
            }
        }
        bench::Report(name, ours, reference);
    };
    measure(
        QStringLiteral("compact"), [&] { CompactRepairDbase(work, false); }, [&] { compactReference(work); });
    measure(
        QStringLiteral("backup"), [&] { BackupDbase(work, false); }, [&] { backupReference(work, thirdFolder); });
    QDir(folder).removeRecursively();
    SetBoxHost(nullptr);
    return 0;
}

} // namespace

MIRVO_BENCH_SUBCOMMAND("maintenance", runMaintenance)
