#include "HalvexPlotWidgets/PointHighlight.h"

#include "HalvexPlotWidgets/ColouredPlotCurve.h"

#include <QStringList>

namespace {

// The curve's codes keep their library colours; any other colour name or #RRGGBB text is read as
// that colour, and only an unreadable text falls back to the curve's default.
QColor colourFromText(const QString &text) {
    static const QStringList codes{QStringLiteral("g"),   QStringLiteral("green"), QStringLiteral("r"),
                                   QStringLiteral("red"), QStringLiteral("o"),     QStringLiteral("orange")};
    if (codes.contains(text))
        return ColouredPlotCurve::colourForCode(text);
    const QColor colour = QColor::fromString(text);
    return colour.isValid() ? colour : ColouredPlotCurve::colourForCode(text);
}

}  // namespace

PointHighlight::PointHighlight(double x_point, double y_point, const RGB &colour, QGraphicsItem *parent)
    : PlotKit::PlotDataItem(parent) {
    _init(x_point, y_point, rgbColour(colour));
}

PointHighlight::PointHighlight(double x_point, double y_point, const QString &colour, QGraphicsItem *parent)
    : PlotKit::PlotDataItem(parent) {
    _init(x_point, y_point, colourFromText(colour));
}

void PointHighlight::_init(double x_point, double y_point, const QColor &colour) {
    setData(std::vector<double>{x_point}, std::vector<double>{y_point});
    setSymbol(QStringLiteral("+"));
    setSymbolSize(14);
    setSymbolPen(QPen(colour));
    setSymbolBrush(QBrush(colour));
    setZValue(10);
}
