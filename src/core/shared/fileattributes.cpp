/*
 * Tests for files and gives owners back their write permission, resolving names through AppPath
 * first.
 */
#include "core/shared/fileattributes.h"

#include "platform/sys/appfolder.h"

#include <QFileInfo>
#include <unistd.h>

bool FileExists(const QString& path)
{
    if (path.isEmpty()) return false;
    const QFileInfo info(AppPath(path));
    return info.exists() && !info.isDir();
}

void ClearReadOnly(const QString& path)
{
    if (path.isEmpty()) return;
    const QString full = AppPath(path);
    const QFileInfo info(full);
    // isFile follows links, so without the link test the permissions of the link's target would be
    // changed.
    if (info.isSymLink() || !info.isFile()) return;
    if (info.ownerId() != uint(geteuid())) return;
    const QFileDevice::Permissions perms = info.permissions();
    if (!(perms & QFileDevice::WriteOwner)) QFile::setPermissions(full, perms | QFileDevice::WriteOwner);
}
