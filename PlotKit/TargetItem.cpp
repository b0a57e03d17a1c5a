/*
 * Shows a circle whose place is kept in data coordinates and whose size is kept in pixels. The
 * centre is mapped through the view each time it is needed, so painting, hit testing and dragging
 * follow the current range. A drag runs from press through moves to release: the press records the
 * grab offset, moves go through setPosition, and the release reports the end.
 */
#include "PlotKit/TargetItem.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <cmath>

#include "PlotKit/ViewHost.h"
#include "PlotKit/ViewTransform.h"

namespace PlotKit {

TargetItem::TargetItem(QPointF position, double size, QGraphicsItem *parent)
    : ViewItem(parent),
      m_position(position),
      m_size(size),
      m_pen(Qt::red, 1),
      m_brush(QColor(255, 0, 0, 50)) {
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
}

QPointF TargetItem::_centre() const {
    const ViewTransform *vb = view();
    return vb ? vb->mapViewToPixel(m_position) : QPointF();
}

void TargetItem::setPosition(QPointF position) {
    // An unchanged position sends no signal, so a handler that writes the same position back does
    // not loop.
    if (position == m_position)
        return;
    m_position = position;
    prepareGeometryChange();
    update();
    emit positionChanged();
}

void TargetItem::setSize(double size) {
    m_size = size;
    prepareGeometryChange();
    update();
}

void TargetItem::setPen(const QPen &pen) {
    m_pen = pen;
    prepareGeometryChange();
    update();
}

void TargetItem::setBrush(const QBrush &brush) {
    m_brush = brush;
    update();
}

void TargetItem::setMovable(bool movable) {
    m_movable = movable;
    setAcceptedMouseButtons(movable ? Qt::LeftButton : Qt::NoButton);
    setAcceptHoverEvents(movable);
    if (!movable) {
        // Hover events are off from here on, so the highlight is cleared by hand.
        m_hovered = false;
        update();
    }
}

QRectF TargetItem::boundingRect() const {
    const QPointF c = _centre();
    if (!std::isfinite(c.x()) || !std::isfinite(c.y()))
        return QRectF();
    // Half the pen lies outside the circle and the rest is slack for smoothed edges: size 10 and
    // pen 1 give r = 7, a 14 by 14 box.
    const double r = m_size / 2 + m_pen.widthF() + 1;
    return QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r);
}

QPainterPath TargetItem::shape() const {
    QPainterPath path;
    const QPointF c = _centre();
    path.addEllipse(c, m_size / 2, m_size / 2);
    return path;
}

QRectF TargetItem::sceneRectangle() const {
    const QPointF c = _centre();
    return mapRectToScene(QRectF(c.x() - m_size / 2, c.y() - m_size / 2, m_size, m_size));
}

void TargetItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) {
    const QPointF c = _centre();
    if (!std::isfinite(c.x()) || !std::isfinite(c.y()))
        return;
    painter->setRenderHint(QPainter::Antialiasing, true);
    QPen pen = m_pen;
    QBrush brush = m_brush;
    if (m_hovered || m_dragging) {
        // The toolkit's hover look: a lighter fill under the same outline.
        QColor light = brush.color().lighter(140);
        brush = QBrush(light);
        pen.setColor(pen.color().lighter(140));
    }
    painter->setPen(pen);
    painter->setBrush(brush);
    painter->drawEllipse(c, m_size / 2, m_size / 2);
}

void TargetItem::hoverEnterEvent(QGraphicsSceneHoverEvent *) {
    m_hovered = m_movable;
    update();
}

void TargetItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *) {
    m_hovered = false;
    update();
}

void TargetItem::mousePressEvent(QGraphicsSceneMouseEvent *event) {
    if (!m_movable || event->button() != Qt::LeftButton) {
        // An ignored press goes on to the item beneath.
        event->ignore();
        return;
    }
    event->accept();
    m_dragging = true;
    // Keeps the grabbed spot under the pointer: with the centre at (100, 50) and a press at (103,
    // 48) the offset is (-3, 2), so a move to (110, 60) puts the centre at (107, 62).
    m_grabOffset = _centre() - event->pos();
}

void TargetItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event) {
    const ViewTransform *vb = view();
    if (!m_dragging || !vb)
        return;
    setPosition(vb->mapPixelToView(event->pos() + m_grabOffset));
}

void TargetItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event) {
    // Releasing another button leaves the drag running.
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    update();
    emit dragFinished();
}

}  // namespace PlotKit
