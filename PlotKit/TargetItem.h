#pragma once

#include <QBrush>
#include <QPen>

#include "PlotKit/ViewItem.h"

namespace PlotKit {

// A circle of fixed pixel size at a data point, optionally draggable. Being of fixed pixel size it has
// no data extent and never feeds automatic ranging.
class TargetItem : public ViewItem {
    Q_OBJECT
  public:
    explicit TargetItem(QPointF position = QPointF(), double size = 10.0, QGraphicsItem *parent = nullptr);

    QPointF position() const { return m_position; }
    void setPosition(QPointF position);
    double size() const { return m_size; }
    void setSize(double size);
    QPen pen() const { return m_pen; }
    void setPen(const QPen &pen);
    QBrush brush() const { return m_brush; }
    void setBrush(const QBrush &brush);
    void setMovable(bool movable);
    bool isMovable() const { return m_movable; }
    bool isDragging() const { return m_dragging; }

    // The circle's rectangle in scene coordinates.
    QRectF sceneRectangle() const;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

  signals:
    void positionChanged();
    void dragFinished();

  protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

  private:
    QPointF _centre() const;

    QPointF m_position;
    double m_size;
    QPen m_pen;
    QBrush m_brush;
    bool m_movable = true;
    bool m_hovered = false;
    bool m_dragging = false;
    QPointF m_grabOffset;
};

}  // namespace PlotKit
