#pragma once
// The pet photograph's file name and the bitmap-to-JPEG conversion.
//
// BMPToJPG reads the picture file `source` (a bitmap, or any picture Qt reads) and writes it
// as a JPEG file at `destination` with the given quality (0-100), replacing a file of that
// name. It returns 0 on success; any other value means no usable JPEG was written (1: the
// source could not be read, 2: the destination could not be written). Nothing is shown.
#include "core/outputfiles.h" // SafeOwnerName

#include <QString>
#include <functional>

int BMPToJPG(const QString& source, const QString& destination, int quality);

// Tests replace the conversion (to make it fail); nullptr: back to the real one.
void SetBmpToJpgForTests(std::function<int(const QString&, const QString&, int)> conversion);

// The photo's file name: the owner (made safe), "@", the pet number and ".jpg".
QString PetPhotoFileName(const QString& owner, const QString& petNumber);
