#pragma once

#include <QGraphicsScene>
#include <QPointF>

#include "PlotKit/MouseClickEvent.h"

namespace PlotKit {

// The plot's scene: reports every mouse move with its scene position, and every click (press and
// release without a drag) that no item took for itself.
class GraphicsScene : public QGraphicsScene {
    Q_OBJECT
  public:
    explicit GraphicsScene(QObject *parent = nullptr);

    // Items that take presses only to drag (view box, axes) mark themselves so, by this data key;
    // their presses still count as clicks for the listeners.
    static constexpr int PASS_CLICKS_KEY = 0;

  signals:
    void mouseMoved(QPointF scenePos);
    void mouseClicked(PlotKit::MouseClickEvent *event);

  protected:
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

  private:
    QPointF m_pressScreenPos;
    Qt::MouseButton m_pressButton = Qt::NoButton;
    bool m_pressTakenByItem = false;
    bool m_moved = false;
};

}  // namespace PlotKit
