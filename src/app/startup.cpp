#include "app/startup.h"

#include "platform/sys/appfolder.h"
#include "platform/ui/boxes.h"
#include "records/pictures.h"
#include "records/programrun.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {
// The system's locale when it is a Spanish one, else Spanish (Spain).
QLocale programLocale()
{
    const QLocale system = QLocale::system();
    return system.language() == QLocale::Spanish ? system : QLocale(QLocale::Spanish, QLocale::Spain);
}
} // namespace

int RunMirvo(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("MIRVO"));
    QApplication::setApplicationName(QStringLiteral("MIRVO"));
    QApplication::setApplicationDisplayName(QStringLiteral("Mirvo"));
    QLocale::setDefault(programLocale());
    QTranslator qtSpanish;
    if (qtSpanish.load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtSpanish);
    // The program's emblem: the windows' icon and the progress window's picture.
    QApplication::setWindowIcon(PictureIcon(QStringLiteral("progress")));
    SetDefaultBoxTitle(QStringLiteral("Mirvo"));
    AppFolder();
    return RunMirvoProgram();
}
