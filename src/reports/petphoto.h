#pragma once
// The pet photograph's file name and the bitmap-to-JPEG conversion.
//
// BMPToJPG writes `picture` as a JPEG file at `destination` with the given quality (0-100),
// replacing a file of that name; the file is written whole and put on disk, or removed. It returns 0 on
// success; any other value means no usable JPEG was written (1: no picture, 2: the destination
// could not be written). Nothing is shown.
#include "core/outputfiles.h" // SafeOwnerName
#include "platform/db/dao.h"

#include <QImage>
#include <QString>
#include <functional>

int BMPToJPG(const QImage& picture, const QString& destination, int quality);

// Tests replace the conversion (to make it fail); nullptr: back to the real one.
void SetBmpToJpgForTests(std::function<int(const QImage&, const QString&, int)> conversion);

// The photo's file name: the owner (made safe), "@", the pet number and ".jpg".
QString PetPhotoFileName(const QString& owner, const QString& petNumber);

// A photo converted for a save is written beside its final name under a work name of its own
// (workfiles::PendingPictureTemplate), held while the save lasts, and takes its final name
// once the row naming it is stored. MakePendingPhoto gives that work name (empty when it
// cannot be made).
QString MakePendingPhoto(const QString& finalPath);
// Writes into the pending photo's record that the photo was written whole, with its size and
// checksum: only then may a start after a crash put it in place. False when it cannot.
bool PendingPhotoWritten(const QString& pending);
// The pending photo takes its final name, replacing an older photo of that name; raises 75
// when it cannot (the pending photo then goes).
void CommitPendingPhoto(const QString& pending, const QString& finalPath);
// The save failed: the pending photo goes.
void DropPendingPhoto(const QString& pending);
// The final name of a pending photo.
QString FinalPhotoPath(const QString& pending);
// A photo the pet's row stops naming (its removal, the pet's deletion) is set aside under a work
// name (workfiles::SetAsideName), held while the row is written, and goes once the row is
// stored; a refused write puts it back. SetPhotoAside gives the name aside (empty when there is
// no such file; raises 75 when it cannot be set aside).
QString SetPhotoAside(const QString& photoPath);
void DropAsidePhoto(const QString& aside);
void PutPhotoBack(const QString& aside);
// Settles the photos that killed saves left in `folder` (nobody holds them): one whose final
// name a pet's row names takes that name when its record says it was written whole and it
// still holds what the record says; the others go, the photo of that name kept. A photo set
// aside goes when no row names it any more, and is put back when its row still does.
void SettlePetPhotos(const dao::DatabasePtr& db, const QString& folder);
