#pragma once
// The program's pictures, drawn for it and compiled in (offscreen and Xvfb have no icon
// theme). Each picture is addressed by its name, e.g. "hand", "camera", "progress".
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

// Makes the compiled-in pictures available (safe to call more than once).
void InitPictures();
// The resource path of a picture, ":/pictures/<name>.svg".
QString PicturePath(const QString& name);
QIcon PictureIcon(const QString& name);
QPixmap PicturePixmap(const QString& name, const QSize& size);
// The toolbar image of a key ("ID", "Hist", "Farmacos", ...).
QIcon ToolbarImage(const QString& key);
