#include "records/maintenancecycle.h"

#include "records/frmhistoria.h"
#include "records/programrun.h"

#include "core/globals.h"
#include "core/windowutils.h"
#include "datastore/frmsetdrives.h"
#include "datastore/frmshowbkp.h"
#include "datastore/frmtools.h"
#include "datastore/schema.h"
#include "datastore/toolshooks.h"
#include "platform/sys/mousepointer.h"
#include "platform/ui/modal.h"

#include <QApplication>
#include <QEventLoop>

namespace {
void bringMainWindowBack()
{
    QCoreApplication::processEvents();
    SetHourglass();
    QCoreApplication::processEvents();
    ProgramState& p = Prog();
    p.HideProgressBar = true;
    p.ProgressText = QStringLiteral("Inicializando...");
    ShowProgressWindow();
    QCoreApplication::processEvents();
    // The load shows the window, closes the progress window and puts the pointer back; a
    // failed load reports and ends the program.
    if (FrmHistoria* window = MainWindow()) window->Form_Load();
}
} // namespace

void RunMaintenanceCycle(const std::function<void()>& maintenance)
{
    SetHourglass();
    Prog().NormalExit = false;
    UnloadAllForms();
    CloseAllDAO();
    try {
        maintenance();
    } catch (...) {
        bringMainWindowBack();
        throw;
    }
    bringMainWindowBack();
}

void RunToolsWindow()
{
    RunMaintenanceCycle([] {
        FrmTools window;
        // The purge and the integrity repair take the window off the screen while they work
        // and ask for it again when done. Hiding it ends its modal run once the operation's
        // click returns; it is then shown again here, so no modal run is nested in another.
        bool showAgain = false;
        ToolsWindow().close = [&] { window.hide(); };
        ToolsWindow().showModal = [&] { showAgain = window.isHidden(); };
        struct Unhook {
            ~Unhook() { ToolsWindow() = {}; }
        } unhook;
        do {
            showAgain = false;
            ShowModal(&window);
        } while (showAgain);
    });
}

void RunBackupWindow()
{
    RunMaintenanceCycle([] {
        ProgramState& p = Prog();
        p.CancelFlag = false;
        {
            FrmSetDrives drives;
            ShowModal(&drives);
        }
        if (p.CancelFlag) { // the drive choice was abandoned
            p.CancelFlag = false;
            return;
        }
        FrmShowBkp backup;
        QEventLoop waitForExit;
        QObject::connect(&backup, &FrmShowBkp::cancelFlagSet, &waitForExit, &QEventLoop::quit);
        backup.Form_Load(); // the whole run
        if (!p.CancelFlag) waitForExit.exec();
        backup.close();
    });
}
