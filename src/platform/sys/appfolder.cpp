#include "platform/sys/appfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString& cachedFolder()
{
    static QString folder;
    return folder;
}

QString withSlash(QString path)
{
    path = QDir::cleanPath(QDir(path).absolutePath());
    if (!path.endsWith('/')) path += '/';
    return path;
}

QString findFolder()
{
    const QByteArray home = qgetenv("MIRVO_HOME");
    if (!home.isEmpty()) return withSlash(QString::fromLocal8Bit(home));
    const QString exeDir = QCoreApplication::applicationDirPath();
    if (!exeDir.isEmpty() && QFileInfo(exeDir).isWritable()) return withSlash(exeDir);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QDir().mkpath(data);
    return withSlash(data);
}
} // namespace

QString AppFolder()
{
    QString& folder = cachedFolder();
    if (folder.isEmpty()) folder = findFolder();
    return folder;
}

QString AppPath(const QString& name)
{
    if (QDir::isAbsolutePath(name)) return name;
    return AppFolder() + name;
}

void ResetAppFolder() { cachedFolder().clear(); }
