#pragma once

#include "PlotKit/TargetItem.h"

// A setpoint's dot: a target marker that draws a ready-made picture of its circle rather than
// stroking a new path each time, so a program of thousands of points repaints at once.
class SetpointDot : public PlotKit::TargetItem {
    Q_OBJECT
  public:
    explicit SetpointDot(QPointF position, double size);

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

  protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

  private:
    bool m_hovered = false;
};
