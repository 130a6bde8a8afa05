// mirvo-bench exit: the work of the program's end on the clinical database of the db benchmark
// (full: 1.5 GB), as a second exit meets it (the last exit's copy in "Respaldo QZ"): the silent
// compaction with its safety copy, then the exit copies (the last exit's copy kept as BK4, the
// database copied), side by side with VACUUM INTO a new file renamed over the database plus a
// plain copy of the file.
//
//   exit:                ours = the program's end (FormTerminate), reference = the above.
//   exit-read-bytes,
//   exit-written-bytes:  what each side read and wrote through the system (/proc/self/io).
// Each run starts from fresh copies and checks that it did the whole work: the compaction went
// through, the safety copy and both exit copies are there, the new exit copy is the database.
#include "bench/bench.h"
#include "bench/reference.h"

#include "core/globals.h"
#include "platform/sys/appfolder.h"
#include "records/programrun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <sqlite3.h>

namespace {
using namespace bench::reference;

[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::exit(1);
}

bool sameBytes(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size()) return false;
    while (!fa.atEnd())
        if (fa.read(8 << 20) != fb.read(8 << 20)) return false;
    return true;
}

void vacuumInto(const QString& path, const QString& target)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "VACUUM INTO ?", -1, &st, nullptr);
    const QByteArray name = QFile::encodeName(target);
    sqlite3_bind_text(st, 1, name.constData(), -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
    if (rc != SQLITE_DONE) fail(QStringLiteral("VACUUM INTO failed"));
}

int runExit(bench::Scale scale)
{
    bench::UnattendedBoxes boxes(QStringLiteral("Siempre que cierre"));
    SetBoxHost(&boxes);
    const QString base = bench::ClinicalDatabase(scale);
    const QString folder = QDir::tempPath() + QStringLiteral("/mirvo-bench-exit");
    QDir(folder).removeRecursively();
    bench::UseProgramFolder(folder);
    const QString home = AppFolder();
    const QString database = home + QStringLiteral("MIRVODAT.MDB");
    const QString exitFolder = home + QStringLiteral("Respaldo QZ");
    const QString lastCopy = exitFolder + QStringLiteral("/MIRVODAT.MDB");
    QDir().mkpath(exitFolder);
    // The database and the last exit's copy of it, as a second exit finds them.
    const auto prepare = [&] {
        fresh(base, database);
        for (const QString& name : QDir(exitFolder).entryList(QDir::Files))
            QFile::remove(exitFolder + QLatin1Char('/') + name);
        if (!QFile::copy(base, lastCopy)) fail(QStringLiteral("cannot copy the last exit's copy"));
    };
    const auto ours = [&] {
        ResetProgramState();
        Prog().MainDbPath = database;
        FormTerminate();
    };
    const auto oursDone = [&] {
        if (Prog().CancelFlag) fail(QStringLiteral("the exit's compaction did not go through"));
        if (!QFile::exists(home + QStringLiteral("MIRVODAT.BAK"))) fail(QStringLiteral("no safety copy"));
        if (!QFile::exists(exitFolder + QStringLiteral("/MIRVODAT.BK4"))) fail(QStringLiteral("no BK4"));
        if (!sameBytes(database, lastCopy)) fail(QStringLiteral("the exit copy is not the database"));
    };
    const auto reference = [&] {
        const QString compacted = database + QStringLiteral(".vacuum");
        vacuumInto(database, compacted);
        replaceRaw(compacted, database);
        QFile::remove(lastCopy);
        if (!QFile::copy(database, lastCopy)) fail(QStringLiteral("reference copy failed"));
    };
    const int rounds = scale == bench::Scale::Full ? 2 : 3;
    double oursMs = 1e300, referenceMs = 1e300;
    bench::IoBytes oursIo, referenceIo;
    const auto run = [](const std::function<void()>& side, bench::IoBytes& io) {
        const bench::IoBytes before = bench::ProcessIo();
        const double ms = bench::TimeMs(side);
        const bench::IoBytes after = bench::ProcessIo();
        io = {after.read - before.read, after.written - before.written};
        return ms;
    };
    for (int r = 0; r < 2 * rounds; ++r) {
        prepare();
        if (r % 2 == 0) {
            oursMs = std::min(oursMs, run(ours, oursIo));
            oursDone();
        } else {
            referenceMs = std::min(referenceMs, run(reference, referenceIo));
            if (!sameBytes(database, lastCopy)) fail(QStringLiteral("the reference's copy is not the database"));
        }
    }
    std::fprintf(stderr, "database %lld bytes\n", static_cast<long long>(QFileInfo(database).size()));
    bench::Report(QStringLiteral("exit"), oursMs, referenceMs);
    bench::ReportBytes(QStringLiteral("exit-read-bytes"), oursIo.read, referenceIo.read);
    bench::ReportBytes(QStringLiteral("exit-written-bytes"), oursIo.written, referenceIo.written);
    QDir(folder).removeRecursively();
    SetBoxHost(nullptr);
    return 0;
}

} // namespace

MIRVO_BENCH_SUBCOMMAND("exit", runExit)
