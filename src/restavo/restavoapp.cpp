/*
 * Builds the QApplication before the window, as Qt requires for widgets, and shows the window
 * before load() runs and the event loop starts.
 */
#include "restavo/restavoapp.h"

#include "platform/sys/appfolder.h"
#include "platform/ui/appsetup.h"
#include "platform/ui/boxes.h"
#include "restavo/frmrestavo.h"

#include <QApplication>

int RunRestavo(int argc, char** argv)
{
    QApplication app(argc, argv);
    SetUpSpanishApplication();
    SetDefaultBoxTitle(QStringLiteral("Restavo"));
    AppFolder();
    restavo::FrmRestavo window;
    window.show();
    window.load();
    return app.exec();
}
