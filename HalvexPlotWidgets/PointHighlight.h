#pragma once

#include "HalvexPlotWidgets/PlotColours.h"
#include "PlotKit/PlotDataItem.h"

// One point marked with a "+" of size 14, above images.
class PointHighlight : public PlotKit::PlotDataItem {
    Q_OBJECT
  public:
    PointHighlight(double x_point, double y_point, const RGB &colour = GREEN_RGB,
                   QGraphicsItem *parent = nullptr);
    // `colour`: a library code ("r", "green", ...), a colour name or a #RRGGBB text.
    PointHighlight(double x_point, double y_point, const QString &colour, QGraphicsItem *parent = nullptr);

  private:
    void _init(double x_point, double y_point, const QColor &colour);
};
