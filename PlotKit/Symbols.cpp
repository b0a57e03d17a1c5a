/*
 * Builds symbol outlines in a unit box around the origin and stamps them at pixel positions.
 * drawSymbols asks symbolPath for the outline once, scales it to the wanted size and then only
 * translates it for each point. Coordinates follow the painter, with y growing downwards.
 */
#include "PlotKit/Symbols.h"

#include <QPolygonF>
#include <QTransform>
#include <cmath>

namespace PlotKit {

QPainterPath symbolPath(const QString &name) {
    QPainterPath path;
    if (name == QLatin1String("s")) {
        path.addRect(QRectF(-0.5, -0.5, 1, 1));
    } else if (name == QLatin1String("t") || name == QLatin1String("t1")) {
        // The apex at y = 0.5 is the bottom on screen; the mirror for t1 moves it to -0.5, the
        // top.
        QPolygonF tri({QPointF(-0.5, -0.5), QPointF(0.5, -0.5), QPointF(0, 0.5)});
        if (name == QLatin1String("t1"))
            tri = QTransform().scale(1, -1).map(tri);
        path.addPolygon(tri);
        path.closeSubpath();
    } else if (name == QLatin1String("d")) {
        path.addPolygon(QPolygonF({QPointF(0, -0.5), QPointF(0.4, 0), QPointF(0, 0.5), QPointF(-0.4, 0)}));
        path.closeSubpath();
    } else if (name == QLatin1String("+")) {
        const double t = 0.1;
        path.addRect(QRectF(-0.5, -t, 1, 2 * t));
        path.addRect(QRectF(-t, -0.5, 2 * t, 1));
        // The bars overlap in the middle, where the default odd-even rule would leave a hole.
        path.setFillRule(Qt::WindingFill);
    } else if (name == QLatin1String("x")) {
        QPainterPath plus;
        const double t = 0.1;
        plus.addRect(QRectF(-0.5, -t, 1, 2 * t));
        plus.addRect(QRectF(-t, -0.5, 2 * t, 1));
        plus.setFillRule(Qt::WindingFill);
        path = QTransform().rotate(45).map(plus);
    } else if (name == QLatin1String("star")) {
        QPolygonF star;
        for (int k = 0; k < 10; ++k) {
            // Even k gives a tip at 0.5 and odd k a notch at 0.2, 36 degrees apart, starting with
            // the tip at (0, -0.5).
            const double r = k % 2 ? 0.2 : 0.5;
            const double a = -M_PI / 2 + k * M_PI / 5;
            star << QPointF(r * std::cos(a), r * std::sin(a));
        }
        path.addPolygon(star);
        path.closeSubpath();
    } else {
        path.addEllipse(QRectF(-0.5, -0.5, 1, 1));
    }
    return path;
}

}  // namespace PlotKit

#include <QPainter>

namespace PlotKit {

void drawSymbols(QPainter *painter, const std::vector<QPointF> &pixels, const QString &symbol, double size,
                 const QPen &pen, const QBrush &brush) {
    const QPainterPath unit = symbolPath(symbol);
    // Scaling the path and not the painter keeps the pen at its own width.
    const QPainterPath path = QTransform::fromScale(size, size).map(unit);
    painter->setPen(pen);
    painter->setBrush(brush);
    for (const QPointF &p : pixels) {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            continue;
        painter->drawPath(path.translated(p));
    }
}

}  // namespace PlotKit
