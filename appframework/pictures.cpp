/*
 * Turns a named picture into a pixmap of the requested size, rendering an SVG or scaling a raster
 * image, and builds icons from such pixmaps.
 */
#include "appframework/pictures.h"

#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

namespace r206::app {

QPixmap picture(const QString& name, QSize size)
{
    if (name.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        QPixmap pixmap(size);
        // A new pixmap's pixels are undefined; an invalid SVG leaves just this transparent ground.
        pixmap.fill(Qt::transparent);
        QSvgRenderer renderer(name);
        if (renderer.isValid()) {
            QPainter p(&pixmap);
            p.setRenderHint(QPainter::Antialiasing);
            renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
        }
        return pixmap;
    }
    QPixmap pixmap(name);
    if (pixmap.isNull()) {
        QPixmap empty(size);
        empty.fill(Qt::transparent);
        return empty;
    }
    // Proportions are not kept: 32x16 asked for at 16x16 is squeezed to half its width.
    if (pixmap.size() != size)
        pixmap = pixmap.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return pixmap;
}

QIcon pictureIcon(const QString& name, QSize size, const QString& disabledName)
{
    QIcon icon;
    icon.addPixmap(picture(name, size), QIcon::Normal);
    if (!disabledName.isEmpty())
        icon.addPixmap(picture(disabledName, size), QIcon::Disabled);
    return icon;
}

} // namespace r206::app
