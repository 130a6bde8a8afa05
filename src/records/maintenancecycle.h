#pragma once
// Database maintenance never runs beside open data. The cycle takes the program down to a
// bare state (every window unloaded, every database object closed, the main window asking
// nothing as it goes), runs the maintenance window, and brings the main window back through
// its load alone: no new login, no database creation.
#include <functional>

// The cycle around one maintenance step. When the step raises, the main window is still
// brought back before the error goes on to the caller.
void RunMaintenanceCycle(const std::function<void()>& maintenance);

// The cycle around the tools window " Herramientas de Mirvo" (frmTools).
void RunToolsWindow();

// The cycle around the folder backup: the drive window modal, then, unless it was abandoned,
// the backup window until "&Salida" (or a failure) sets CancelFlag.
void RunBackupWindow();
