/*
 * Renders a named SVG from the compiled-in resource into an icon with one pixmap for each of five
 * sizes.
 */
#include "agenda/agendapictures.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

static void initAgendaResource() { Q_INIT_RESOURCE(agenda); }

QIcon AgendaPicture(const QString& name)
{
    static const bool loaded = (initAgendaResource(), true);
    Q_UNUSED(loaded);
    // Drawn at the usual sizes so that no icon plug-in is needed.
    QSvgRenderer renderer(QStringLiteral(":/agenda/%1.svg").arg(name));
    QIcon icon;
    for (int side : {16, 20, 24, 32, 48}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        // An unknown name or unreadable SVG still gives an icon, of transparent pixmaps.
        if (renderer.isValid()) {
            QPainter painter(&pixmap);
            renderer.render(&painter);
        }
        icon.addPixmap(pixmap);
    }
    return icon;
}
