#pragma once
// The pet photograph's file name and the bitmap-to-JPEG conversion.
//
// BMPToJPG writes `picture` as a JPEG file at `destination` with the given quality (0-100),
// replacing a file of that name; the file is written whole or not at all. It returns 0 on
// success; any other value means no usable JPEG was written (1: no picture, 2: the destination
// could not be written). Nothing is shown.
#include "core/outputfiles.h" // SafeOwnerName

#include <QImage>
#include <QString>
#include <functional>

int BMPToJPG(const QImage& picture, const QString& destination, int quality);

// Tests replace the conversion (to make it fail); nullptr: back to the real one.
void SetBmpToJpgForTests(std::function<int(const QImage&, const QString&, int)> conversion);

// The photo's file name: the owner (made safe), "@", the pet number and ".jpg".
QString PetPhotoFileName(const QString& owner, const QString& petNumber);
