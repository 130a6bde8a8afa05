#pragma once
// Pictures as the windows hold and show them.
//
// PictureBox is the hidden box that holds one picture at full size: set from memory (the
// clipboard) or from a file, which is read only when the full picture is first asked for
// (saving, exporting, the whole-screen view), so showing a picture never decodes it whole.
// Pictures read from files are turned upright as their camera recorded (EXIF orientation).
#include <QImage>
#include <QLabel>
#include <QString>

// Reads a picture file scaled down to fit within `box` (never enlarged), upright; decoders
// that can (JPEG) decode at the smaller size directly. A null image when the file is not a
// picture Qt reads.
QImage ReadPictureForBox(const QString& path, const QSize& box);
// Reads a picture file at full size, upright; a null image when it is not a picture.
QImage ReadPicture(const QString& path);
// The picture without transparency: transparent parts laid on white, as on a bitmap. An
// opaque picture comes back as it is.
QImage OpaquePicture(const QImage& picture);

class PictureBox : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    void setPicture(const QImage& picture);
    void setPictureFile(const QString& path);
    void clearPicture();
    // The held picture was written to `path`: it now stands for that file (and stays held).
    void pictureWrittenTo(const QString& path) { m_file = path; }
    bool hasPicture() const { return !m_picture.isNull() || !m_file.isEmpty(); }
    // The file the picture comes from ("" for one set from memory).
    QString pictureFile() const { return m_file; }
    // The full picture is in memory (no reading needed).
    bool holdsPicture() const { return !m_picture.isNull(); }

    // The full picture (read from its file now when not held yet); null when there is none
    // or its file cannot be read.
    QImage picture();
    // The picture for showing within `box`: the held picture, or the file read at that size.
    QImage pictureForBox(const QSize& box) const;

private:
    QImage m_picture;
    QString m_file;
};
