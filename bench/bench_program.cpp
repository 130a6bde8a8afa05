// The program started and stopped by the benchmarks, on program folders prepared once.
#include "bench/bench.h"

#include "core/globals.h"
#include "platform/db/dao.h"
#include "platform/sys/appfolder.h"
#include "platform/sys/endprogram.h"
#include "records/frmhistoria.h"
#include "records/programrun.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSettings>
#include <cstdio>

namespace bench {

int ContinuingWindows::runModal(QDialog* dialog)
{
    // The dialog is never executed, so no modal loop waits for a user. A dialog without a cmdCP
    // button just returns the result it already holds.
    if (auto* next = dialog->findChild<QPushButton*>(QStringLiteral("cmdCP"))) next->click();
    return dialog->result();
}

void ContinuingWindows::showModeless(QWidget* window) { window->show(); }

// Points the environment and QSettings at the folder. QSettings::setPath affects only objects
// created afterwards, so this has to run before the program opens its settings.
void UseProgramFolder(const QString& folder)
{
    QDir().mkpath(folder + QStringLiteral("/home"));
    QDir().mkpath(folder + QStringLiteral("/settings"));
    QDir().mkpath(folder + QStringLiteral("/documents"));
    qputenv("MIRVO_HOME", (folder + QStringLiteral("/home")).toLocal8Bit());
    qputenv("MIRVO_DOCUMENTS", (folder + QStringLiteral("/documents")).toLocal8Bit());
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QCoreApplication::setOrganizationName(QStringLiteral("MIRVO"));
    QCoreApplication::setApplicationName(QStringLiteral("MIRVO"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder + QStringLiteral("/settings"));
    ResetAppFolder();
}

// Tears down any earlier run first, so it can be called repeatedly in one process. A start that
// does not reach Running ends the whole process with status 1.
void StartProgram()
{
    DestroyMainWindow();
    dao::CloseAllDatabases();
    ResetProgramState();
    ResetProgramEnded();
    const StartResult result = FormInitialize();
    // Events queued during start-up are handled here, so StartOnce counts them in its time.
    QCoreApplication::processEvents();
    if (result != StartResult::Running) {
        std::fprintf(stderr, "the start-up did not reach the main window\n");
        std::exit(1);
    }
}

void StopProgram()
{
    Prog().NormalExit = false;
    if (MainWindow()) MainWindow()->close();
    DestroyMainWindow();
    dao::CloseAllDatabases();
}

// Only the start is timed; the stop runs after the clock has been read.
double StartOnce()
{
    const double ms = TimeMs(StartProgram);
    StopProgram();
    return ms;
}

QString PreparedProgramFolder(Scale scale, bool clinical)
{
    if (clinical) return PreparedProgramFolder(scale, QStringLiteral("clinical"), {});
    return PreparedProgramFolder(scale, QStringLiteral("empty"), {});
}

// The folder is keyed by scale and name, e.g. mirvo-bench-startup-full/clinical in the temp
// directory. Any name but "empty" gets the clinical database. adjust runs only while the folder is
// being prepared, so a changed adjust has no effect on a folder that already has its marker.
QString PreparedProgramFolder(Scale scale, const QString& name, const std::function<void(const QString&)>& adjust)
{
    const bool full = scale == Scale::Full;
    const bool clinical = name != QLatin1String("empty");
    const QString folder =
        QDir::tempPath() + QStringLiteral("/mirvo-bench-startup-") + (full ? "full" : "small") + QLatin1Char('/') + name;
    const QString marker = folder + QStringLiteral("/prepared");
    UseProgramFolder(folder);
    if (QFile::exists(marker)) {
        // A folder prepared in another month: its copies stay current.
        for (const char* name : {"MIRVODAT", "FARMACOS"}) {
            const QString base = folder + QStringLiteral("/home/") + QLatin1String(name);
            QFile copy(base + QStringLiteral(".CPY"));
            // setFileTime works only on an open file.
            if (copy.open(QIODevice::ReadWrite))
                copy.setFileTime(QFileInfo(base + QStringLiteral(".MDB")).lastModified(),
                                 QFileDevice::FileModificationTime);
        }
        return folder;
    }
    // No marker means a new or half-prepared folder. Removing it also deletes the subfolders made
    // just above, hence the second UseProgramFolder.
    QDir(folder).removeRecursively();
    UseProgramFolder(folder);
    if (clinical) {
        const QString database = ClinicalDatabase(scale);
        std::fprintf(stderr, "copying %s ...\n", qPrintable(database));
        if (!QFile::copy(database, folder + QStringLiteral("/home/MIRVODAT.MDB"))) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(database));
            std::exit(1);
        }
        if (adjust) adjust(folder + QStringLiteral("/home/MIRVODAT.MDB"));
    }
    std::fprintf(stderr, "first start in %s ...\n", qPrintable(folder));
    StartOnce();
    // Written last: an exit during the copy or the first start leaves no marker, and the next call
    // prepares the folder from scratch.
    QFile done(marker);
    done.open(QIODevice::WriteOnly);
    return folder;
}

} // namespace bench
