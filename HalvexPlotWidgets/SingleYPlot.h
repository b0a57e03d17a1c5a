#pragma once

#include <QList>
#include <QVariantList>

#include "HalvexWidgets/ColourablePlot.h"
#include "PlotKit/PlotWidget.h"
#include "PlotKit/SignalProxy.h"

// Construction settings of SingleYPlot; set the ones needed by name:
// SingleYPlot({.x_label = "Time (s)", .enable_menu = true}).
struct SingleYPlotSettings {
    QString x_label{};
    QString x_unit{};
    QString y_label{};
    QString y_unit{};
    QString font_family = QStringLiteral("Open Sans");
    int label_font_size = 14;
    int tick_font_size = 12;
    bool enable_menu = false;
};

// A plot framed by four axes of which the bottom and left carry numbers, with a faint grid and a
// read-out of the data coordinates under the pointer (coord_signal, at most 60 a second).
class SingleYPlot : public PlotKit::PlotWidget, public ColourablePlot {
    Q_OBJECT
  public:
    explicit SingleYPlot(const SingleYPlotSettings &settings = {}, QWidget *parent = nullptr);
    ~SingleYPlot() override;

    // Opacity of the grid lines.
    double grid_alpha;
    // Rate-limited forwarder of the scene's mouse moves; owned by the plot for its whole life.
    PlotKit::SignalProxy *proxy = nullptr;

    void updateTheme(const QColor &foreground, const QColor &background);

    void setAxisPens(AxisSide side, const QPen &linePen, const QPen &textPen) override;
    void setPlotBackground(const QColor &colour) override;
    void setViewBorder(const QPen &pen) override;

  public slots:
    // event[0] is the pointer's newest position in scene coordinates.
    virtual void mouseMoved(const QVariantList &event);

  signals:
    void coord_signal(const QList<double> &coords);

  protected:
    // The whole-number scene point inside the plot item, if it is there.
    std::optional<QPointF> _pointInPlot(const QVariantList &event) const;
};
