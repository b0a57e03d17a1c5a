/*
 * Keeps a rectangle in data coordinates and converts it to pixels whenever it is drawn or
 * hit-tested, so it follows the view's transform. A left press picks a handle or the body, moves
 * then go through moveHandle or setPosition, and release ends the drag. Setters and drags both end
 * in _changed, which repaints and emits regionChanged, while regionChangeFinished comes from the
 * mouse release alone. Without a view the item has no pixel geometry and ignores the mouse.
 */
#include "PlotKit/RectROI.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <cmath>

#include "PlotKit/ViewHost.h"
#include "PlotKit/ViewTransform.h"

namespace PlotKit {

RectROI::RectROI(QPointF position, QSizeF size, QGraphicsItem *parent)
    : ViewItem(parent), m_position(position), m_size(size), m_pen(QColor(255, 255, 255), 1) {
    setAcceptedMouseButtons(Qt::LeftButton);
}

void RectROI::setPosition(QPointF position) {
    m_position = position;
    _changed();
}

void RectROI::setSize(QSizeF size) {
    m_size = size;
    _changed();
}

void RectROI::_changed() {
    prepareGeometryChange();
    update();
    emit regionChanged();
}

// A size of zero, below zero or NaN falls back to 1.0, because _snap divides by it.
void RectROI::setSnap(bool translateSnap, bool scaleSnap, double snapSize) {
    m_translateSnap = translateSnap;
    m_scaleSnap = scaleSnap;
    m_snapSize = snapSize > 0 ? snapSize : 1.0;
}

void RectROI::addScaleHandle(QPointF position, QPointF centre) {
    m_handles.push_back(Handle{position, centre});
    update();
}

// With a snap size of 0.5, 2.6 becomes round(5.2) * 0.5 = 2.5. Exact halves round away from zero.
double RectROI::_snap(double v) const {
    return std::round(v / m_snapSize) * m_snapSize;
}

// Solves for the size that puts the handle at p while its centre stays put. For a 10 by 10 box at
// (0, 0) with a handle at (1, 0.5) scaling about (0, 0.5), the fixed point is (0, 5); dragging to
// (14.3, 9) gives a width of 14.3, or 14 when snapping to 1. The height stays 10, since the handle
// and centre share the same relative y. An index out of range does nothing.
void RectROI::moveHandle(std::size_t index, QPointF p) {
    if (index >= m_handles.size())
        return;
    const Handle &h = m_handles[index];
    const QPointF fixed(m_position.x() + h.centre.x() * m_size.width(),
                        m_position.y() + h.centre.y() * m_size.height());
    double w = m_size.width(), ht = m_size.height();
    // The lower limit stops a handle dragged past its fixed point from collapsing or inverting the
    // box; with snapping on, that limit is one whole step.
    const double minSize = m_scaleSnap ? m_snapSize : 1e-12;
    if (h.position.x() != h.centre.x()) {
        w = (p.x() - fixed.x()) / (h.position.x() - h.centre.x());
        if (m_scaleSnap)
            w = _snap(w);
        w = std::max(w, minSize);
    }
    if (h.position.y() != h.centre.y()) {
        ht = (p.y() - fixed.y()) / (h.position.y() - h.centre.y());
        if (m_scaleSnap)
            ht = _snap(ht);
        ht = std::max(ht, minSize);
    }
    m_size = QSizeF(w, ht);
    // The origin is worked out again from the fixed point, so a handle on the origin side moves
    // the origin instead of the far corner.
    m_position = QPointF(fixed.x() - h.centre.x() * w, fixed.y() - h.centre.y() * ht);
    _changed();
}

void RectROI::setPen(const QPen &pen) {
    m_pen = pen;
    update();
}

QRectF RectROI::_pixelRect() const {
    const ViewTransform *vb = view();
    if (!vb)
        return QRectF();
    const QPointF a = vb->mapViewToPixel(m_position);
    const QPointF b = vb->mapViewToPixel(m_position + QPointF(m_size.width(), m_size.height()));
    // Normalised because a view whose y axis points upwards maps the larger data y to the smaller
    // pixel y.
    return QRectF(a, b).normalized();
}

QPointF RectROI::_handlePixel(const Handle &h) const {
    const ViewTransform *vb = view();
    if (!vb)
        return QPointF();
    return vb->mapViewToPixel(QPointF(m_position.x() + h.position.x() * m_size.width(),
                                      m_position.y() + h.position.y() * m_size.height()));
}

// The margin has room for the hit zone of a handle on the edge, which reaches HANDLE_SIZE from its
// centre, twice as far as the drawn square.
QRectF RectROI::boundingRect() const {
    const double m = HANDLE_SIZE + m_pen.widthF();
    return _pixelRect().adjusted(-m, -m, m, m);
}

void RectROI::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) {
    painter->setPen(m_pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(_pixelRect());
    painter->setBrush(m_pen.color());
    for (const Handle &h : m_handles) {
        const QPointF c = _handlePixel(h);
        painter->drawRect(QRectF(c.x() - HANDLE_SIZE / 2, c.y() - HANDLE_SIZE / 2, HANDLE_SIZE, HANDLE_SIZE));
    }
}

void RectROI::mousePressEvent(QGraphicsSceneMouseEvent *event) {
    const ViewTransform *vb = view();
    if (!vb || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_dragHandle = -1;
    m_dragBody = false;
    // Handles are tested before the body, since they overlap it; where two overlap, the one added
    // first wins.
    for (std::size_t i = 0; i < m_handles.size(); ++i) {
        const QPointF c = _handlePixel(m_handles[i]);
        if (std::abs(event->pos().x() - c.x()) <= HANDLE_SIZE &&
            std::abs(event->pos().y() - c.y()) <= HANDLE_SIZE) {
            m_dragHandle = int(i);
            break;
        }
    }
    if (m_dragHandle < 0 && _pixelRect().contains(event->pos()))
        m_dragBody = true;
    if (m_dragHandle < 0 && !m_dragBody) {
        // An ignored press passes on to whatever lies beneath, so clicks that miss the box still
        // reach the view.
        event->ignore();
        return;
    }
    event->accept();
    m_pressData = vb->mapPixelToView(event->pos());
    m_pressPosition = m_position;
}

void RectROI::mouseMoveEvent(QGraphicsSceneMouseEvent *event) {
    const ViewTransform *vb = view();
    if (!vb)
        return;
    const QPointF p = vb->mapPixelToView(event->pos());
    if (m_dragHandle >= 0) {
        moveHandle(std::size_t(m_dragHandle), p);
    } else if (m_dragBody) {
        // Measured from the press rather than from the last move, so small steps add up under
        // snapping: from 3 with a step of 1, two moves of 0.3 reach 3.6 and snap to 4, while
        // snapping each on its own would stay at 3.
        QPointF pos = m_pressPosition + (p - m_pressData);
        if (m_translateSnap)
            pos = QPointF(_snap(pos.x()), _snap(pos.y()));
        setPosition(pos);
    }
}

// Emitted once per drag, and also for a press on the box that is released without moving.
void RectROI::mouseReleaseEvent(QGraphicsSceneMouseEvent *) {
    if (m_dragHandle >= 0 || m_dragBody)
        emit regionChangeFinished();
    m_dragHandle = -1;
    m_dragBody = false;
}

}  // namespace PlotKit
