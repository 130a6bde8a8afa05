#include "app/startup.h"

#include "platform/sys/appfolder.h"
#include "platform/ui/boxes.h"

#include <QApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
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
    SetDefaultBoxTitle(QStringLiteral("Mirvo"));
    AppFolder();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Mirvo"));
    window.setCentralWidget(new QLabel(QStringLiteral("Mirvo"), &window));
    window.resize(800, 600);
    window.show();
    return app.exec();
}
