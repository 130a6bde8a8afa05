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

// The welcome window (no master password) is continued at once; other windows show.
class ContinuingWindows : public WindowRunner {
public:
    int runModal(QDialog* dialog) override
    {
        if (auto* next = dialog->findChild<QPushButton*>(QStringLiteral("cmdCP"))) next->click();
        return dialog->result();
    }
    void showModeless(QWidget* window) override { window->show(); }
};

// Makes folder the program folder, with its own settings store.
void useProgramFolder(const QString& folder)
{
    QDir().mkpath(folder + QStringLiteral("/home"));
    QDir().mkpath(folder + QStringLiteral("/settings"));
    QDir().mkpath(folder + QStringLiteral("/documents"));
    qputenv("MIRVO_HOME", (folder + QStringLiteral("/home")).toLocal8Bit());
    qputenv("MIRVO_DOCUMENTS", (folder + QStringLiteral("/documents")).toLocal8Bit());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder + QStringLiteral("/settings"));
    ResetAppFolder();
}

// One start-up, timed up to the main window ready; then the window is unloaded untimed.
double startOnce()
{
    DestroyMainWindow();
    dao::CloseAllDAO();
    ResetProgramState();
    ResetProgramEnded();
    StartResult result = StartResult::Failed;
    const double ms = bench::TimeMs([&] {
        result = FormInitialize();
        QCoreApplication::processEvents();
    });
    if (result != StartResult::Running) {
        std::fprintf(stderr, "the start-up did not reach the main window\n");
        std::exit(1);
    }
    Prog().NormalExit = false;
    MainWindow()->close();
    DestroyMainWindow();
    dao::CloseAllDAO();
    return ms;
}

// The program folder of one case, prepared once (copies made, migrations run) and reused.
void prepare(const QString& folder, const QString& database)
{
    const QString marker = folder + QStringLiteral("/prepared");
    useProgramFolder(folder);
    if (QFile::exists(marker)) {
        // A folder prepared in another month: its copies stay current.
        for (const char* name : {"MIRVODAT", "FARMACOS"}) {
            const QString base = folder + QStringLiteral("/home/") + QLatin1String(name);
            QFile copy(base + QStringLiteral(".CPY"));
            if (copy.open(QIODevice::ReadWrite))
                copy.setFileTime(QFileInfo(base + QStringLiteral(".MDB")).lastModified(),
                                 QFileDevice::FileModificationTime);
        }
        return;
    }
    QDir(folder).removeRecursively();
    useProgramFolder(folder);
    if (!database.isEmpty()) {
        std::fprintf(stderr, "copying %s ...\n", qPrintable(database));
        if (!QFile::copy(database, folder + QStringLiteral("/home/MIRVODAT.MDB"))) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(database));
            std::exit(1);
        }
    }
    std::fprintf(stderr, "first start in %s ...\n", qPrintable(folder));
    startOnce();
    QFile done(marker);
    done.open(QIODevice::WriteOnly);
}

int runStartup(bench::Scale scale)
{
    bench::UnattendedBoxes boxes(QStringLiteral("No hay registros"));
    ContinuingWindows windows;
    SetBoxHost(&boxes);
    SetWindowRunner(&windows);
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QCoreApplication::setOrganizationName(QStringLiteral("MIRVO"));
    QCoreApplication::setApplicationName(QStringLiteral("MIRVO"));
    const bool full = scale == bench::Scale::Full;
    const QString root = QDir::tempPath() + QStringLiteral("/mirvo-bench-startup-") + (full ? "full" : "small");
    const QString clinical = bench::ClinicalDatabase(scale);
    const QString emptyFolder = root + QStringLiteral("/empty");
    const QString clinicalFolder = root + QStringLiteral("/clinical");
    prepare(emptyFolder, QString());
    prepare(clinicalFolder, clinical);

    const int rounds = 5;
    double ours = 1e300, reference = 1e300;
    for (int r = 0; r < rounds; ++r) {
        useProgramFolder(emptyFolder);
        reference = std::min(reference, startOnce());
        useProgramFolder(clinicalFolder);
        ours = std::min(ours, startOnce());
    }
    bench::Report(QStringLiteral("startup"), ours, reference);
    SetWindowRunner(nullptr);
    SetBoxHost(nullptr);
    return 0;
}

} // namespace

MIRVO_BENCH_SUBCOMMAND("startup", runStartup)
