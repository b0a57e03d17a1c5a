/*
 * Builds a plot as a three by three grid layout with the view box in the centre cell and an axis
 * on each side, then forwards content to the view box and styling to the axes. The plot's own
 * options form a submenu hung into the view box's context menu, so both parts appear in one menu.
 * Axis visibility, grid strength and menu state are kept in step here, and the constructor has to
 * create the axes and menu actions before it calls the methods that use them.
 */
#include "PlotKit/PlotItem.h"

#include <QGraphicsGridLayout>
#include <QMenu>

#include "PlotKit/LegendItem.h"
#include "PlotKit/ViewBox.h"

namespace PlotKit {

PlotItem::PlotItem(QGraphicsItem *parent, bool enableMenu) : QGraphicsWidget(parent) {
    setData(0, QStringLiteral("passClicks"));
    m_layout = new QGraphicsGridLayout(this);
    m_layout->setContentsMargins(1, 1, 1, 1);
    m_layout->setSpacing(0);
    m_viewBox = new ViewBox(this, enableMenu);
    m_layout->addItem(m_viewBox, 1, 1);
    // The corner cells stay empty, so the left and right axes share the view box's row and the top
    // and bottom ones its column, which keeps them aligned with it.
    const struct {
        AxisItem::Side side;
        int row, column;
    } places[] = {
        {AxisItem::Left, 1, 0}, {AxisItem::Right, 1, 2}, {AxisItem::Top, 0, 1}, {AxisItem::Bottom, 2, 1}};
    for (const auto &p : places) {
        auto *axis = new AxisItem(p.side, this);
        axis->setData(0, QStringLiteral("passClicks"));
        axis->linkToView(m_viewBox);
        m_axes[p.side] = axis;
        m_layout->addItem(axis, p.row, p.column);
        m_axisShown[p.side] = true;
    }
    // The bottom and left axes are shown by default, the top and right hidden.
    hideAxis(AxisItem::Top);
    hideAxis(AxisItem::Right);

    // Created without a parent, and adding it to another menu does not pass on ownership, so the
    // destructor deletes it.
    m_plotOptions = new QMenu(tr("Plot Options"));
    m_gridAction = m_plotOptions->addAction(tr("Show Grid"));
    m_gridAction->setCheckable(true);
    connect(m_gridAction, &QAction::toggled, this, [this](bool on) { showGrid(on, on, 0.3); });
    m_viewBox->menu()->addSeparator();
    m_plotOptionsAction = m_viewBox->menu()->addMenu(m_plotOptions);
    // Has to come after the options action exists, because it sets that action's visibility.
    setMenuEnabled(enableMenu);
}

PlotItem::~PlotItem() {
    delete m_plotOptions;
}

// Hiding pins the axis's thickness to zero through equal minimum and maximum sizes; showing calls
// resetExtent to undo that. The other dimension is left to the layout.
void PlotItem::showAxis(AxisItem::Side side, bool show) {
    AxisItem *axis = m_axes[side];
    m_axisShown[side] = show;
    axis->setVisible(show);
    // A hidden axis takes no room in the layout.
    QSizePolicy policy = axis->sizePolicy();
    policy.setRetainSizeWhenHidden(false);
    axis->setSizePolicy(policy);
    if (show) {
        axis->resetExtent();
    } else if (axis->isVertical()) {
        axis->setMinimumWidth(0);
        axis->setMaximumWidth(0);
    } else {
        axis->setMinimumHeight(0);
        axis->setMaximumHeight(0);
    }
    m_layout->invalidate();
}

// Labelling a hidden axis also brings it into view.
void PlotItem::setLabel(AxisItem::Side side, const QString &text, const QString &unit) {
    m_axes[side]->setLabel(text, unit);
    showAxis(side, true);
}

void PlotItem::showGrid(bool x, bool y, double alpha) {
    for (AxisItem::Side side : {AxisItem::Bottom, AxisItem::Top})
        m_axes[side]->setGrid(x ? alpha : 0.0);
    for (AxisItem::Side side : {AxisItem::Left, AxisItem::Right})
        m_axes[side]->setGrid(y ? alpha : 0.0);
    // One set of lines per direction is enough.
    m_axes[AxisItem::Top]->setGrid(0.0);
    m_axes[AxisItem::Right]->setGrid(0.0);
    // Without the blocker, setChecked would fire toggled and run this method again with both
    // directions on at 0.3, so showGrid(true, false, 0.5) would end up with the wrong lines and
    // strength.
    const QSignalBlocker block(m_gridAction);
    m_gridAction->setChecked(x || y);
}

void PlotItem::addItem(QGraphicsItem *item, bool ignoreBounds) {
    m_viewBox->addItem(item, ignoreBounds);
}

void PlotItem::removeItem(QGraphicsItem *item) {
    m_viewBox->removeItem(item);
}

// Creates the legend on the first call; later calls return the same one and ignore their offset.
// As a child item of the view box it is destroyed along with it.
LegendItem *PlotItem::addLegend(const QPointF &offset) {
    if (!m_legend) {
        m_legend = new LegendItem();
        m_legend->setParentItem(m_viewBox);
        m_legend->setOffset(offset);
    }
    return m_legend;
}

// With (false, true) the plot options vanish while the view box's own menu stays on; with (false)
// alone both go off.
void PlotItem::setMenuEnabled(bool enableMenu, std::optional<bool> enableViewBoxMenu) {
    m_plotMenuEnabled = enableMenu;
    m_plotOptionsAction->setVisible(enableMenu);
    m_viewBox->setMenuEnabled(enableViewBoxMenu.value_or(enableMenu));
}

}  // namespace PlotKit
