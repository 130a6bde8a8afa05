// The pet photograph's file name and the bitmap-to-JPEG conversion.
#include "reports/petphoto.h"

#include "platform/sys/workfiles.h"
#include "platform/ui/picturebox.h"
#include "platform/sys/vberror.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <cstdio>
#include <memory>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QScopeGuard>

#include <unistd.h>

namespace {
// The function-local static is built on first use, so the hook works whatever order the program's
// statics are initialised in. While it is empty, BMPToJPG does the real conversion.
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

// Returns 0 when the JPEG is written, 1 for a null picture and 2 when encoding or writing fails. A
// conversion set for tests replaces everything, the null check included.
int BMPToJPG(const QImage& picture, const QString& destination, int quality)
{
    if (conversionForTests()) return conversionForTests()(picture, destination, quality);
    if (picture.isNull()) return 1;
    const QImage image = OpaquePicture(picture);
    // Encoding goes to memory first, so a picture the encoder refuses never touches the
    // destination.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image)) return 2;
    // Written whole and on disk, or removed.
    return workfiles::WriteSyncedFile(destination, jpeg) ? 0 : 2;
}

QString PetPhotoFileName(const QString& owner, const QString& petNumber)
{
    return SafeOwnerName(owner) + QStringLiteral("@") + petNumber + QStringLiteral(".jpg");
}

namespace {
// Keyed by the full path of a pending photo or of one set aside. The entry keeps the lock file
// held until releasePhoto, and tells SettlePetPhotos that the photo is still in use here.
QHash<QString, std::shared_ptr<workfiles::HeldFile>>& heldPhotos()
{
    static QHash<QString, std::shared_ptr<workfiles::HeldFile>> held;
    return held;
}
const qsizetype kPendingTail = QStringLiteral(".XXXXXX.part").size();
const QString kWhole = QStringLiteral("completa\t");

// What the record beside a pending photo says it holds; empty until it was written whole.
QString recordedIdentity(const QString& pending)
{
    QFile record(workfiles::LockName(pending));
    if (!record.open(QIODevice::ReadOnly)) return QString();
    const QString text = QString::fromUtf8(record.readAll());
    // The closing line break proves the record complete: "completa", a tab, "abc" and a line break
    // give "abc", while the same text cut off before the break gives an empty string.
    if (!text.startsWith(kWhole) || !text.endsWith(u'\n')) return QString();
    return text.mid(kWhole.size()).chopped(1);
}

// The lock file is deleted only when this process had the entry, so a second call, or one for
// another process's photo, does nothing.
void releasePhoto(const QString& pending)
{
    if (heldPhotos().remove(pending)) QFile::remove(workfiles::LockName(pending));
}
} // namespace

QString MakePendingPhoto(const QString& finalPath)
{
    QTemporaryFile reserved(workfiles::PendingPictureTemplate(finalPath));
    // The empty file must outlive this object, since it reserves the name until the photo is
    // committed or dropped.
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

// Call it after the conversion and before CommitPendingPhoto: the record describes the content
// found now, and a later change to the file would no longer match it.
bool PendingPhotoWritten(const QString& pending)
{
    const std::shared_ptr<workfiles::HeldFile> held = heldPhotos().value(pending);
    const QString identity = workfiles::ContentIdentity(pending);
    if (!held || identity.isEmpty()) return false;
    const QByteArray line = (kWhole + identity + u'\n').toUtf8();
    // Emptying the record first keeps the tail of a longer old line from surviving. Each step runs
    // only if the one before succeeded, and true means the record has reached the disk.
    return ::ftruncate(held->handle(), 0) == 0 &&
           ::pwrite(held->handle(), line.constData(), size_t(line.size()), 0) == line.size() &&
           ::fdatasync(held->handle()) == 0;
}

void CommitPendingPhoto(const QString& pending, const QString& finalPath)
{
    // Runs on leaving, after the rename or the raise. Released earlier, the pending file could be
    // taken for a leftover by SettlePetPhotos and removed.
    const auto release = qScopeGuard([&] { releasePhoto(pending); });
    if (std::rename(QFile::encodeName(pending).constData(), QFile::encodeName(finalPath).constData()) != 0) {
        QFile::remove(pending);
        RaiseVbError(75, QStringLiteral("Error de acceso a la ruta o el archivo"));
    }
    workfiles::SyncFolder(QFileInfo(finalPath).absolutePath());
}

void DropPendingPhoto(const QString& pending)
{
    if (pending.isEmpty()) return;
    QFile::remove(pending);
    releasePhoto(pending);
}

// An empty result means there was no photo to set aside; DropAsidePhoto and PutPhotoBack accept it
// and do nothing.
QString SetPhotoAside(const QString& photoPath)
{
    if (photoPath.isEmpty() || !QFileInfo(photoPath).isFile()) return QString();
    const QString aside = workfiles::SetAsideName(photoPath);
    // The lock comes before the rename, so the photo never stands under its new name without a
    // hold.
    std::shared_ptr<workfiles::HeldFile> held = workfiles::HeldFile::Take(workfiles::LockName(aside), true);
    if (!held || std::rename(QFile::encodeName(photoPath).constData(), QFile::encodeName(aside).constData()) != 0) {
        if (held) QFile::remove(held->path());
        RaiseVbError(75, QStringLiteral("Error de acceso a la ruta o el archivo"));
    }
    heldPhotos().insert(aside, held);
    return aside;
}

void DropAsidePhoto(const QString& aside)
{
    if (aside.isEmpty()) return;
    QFile::remove(aside);
    workfiles::SyncFolder(QFileInfo(aside).absolutePath());
    releasePhoto(aside);
}

void PutPhotoBack(const QString& aside)
{
    if (aside.isEmpty()) return;
    const QString photo = aside.left(aside.lastIndexOf(QLatin1String(".borrando-")));
    // A photo already under the name is not overwritten. The one set aside then stays on disk
    // without its hold, and the next SettlePetPhotos deletes it.
    if (!QFileInfo::exists(photo)) std::rename(QFile::encodeName(aside).constData(), QFile::encodeName(photo).constData());
    releasePhoto(aside);
}

namespace {
bool photoNamed(const dao::DatabasePtr& db, const QString& name)
{
    const dao::RecordsetPtr rs = db->OpenRecordset(QStringLiteral("SELECT IDPac FROM Identificacion WHERE Foto = ?"),
                                                   dao::dbOpenSnapshot, 0, {name});
    const bool named = rs->HasCurrent();
    rs->Close();
    return named;
}
} // namespace

// The passes run in order: pending photos, photos set aside, temporary copies, then locks. Locks
// come last because they are judged by whether their photo still exists.
void SettlePetPhotos(const dao::DatabasePtr& db, const QString& folder)
{
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden)) {
        const QString pending = dir.filePath(name);
        if (heldPhotos().contains(pending) || workfiles::IsHeld(workfiles::LockName(pending))) continue;
        // Put in place only when its record says it was written whole, it still holds just
        // that, and the pet's row names it; anything else goes, the photo of that name kept.
        const QString finalName = QFileInfo(FinalPhotoPath(pending)).fileName();
        const QString recorded = recordedIdentity(pending);
        // The empty test must come first: a missing record and an unreadable file could otherwise
        // compare as equal. The database is asked only once the content matches.
        const bool named =
            !recorded.isEmpty() && recorded == workfiles::ContentIdentity(pending) && photoNamed(db, finalName);
        if (named && std::rename(QFile::encodeName(pending).constData(),
                                 QFile::encodeName(FinalPhotoPath(pending)).constData()) == 0)
            workfiles::SyncFolder(folder);
        else
            QFile::remove(pending);
        QFile::remove(workfiles::LockName(pending));
    }
    // Photos set aside for a row that stops naming them: they go once no row names them (the
    // row was stored), and come back while one still does and the name is free.
    for (const QString& name : dir.entryList({QStringLiteral("*.borrando-*")}, QDir::Files | QDir::Hidden)) {
        const QString aside = dir.filePath(name);
        // The pattern also matches the lock files of these photos, which must not be handled as
        // pictures.
        if (name.endsWith(QLatin1String(".lck")) || heldPhotos().contains(aside) ||
            workfiles::IsHeld(workfiles::LockName(aside)))
            continue;
        const QString photo = name.left(name.lastIndexOf(QLatin1String(".borrando-")));
        // A photo no row names is deleted, and so is one whose name another file has taken.
        if (photoNamed(db, photo) && !dir.exists(photo))
            std::rename(QFile::encodeName(aside).constData(), QFile::encodeName(dir.filePath(photo)).constData());
        else
            QFile::remove(aside);
        workfiles::SyncFolder(folder);
        QFile::remove(workfiles::LockName(aside));
    }
    // The temporary copies an earlier version wrote a photo through ("<pending>.XXXXXX"), once
    // their save is over.
    static const QRegularExpression copy(QStringLiteral("\\.part\\.[A-Za-z0-9]{6}$"));
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (!copy.match(name).hasMatch()) continue;
        const QString path = dir.filePath(name);
        // Seven characters are the dot and the six random ones, which leaves the pending photo's
        // path, whose lock tells whether the save goes on.
        if (!workfiles::IsHeld(workfiles::LockName(path.chopped(7)))) QFile::remove(path);
    }
    // Locks of photos that are gone.
    for (const QString& name :
         dir.entryList({QStringLiteral("*.part.lck"), QStringLiteral("*.borrando-*.lck")}, QDir::Files | QDir::Hidden)) {
        const QString lock = dir.filePath(name);
        // The hold matters even with the photo absent: SetPhotoAside takes its lock before the
        // file gets that name.
        if (!QFileInfo::exists(lock.chopped(4)) && !workfiles::IsHeld(lock)) QFile::remove(lock);
    }
}
