/*
 * Creates the QApplication first, then configures it, calls AppFolder with its result unused, and
 * returns the result of RunMirvoProgram as the exit code.
 */
#include "app/startup.h"

#include "platform/sys/appfolder.h"
#include "records/programrun.h"

#include <QApplication>

int RunMirvo(int argc, char** argv)
{
    QApplication app(argc, argv);
    ConfigureProgramApplication();
    AppFolder();
    return RunMirvoProgram();
}
