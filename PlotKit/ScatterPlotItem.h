/*
 * Declares a marker-only plot item with its own copy of the data, a cached range and one style
 * shared by the whole set. It is usable as constructed, since the symbol, size, pen and brush have
 * defaults, and setData supplies the points.
 */
#pragma once

#include <QBrush>
#include <QPen>
#include <vector>

#include "PlotKit/ViewItem.h"

namespace PlotKit {

// Points drawn as symbols only.
class ScatterPlotItem : public ViewItem {
    Q_OBJECT
  public:
    explicit ScatterPlotItem(QGraphicsItem *parent = nullptr);

    void setData(const std::vector<double> &x, const std::vector<double> &y);
    // A reference into the item: its contents change with the next setData, so copy the vector to
    // keep a snapshot.
    const std::vector<double> &xData() const { return m_x; }
    const std::vector<double> &yData() const { return m_y; }
    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    double size() const { return m_size; }
    void setSize(double size);
    QPen pen() const { return m_pen; }
    void setPen(const QPen &pen);
    QBrush brush() const { return m_brush; }
    void setBrush(const QBrush &brush);
    QString name() const { return m_name; }
    // The name is not part of what paint draws, so no update is needed.
    void setName(const QString &name) { m_name = name; }

    // Static so that other code can use the same fill without having an item.
    static QBrush defaultBrush() { return QBrush(QColor(100, 100, 150)); }

    std::optional<DataRange> dataBounds() const override;
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

  private:
    std::vector<double> m_x;
    std::vector<double> m_y;
    // Rebuilt by setData, so that dataBounds need not scan the points.
    DataRange m_bounds;
    QString m_symbol = QStringLiteral("o");
    double m_size = 7.0;
    QPen m_pen = QPen(QColor(200, 200, 200), 1);
    QBrush m_brush = defaultBrush();
    QString m_name;
};

}  // namespace PlotKit
