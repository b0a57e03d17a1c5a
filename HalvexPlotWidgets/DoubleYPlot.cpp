/*
 * Lays a second view box over the main one to give a plot two y scales on one x range. The base
 * constructor sets up the left scale and the pointer tracking; this one then adds right_axis to
 * the scene, ties the right-hand axis to it and links its x range. updateSecondView keeps both
 * boxes on the same rectangle, so mouseMoved can read one pointer position in both scales.
 */
#include "HalvexPlotWidgets/DoubleYPlot.h"

#include "HalvexPlotWidgets/PlotFonts.h"
#include "PlotKit/GraphicsScene.h"
#include "PlotKit/PlotConfig.h"
#include "PlotKit/PlotDataItem.h"
#include "PlotKit/PlotItem.h"
#include "PlotKit/ViewBox.h"

using PlotKit::AxisItem;

DoubleYPlot::DoubleYPlot(const DoubleYPlotSettings &s, QWidget *parent)
    : SingleYPlot({.x_label = s.x_label,
                   .x_unit = s.x_unit,
                   .y_label = s.y_label_l,
                   .y_unit = s.y_unit_l,
                   .font_family = s.font_family,
                   .label_font_size = s.label_font_size,
                   .tick_font_size = s.tick_font_size,
                   .enable_menu = s.enable_menu},
                  parent) {
    AxisItem *right = axis(AxisItem::Right);
    right->setLabelFont(plotFont(s.font_family, s.label_font_size));
    setLabel(AxisItem::Right, s.y_label_r, s.y_unit_r);

    right_axis = new PlotKit::ViewBox(nullptr, s.enable_menu);

    // The base class hid the values on this axis.
    right->setShowValues(true);
    right->setTickTextOffset(5);
    right->setTickFont(plotFont(QString(), s.tick_font_size));
    right->setPen(QPen(PlotKit::foregroundColour(), 2));
    right->setGrid(0.0);

    graphicsScene()->addItem(right_axis);
    right->linkToView(right_axis);
    right_axis->setXLink(viewBox());

    connect(viewBox(), &PlotKit::ViewBox::resized, this, &DoubleYPlot::updateSecondView);
    connect(viewBox(), &QGraphicsWidget::geometryChanged, this, &DoubleYPlot::updateSecondView);
    // The signals report only later changes, so the first placement is made by hand.
    updateSecondView();
    enableAutoRangeAllAxes(true);
    // The base class's forwarder calls mouseMoved, which this class overrides: one forwarder only.
}

DoubleYPlot::~DoubleYPlot() {
    // The second view box is a scene item; it goes before the scene and before the main view box.
    right_axis->setXLink(nullptr);
    // Deleting a graphics item takes it out of its scene, so the scene does not delete it again.
    delete right_axis;
}

void DoubleYPlot::updateSecondView() {
    right_axis->setGeometry(viewBox()->sceneRectangle());
}

void DoubleYPlot::enableAutoRangeAllAxes(bool enable, bool y_only) {
    right_axis->enableAutoRange(PlotKit::ViewBox::YAxis, enable);
    viewBox()->enableAutoRange(PlotKit::ViewBox::YAxis, enable);
    // The x range is set on the main box alone; right_axis gets it through the link.
    if (!y_only)
        viewBox()->enableAutoRange(PlotKit::ViewBox::XAxis, enable);
}

void DoubleYPlot::enableAutoRangeBothAxes(bool enable, bool y_only) {
    qWarning("enableAutoRangeBothAxes is deprecated, please use enableAutoRangeAllAxes instead.");
    enableAutoRangeAllAxes(enable, y_only);
}

QList<PlotKit::PlotDataItem *> DoubleYPlot::listRightAxisItems() const {
    QList<PlotKit::PlotDataItem *> items;
    for (QGraphicsItem *item : right_axis->addedItems()) {
        if (auto *data = dynamic_cast<PlotKit::PlotDataItem *>(item))
            items << data;
    }
    return items;
}

void DoubleYPlot::mouseMoved(const QVariantList &event) {
    const auto point = _pointInPlot(event);
    if (!point)
        return;
    // With linear scales of 0 to 10 and 0 to 100, a pointer halfway up gives 5 and 50. The boxes
    // share x, so the left one's value serves for both.
    const QPointF left = viewBox()->mapSceneToView(*point);
    const QPointF rightData = right_axis->mapSceneToView(*point);
    emit coord_signal({left.x(), left.y(), rightData.y()});
}
