/*
 * Paints a setpoint's dot by placing a cached picture of a circle, centred on the dot's pixel
 * position. paint works out the pen and brush for the current state, and dotPicture returns the
 * matching picture, drawing it on first use. The hover handlers only keep the flag that paint
 * reads.
 */
#include "views/SetpointDot.h"

#include "PlotKit/ViewBox.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace {

// Sizes are held in hundredths as whole numbers so that equal looks compare exactly: a pixel ratio
// of 1.25 becomes 125. A property missing here, such as the pen style, cannot tell two pictures
// apart.
struct DotKey {
    QRgb pen;
    QRgb brush;
    int penWidth100;
    int size100;
    int dpr100;
    bool operator==(const DotKey &) const = default;
};

// Must hash no field that operator== leaves out, or equal keys could miss each other.
size_t qHash(const DotKey &key, size_t seed = 0) {
    return qHashMulti(seed, key.pen, key.brush, key.penWidth100, key.size100, key.dpr100);
}

// The circle drawn once per look (colour, lightness, size, pixel ratio) and shared by every dot.
const QPixmap &dotPicture(const QPen &pen, const QBrush &brush, double size, double dpr) {
    static QHash<DotKey, QPixmap> pictures;
    const DotKey key{pen.color().rgba(), brush.color().rgba(), int(std::lround(pen.widthF() * 100)),
                     int(std::lround(size * 100)), int(std::lround(dpr * 100))};
    auto it = pictures.find(key);
    if (it != pictures.end())
        return *it;
    // Room for the stroke and a soft edge: size 12 with pen width 2 gives 18, which at a pixel
    // ratio of 1.5 is 27 device pixels.
    const double extent = size + 2 * pen.widthF() + 2;
    QPixmap picture(int(std::ceil(extent * dpr)), int(std::ceil(extent * dpr)));
    // Set before painting starts, so the ellipse can be given in logical units.
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(pen);
    painter.setBrush(brush);
    painter.drawEllipse(QPointF(extent / 2, extent / 2), size / 2, size / 2);
    painter.end();
    // The reference points into the hash and may dangle after the next insertion, so use it at
    // once.
    return *pictures.insert(key, picture);
}

}  // namespace

SetpointDot::SetpointDot(QPointF position, double size) : PlotKit::TargetItem(position, size) {}

void SetpointDot::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) {
    PlotKit::ViewBox *vb = viewBox();
    if (!vb)
        return;
    const QPointF centre = vb->mapViewToPixel(position());
    if (!std::isfinite(centre.x()) || !std::isfinite(centre.y()))
        return;
    QPen pen = this->pen();
    QBrush brush = this->brush();
    // A drag keeps the lighter look even when the pointer has left the dot.
    if ((m_hovered && isMovable()) || isDragging()) {
        // Lighter while the pointer can take it, as the toolkit's own marker shows it.
        brush = QBrush(brush.color().lighter(140));
        pen.setColor(pen.color().lighter(140));
    }
    const double dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap &picture = dotPicture(pen, brush, size(), dpr);
    const QSizeF extent = picture.deviceIndependentSize();
    painter->drawPixmap(QPointF(centre.x() - extent.width() / 2, centre.y() - extent.height() / 2), picture);
}

void SetpointDot::hoverEnterEvent(QGraphicsSceneHoverEvent *event) {
    m_hovered = true;
    PlotKit::TargetItem::hoverEnterEvent(event);
}

void SetpointDot::hoverLeaveEvent(QGraphicsSceneHoverEvent *event) {
    m_hovered = false;
    PlotKit::TargetItem::hoverLeaveEvent(event);
}
