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
#include "bench/reference.h"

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

namespace {
using namespace bench::reference;

// ---- The runs -------------------------------------------------------------------------------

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
