/*
 * Declares a plot item that keeps its own x and y vectors and two independent sets of styling, one
 * pen for the line and a symbol name, size, pen and brush for the markers. Data goes in through
 * setData, from either vector type, and the view learns its extent through dataBounds. The drawing
 * side is the usual Graphics View pair of boundingRect and paint.
 */
#pragma once

#include <QBrush>
#include <QList>
#include <QPen>
#include <vector>

#include "PlotKit/ViewItem.h"

namespace PlotKit {

// A small set of points drawn as a line, as symbols, or both.
class PlotDataItem : public ViewItem {
    Q_OBJECT
  public:
    explicit PlotDataItem(QGraphicsItem *parent = nullptr);
    PlotDataItem(const std::vector<double> &x, const std::vector<double> &y, QGraphicsItem *parent = nullptr);

    void setData(const std::vector<double> &x, const std::vector<double> &y);
    void setData(const QList<double> &x, const QList<double> &y);
    // Returned by reference to avoid copying the points; take a copy if the values must outlive
    // the item or a later change of its data.
    const std::vector<double> &xData() const { return m_x; }
    const std::vector<double> &yData() const { return m_y; }

    QPen pen() const { return m_pen; }
    void setPen(const QPen &pen);
    // Symbol name (see symbolPath); empty draws no symbols.
    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    double symbolSize() const { return m_symbolSize; }
    void setSymbolSize(double size);
    QPen symbolPen() const { return m_symbolPen; }
    void setSymbolPen(const QPen &pen);
    QBrush symbolBrush() const { return m_symbolBrush; }
    void setSymbolBrush(const QBrush &brush);
    QString name() const { return m_name; }
    // Stores the text and nothing more: no repaint is asked for and no signal is sent, so whoever
    // shows the name has to read it again.
    void setName(const QString &name) { m_name = name; }

    // The optional lets an item say that it has no extent, which a plain range of zeros could not
    // express.
    std::optional<DataRange> dataBounds() const override;
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

  private:
    // Returns a fresh vector by value, so the caller may alter it without touching the stored
    // data.
    std::vector<QPointF> _pixels() const;
    void _changed();

    std::vector<double> m_x;
    std::vector<double> m_y;
    DataRange m_bounds;
    QPen m_pen;
    QString m_symbol;
    double m_symbolSize = 10.0;
    QPen m_symbolPen;
    QBrush m_symbolBrush;
    QString m_name;
};

}  // namespace PlotKit
