#pragma once
// The images panel's state (frmhistoria_images.cpp).
#include "reports/noteimages.h"

#include <QList>
#include <QString>

struct ImagesPanelState {
    // The folder of the note images.
    QString ImagesFolder;
    // An image description is being rewritten: choosing an image does not reload the picture.
    bool EditingImage = false;
    // The blink phase of the panel's frame while it is open.
    bool ShapePhase = false;
    // The stamps of the listed images' files when the list was read, in list order.
    QList<ImageFileStamp> ListedImageStamps;
};
