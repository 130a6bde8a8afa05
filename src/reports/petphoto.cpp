// The pet photograph's file name and the bitmap-to-JPEG conversion.
#include "reports/petphoto.h"

#include "platform/ui/picturebox.h"

#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

namespace {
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
    QImageWriter writer(&file, "jpeg");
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
