/*
 * Decodes picture files upright, at full size or already shrunk to a box, and keeps one picture
 * for a label as pixels, as a path, or as both. Setting pixels drops the path and the other way
 * round. The first successful picture() call turns a path into held pixels, which pictureForBox
 * then hands out unscaled instead of reading the file again.
 */
#include "platform/ui/picturebox.h"

#include <QImageReader>
#include <QPainter>

namespace {
bool turnsSideways(QImageIOHandler::Transformations t) { return t & QImageIOHandler::TransformationRotate90; }
} // namespace

QImage ReadPictureForBox(const QString& path, const QSize& box)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    QSize stored = reader.size();
    if (stored.isValid() && box.width() > 0 && box.height() > 0) {
        // The scaled size is that of the picture as stored, before it is turned upright.
        const QSize target = turnsSideways(reader.transformation()) ? box.transposed() : box;
        // Only ever shrinks. A 4000x3000 file stored on its side, for an 800x600 box, gets the
        // target 600x800, is read at 600x450 and comes out upright as 450x600. expandedTo keeps a
        // very thin picture from rounding to a side of 0.
        if (stored.width() > target.width() || stored.height() > target.height())
            reader.setScaledSize(stored.scaled(target, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    return reader.read();
}

QImage ReadPicture(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    return reader.read();
}

QImage OpaquePicture(const QImage& picture)
{
    if (!picture.hasAlphaChannel()) return picture;
    QImage flat(picture.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, picture);
    painter.end();
    return flat;
}

void PictureBox::setPicture(const QImage& picture)
{
    m_picture = picture;
    m_file.clear();
}

void PictureBox::setPictureFile(const QString& path)
{
    m_picture = QImage();
    m_file = path;
}

void PictureBox::clearPicture()
{
    m_picture = QImage();
    m_file.clear();
    clear();
}

QImage PictureBox::picture()
{
    // A file that cannot be read leaves m_picture null, so the next call tries it again.
    if (m_picture.isNull() && !m_file.isEmpty()) m_picture = ReadPicture(m_file);
    return m_picture;
}

QImage PictureBox::pictureForBox(const QSize& box) const
{
    if (!m_picture.isNull() || m_file.isEmpty()) return m_picture;
    return ReadPictureForBox(m_file, box);
}
