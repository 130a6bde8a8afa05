#pragma once
// Restavo's program-wide state, its own: the two programs share no code beyond the platform
// layers and core/shared.
#include <QString>
#include <functional>

namespace restavo {

struct ToolsState {
    QString MainDbPath;     // the program folder's MIRVODAT.MDB
    QString FarmacosDbPath; // the program folder's FARMACOS.MDB
    bool CancelFlag = false; // set by an operation that failed; read by the next step of a click
    QString MessageText;     // the text of the box being shown
    int LastProgress = 0;    // the percentage last drawn by ShowProgress
};
ToolsState& Tools();
// Back to the state of a program that has just started (tests).
void ResetTools();

// What the engine does to the tools window. The window installs these; unset, they do nothing.
struct RestavoWindowHooks {
    std::function<void()> enableForceButtons; // both "Forzar reparación y compactación"
    std::function<void(int)> showProgress;    // the progress bar's value
};
RestavoWindowHooks& RestavoWindow();

} // namespace restavo
