// mirvo-bench startup: the program's start-up up to the main window ready in the pets view
// (login answered at once, databases ensured, both opened, record views bound, first pet and
// count shown), with the clinical database of the db benchmark (full: 100,000 pets and
// 1,000,000 notes) side by side with an empty database, in one run.
//
//   startup: ours = the clinical database, reference = the empty one; ratio = how many times
//            the empty start-up the clinical one takes.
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
    for (int r = 0; r < rounds; ++r) {
        bench::UseProgramFolder(emptyFolder);
        reference = std::min(reference, bench::StartOnce());
        bench::UseProgramFolder(clinicalFolder);
        ours = std::min(ours, bench::StartOnce());
    }
    bench::Report(QStringLiteral("startup"), ours, reference);
    SetWindowRunner(nullptr);
    SetBoxHost(nullptr);
    return 0;
}

} // namespace

MIRVO_BENCH_SUBCOMMAND("startup", runStartup)
