#pragma once
// Fault injection helpers for the maintenance tests: a folder nobody can write into (even
// when the tests run as root), and a small file system that fills up.
#include <QDir>
#include <QProcess>
#include <QString>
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

// The temporary files of database operations in folder, with their journals and side files:
// none may be left once an operation ended, whether it succeeded or failed.
inline QStringList temporaryFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.partial"), QStringLiteral("*.partial-*")},
                                  QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace faults
