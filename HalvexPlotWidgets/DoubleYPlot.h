#pragma once

#include "HalvexPlotWidgets/SingleYPlot.h"

namespace PlotKit {
class PlotDataItem;
class ViewBox;
}  // namespace PlotKit

struct DoubleYPlotSettings {
    QString x_label{};
    QString x_unit{};
    QString y_label_l{};
    QString y_unit_l{};
    QString y_label_r{};
    QString y_unit_r{};
    QString font_family = QStringLiteral("Open Sans, Arial");
    int label_font_size = 14;
    int tick_font_size = 12;
    bool enable_menu = false;
};

// A SingleYPlot with a second data area (right_axis) whose y axis is the right-hand axis and whose x
// range follows the main view box.
class DoubleYPlot : public SingleYPlot {
    Q_OBJECT
  public:
    explicit DoubleYPlot(const DoubleYPlotSettings &settings = {}, QWidget *parent = nullptr);
    ~DoubleYPlot() override;

    // The second view box; owned by the plot's scene.
    PlotKit::ViewBox *right_axis = nullptr;

    void updateSecondView();
    void enableAutoRangeAllAxes(bool enable, bool y_only = false);
    [[deprecated("enableAutoRangeBothAxes is deprecated, please use enableAutoRangeAllAxes instead.")]] void
    enableAutoRangeBothAxes(bool enable, bool y_only = false);
    // The data items of right_axis, in the order they were added.
    QList<PlotKit::PlotDataItem *> listRightAxisItems() const;

  public slots:
    // Emits [x, y on the left axis, y on the right axis].
    void mouseMoved(const QVariantList &event) override;
};
