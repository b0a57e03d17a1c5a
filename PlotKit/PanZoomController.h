#pragma once

#include <QPoint>
#include <QPointF>
#include <Qt>

class QGraphicsItem;
class QGraphicsRectItem;
class QGraphicsSceneMouseEvent;
class QGraphicsSceneWheelEvent;

namespace PlotKit {

class ViewHost;

// The mouse on a view box: left drag pans (or draws a zoom rectangle in rectangle mode), middle drag
// pans, right drag zooms about the press point, the wheel zooms about the pointer. Any of these turns
// automatic ranging off for the axes it moves. A right click without a drag asks for the menu.
class PanZoomController {
  public:
    // `area` is the box's own item, whose local pixels the events carry; the zoom rectangle is drawn
    // on it.
    PanZoomController(ViewHost &host, QGraphicsItem *area);

    void setMouseEnabled(bool x, bool y) {
        m_mouseX = x;
        m_mouseY = y;
    }
    bool mouseXEnabled() const { return m_mouseX; }
    bool mouseYEnabled() const { return m_mouseY; }
    void setRectangleMode(bool on) { m_rectMode = on; }
    bool rectangleMode() const { return m_rectMode; }

    // Each returns whether it took the event.
    bool press(QGraphicsSceneMouseEvent *event);
    void move(QGraphicsSceneMouseEvent *event);
    // True when the release ends a right click that did not drag: the caller shows its menu.
    bool release(QGraphicsSceneMouseEvent *event);
    bool wheel(QGraphicsSceneWheelEvent *event);

  private:
    void _stopAutoRange();

    ViewHost &m_host;
    QGraphicsRectItem *m_rubberBand;
    bool m_mouseX = true;
    bool m_mouseY = true;
    bool m_rectMode = false;
    Qt::MouseButton m_dragButton = Qt::NoButton;
    bool m_dragging = false;
    QPointF m_pressPixel;
    QPointF m_lastPixel;
};

}  // namespace PlotKit
