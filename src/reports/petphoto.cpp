// The pet photograph's file name and the bitmap-to-JPEG conversion.
#include "reports/petphoto.h"

#include "platform/sys/workfiles.h"
#include "platform/ui/picturebox.h"
#include "platform/sys/vberror.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>
#include <cstdio>
#include <memory>

#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QScopeGuard>

#include <fcntl.h>

namespace {
// Passes what is written on to a file and has the system start putting each stretch of it on
// disk as soon as it is written: the flush that ends the writing then waits for the last
// stretch only, not for the whole file (a photo is several megabytes).
class EarlyWriteback : public QIODevice {
public:
    explicit EarlyWriteback(QFileDevice& file) : m_file(file) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        const qint64 written = m_file.write(data, size);
        if (written > 0) m_unstarted += written;
        if (m_unstarted >= Stretch && m_file.flush()) {
            ::sync_file_range(m_file.handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
            m_unstarted = 0;
        }
        return written;
    }

private:
    static constexpr qint64 Stretch = 256 * 1024;
    QFileDevice& m_file;
    qint64 m_unstarted = 0;
};

std::function<int(const QImage&, const QString&, int)>& conversionForTests()
{
    static std::function<int(const QImage&, const QString&, int)> f;
    return f;
}
} // namespace

void SetBmpToJpgForTests(std::function<int(const QImage&, const QString&, int)> conversion)
{
    conversionForTests() = std::move(conversion);
}

int BMPToJPG(const QImage& picture, const QString& destination, int quality)
{
    if (conversionForTests()) return conversionForTests()(picture, destination, quality);
    if (picture.isNull()) return 1;
    const QImage image = OpaquePicture(picture);
    // Written whole or not at all: a failed write leaves the old file of that name as it was.
    QSaveFile file(destination);
    if (!file.open(QIODevice::WriteOnly)) return 2;
    EarlyWriteback output(file);
    QImageWriter writer(&output, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image)) {
        file.cancelWriting();
        return 2;
    }
    return file.commit() ? 0 : 2;
}

QString PetPhotoFileName(const QString& owner, const QString& petNumber)
{
    return SafeOwnerName(owner) + QStringLiteral("@") + petNumber + QStringLiteral(".jpg");
}

namespace {
QHash<QString, std::shared_ptr<workfiles::HeldFile>>& heldPhotos()
{
    static QHash<QString, std::shared_ptr<workfiles::HeldFile>> held;
    return held;
}
const qsizetype kPendingTail = QStringLiteral(".XXXXXX.part").size();

void releasePhoto(const QString& pending)
{
    if (heldPhotos().remove(pending)) QFile::remove(workfiles::LockName(pending));
}
} // namespace

QString MakePendingPhoto(const QString& finalPath)
{
    QTemporaryFile reserved(workfiles::PendingPictureTemplate(finalPath));
    reserved.setAutoRemove(false);
    if (!reserved.open()) return QString();
    // Readable at every workstation, as the photo it becomes.
    reserved.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                            QFileDevice::ReadOther);
    const QString pending = reserved.fileName();
    reserved.close();
    // The conversion writes the photo anew under that name: the hold is a lock file beside it.
    std::shared_ptr<workfiles::HeldFile> held = workfiles::HeldFile::Take(workfiles::LockName(pending), true);
    if (!held) {
        QFile::remove(pending);
        return QString();
    }
    heldPhotos().insert(pending, held);
    return pending;
}

QString FinalPhotoPath(const QString& pending) { return pending.chopped(kPendingTail); }

void CommitPendingPhoto(const QString& pending, const QString& finalPath)
{
    const auto release = qScopeGuard([&] { releasePhoto(pending); });
    if (std::rename(QFile::encodeName(pending).constData(), QFile::encodeName(finalPath).constData()) != 0) {
        QFile::remove(pending);
        RaiseVbError(75, QStringLiteral("Error de acceso a la ruta o el archivo"));
    }
}

void DropPendingPhoto(const QString& pending)
{
    if (pending.isEmpty()) return;
    QFile::remove(pending);
    releasePhoto(pending);
}

void SettlePetPhotos(const dao::DatabasePtr& db, const QString& folder)
{
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden)) {
        const QString pending = dir.filePath(name);
        if (heldPhotos().contains(pending) || workfiles::IsHeld(workfiles::LockName(pending))) continue;
        const QString finalName = QFileInfo(FinalPhotoPath(pending)).fileName();
        const dao::RecordsetPtr rs = db->OpenRecordset(QStringLiteral("SELECT IDPac FROM Identificacion WHERE Foto = ?"),
                                                       dao::dbOpenSnapshot, 0, {finalName});
        const bool named = rs->HasCurrent();
        rs->Close();
        if (named)
            std::rename(QFile::encodeName(pending).constData(), QFile::encodeName(FinalPhotoPath(pending)).constData());
        else
            QFile::remove(pending);
        QFile::remove(workfiles::LockName(pending));
    }
    // Locks of photos that are gone.
    for (const QString& name : dir.entryList({QStringLiteral("*.part.lck")}, QDir::Files | QDir::Hidden)) {
        const QString lock = dir.filePath(name);
        if (!QFileInfo::exists(lock.chopped(4)) && !workfiles::IsHeld(lock)) QFile::remove(lock);
    }
}
