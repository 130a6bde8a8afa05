#include "restavo/restavoapp.h"

#include "platform/sys/appfolder.h"
#include "platform/ui/appsetup.h"
#include "platform/ui/boxes.h"
#include "restavo/frmtools.h"

#include <QApplication>

int RunRestavo(int argc, char** argv)
{
    QApplication app(argc, argv);
    SetUpSpanishApplication();
    SetDefaultBoxTitle(QStringLiteral("Restavo"));
    AppFolder();
    restavo::FrmTools window;
    window.show();
    window.load();
    return app.exec();
}
