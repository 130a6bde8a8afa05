#pragma once
// The mounted volumes that can take a backup of the program folder. Linux has no drive
// letters: a volume is named by its mount point, which is also the "root" of its copy.
#include <QList>
#include <QString>
#include <functional>

struct BackupVolume {
    QString mountPoint; // absolute, no trailing "/" (except "/" itself)
    QString label;      // the volume's name; may be empty
    QString device;     // what is mounted there; two mount points of one device are one volume
    // "mount point  [label]", as the drive list shows it.
    QString displayText() const;
};

// The volumes mounted now: removable media (under /media/<user> and /run/media/<user>)
// first, then every other ready, writable real file system but the system's root. Tests
// replace the source.
QList<BackupVolume> MountedVolumes();
// nullptr: back to the system's volumes.
void SetVolumeSource(std::function<QList<BackupVolume>()> source);

// The mounted volume whose mount point is exactly path ("/" trimmed), or none.
const BackupVolume* FindMountedVolume(const QList<BackupVolume>& volumes, const QString& path);
// The volume that holds path: the mounted volume with the longest mount point above it.
const BackupVolume* VolumeHolding(const QList<BackupVolume>& volumes, const QString& path);
// Whether two volumes are the same one (same mount point, or the same device).
bool SameVolume(const BackupVolume& a, const BackupVolume& b);
// Mount point without a trailing "/" ("/" stays "/").
QString CleanMountPoint(const QString& path);
// The device that holds path now (0 when path cannot be reached).
unsigned long long DeviceOf(const QString& path);
// Whether the copy of source onto the volume mounted at targetMount, resolved, would be source
// itself or lie inside it ("/" as target of a program folder on its own volume, say).
bool CopyFallsInsideSource(const QString& source, const QString& targetMount);
