/*
 * Draws one data set as a line, symbols or both, from the item's own copy of the points. Setting
 * the data also works out the bounds, which are then returned without another scan, while pixel
 * positions are not kept: each paint maps every point through the current view. The look setters
 * just store a value and ask for a repaint.
 */
#include "PlotKit/PlotDataItem.h"

#include <QPainter>
#include <stdexcept>

#include "PlotKit/PlotConfig.h"
#include "PlotKit/Symbols.h"
#include "PlotKit/ViewHost.h"
#include "PlotKit/ViewTransform.h"

namespace PlotKit {

PlotDataItem::PlotDataItem(QGraphicsItem *parent)
    : ViewItem(parent),
      m_pen(foregroundColour(), 1),
      m_symbolPen(QColor(200, 200, 200), 1),
      m_symbolBrush(QColor(100, 100, 150)) {}

PlotDataItem::PlotDataItem(const std::vector<double> &x, const std::vector<double> &y, QGraphicsItem *parent)
    : PlotDataItem(parent) {
    setData(x, y);
}

// The length check comes first, so a mismatch throws with the old points still in place.
void PlotDataItem::setData(const std::vector<double> &x, const std::vector<double> &y) {
    if (x.size() != y.size())
        throw std::invalid_argument("x and y must have the same length");
    m_x = x;
    m_y = y;
    m_bounds = DataRange();
    for (std::size_t i = 0; i < m_x.size(); ++i)
        m_bounds.include(m_x[i], m_y[i]);
    _changed();
    // Only new points can move the bounds, so the look setters stop at _changed.
    notifyBoundsChanged();
}

void PlotDataItem::setData(const QList<double> &x, const QList<double> &y) {
    setData(std::vector<double>(x.begin(), x.end()), std::vector<double>(y.begin(), y.end()));
}

void PlotDataItem::setPen(const QPen &pen) {
    m_pen = pen;
    _changed();
}

void PlotDataItem::setSymbol(const QString &symbol) {
    m_symbol = symbol;
    _changed();
}

void PlotDataItem::setSymbolSize(double size) {
    m_symbolSize = size;
    _changed();
}

void PlotDataItem::setSymbolPen(const QPen &pen) {
    m_symbolPen = pen;
    _changed();
}

void PlotDataItem::setSymbolBrush(const QBrush &brush) {
    m_symbolBrush = brush;
    _changed();
}

void PlotDataItem::_changed() {
    prepareGeometryChange();
    update();
}

std::optional<DataRange> PlotDataItem::dataBounds() const {
    if (m_bounds.isEmpty())
        return std::nullopt;
    return m_bounds;
}

std::vector<QPointF> PlotDataItem::_pixels() const {
    std::vector<QPointF> out;
    const ViewTransform *vb = view();
    // Without a view there is no mapping, so the result is empty and paint draws nothing.
    if (!vb)
        return out;
    out.reserve(m_x.size());
    for (std::size_t i = 0; i < m_x.size(); ++i)
        out.push_back(vb->mapViewToPixel(QPointF(m_x[i], m_y[i])));
    return out;
}

// Covers the view's whole pixel area rather than the points' extent, so it needs no pass over the
// data.
QRectF PlotDataItem::boundingRect() const {
    const ViewTransform *vb = view();
    return vb ? vb->pixelRect() : QRectF();
}

void PlotDataItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) {
    const auto pixels = _pixels();
    if (pixels.empty())
        return;
    painter->setRenderHint(QPainter::Antialiasing, true);
    // A line needs two points; a single point still gets its symbol.
    if (m_pen.style() != Qt::NoPen && pixels.size() > 1) {
        painter->setPen(m_pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawPolyline(pixels.data(), int(pixels.size()));
    }
    if (!m_symbol.isEmpty())
        drawSymbols(painter, pixels, m_symbol, m_symbolSize, m_symbolPen, m_symbolBrush);
}

}  // namespace PlotKit
