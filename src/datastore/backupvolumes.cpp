/*
 * Lists the mounted volumes that may receive a backup and decides where a copy placed on one of
 * them would really land. MountedVolumes asks the replaceable source if one is set, otherwise it
 * filters and orders what Qt reports. The lookups compare mount points as plain text, so they rely
 * on both sides having the form CleanMountPoint gives. CopyPlaceOf instead resolves links on disk,
 * and its answer selects the text of CopyPlaceRefusal.
 */
#include "datastore/backupvolumes.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <sys/stat.h>

namespace {
// Built on first use, so it can be called during static initialisation too; while the function it
// holds is empty, MountedVolumes reads the system's volumes.
std::function<QList<BackupVolume>()>& volumeSource()
{
    static std::function<QList<BackupVolume>()> source;
    return source;
}

bool pseudoFileSystem(const QByteArray& type)
{
    static const QList<QByteArray> pseudo = {"proc",   "sysfs",    "tmpfs",  "devtmpfs", "overlay", "squashfs",
                                             "autofs", "devpts",   "cgroup", "cgroup2",  "mqueue",  "debugfs",
                                             "tracefs", "securityfs", "pstore", "bpf",   "configfs", "fusectl",
                                             "hugetlbfs", "ramfs", "binfmt_misc", "efivarfs", "nsfs"};
    return pseudo.contains(type);
}

bool removableMount(const QString& mountPoint)
{
    const QString user = qEnvironmentVariable("USER");
    // Without a user name, anything below /media/ counts as removable. With USER=ana,
    // /media/ana/STICK does but /media/ana2/STICK does not, because the pattern ends in a slash.
    if (user.isEmpty()) return mountPoint.startsWith(QLatin1String("/media/"));
    return mountPoint.startsWith(QStringLiteral("/media/%1/").arg(user)) ||
           mountPoint.startsWith(QStringLiteral("/run/media/%1/").arg(user));
}

QList<BackupVolume> systemVolumes()
{
    QList<BackupVolume> removable, others;
    for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
        if (!storage.isValid() || !storage.isReady()) continue;
        if (pseudoFileSystem(storage.fileSystemType())) continue;
        const QString mountPoint = CleanMountPoint(storage.rootPath());
        // The system's own volume takes no backup; nor do the snap packages.
        if (mountPoint == QLatin1String("/") || mountPoint.startsWith(QLatin1String("/snap/"))) continue;
        BackupVolume volume{mountPoint, storage.name(), QString::fromLocal8Bit(storage.device()), storage.isReadOnly()};
        (removableMount(mountPoint) ? removable : others).append(volume);
    }
    return removable + others;
}
} // namespace

QString BackupVolume::displayText() const
{
    const QString named = label.isEmpty() ? mountPoint : mountPoint + QStringLiteral("  [") + label + QLatin1Char(']');
    return readOnly ? named + QStringLiteral("  (solo lectura)") : named;
}

QList<BackupVolume> MountedVolumes() { return volumeSource() ? volumeSource()() : systemVolumes(); }

void SetVolumeSource(std::function<QList<BackupVolume>()> source) { volumeSource() = std::move(source); }

QString CleanMountPoint(const QString& path)
{
    QString clean = QDir::cleanPath(path);
    return clean.isEmpty() ? QStringLiteral("/") : clean;
}

const BackupVolume* FindMountedVolume(const QList<BackupVolume>& volumes, const QString& path)
{
    // CleanMountPoint turns an empty path into "/", which would then match a root volume in the
    // list.
    if (path.isEmpty()) return nullptr;
    const QString wanted = CleanMountPoint(path);
    for (const BackupVolume& volume : volumes)
        if (volume.mountPoint == wanted) return &volume;
    return nullptr;
}

const BackupVolume* VolumeHolding(const QList<BackupVolume>& volumes, const QString& path)
{
    const QString clean = CleanMountPoint(path);
    const BackupVolume* best = nullptr;
    for (const BackupVolume& volume : volumes) {
        const QString& mount = volume.mountPoint;
        // The added slash keeps /media/a from claiming /media/ab/file. Root needs its own test,
        // since adding a slash to it would give "//".
        const bool above = mount == QLatin1String("/") || clean == mount ||
                           clean.startsWith(mount + QLatin1Char('/'));
        if (above && (!best || mount.size() > best->mountPoint.size())) best = &volume;
    }
    return best;
}

bool SameVolume(const BackupVolume& a, const BackupVolume& b)
{
    // Two unknown (empty) devices do not count as the same one.
    return a.mountPoint == b.mountPoint || (!a.device.isEmpty() && a.device == b.device);
}

unsigned long long DeviceOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (unsigned long long)st.st_dev : 0;
}

namespace {
// path with every link and "." or ".." resolved, also where its last parts do not exist yet.
QString resolvedPath(const QString& path)
{
    QString existing = QDir::cleanPath(path);
    QString rest;
    // Moves missing trailing parts into rest until something exists: with only /media/x present,
    // /media/x/a/b leaves existing as /media/x and rest as /a/b. The stop at "/" guarantees an
    // end.
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/")) {
        const int slash = existing.lastIndexOf(QLatin1Char('/'));
        rest = existing.mid(slash) + rest;
        existing = slash > 0 ? existing.left(slash) : QStringLiteral("/");
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    return QDir::cleanPath((canonical.isEmpty() ? existing : canonical) + rest);
}
} // namespace

CopyPlace CopyPlaceOf(const QString& source, const QString& targetMount)
{
    const auto within = [](const QString& path, const QString& folder) {
        return path == folder || path.startsWith(folder + QLatin1Char('/'));
    };
    const QString from = resolvedPath(source);
    // The within test would look for a "//" prefix here and miss, although every target lies
    // inside the root.
    if (from == QLatin1String("/")) return CopyPlace::OntoItself;
    // The volume's own place first (a link to the root, a volume mounted inside the program
    // folder), then what the folders on it lead to.
    const QString mount = resolvedPath(targetMount);
    // The full source path is repeated below the mount: /opt/app onto /media/x gives
    // /media/x/opt/app. A root mount adds nothing, so the copy equals the source and is refused as
    // OntoItself.
    const QString copy = QDir::cleanPath((mount == QLatin1String("/") ? QString() : mount) + from);
    if (within(copy, from)) return CopyPlace::OntoItself;
    // Resolving the joined path exposes links on the volume: if /media/x/opt links to /opt, the
    // copy resolves to /opt/app and the result is LinkBack.
    return within(resolvedPath(copy), from) ? CopyPlace::LinkBack : CopyPlace::Apart;
}

QString CopyPlaceRefusal(CopyPlace place)
{
    const QString crLf = QStringLiteral("\r\n");
    switch (place) {
    case CopyPlace::Apart: break;
    case CopyPlace::OntoItself:
        return QStringLiteral("No es posible respaldar dentro del mismo disco donde") + crLf +
               QStringLiteral("se encuentra el programa. Elija otro disco para el respaldo.");
    case CopyPlace::LinkBack:
        return QStringLiteral("El disco de respaldo tiene un enlace que lleva de vuelta a esta computadora:") + crLf +
               QStringLiteral("la copia caería sobre el programa mismo. Elija otro disco para el respaldo.");
    }
    // Apart ends here, with an empty text.
    return QString();
}
