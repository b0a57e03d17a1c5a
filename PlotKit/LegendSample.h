#pragma once

#include <QGraphicsItem>
#include <QPointer>

namespace PlotKit {

// The small picture beside a legend label: the item's line and symbol.
class LegendSample : public QGraphicsItem {
  public:
    explicit LegendSample(QGraphicsItem *item, QGraphicsItem *parent = nullptr);

    QGraphicsItem *item() const { return m_item; }
    QRectF boundingRect() const override { return QRectF(0, 0, 20, 20); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

  private:
    QGraphicsItem *m_item;
};

}  // namespace PlotKit
