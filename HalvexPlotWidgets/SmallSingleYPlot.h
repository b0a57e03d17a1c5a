/*
 * Declares a small plot that is filled from a settings struct at construction and recoloured
 * afterwards, as a whole or through the ColourablePlot overrides.
 */
#pragma once

#include "HalvexWidgets/ColourablePlot.h"
#include "PlotKit/PlotWidget.h"

struct SmallSingleYPlotSettings {
    QString x_label{};
    QString x_unit{};
    QString y_label{};
    QString y_unit{};
    int label_font_size = 10;
    int tick_font_size = 10;
    bool enable_menu = false;
};

// A compact plot in the application's default font, without a cursor read-out.
class SmallSingleYPlot : public PlotKit::PlotWidget, public ColourablePlot {
    Q_OBJECT
  public:
    explicit SmallSingleYPlot(const SmallSingleYPlotSettings &settings = {}, QWidget *parent = nullptr);

    // Initialised before the constructor body runs, which passes it to showGrid.
    double grid_alpha = 0.3;

    void updateTheme(const QColor &foreground, const QColor &background);

    void setAxisPens(AxisSide side, const QPen &linePen, const QPen &textPen) override;
    void setPlotBackground(const QColor &colour) override;
    void setViewBorder(const QPen &pen) override;
};
