/*
 * Holds points and draws them as symbols, mapping them from data to pixels afresh on each paint so
 * that they follow the view. setData replaces the points and their cached bounds together and then
 * tells the view, which can ask for the new extent through dataBounds. Style setters just repaint.
 */
#include "PlotKit/ScatterPlotItem.h"

#include <QPainter>
#include <stdexcept>

#include "PlotKit/Symbols.h"
#include "PlotKit/ViewHost.h"
#include "PlotKit/ViewTransform.h"

namespace PlotKit {

ScatterPlotItem::ScatterPlotItem(QGraphicsItem *parent) : ViewItem(parent) {}

// The length check comes first, so a mismatch throws with the old data still in place.
void ScatterPlotItem::setData(const std::vector<double> &x, const std::vector<double> &y) {
    if (x.size() != y.size())
        throw std::invalid_argument("x and y must have the same length");
    m_x = x;
    m_y = y;
    m_bounds = DataRange();
    for (std::size_t i = 0; i < m_x.size(); ++i)
        m_bounds.include(m_x[i], m_y[i]);
    prepareGeometryChange();
    update();
    // Sent last, so that a listener reading dataBounds gets the new range.
    notifyBoundsChanged();
}

void ScatterPlotItem::setSymbol(const QString &symbol) {
    m_symbol = symbol;
    update();
}

void ScatterPlotItem::setSize(double size) {
    m_size = size;
    update();
}

void ScatterPlotItem::setPen(const QPen &pen) {
    m_pen = pen;
    update();
}

void ScatterPlotItem::setBrush(const QBrush &brush) {
    m_brush = brush;
    update();
}

std::optional<DataRange> ScatterPlotItem::dataBounds() const {
    if (m_bounds.isEmpty())
        return std::nullopt;
    return m_bounds;
}

// Covers the whole view rather than the points, which is why changing the symbol size needs no
// geometry update.
QRectF ScatterPlotItem::boundingRect() const {
    const ViewTransform *vb = view();
    return vb ? vb->pixelRect() : QRectF();
}

void ScatterPlotItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) {
    const ViewTransform *vb = view();
    if (!vb)
        return;
    std::vector<QPointF> pixels;
    // The number of pixels is known up front, so the vector grows without reallocating.
    pixels.reserve(m_x.size());
    for (std::size_t i = 0; i < m_x.size(); ++i)
        pixels.push_back(vb->mapViewToPixel(QPointF(m_x[i], m_y[i])));
    painter->setRenderHint(QPainter::Antialiasing, true);
    drawSymbols(painter, pixels, m_symbol, m_size, m_pen, m_brush);
}

}  // namespace PlotKit
