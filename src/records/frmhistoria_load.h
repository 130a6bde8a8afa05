#pragma once
// The main window's state around its load (frmhistoria_load.cpp) and its resizing.
#include <QString>

struct HistoriaLoadState {
    // True from the start of the program's run and of each load to the end of the load:
    // resizing is ignored meanwhile.
    bool Loading = false;
    // The window's height at the end of the load, and the current height over it (1 after the
    // load); the note editor's enlarge and shrink commands scale with it.
    int LoadHeight = 0;
    double HeightRatio = 1;
    // The monthly copy of the database being opened.
    QString CopyFileName;
    // Characters the window's text boxes drop as they are typed ("|" after the load).
    QString RefusedKeys;
};
