// mirvo-bench restavo: Restavo's compaction, backup, restore and integrity check of a full
// clinical database, side by side with a reference doing the same work with SQLite's own means
// in the same run.
//
//   compact:   Restavo's compaction (open test and hold, safety copy, compaction into a new
//              file, its check, rename). Reference: exclusive transaction, backup-API safety
//              copy, VACUUM INTO, the same check, rename.
//   backup:    the open test and the checked CPY. Reference: exclusive transaction, a checked
//              backup-API copy.
//   restore:   the open test, the CPY's check, the BK2, the checked database, the checked new
//              CPY. Reference: the same copies through the backup API, with the same checks.
//   integrity: the three passes over pets and notes through recordsets in one transaction.
//              Reference: the same deletions and time rewrites as DELETE and UPDATE statements
//              in one transaction.
// Each run works on a fresh copy of the db benchmark's database.
#include "bench/bench.h"
#include "bench/reference.h"

#include "platform/sys/copynames.h"
#include "platform/ui/boxes.h"
#include "restavo/engine.h"
#include "restavo/integrity.h"
#include "restavo/toolsstate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <functional>

namespace {
using namespace bench::reference;

void restoreReference(const QString& path)
{
    lockTestRaw(path);
    const QString cpy = BackupCopyName(path, QStringLiteral("CPY"));
    const QString bk2 = BackupCopyName(path, QStringLiteral("BK2"));
    checkRaw(cpy);
    backupRaw(path, bk2 + QStringLiteral(".tmp"));
    replaceRaw(bk2 + QStringLiteral(".tmp"), bk2);
    checkedCopyRaw(cpy, path);
    checkedCopyRaw(bk2, cpy);
}

void integrityReference(const QString& path)
{
    ExecuteInOneTransaction(
        path, {QStringLiteral("DELETE FROM Identificacion WHERE Mascotas IS NULL OR Mascotas = ''"),
               QStringLiteral("DELETE FROM Historias WHERE IDPac IS NULL"),
               QStringLiteral("DELETE FROM Historias WHERE IDPac = 0"),
               QStringLiteral("UPDATE Historias SET HoraDeLaHistoria = '0' || HoraDeLaHistoria "
                              "WHERE HoraDeLaHistoria GLOB '[0-9]:[0-9][0-9]'"),
               QStringLiteral("DELETE FROM Historias WHERE length(Historia) > %1").arg(restavo::MaxNoteLength)});
}

int runRestavo(bench::Scale scale)
{
    bench::UnattendedBoxes boxes(QStringLiteral("Restaurando: "));
    SetBoxHost(&boxes);
    SetDefaultBoxTitle(QStringLiteral("Restavo"));
    const QString base = bench::ClinicalDatabase(scale);
    const QString folder =
        QDir::tempPath() + QStringLiteral("/mirvo-bench-restavo-%1").arg(QCoreApplication::applicationPid());
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const QString work = folder + QStringLiteral("/MIRVODAT.MDB");
    const QString cpy = BackupCopyName(work, QStringLiteral("CPY"));
    restavo::Tools().MainDbPath = work;
    // Whole-file work is at the mercy of the disk: several rounds, the two sides taking turns
    // at going first, and the best time of each.
    const int rounds = 3;
    const auto measure = [&](const QString& name, bool withBackup, const std::function<void()>& ourRun,
                             const std::function<void()>& referenceRun) {
        double ours = 1e300, reference = 1e300;
        for (int r = 0; r < 2 * rounds; ++r) {
            const bool ourTurn = (r % 2 == 0) == (r / 2 % 2 == 0);
            fresh(base, work);
            if (withBackup && !QFile::copy(base, cpy)) std::exit(1);
            restavo::Tools().CancelFlag = false;
            if (ourTurn) {
                ours = std::min(ours, bench::TimeMs(ourRun));
                if (restavo::Tools().CancelFlag) std::fprintf(stderr, "%s failed\n", qPrintable(name));
            } else {
                reference = std::min(reference, bench::TimeMs(referenceRun));
            }
        }
        bench::Report(name, ours, reference);
    };
    measure(
        QStringLiteral("compact"), false, [&] { restavo::CompactRepairDbase(work, false, false); },
        [&] { compactReference(work); });
    measure(
        QStringLiteral("backup"), false, [&] { restavo::BackupDbase(work, false); },
        [&] {
            lockTestRaw(work);
            checkedCopyRaw(work, cpy);
        });
    measure(
        QStringLiteral("restore"), true, [&] { restavo::RestoreDbase(work, false); }, [&] { restoreReference(work); });
    measure(
        QStringLiteral("integrity"), false, [&] { restavo::CheckDbIntegrity(false); },
        [&] { integrityReference(work); });
    QDir(folder).removeRecursively();
    SetBoxHost(nullptr);
    return 0;
}

} // namespace

MIRVO_BENCH_SUBCOMMAND("restavo", runRestavo)
