#pragma once

#include <QPen>

#include "PlotKit/ViewItem.h"

namespace PlotKit {

// A horizontal (angle 0) or vertical (angle 90) line at a data position; its extent follows the view.
class InfiniteLine : public ViewItem {
    Q_OBJECT
  public:
    explicit InfiniteLine(double position = 0.0, double angle = 90.0, const QPen &pen = QPen(),
                          bool movable = false, QGraphicsItem *parent = nullptr);

    bool isVertical() const { return m_vertical; }
    double value() const { return m_position; }
    void setValue(double position);
    QPen pen() const { return m_pen; }
    void setPen(const QPen &pen);
    void setMovable(bool movable);
    bool isMovable() const { return m_movable; }

    // A horizontal line bounds y only, a vertical one x only.
    std::optional<DataRange> dataBounds() const override;
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

  signals:
    void positionChanged();
    void positionChangeFinished();

  protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

  private:
    double _pixel() const;

    double m_position;
    bool m_vertical;
    QPen m_pen;
    bool m_movable;
};

}  // namespace PlotKit
