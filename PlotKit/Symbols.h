#pragma once

#include <QPainterPath>
#include <QString>

namespace PlotKit {

// Outline of a point symbol of size 1 centred on (0, 0): "o" circle, "s" square, "t" triangle down,
// "t1" triangle up, "d" diamond, "+" plus, "x" cross, "star"; an unknown name gives the circle.
QPainterPath symbolPath(const QString &name);

}  // namespace PlotKit

#include <QBrush>
#include <QPen>
#include <vector>

class QPainter;

namespace PlotKit {

// Draws one symbol of the given pixel size at each pixel position.
void drawSymbols(QPainter *painter, const std::vector<QPointF> &pixels, const QString &symbol, double size,
                 const QPen &pen, const QBrush &brush);

}  // namespace PlotKit
