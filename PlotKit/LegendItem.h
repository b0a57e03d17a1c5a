#pragma once

#include <QBrush>
#include <QGraphicsObject>
#include <QPen>
#include <QVariantMap>
#include <utility>
#include <vector>

namespace PlotKit {

class LabelItem;
class LegendSample;

// A box of (sample, label) rows placed at an offset from its parent's corner. Options (all optional):
// "labelTextColor" (QColor), "labelTextSize" (text such as "9pt"), "brush", "pen", "verSpacing",
// "horSpacing".
class LegendItem : public QGraphicsObject {
    Q_OBJECT
  public:
    using Entry = std::pair<LegendSample *, LabelItem *>;

    explicit LegendItem(const QVariantMap &options = QVariantMap(), QGraphicsItem *parent = nullptr);

    // A row for item, labelled with plain name.
    virtual void addItem(QGraphicsItem *item, const QString &name);
    // Appends a prepared row, lays it out and updates the size; the legend takes both items.
    void addEntry(LegendSample *sample, LabelItem *label);
    void removeItem(QGraphicsItem *item);
    void clear();
    const std::vector<Entry> &entries() const { return m_entries; }

    QVariantMap options() const { return m_options; }
    void setOption(const QString &key, const QVariant &value) { m_options.insert(key, value); }
    QColor labelTextColour() const;
    void setLabelTextColour(const QColor &colour);
    QString labelTextSize() const;

    void setOffset(QPointF offset);
    QPointF offset() const { return m_offset; }
    void updateSize();

    QRectF boundingRect() const override { return QRectF(QPointF(0, 0), m_size); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

  private:
    void _layout();

    QVariantMap m_options;
    std::vector<Entry> m_entries;
    QPointF m_offset = QPointF(30, 30);
    QSizeF m_size;
};

}  // namespace PlotKit
