/*
 * Shows a line across the view at one data position and lets the user drag it. The position is
 * kept in data coordinates and turned into a pixel whenever the bounds or the painting need it, so
 * the line follows the view's range. A drag runs from an accepted press through setValue() for
 * each move, which emits positionChanged() when the value differs, to positionChangeFinished() on
 * release.
 */
#include "PlotKit/InfiniteLine.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <cmath>

#include "PlotKit/PlotConfig.h"
#include "PlotKit/ViewHost.h"
#include "PlotKit/ViewTransform.h"

namespace PlotKit {

// Angles such as 90, -90 and 270 give a vertical line; any other angle gives a horizontal one. A
// default pen is replaced by one in the foreground colour.
InfiniteLine::InfiniteLine(double position, double angle, const QPen &pen, bool movable,
                           QGraphicsItem *parent)
    : ViewItem(parent),
      m_position(position),
      m_vertical(std::fmod(std::abs(angle), 180.0) == 90.0),
      m_pen(pen == QPen() ? QPen(foregroundColour(), 1) : pen),
      m_movable(movable) {
    setAcceptedMouseButtons(movable ? Qt::LeftButton : Qt::NoButton);
}

void InfiniteLine::setValue(double position) {
    if (position == m_position)
        return;
    m_position = position;
    prepareGeometryChange();
    update();
    notifyBoundsChanged();
    emit positionChanged();
}

void InfiniteLine::setPen(const QPen &pen) {
    m_pen = pen;
    prepareGeometryChange();
    update();
}

void InfiniteLine::setMovable(bool movable) {
    m_movable = movable;
    setAcceptedMouseButtons(movable ? Qt::LeftButton : Qt::NoButton);
}

std::optional<DataRange> InfiniteLine::dataBounds() const {
    DataRange r;
    if (m_vertical)
        r.includeX(m_position);
    else
        r.includeY(m_position);
    return r;
}

double InfiniteLine::_pixel() const {
    const ViewTransform *vb = view();
    if (!vb)
        return 0;
    return m_vertical ? vb->xToPixel(m_position) : vb->yToPixel(m_position);
}

QRectF InfiniteLine::boundingRect() const {
    const ViewTransform *vb = view();
    if (!vb)
        return QRectF();
    const double p = _pixel();
    if (!std::isfinite(p))
        return QRectF();
    // At least 3 pixels on either side, so a thin line still has a strip 6 wide to grab.
    const double half = std::max(3.0, m_pen.widthF());
    const QSizeF s = vb->size();
    return m_vertical ? QRectF(p - half, 0, 2 * half, s.height()) : QRectF(0, p - half, s.width(), 2 * half);
}

void InfiniteLine::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) {
    const ViewTransform *vb = view();
    if (!vb)
        return;
    const double p = _pixel();
    // Positions far outside are skipped to keep huge coordinates from the rasteriser.
    if (!std::isfinite(p) || p < -1e6 || p > 1e6)
        return;
    painter->setPen(m_pen);
    const QSizeF s = vb->size();
    if (m_vertical)
        painter->drawLine(QPointF(p, 0), QPointF(p, s.height()));
    else
        painter->drawLine(QPointF(0, p), QPointF(s.width(), p));
}

void InfiniteLine::mousePressEvent(QGraphicsSceneMouseEvent *event) {
    // Accepting makes this item the mouse grabber, so the moves and the release come here; an
    // ignored press goes on to the items beneath.
    if (m_movable && event->button() == Qt::LeftButton)
        event->accept();
    else
        event->ignore();
}

void InfiniteLine::mouseMoveEvent(QGraphicsSceneMouseEvent *event) {
    if (const ViewHost *h = host()) {
        const QPointF d = h->mapSceneToView(event->scenePos());
        setValue(m_vertical ? d.x() : d.y());
    }
}

void InfiniteLine::mouseReleaseEvent(QGraphicsSceneMouseEvent *) {
    emit positionChangeFinished();
}

}  // namespace PlotKit
