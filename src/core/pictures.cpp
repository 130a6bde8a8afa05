/*
 * Renders compiled-in SVG pictures into pixmaps and icons. The routes to an icon end in
 * PicturePixmap, which registers the resources first, so callers need no set-up call.
 */
#include "core/pictures.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

static void initResource() { Q_INIT_RESOURCE(pictures); }

void InitPictures()
{
    static bool done = false;
    if (!done) {
        initResource();
        done = true;
    }
}

QString PicturePath(const QString& name) { return QStringLiteral(":/pictures/%1.svg").arg(name); }

QIcon PictureIcon(const QString& name)
{
    // Drawn at the usual sizes so that no icon plug-in is needed.
    QIcon icon;
    for (int side : {16, 20, 24, 32, 48})
        icon.addPixmap(PicturePixmap(name, QSize(side, side)));
    return icon;
}

QPixmap PicturePixmap(const QString& name, const QSize& size)
{
    InitPictures();
    QPixmap pixmap(size);
    // A new pixmap has undefined content. The fill also makes an unknown name give a transparent
    // picture instead of an error.
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(PicturePath(name));
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter);
    }
    return pixmap;
}

// Resource names are case-sensitive, so "Farmacos" is looked up as ":/pictures/farmacos.svg".
QIcon ToolbarImage(const QString& key) { return PictureIcon(key.toLower()); }
