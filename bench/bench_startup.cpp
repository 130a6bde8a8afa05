// mirvo-bench startup: the program's start-up up to the main window ready in the pets view
// (login answered at once, databases ensured, both opened, record views bound, first pet and
// count shown), with the clinical database of the db benchmark (full: 100,000 pets and
// 1,000,000 notes) side by side with an empty database, in one run.
//
//   startup: ours = the clinical database, reference = the empty one; ratio = how many times
//            the empty start-up the clinical one takes.
//   startup-read-bytes, startup-written-bytes: what one start and its unload read and wrote
//            through the system (/proc/self/io), the clinical folder's against the empty one's.
//   startup-settings-writes: the most writes of the settings file in one timed start and its
//            unload; more than one fails the benchmark.
//
// Each program folder is prepared once, untimed, by a first start: the monthly copies are made
// and the migrations run, so that no timed start stops at a question or copies the whole file.
// The main window is unloaded between starts as the maintenance cycle does (no exit question,
// no exit compaction).
#include "bench/bench.h"

#include "core/globals.h"
#include "records/frmhistoria.h"
#include "records/programrun.h"
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/endprogram.h"
#include "platform/sys/settingsbackend.h"
#include "platform/ui/boxes.h"
#include "platform/ui/modal.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSettings>
#include <cstdio>

namespace {

int runStartup(bench::Scale scale)
{
    bench::UnattendedBoxes boxes(QStringLiteral("No hay registros"));
    bench::ContinuingWindows windows;
    SetBoxHost(&boxes);
    SetWindowRunner(&windows);
    const QString emptyFolder = bench::PreparedProgramFolder(scale, false);
    const QString clinicalFolder = bench::PreparedProgramFolder(scale, true);

    const int rounds = 5;
    double ours = 1e300, reference = 1e300;
    int mostWrites = 0;
    bench::IoBytes oursIo, referenceIo;
    // One start and its unload, with the settings file's writes and the bytes read and written
    // meanwhile.
    const auto start = [&](const QString& folder, bench::IoBytes& io) {
        bench::UseProgramFolder(folder);
        const int before = settings::WriteCount();
        const bench::IoBytes ioBefore = bench::ProcessIo();
        const double ms = bench::StartOnce();
        const bench::IoBytes ioAfter = bench::ProcessIo();
        io = {ioAfter.read - ioBefore.read, ioAfter.written - ioBefore.written};
        mostWrites = std::max(mostWrites, settings::WriteCount() - before);
        return ms;
    };
    for (int r = 0; r < rounds; ++r) {
        reference = std::min(reference, start(emptyFolder, referenceIo));
        ours = std::min(ours, start(clinicalFolder, oursIo));
    }
    bench::Report(QStringLiteral("startup"), ours, reference);
    bench::ReportBytes(QStringLiteral("startup-read-bytes"), oursIo.read, referenceIo.read);
    bench::ReportBytes(QStringLiteral("startup-written-bytes"), oursIo.written, referenceIo.written);
    std::printf("startup-settings-writes %d\n", mostWrites);
    std::fflush(stdout);
    SetWindowRunner(nullptr);
    SetBoxHost(nullptr);
    if (mostWrites > 1) {
        std::fprintf(stderr, "a start wrote the settings file %d times (at most once allowed)\n", mostWrites);
        return 1;
    }
    return 0;
}

} // namespace

MIRVO_BENCH_SUBCOMMAND("startup", runStartup)
