#pragma once
// Fault injection helpers for the maintenance tests: a folder nobody can write into (even
// when the tests run as root), a small file system that fills up, and sticks of several kinds.
#include <QDir>
#include <QProcess>
#include <QString>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace faults {

// Makes a folder (or a file) read-only (true) or writable again (false). As root the permission
// bits do not stop writes, so it is made immutable instead. Returns false when that is not possible.
inline bool setFolderReadOnly(const QString& folder, bool readOnly)
{
    if (::geteuid() == 0) {
        const int rc = QProcess::execute(QStringLiteral("chattr"),
                                         {readOnly ? QStringLiteral("+i") : QStringLiteral("-i"), folder});
        return rc == 0;
    }
    QFile::Permissions p = QFile::ReadOwner | QFile::ExeOwner;
    if (!readOnly) p |= QFile::WriteOwner;
    return QFile::setPermissions(folder, p);
}

// A read-only folder (or file) for the lifetime of the object.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& folder) : m_folder(folder) { m_ok = setFolderReadOnly(folder, true); }
    ~ReadOnlyFolder()
    {
        if (m_ok) setFolderReadOnly(m_folder, false);
    }
    bool ok() const { return m_ok; }

private:
    QString m_folder;
    bool m_ok = false;
};

// A tmpfs of sizeKb mounted on folder for the lifetime of the object (root only).
class SmallDisk {
public:
    SmallDisk(const QString& folder, int sizeKb) : m_folder(folder)
    {
        QDir().mkpath(folder);
        if (::geteuid() != 0) return;
        m_ok = QProcess::execute(QStringLiteral("mount"),
                                 {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                  QStringLiteral("size=%1k").arg(sizeKb), QStringLiteral("tmpfs"), folder}) == 0;
    }
    ~SmallDisk()
    {
        if (m_ok) QProcess::execute(QStringLiteral("umount"), {m_folder});
    }
    bool ok() const { return m_ok; }
    // Fills the file system with a filler file until about bytes are left free.
    bool leaveFree(qint64 bytes)
    {
        struct statvfs st {};
        if (!m_ok || ::statvfs(QFile::encodeName(m_folder).constData(), &st) != 0) return false;
        qint64 fill = qint64(st.f_bavail) * qint64(st.f_frsize) - bytes;
        if (fill < 0) return false;
        QFile filler(m_folder + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
        const QByteArray block(64 * 1024, '\0');
        while (fill > 0) {
            const qint64 n = std::min<qint64>(fill, block.size());
            if (filler.write(block.constData(), n) != n) return false;
            fill -= n;
        }
        return filler.flush();
    }

private:
    QString m_folder;
    bool m_ok = false;
};

// Moves this process's main thread into a mount namespace of its own, once, so that the
// volumes a test mounts are seen by nobody else and go when the process ends (root only).
inline bool privateMounts()
{
    static const bool ok = ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
                           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return ok;
}

// A small volume (a tmpfs of sizeKb) mounted on folder in the private mount namespace; unplug()
// takes it away as a pulled stick goes, leaving the empty folder behind.
class Volume {
public:
    Volume(const QString& folder, int sizeKb) : m_folder(folder)
    {
        QDir().mkpath(folder);
        if (!privateMounts()) return;
        const QByteArray options = "size=" + QByteArray::number(sizeKb) + 'k';
        m_mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~Volume() { unplug(); }
    bool ok() const { return m_mounted; }
    void unplug()
    {
        if (m_mounted) ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
        m_mounted = false;
    }

private:
    QString m_folder;
    bool m_mounted = false;
};

// folder seen read-only (bound read-only over itself) in the private mount namespace, for the
// lifetime of the object (root only): renaming, creating and deleting in it fail as on a
// write-protected volume.
class ReadOnlyBind {
public:
    explicit ReadOnlyBind(const QString& folder) : m_path(QFile::encodeName(QDir::cleanPath(folder)))
    {
        if (!privateMounts() || ::mount(m_path.constData(), m_path.constData(), nullptr, MS_BIND, nullptr) != 0)
            return;
        m_mounted = true;
        m_ok = ::mount(nullptr, m_path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyBind()
    {
        if (m_mounted) ::umount2(m_path.constData(), MNT_DETACH);
    }
    ReadOnlyBind(const ReadOnlyBind&) = delete;
    ReadOnlyBind& operator=(const ReadOnlyBind&) = delete;
    bool ok() const { return m_ok; }

private:
    QByteArray m_path;
    bool m_mounted = false;
    bool m_ok = false;
};

// A stick made on another computer: a file system image (ext4, vfat ...) of sizeMb, loop-mounted
// on folder in the private mount namespace, made with mkfs's further options (as "-N 40", few
// inodes) and mounted with options (as "utf8"). why() tells what kept it from being mounted.
class ImageVolume {
public:
    ImageVolume(const QString& folder, const QString& type, int sizeMb, const QStringList& mkfsOptions = {},
                const QString& mountOptions = {})
        : m_folder(folder)
    {
        QDir().mkpath(folder);
        if (!privateMounts()) {
            m_why = QStringLiteral("no volume can be mounted here (needs root)");
            return;
        }
        m_image = QDir::cleanPath(folder) + QStringLiteral(".img");
        QFile image(m_image);
        if (!image.open(QIODevice::WriteOnly) || !image.resize(qint64(sizeMb) << 20)) {
            m_why = QStringLiteral("no room for the image");
            return;
        }
        image.close();
        const QString mkfs = QStringLiteral("mkfs.") + type;
        QProcess make;
        QStringList arguments = type.startsWith(QLatin1String("ext")) ? QStringList{QStringLiteral("-q"), QStringLiteral("-F")}
                                                                       : QStringList{};
        make.start(mkfs, arguments << mkfsOptions << m_image);
        if (!make.waitForFinished(60000) || make.exitStatus() != QProcess::NormalExit || make.exitCode() != 0) {
            m_why = mkfs + QStringLiteral(" is not at hand");
            return;
        }
        const QString options = mountOptions.isEmpty() ? QStringLiteral("loop") : QStringLiteral("loop,") + mountOptions;
        m_mounted = mountAs(type, options, folder);
        // A kernel without exFAT: its FUSE driver (Debian's exfat-fuse), where it is installed.
        if (!m_mounted && type == QLatin1String("exfat") && mountOptions.isEmpty())
            m_mounted = mountAs(QStringLiteral("exfat-fuse"), options, folder);
    }
    ~ImageVolume()
    {
        unplug();
        if (!m_image.isEmpty()) QFile::remove(m_image);
    }
    bool ok() const { return m_mounted; }
    QString why() const { return m_why; }
    void unplug()
    {
        if (m_mounted) ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
        m_mounted = false;
    }

private:
    bool mountAs(const QString& type, const QString& options, const QString& folder)
    {
        QProcess mount;
        mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), type, QStringLiteral("-o"), options, m_image, folder});
        if (mount.waitForFinished(60000) && mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0)
            return true;
        m_why = QStringLiteral("cannot mount %1 here: %2").arg(type, QString::fromLocal8Bit(mount.readAllStandardError()).trimmed());
        return false;
    }

    QString m_folder;
    QString m_image;
    QString m_why;
    bool m_mounted = false;
};

// The temporary files of database operations in folder, with their journals and side files:
// none may be left once an operation ended, whether it succeeded or failed.
inline QStringList temporaryFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.partial"), QStringLiteral("*.partial-*")},
                                  QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace faults
