/*
 * Draws a miniature of a plotted item in the 20 by 20 box of a legend row. The item's type is
 * tested and its pen, symbol and brush are read at each paint, so no copy of its look is kept
 * here; other types leave the box blank.
 */
#include "PlotKit/LegendSample.h"

#include <QPainter>

#include "PlotKit/PlotCurveItem.h"
#include "PlotKit/PlotDataItem.h"
#include "PlotKit/ScatterPlotItem.h"
#include "PlotKit/Symbols.h"

namespace PlotKit {

LegendSample::LegendSample(QGraphicsItem *item, QGraphicsItem *parent)
    : QGraphicsItem(parent), m_item(item) {}

void LegendSample::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) {
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QPointF centre(10, 10);
    if (auto *curve = dynamic_cast<PlotCurveItem *>(m_item)) {
        painter->setPen(curve->pen());
        painter->drawLine(QPointF(0, 10), QPointF(20, 10));
    } else if (auto *data = dynamic_cast<PlotDataItem *>(m_item)) {
        if (data->pen().style() != Qt::NoPen) {
            painter->setPen(data->pen());
            painter->drawLine(QPointF(0, 10), QPointF(20, 10));
        }
        // The cap of 14 keeps the symbol within the box: size 30 draws as 14, size 8 stays 8.
        if (!data->symbol().isEmpty())
            drawSymbols(painter, {centre}, data->symbol(), std::min(14.0, data->symbolSize()),
                        data->symbolPen(), data->symbolBrush());
    } else if (auto *scatter = dynamic_cast<ScatterPlotItem *>(m_item)) {
        drawSymbols(painter, {centre}, scatter->symbol(), std::min(14.0, scatter->size()), scatter->pen(),
                    scatter->brush());
    }
}

}  // namespace PlotKit
