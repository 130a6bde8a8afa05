// The pet photograph's file name and the bitmap-to-JPEG conversion.
#include "reports/petphoto.h"

#include "platform/ui/picturebox.h"

#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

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
