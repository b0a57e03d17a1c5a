/*
 * Both constructors reduce their colour to a QColor and hand it to _applyPen, the one place where
 * the line type picks a pen of width 2.
 */
#include "HalvexPlotWidgets/ColouredPlotCurve.h"

ColouredPlotCurve::ColouredPlotCurve(const QString &colour, const std::optional<QString> &line_type,
                                     QGraphicsItem *parent)
    : PlotKit::PlotDataItem(parent) {
    _applyPen(colourForCode(colour), line_type);
}

ColouredPlotCurve::ColouredPlotCurve(const RGB &colour, const std::optional<QString> &line_type,
                                     QGraphicsItem *parent)
    : PlotKit::PlotDataItem(parent) {
    _applyPen(rgbColour(colour), line_type);
}

// The comparison is exact, so "Red" or "RED" falls through to blue.
QColor ColouredPlotCurve::colourForCode(const QString &code) {
    if (code == QLatin1String("g") || code == QLatin1String("green"))
        return rgbColour(GREEN_RGB);
    if (code == QLatin1String("r") || code == QLatin1String("red"))
        return rgbColour(RED_RGB);
    if (code == QLatin1String("o") || code == QLatin1String("orange"))
        return rgbColour(ORANGE_RGB);
    return rgbColour(BLUE_RGB);
}

void ColouredPlotCurve::_applyPen(const QColor &colour, const std::optional<QString> &line_type) {
    // Leaving the type out means solid, while an unknown one such as "dot" matches neither branch
    // and sets no pen.
    const QString type = line_type.value_or(QStringLiteral("solid"));
    if (type == QLatin1String("solid") || type == QLatin1String("s")) {
        setPen(QPen(colour, 2, Qt::SolidLine));
    } else if (type == QLatin1String("dash") || type == QLatin1String("dashed") ||
               type == QLatin1String("d")) {
        setPen(QPen(colour, 2, Qt::DashLine));
    }
    // Any other line type keeps the toolkit's default pen.
}
