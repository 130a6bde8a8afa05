#pragma once
// The decoration of the login windows, drawn from the folder's own SVG pictures.
#include <QLabel>
#include <QString>

// A label showing picture `name` ("padlock_closed", "padlock_open", "users", "pointer",
// "emblem") at the given size in pixels.
QLabel* AccessPictureLabel(const QString& name, int width, int height, QWidget* parent);

// The maker's web address shown in the login window (neutral placeholder).
QString MakerWebAddress();
