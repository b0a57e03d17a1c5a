/*
 * Turns button and wheel events into pan, scale and range requests on the ViewHost. A press
 * records the button and position, moves act on the distance since the previous event, and the
 * release ends the drag and, if a rectangle was drawn, shows its range. A disabled axis gets a
 * neutral value (shift 0, factor 1), and automatic ranging is switched off before the host is
 * asked to change.
 */
#include "PlotKit/PanZoomController.h"

#include <QApplication>
#include <QBrush>
#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QPen>
#include <algorithm>
#include <cmath>

#include "PlotKit/DataRange.h"
#include "PlotKit/ViewHost.h"
#include "PlotKit/ViewTransform.h"

namespace PlotKit {

PanZoomController::PanZoomController(ViewHost &host, QGraphicsItem *area)
    : m_host(host), m_rubberBand(new QGraphicsRectItem(area)) {
    m_rubberBand->setPen(QPen(QColor(255, 255, 100), 0));
    m_rubberBand->setBrush(QColor(255, 255, 0, 60));
    m_rubberBand->setZValue(1e9);
    m_rubberBand->hide();
}

void PanZoomController::_stopAutoRange() {
    if (m_mouseX)
        m_host.setAxisAutoRange(Qt::Horizontal, false);
    if (m_mouseY)
        m_host.setAxisAutoRange(Qt::Vertical, false);
}

bool PanZoomController::press(QGraphicsSceneMouseEvent *event) {
    const Qt::MouseButton b = event->button();
    if (b != Qt::LeftButton && b != Qt::RightButton && b != Qt::MiddleButton)
        return false;
    m_dragButton = b;
    m_dragging = false;
    m_pressPixel = event->pos();
    m_lastPixel = event->pos();
    return true;
}

void PanZoomController::move(QGraphicsSceneMouseEvent *event) {
    if (m_dragButton == Qt::NoButton)
        return;
    const QPointF p = event->pos();
    if (!m_dragging) {
        // Until the pointer has travelled the drag distance, m_lastPixel stays at the press, so
        // the first step covers all the travel so far.
        if ((p - m_pressPixel).manhattanLength() < QApplication::startDragDistance())
            return;
        m_dragging = true;
    }
    const QPointF delta = p - m_lastPixel;
    m_lastPixel = p;
    const ViewTransform &transform = m_host.viewTransform();
    const QPointF unit = transform.viewPixelSize();
    const bool pan = m_dragButton == Qt::MiddleButton || (m_dragButton == Qt::LeftButton && !m_rectMode);
    if (pan) {
        // The range moves against the pointer so that the content follows it: at 0.5 units a
        // pixel, 10 pixels right gives dx = -5.
        const double dx = m_mouseX ? -delta.x() * unit.x() : 0.0;
        // Pixel y grows downward, so the sign is the opposite of x unless the view's y is inverted
        // too.
        const double dy = m_mouseY ? (transform.yInverted() ? -delta.y() : delta.y()) * unit.y() : 0.0;
        _stopAutoRange();
        m_host.translateBy(dx, dy);
    } else if (m_dragButton == Qt::LeftButton) {
        m_rubberBand->setRect(QRectF(m_pressPixel, p).normalized());
        m_rubberBand->show();
    } else if (m_dragButton == Qt::RightButton) {
        // Dragging right or up zooms in about the press point.
        const double sx = m_mouseX ? std::exp(-delta.x() * 0.01) : 1.0;
        // Step factors multiply, so only net travel counts: 100 pixels up gives exp(-1), about
        // 0.37, in however many moves.
        const double sy = m_mouseY ? std::exp(delta.y() * 0.01) : 1.0;
        _stopAutoRange();
        m_host.scaleBy(sx, sy, transform.mapPixelToView(m_pressPixel));
    }
}

bool PanZoomController::release(QGraphicsSceneMouseEvent *event) {
    if (event->button() != m_dragButton)
        return false;
    const bool dragged = m_dragging;
    const Qt::MouseButton b = m_dragButton;
    m_dragButton = Qt::NoButton;
    m_dragging = false;
    if (m_rubberBand->isVisible()) {
        m_rubberBand->hide();
        const QRectF px = m_rubberBand->rect();
        // A rectangle one pixel or less across either way is dropped, as it would zoom to almost
        // nothing.
        if (px.width() > 1 && px.height() > 1) {
            const ViewTransform &transform = m_host.viewTransform();
            const QPointF a = transform.mapPixelToView(px.topLeft());
            const QPointF c = transform.mapPixelToView(px.bottomRight());
            // Starting from the current range keeps the limits of a disabled axis.
            ViewRange r = transform.range();
            if (m_mouseX) {
                r.xMin = std::min(a.x(), c.x());
                r.xMax = std::max(a.x(), c.x());
            }
            if (m_mouseY) {
                r.yMin = std::min(a.y(), c.y());
                r.yMax = std::max(a.y(), c.y());
            }
            _stopAutoRange();
            m_host.showRange(r);
        }
    }
    return b == Qt::RightButton && !dragged;
}

bool PanZoomController::wheel(QGraphicsSceneWheelEvent *event) {
    if (event->orientation() != Qt::Vertical)
        return false;
    // A usual wheel notch of 120 gives a factor of about 0.84, the opposite notch about 1.20.
    const double s = std::pow(1.0015, -event->delta());
    _stopAutoRange();
    m_host.scaleBy(m_mouseX ? s : 1.0, m_mouseY ? s : 1.0,
                   m_host.viewTransform().mapPixelToView(event->pos()));
    return true;
}

}  // namespace PlotKit
