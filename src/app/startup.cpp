#include "app/startup.h"

#include "platform/sys/appfolder.h"
#include "platform/ui/appsetup.h"
#include "platform/ui/boxes.h"
#include "records/pictures.h"
#include "records/programrun.h"

#include <QApplication>

int RunMirvo(int argc, char** argv)
{
    QApplication app(argc, argv);
    SetUpSpanishApplication();
    QApplication::setApplicationDisplayName(QStringLiteral("Mirvo"));
    // The program's emblem: the windows' icon and the progress window's picture.
    QApplication::setWindowIcon(PictureIcon(QStringLiteral("progress")));
    SetDefaultBoxTitle(QStringLiteral("Mirvo"));
    AppFolder();
    return RunMirvoProgram();
}
