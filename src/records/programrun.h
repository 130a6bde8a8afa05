#pragma once
// The program's run: the start-up (program folder, library checks, folders, options, login,
// databases, the main window's load), the main window in use, and the termination (exit
// compaction, exit copy, closing message).
#include <QString>
#include <exception>
#include <functional>

class FrmHistoria;
class VbError;

enum class StartResult {
    Running, // the main window is in use
    Failed,  // the start-up or the load failed and reported it; the termination still runs
    Ended,   // the program was ended at once (login): nothing more runs
};

// The start-up, once per run. Creates the main window object and loads it.
StartResult FormInitialize();
// The message of a failed start-up or load (the general one), closed by the error's number and
// description.
QString StartFailureText(const VbError& error);
// The termination, once, when the program ends after the main window was unloaded.
void FormTerminate();
// The main window object (nullptr before the start-up).
FrmHistoria* MainWindow();
// Destroys the main window object (tests, between runs).
void DestroyMainWindow();
// The whole run: start-up, event loop, termination. Returns the exit code.
int RunMirvoProgram();
// The application-wide settings of the program, made once after the application object: the
// set-up shared with Restavo, the emblem and the boxes' default title. No display name is set,
// so that the desktop shows every title exactly as the window gives it.
void ConfigureProgramApplication();

// The library checks of the start-up ask this whether a library is present ("zlib",
// "jpeg"); tests replace it. nullptr: back to the real checks.
void SetLibraryCheckForTests(std::function<bool(const QString&)> check);
bool LibraryPresent(const QString& name);
