/*
 * Builds a framed, gridded plot and reports the pointer's position in data units. Scene mouse
 * moves go through proxy, which leads to mouseMoved; _pointInPlot drops positions outside the
 * plot, and the rest are mapped by the view box and sent out as coord_signal. The remaining
 * methods restyle axes, background and border after construction, a later call replacing what an
 * earlier one set.
 */
#include "HalvexPlotWidgets/SingleYPlot.h"

#include <cmath>

#include "HalvexPlotWidgets/PlotFonts.h"
#include "PlotKit/GraphicsScene.h"
#include "PlotKit/PlotConfig.h"
#include "PlotKit/PlotItem.h"
#include "PlotKit/ViewBox.h"

using PlotKit::AxisItem;

namespace {
// Bottom leaves the switch and shares the final return, which also covers a value outside the
// enum.
AxisItem::Side toolkitSide(ColourablePlot::AxisSide side) {
    switch (side) {
        case ColourablePlot::AxisSide::Left:
            return AxisItem::Left;
        case ColourablePlot::AxisSide::Right:
            return AxisItem::Right;
        case ColourablePlot::AxisSide::Top:
            return AxisItem::Top;
        case ColourablePlot::AxisSide::Bottom:
            break;
    }
    return AxisItem::Bottom;
}
}  // namespace

SingleYPlot::SingleYPlot(const SingleYPlotSettings &s, QWidget *parent)
    : PlotKit::PlotWidget(parent, s.enable_menu),
      grid_alpha(QLatin1String(PlotKit::VERSION) == QLatin1String("0.13.3") ? 0.3 : 0.2) {
    // Only the view box's own part of the menu stays.
    setMenuEnabled(false, s.enable_menu);

    const QFont labelFont = plotFont(s.font_family, s.label_font_size);
    axis(AxisItem::Bottom)->setLabelFont(labelFont);
    axis(AxisItem::Left)->setLabelFont(labelFont);
    setLabel(AxisItem::Bottom, s.x_label, s.x_unit);
    setLabel(AxisItem::Left, s.y_label, s.y_unit);

    const QFont tickFont = plotFont(s.font_family, s.tick_font_size);
    const QPen framePen(PlotKit::foregroundColour(), 2);
    for (AxisItem::Side side : {AxisItem::Bottom, AxisItem::Left}) {
        AxisItem *a = axis(side);
        a->setTickTextOffset(5);
        a->setTickFont(tickFont);
        a->setPen(framePen);
    }
    // Top and right only complete the frame, so their values are hidden; DoubleYPlot turns the
    // right ones on again.
    for (AxisItem::Side side : {AxisItem::Top, AxisItem::Right}) {
        plotItem()->showAxis(side, true);
        axis(side)->setShowValues(false);
        axis(side)->setPen(framePen);
    }
    showGrid(true, true, grid_alpha);

    proxy = new PlotKit::SignalProxy(60, this);
    // The position travels as a one-element list, the form _pointInPlot unpacks.
    connect(graphicsScene(), &PlotKit::GraphicsScene::mouseMoved, proxy,
            [this](QPointF pos) { proxy->push(QVariantList{pos}); });
    // mouseMoved is virtual, so a subclass's override is reached through this one connection.
    connect(proxy, &PlotKit::SignalProxy::delayed, this,
            [this](const QVariantList &args) { mouseMoved(args); });
}

SingleYPlot::~SingleYPlot() = default;

std::optional<QPointF> SingleYPlot::_pointInPlot(const QVariantList &event) const {
    if (event.isEmpty())
        return std::nullopt;
    const QPointF pos = event.first().toPointF();
    // Truncation is toward zero: (120.9, 45.2) is tested, and returned, as (120, 45).
    const QPointF whole(std::trunc(pos.x()), std::trunc(pos.y()));
    if (!plotItem()->sceneBoundingRect().contains(whole))
        return std::nullopt;
    return whole;
}

void SingleYPlot::mouseMoved(const QVariantList &event) {
    const auto point = _pointInPlot(event);
    if (!point)
        return;
    const QPointF data = viewBox()->mapSceneToView(*point);
    emit coord_signal({data.x(), data.y()});
}

// The four axes go to width 1, replacing the width 2 set by the constructor; the view border takes
// the heavier line.
void SingleYPlot::updateTheme(const QColor &foreground, const QColor &background) {
    for (AxisItem::Side side : {AxisItem::Left, AxisItem::Right, AxisItem::Top, AxisItem::Bottom}) {
        axis(side)->setPen(QPen(foreground, 1));
        axis(side)->setTextPen(QPen(foreground, 1));
    }
    setBackground(background);
    viewBox()->setBorder(QPen(foreground, 2));
}

void SingleYPlot::setAxisPens(AxisSide side, const QPen &linePen, const QPen &textPen) {
    axis(toolkitSide(side))->setPen(linePen);
    axis(toolkitSide(side))->setTextPen(textPen);
}

void SingleYPlot::setPlotBackground(const QColor &colour) {
    setBackground(colour);
}

// Shares the border with updateTheme, so a pen set here lasts only until the next theme change.
void SingleYPlot::setViewBorder(const QPen &pen) {
    viewBox()->setBorder(pen);
}
