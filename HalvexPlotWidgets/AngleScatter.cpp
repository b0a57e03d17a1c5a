/*
 * Builds a scatter named after its side and picks the brush from that same text by exact
 * comparison; a side other than "left" or "right" keeps the toolkit's brush.
 */
#include "HalvexPlotWidgets/AngleScatter.h"

#include "HalvexPlotWidgets/PlotColours.h"

AngleScatter::AngleScatter(const std::vector<double> &x_values, const std::vector<double> &y_values,
                           const QString &side, const QString &sym, QGraphicsItem *parent)
    : PlotKit::ScatterPlotItem(parent) {
    setName(side);
    setData(x_values, y_values);
    setSymbol(sym);
    setSize(8);
    if (side == QLatin1String("left"))
        setBrush(QBrush(rgbColour(BLUE_RGB)));
    else if (side == QLatin1String("right"))
        setBrush(QBrush(rgbColour(RED_RGB)));
}
