#pragma once

#include "PlotKit/ScatterPlotItem.h"

// A scatter of size-8 symbols, blue for the "left" side and red for the "right".
class AngleScatter : public PlotKit::ScatterPlotItem {
    Q_OBJECT
  public:
    AngleScatter(const std::vector<double> &x_values, const std::vector<double> &y_values,
                 const QString &side, const QString &sym, QGraphicsItem *parent = nullptr);
};
