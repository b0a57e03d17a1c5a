#pragma once

#include <QColor>
#include <QPen>

// What PlotGroupBox needs of a plot widget to colour it for a theme; plot widgets of any
// plotting library implement it, so this library does not depend on one.
class ColourablePlot {
  public:
    enum class AxisSide { Left, Right, Top, Bottom };

    virtual ~ColourablePlot() = default;
    virtual void setAxisPens(AxisSide side, const QPen &linePen, const QPen &textPen) = 0;
    virtual void setPlotBackground(const QColor &colour) = 0;
    virtual void setViewBorder(const QPen &pen) = 0;
};
