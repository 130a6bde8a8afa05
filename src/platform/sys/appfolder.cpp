/*
 * Finds the program folder and resolves bare names against it. AppPath goes through AppFolder,
 * which has the folder worked out on first use and keeps it until ResetAppFolder clears it.
 */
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
    // cleanPath drops a trailing slash except for the root: "/opt/x/" becomes "/opt/x" and gets it
    // back, while "/" stays as it is.
    if (!path.endsWith('/')) path += '/';
    return path;
}

QString findFolder()
{
    return ProgramFolderFrom(qEnvironmentVariable("MIRVO_HOME"), QCoreApplication::applicationDirPath(),
                             QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
}
} // namespace

QString ProgramFolderFrom(const QString& home, const QString& exeDir, const QString& dataDir)
{
    if (!home.isEmpty()) {
        QDir().mkpath(home);
        return withSlash(home);
    }
    const QFileInfo exe(exeDir);
    if (!exeDir.isEmpty() && exe.isDir() && exe.isWritable()) return withSlash(exeDir);
    QDir().mkpath(dataDir);
    return withSlash(dataDir);
}

QString AppFolder()
{
    QString& folder = cachedFolder();
    // Empty means not yet looked for; withSlash never gives an empty string, so the search is not
    // repeated.
    if (folder.isEmpty()) folder = findFolder();
    return folder;
}

QString AppPath(const QString& name)
{
    if (QDir::isAbsolutePath(name)) return name;
    return AppFolder() + name;
}

void ResetAppFolder() { cachedFolder().clear(); }
