/*
 * Hosts a single plot item in a graphics view whose scene coordinates match viewport pixels one to
 * one. The constructor turns off scrolling, anchoring and caching, and resizeEvent then keeps the
 * scene rectangle and the plot's geometry equal to the viewport's size. The remaining methods pass
 * their arguments straight on to the plot item.
 */
#include "PlotKit/PlotWidget.h"

#include <QResizeEvent>

#include "PlotKit/GraphicsScene.h"
#include "PlotKit/PlotConfig.h"
#include "PlotKit/PlotItem.h"
#include "PlotKit/ViewBox.h"

namespace PlotKit {

PlotWidget::PlotWidget(QWidget *parent, bool enableMenu) : QGraphicsView(parent) {
    // Parented to the widget, so Qt deletes it after this class's destructor has run.
    m_scene = new GraphicsScene(this);
    setScene(m_scene);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    setCacheMode(QGraphicsView::CacheNone);
    setRenderHint(QPainter::Antialiasing, true);
    setOptimizationFlag(QGraphicsView::DontAdjustForAntialiasing, true);
    // Tracking delivers mouse moves with no button held, which hovering over the plot depends on.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setBackground(backgroundColour());

    m_plotItem = new PlotItem(nullptr, enableMenu);
    m_scene->addItem(m_plotItem);
    setMinimumSize(60, 40);
}

// Deleting the item also takes it out of the scene, so the scene's own destructor does not delete
// it a second time.
PlotWidget::~PlotWidget() {
    // Items go before the scene so that their destructors still see a valid view box.
    delete m_plotItem;
}

ViewBox *PlotWidget::viewBox() const {
    return m_plotItem->viewBox();
}

AxisItem *PlotWidget::axis(AxisItem::Side side) const {
    return m_plotItem->axis(side);
}

void PlotWidget::addItem(QGraphicsItem *item, bool ignoreBounds) {
    m_plotItem->addItem(item, ignoreBounds);
}

void PlotWidget::removeItem(QGraphicsItem *item) {
    m_plotItem->removeItem(item);
}

void PlotWidget::showGrid(bool x, bool y, double alpha) {
    m_plotItem->showGrid(x, y, alpha);
}

void PlotWidget::setLabel(AxisItem::Side side, const QString &text, const QString &unit) {
    m_plotItem->setLabel(side, text, unit);
}

void PlotWidget::setMenuEnabled(bool enableMenu, std::optional<bool> enableViewBoxMenu) {
    m_plotItem->setMenuEnabled(enableMenu, enableViewBoxMenu);
}

void PlotWidget::setBackground(const QColor &colour) {
    m_background = colour;
    setBackgroundBrush(colour);
}

// A 400 by 300 viewport gives the scene rectangle (0, 0, 400, 300) and puts the plot at (10, 10)
// with size 380 by 280. Below 20 pixels the size is clamped to zero rather than going negative.
void PlotWidget::resizeEvent(QResizeEvent *event) {
    QGraphicsView::resizeEvent(event);
    const QSize s = viewport()->size();
    setSceneRect(0, 0, s.width(), s.height());
    m_plotItem->setGeometry(
        QRectF(MARGIN, MARGIN, std::max(0, s.width() - 2 * MARGIN), std::max(0, s.height() - 2 * MARGIN)));
}

}  // namespace PlotKit
