/*
 * Renders SVG resources into pixmaps; the icon builder calls the same function once per size.
 * InitArtwork must run first, since a lookup finds only registered resources.
 */
#include "app/ui/Artwork.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

// Resources of a static library must be registered by name from outside any namespace.
static void InitLumavidResources() {
    Q_INIT_RESOURCE(lumavid);
}

namespace lumavid {

void InitArtwork() {
    InitLumavidResources();
}

QSize ResourceSize(const QString& name) {
    return QSvgRenderer(":/" + name).defaultSize();
}

QPixmap ResourcePixmap(const QString& name, QSize size) {
    QSvgRenderer renderer(":/" + name);
    if (!renderer.isValid()) return {};
    // A default QSize is empty, so leaving the argument out selects the SVG's own size.
    if (size.isEmpty()) size = renderer.defaultSize();
    const qreal ratio = qApp != nullptr ? qApp->devicePixelRatio() : 1.0;
    // The pixmap holds physical pixels: 16 x 16 at ratio 2 allocates 32 x 32, while the painter
    // still works in 16 x 16 units.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

QIcon ProgramIcon() {
    QIcon icon;
    for (int side : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(ResourcePixmap("ICOimage", QSize(side, side)));
    return icon;
}

} // namespace lumavid
