#pragma once

#include <optional>

#include "HalvexPlotWidgets/PlotColours.h"
#include "PlotKit/PlotDataItem.h"

// A data item drawn in one of the library colours, solid or dashed.
class ColouredPlotCurve : public PlotKit::PlotDataItem {
    Q_OBJECT
  public:
    explicit ColouredPlotCurve(const QString &colour, const std::optional<QString> &line_type = std::nullopt,
                               QGraphicsItem *parent = nullptr);
    explicit ColouredPlotCurve(const RGB &colour, const std::optional<QString> &line_type = std::nullopt,
                               QGraphicsItem *parent = nullptr);

    // "g"/"green", "r"/"red", "o"/"orange"; anything else is blue.
    static QColor colourForCode(const QString &code);

  private:
    void _applyPen(const QColor &colour, const std::optional<QString> &line_type);
};
