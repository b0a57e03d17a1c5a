/*
 * Builds a plot whose bottom and left axes carry labels and numbers, while the top and right ones
 * only close the frame. The constructor sets fonts, labels, pens and grid once. Later recolouring
 * comes either in one call through updateTheme or piece by piece through the three setters, which
 * reach the same axes, background and view border.
 */
#include "HalvexPlotWidgets/SmallSingleYPlot.h"

#include "HalvexPlotWidgets/PlotFonts.h"
#include "PlotKit/PlotConfig.h"
#include "PlotKit/PlotItem.h"
#include "PlotKit/ViewBox.h"

using PlotKit::AxisItem;

SmallSingleYPlot::SmallSingleYPlot(const SmallSingleYPlotSettings &s, QWidget *parent)
    : PlotKit::PlotWidget(parent, s.enable_menu) {
    setMenuEnabled(false, s.enable_menu);
    const QFont labelFont = plotFont(QString(), s.label_font_size);
    axis(AxisItem::Bottom)->setLabelFont(labelFont);
    axis(AxisItem::Left)->setLabelFont(labelFont);
    setLabel(AxisItem::Bottom, s.x_label, s.x_unit);
    setLabel(AxisItem::Left, s.y_label, s.y_unit);
    const QFont tickFont = plotFont(QString(), s.tick_font_size);
    for (AxisItem::Side side : {AxisItem::Bottom, AxisItem::Left}) {
        axis(side)->setTickTextOffset(5);
        axis(side)->setTickFont(tickFont);
        axis(side)->setPen(QPen(PlotKit::foregroundColour(), 1));
    }
    for (AxisItem::Side side : {AxisItem::Top, AxisItem::Right}) {
        plotItem()->showAxis(side, true);
        axis(side)->setShowValues(false);
    }
    // The grid takes grid_alpha as it stands here, 0.3 from its initialiser; assigning the member
    // later does not call showGrid again.
    showGrid(true, true, grid_alpha);
}

void SmallSingleYPlot::updateTheme(const QColor &foreground, const QColor &background) {
    for (AxisItem::Side side : {AxisItem::Left, AxisItem::Right, AxisItem::Top, AxisItem::Bottom}) {
        // Width 2 replaces the constructor's width 1 on the bottom and left axes.
        axis(side)->setPen(QPen(foreground, 2));
        axis(side)->setTextPen(QPen(foreground, 2));
    }
    setBackground(background);
    viewBox()->setBorder(QPen(foreground, 2));
}

void SmallSingleYPlot::setAxisPens(AxisSide side, const QPen &linePen, const QPen &textPen) {
    // Indexed by the number of the AxisSide value, so this order must match that enum: 0 picks the
    // left axis, 3 the bottom one.
    static const AxisItem::Side sides[] = {AxisItem::Left, AxisItem::Right, AxisItem::Top, AxisItem::Bottom};
    AxisItem *a = axis(sides[int(side)]);
    a->setPen(linePen);
    a->setTextPen(textPen);
}

void SmallSingleYPlot::setPlotBackground(const QColor &colour) {
    setBackground(colour);
}

void SmallSingleYPlot::setViewBorder(const QPen &pen) {
    viewBox()->setBorder(pen);
}
