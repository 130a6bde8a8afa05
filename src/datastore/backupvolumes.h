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
    bool readOnly = false; // mounted read-only (a card with its lock on): it takes no backup
    // "mount point  [label]", and "  (solo lectura)" after a read-only one, as the drive list shows it.
    QString displayText() const;
};

// The volumes mounted now: removable media (under /media/<user> and /run/media/<user>)
// first, then every other ready real file system but the system's root, read-only ones
// included (the drive window tells why they take no backup). Tests replace the source.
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
// Where the copy of source onto the volume mounted at targetMount lands once resolved: apart
// from source, onto source itself or inside it ("/" as target of a program folder on its own
// volume, say), or back onto source through a link the volume holds.
enum class CopyPlace { Apart, OntoItself, LinkBack };
CopyPlace CopyPlaceOf(const QString& source, const QString& targetMount);
// Why a backup is refused for a place other than Apart, as the drive window says it.
QString CopyPlaceRefusal(CopyPlace place);
