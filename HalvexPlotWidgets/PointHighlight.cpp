#include "HalvexPlotWidgets/PointHighlight.h"

#include "HalvexPlotWidgets/ColouredPlotCurve.h"

PointHighlight::PointHighlight(double x_point, double y_point, const RGB &colour, QGraphicsItem *parent)
    : PlotKit::PlotDataItem(parent) {
    _init(x_point, y_point, rgbColour(colour));
}

PointHighlight::PointHighlight(double x_point, double y_point, const QString &colour, QGraphicsItem *parent)
    : PlotKit::PlotDataItem(parent) {
    _init(x_point, y_point, ColouredPlotCurve::colourForCode(colour));
}

void PointHighlight::_init(double x_point, double y_point, const QColor &colour) {
    setData(std::vector<double>{x_point}, std::vector<double>{y_point});
    setSymbol(QStringLiteral("+"));
    setSymbolSize(14);
    setSymbolPen(QPen(colour));
    setSymbolBrush(QBrush(colour));
    setZValue(10);
}
