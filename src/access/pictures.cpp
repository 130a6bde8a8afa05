/*
 * Renders a named SVG from the compiled-in resources into a fixed-size label and supplies the web
 * address text.
 */
#include "access/pictures.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

// Q_INIT_RESOURCE cannot be used inside a namespace, hence this file-level function.
static void initAccessResources() { Q_INIT_RESOURCE(access); }

QLabel* AccessPictureLabel(const QString& name, int width, int height, QWidget* parent)
{
    initAccessResources();
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/access/pictures/%1.svg").arg(name));
    // If the picture cannot be loaded, the pixmap stays transparent and the label still keeps its
    // place in the layout.
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter);
    }
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("img_") + name);
    label->setPixmap(pixmap);
    label->setFixedSize(width, height);
    return label;
}

// A reserved documentation name: a neutral placeholder, never a real address.
QString MakerWebAddress() { return QStringLiteral("www.example.com"); }
