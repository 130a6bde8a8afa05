#include "platform/ui/appsetup.h"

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

void SetUpSpanishApplication()
{
    QApplication::setOrganizationName(QStringLiteral("MIRVO"));
    QApplication::setApplicationName(QStringLiteral("MIRVO"));
    QLocale::setDefault(programLocale());
    static QTranslator qtSpanish;
    if (qtSpanish.load(QLocale(QLocale::Spanish), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtSpanish);
}
