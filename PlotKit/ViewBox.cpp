/*
 * Hosts plot items in a pan and zoom area: it keeps the visible range, fits it to the data when
 * automatic ranging is on, and repaints. New ranges go through _applyRange, which stores the
 * constrained range, tells the items and then emits the signals. Item and data changes mostly just
 * mark what is out of date and start a timer; flushPendingUpdates then fits and repaints in one
 * go. Curves are held apart from the other items, since the layer paints them. Mouse events are
 * handed to the controller, whose answers decide acceptance and the menu.
 */
#include "PlotKit/ViewBox.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneResizeEvent>
#include <QGraphicsSceneWheelEvent>
#include <QMenu>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "PlotKit/CurveLayer.h"
#include "PlotKit/GridPainter.h"
#include "PlotKit/PanZoomController.h"
#include "PlotKit/PlotCurveItem.h"
#include "PlotKit/ViewBoxMenu.h"
#include "PlotKit/ViewItem.h"

namespace PlotKit {

namespace {

// The frame sits above every item and inside the clip, so it is drawn inset by half its width.
class FrameItem : public QGraphicsItem {
  public:
    explicit FrameItem(ViewBox *box) : QGraphicsItem(box), m_box(box) { setZValue(1e9); }
    QRectF boundingRect() const override { return m_box->rect(); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override {
        const QPen pen = m_box->border();
        if (pen.style() == Qt::NoPen)
            return;
        // A stroke is centred on its line, so its outer half would be clipped: with a pen of 2, a
        // 100 by 50 box gets its frame from (1, 1) to (99, 49).
        const double half = pen.widthF() / 2.0;
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(m_box->rect().adjusted(half, half, -half, -half));
    }
    void geometryChanged() { prepareGeometryChange(); }

  private:
    ViewBox *m_box;
};

// Milliseconds between repaints of growing data: about 60 a second.
constexpr int COALESCE_MS = 16;

}  // namespace

ViewBox::ViewBox(QGraphicsItem *parent, bool enableMenu)
    : QGraphicsWidget(parent), m_menuEnabled(enableMenu) {
    setFlag(ItemClipsChildrenToShape);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setData(0, QStringLiteral("passClicks"));
    m_layer = new CurveLayer(this, this);
    m_frame = new FrameItem(this);
    ViewHost &host = *this;
    m_mouse = std::make_unique<PanZoomController>(host, this);
    m_menu = std::make_unique<ViewBoxMenu>(host);
    m_updateTimer.setSingleShot(true);
    m_updateTimer.setInterval(COALESCE_MS);
    connect(&m_updateTimer, &QTimer::timeout, this, &ViewBox::flushPendingUpdates);
}

ViewBox::~ViewBox() {
    // The sets are copied and emptied first, so a forgetItem call arriving during teardown finds
    // nothing and returns at once.
    const std::vector<QGraphicsItem *> items = m_items.toVector();
    const std::vector<PlotCurveItem *> curves = m_curves.toVector();
    m_items.clear();
    m_curves.clear();
    m_viewItems.clear();
    for (QGraphicsItem *item : items) {
        // Child items are destroyed later by the base class, when this box's own members are gone,
        // so their link to the host is cut now.
        if (auto *viewItem = dynamic_cast<ViewItem *>(item))
            viewItem->m_host = nullptr;
    }
    // Curves stay outside the item tree (see addItem), so the box deletes them itself; the other items
    // go with the box's children.
    for (PlotCurveItem *curve : curves)
        delete curve;
}

// ---- range ----

void ViewBox::_viewChanged() {
    m_viewItems.forEach([](ViewItem *viewItem) { viewItem->viewChanged(); });
    m_layer->update();
    update();
}

// The transform is updated before anyone is told, so items and slots read the new range. A request
// that leaves the constrained range as it was ends here, without repaint or signal.
void ViewBox::_applyRange(const ViewRange &requested) {
    bool xChanged = false, yChanged = false;
    if (!m_transform.setRange(m_transform.constrained(requested), &xChanged, &yChanged))
        return;
    _viewChanged();
    if (xChanged)
        emit xRangeChanged();
    if (yChanged)
        emit yRangeChanged();
    emit rangeChanged();
}

// Applies the current range again after a change of size or aspect lock, with notifications even when
// the constrained range comes out the same.
void ViewBox::_reapplyRange() {
    // Storing a range one unit off makes the next setRange see a change: 0..10 is held as 0..11
    // for a moment and then set back. Nobody is told of the value in between.
    const ViewRange r = m_transform.range();
    ViewRange stale = r;
    stale.xMax += 1;
    m_transform.setRange(stale);
    _applyRange(r);
}

void ViewBox::setRange(const ViewRange &range, double padding, bool disableAutoRange) {
    ViewRange r = range;
    ViewTransform::pad(r.xMin, r.xMax, padding);
    ViewTransform::pad(r.yMin, r.yMax, padding);
    if (disableAutoRange) {
        m_auto.setXEnabled(false);
        m_auto.setYEnabled(false);
    }
    _applyRange(r);
}

void ViewBox::setXRange(double min, double max, double padding, bool disableAutoRange) {
    ViewRange r = viewRange();
    // The ends may come in either order. Only x is padded; padding y as well would widen it on
    // each call.
    r.xMin = std::min(min, max);
    r.xMax = std::max(min, max);
    ViewTransform::pad(r.xMin, r.xMax, padding);
    if (disableAutoRange)
        m_auto.setXEnabled(false);
    _applyRange(r);
}

void ViewBox::setYRange(double min, double max, double padding, bool disableAutoRange) {
    ViewRange r = viewRange();
    r.yMin = std::min(min, max);
    r.yMax = std::max(min, max);
    ViewTransform::pad(r.yMin, r.yMax, padding);
    if (disableAutoRange)
        m_auto.setYEnabled(false);
    _applyRange(r);
}

// Enabling refits at once and does not wait for the timer; disabling leaves the range where it
// stands.
void ViewBox::enableAutoRange(Axis axis, bool enable) {
    if (axis & XAxis)
        m_auto.setXEnabled(enable);
    if (axis & YAxis)
        m_auto.setYEnabled(enable);
    if (enable) {
        m_auto.markDirty();
        _updateAutoRange();
    }
}

bool ViewBox::isAutoRangeEnabled(Axis axis) const {
    bool on = true;
    if (axis & XAxis)
        on = on && m_auto.xEnabled();
    if (axis & YAxis)
        on = on && m_auto.yEnabled();
    return on;
}

DataRange ViewBox::childrenBounds() const {
    DataRange bounds;
    auto include = [&bounds](const ViewItem *item) {
        if (item->ignoresBounds() || !item->isVisible())
            return;
        if (auto b = item->dataBounds())
            bounds.unite(*b);
    };
    m_viewItems.forEach(include);
    m_curves.forEach(include);
    return bounds;
}

// A one-off fit that leaves the automatic ranging switches alone. An axis without data keeps its
// range and is not padded.
void ViewBox::autoRange(double padding) {
    const DataRange b = childrenBounds();
    ViewRange r = viewRange();
    if (b.hasX()) {
        r.xMin = b.xMin;
        r.xMax = b.xMax;
        ViewTransform::pad(r.xMin, r.xMax, padding);
    }
    if (b.hasY()) {
        r.yMin = b.yMin;
        r.yMax = b.yMax;
        ViewTransform::pad(r.yMin, r.yMax, padding);
    }
    _applyRange(r);
}

void ViewBox::_updateAutoRange() {
    if (!m_auto.anyEnabled()) {
        m_auto.fit(viewRange(), DataRange());
        return;
    }
    const DataRange b = m_auto.bounds([this] { return childrenBounds(); });
    _applyRange(m_auto.fit(viewRange(), b));
}

void ViewBox::translateBy(double dx, double dy) {
    ViewRange r = viewRange();
    r.xMin += dx;
    r.xMax += dx;
    r.yMin += dy;
    r.yMax += dy;
    _applyRange(r);
}

void ViewBox::scaleBy(double sx, double sy, QPointF centre) {
    ViewRange r = viewRange();
    r.xMin = centre.x() + (r.xMin - centre.x()) * sx;
    r.xMax = centre.x() + (r.xMax - centre.x()) * sx;
    r.yMin = centre.y() + (r.yMin - centre.y()) * sy;
    r.yMax = centre.y() + (r.yMax - centre.y()) * sy;
    _applyRange(r);
}

void ViewBox::setAspectLocked(bool locked, double ratio) {
    m_transform.setAspectLock(locked, ratio);
    if (locked)
        _reapplyRange();
}

void ViewBox::invertY(bool invert) {
    if (m_transform.yInverted() == invert)
        return;
    m_transform.setYInverted(invert);
    _viewChanged();
    // The range numbers are the same, but whatever listeners derive from the y mapping has turned
    // over.
    emit yRangeChanged();
    emit rangeChanged();
}

void ViewBox::setBorder(const QPen &pen) {
    m_border = pen;
    m_frame->update();
}

void ViewBox::setBackgroundColour(const QColor &colour) {
    m_background = colour;
    update();
}

void ViewBox::setXLink(ViewBox *other) {
    if (m_xLink) {
        // The null slot removes the lambda connections between the two boxes, for which no handles
        // are kept.
        disconnect(m_xLink, &ViewBox::xRangeChanged, this, nullptr);
        disconnect(this, &ViewBox::xRangeChanged, m_xLink, nullptr);
    }
    m_xLink = other;
    if (!other)
        return;
    connect(other, &ViewBox::xRangeChanged, this, [this, other] { _syncXFrom(other); });
    connect(this, &ViewBox::xRangeChanged, other, [this, other] { other->_syncXFrom(this); });
    _syncXFrom(other);
}

void ViewBox::_syncXFrom(ViewBox *source) {
    // Both boxes listen to each other. When A changes, B sets its flag and then its range; B's
    // signal calls A, which sees the flag on its source and returns, ending the echo.
    if (m_linking || source->m_linking)
        return;
    m_linking = true;
    const ViewRange s = source->viewRange();
    // Padding would be added again at every sync, so it is 0. Automatic x ranging goes off here,
    // as it would pull the linked ranges apart.
    setXRange(s.xMin, s.xMax, 0.0, true);
    m_linking = false;
}

// ---- items ----

bool ViewBox::isCurveShown(const PlotCurveItem *curve) const {
    return curve->isVisible();
}

bool ViewBox::isItemShown(const QGraphicsItem *item) const {
    return item->isVisible();
}

void ViewBox::addItem(QGraphicsItem *item, bool ignoreBounds) {
    if (!item || m_items.contains(item))
        return;
    auto *viewItem = dynamic_cast<ViewItem *>(item);
    // An item belongs to one box at a time, so the former one lets go before this one takes over.
    if (viewItem && viewItem->viewBox())
        viewItem->viewBox()->removeItem(item);
    auto *curve = dynamic_cast<PlotCurveItem *>(item);
    if (curve) {
        // Curves are drawn by the layer, not by the scene. Kept out of the item tree, they cost the
        // scene nothing on repaints and leave in O(1), where a child leaves its parent by a search.
        if (item->parentItem())
            item->setParentItem(nullptr);
        if (item->scene())
            item->scene()->removeItem(item);
    } else {
        item->setParentItem(this);
    }
    m_items.insert(item);
    if (viewItem) {
        viewItem->m_host = this;
        viewItem->m_ignoreBounds = ignoreBounds;
        viewItem->viewChanged();
        // Curves stay out of m_viewItems because childrenBounds walks both sets and would visit
        // them twice.
        if (!curve)
            m_viewItems.insert(viewItem);
    }
    if (curve) {
        m_curves.insert(curve);
        curveStructureChanged();
    }
    if (!ignoreBounds) {
        m_auto.markDirty();
        _scheduleUpdate();
    }
}

void ViewBox::forgetItem(QGraphicsItem *item) {
    if (!m_items.erase(item))
        return;
    m_viewItems.erase(item);
    if (m_curves.erase(item))
        ++m_curveEpoch;
    m_auto.markDirty();
    m_pendingFull = true;
    _scheduleUpdate();
}

void ViewBox::_detach(QGraphicsItem *item) {
    if (auto *viewItem = dynamic_cast<ViewItem *>(item))
        viewItem->m_host = nullptr;
    // Without its parent the item would remain in the scene as a top-level item, so it is taken
    // out of the scene as well.
    if (item->parentItem() == this)
        item->setParentItem(nullptr);
    if (item->scene())
        item->scene()->removeItem(item);
}

// The item is not deleted; from here on it belongs to the caller.
void ViewBox::removeItem(QGraphicsItem *item) {
    if (!item || !m_items.contains(item))
        return;
    forgetItem(item);
    _detach(item);
    m_layer->update();
}

void ViewBox::removeItems(const std::vector<QGraphicsItem *> &items) {
    for (QGraphicsItem *item : items) {
        if (!item || !m_items.contains(item))
            continue;
        forgetItem(item);
        _detach(item);
    }
    m_layer->update();
}

// Destroys the curves that show this very series object, compared by address, so pointers to them
// held elsewhere become invalid. They are gathered first so that the set is not altered while it
// is walked.
std::size_t ViewBox::deleteCurvesOf(const SeriesData *series) {
    std::vector<PlotCurveItem *> doomed;
    m_curves.forEach([&](PlotCurveItem *curve) {
        if (curve->series().get() == series)
            doomed.push_back(curve);
    });
    if (doomed.empty())
        return 0;
    // The box lets go of them all at once; one by one, each would leave through forgetItem and its
    // lookups, which cost more than the deletions themselves.
    m_curves.eraseInOrder(doomed);
    m_items.eraseInOrder(doomed);
    ++m_curveEpoch;
    m_auto.markDirty();
    m_pendingFull = true;
    _scheduleUpdate();
    for (PlotCurveItem *curve : doomed) {
        curve->m_host = nullptr;
        delete curve;
    }
    m_layer->update();
    return doomed.size();
}

void ViewBox::itemBoundsChanged(ViewItem *item) {
    if (item && item->ignoresBounds())
        return;
    m_auto.markDirty();
    m_pendingFull = true;
    _scheduleUpdate();
}

void ViewBox::curveDataAppended(PlotCurveItem *curve) {
    if (!curve->ignoresBounds())
        m_auto.markDirty();
    // Only the stretch from the previous last point to the new one changes on screen (unless the
    // range moves, which repaints everything anyway).
    const std::size_t end = curve->sliceEnd();
    if (end >= 1) {
        const SeriesData &s = *curve->series();
        // Takes the last segment, or a lone point if the slice holds no more: a slice 0..100 gives
        // points 98 and 99, while a slice 99..100 gives point 99 twice.
        const std::size_t first = end >= 2 && end - 2 >= curve->sliceBegin() ? end - 2 : end - 1;
        const QPointF a = mapViewToPixel(QPointF(s.x(first), s.y(first)));
        const QPointF b = mapViewToPixel(QPointF(s.x(end - 1), s.y(end - 1)));
        // A level line or a lone point has a rectangle without area; the margin gives it some and
        // covers the stroke, 5 pixels a side for a pen of 2.
        const double margin = curve->strokePen().widthF() + 3.0;
        const QRectF r = QRectF(a, b).normalized().adjusted(-margin, -margin, margin, margin);
        // A NaN or infinite coordinate gives no usable rectangle, so the whole layer is repainted
        // instead.
        if (std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.right()) &&
            std::isfinite(r.bottom()))
            m_pendingDirty |= r.intersected(rect().adjusted(-margin, -margin, margin, margin));
        else
            m_pendingFull = true;
    }
    _scheduleUpdate();
}

void ViewBox::curveStructureChanged() {
    ++m_curveEpoch;
    m_pendingFull = true;
    _scheduleUpdate();
}

void ViewBox::visitCurves(const std::function<void(PlotCurveItem *)> &visit) const {
    m_curves.forEach(visit);
}

void ViewBox::_scheduleUpdate() {
    // A running timer is not restarted. With appends every 5 ms, restarting would put the flush
    // off for as long as data flows; this way it comes about 16 ms after the first.
    if (!m_updateTimer.isActive())
        m_updateTimer.start();
}

void ViewBox::flushPendingUpdates() {
    // Keeps a direct call from being followed by a second flush from the timer.
    m_updateTimer.stop();
    // Fitting comes first: if the range moves, _viewChanged repaints the whole layer, so
    // rectangles collected under the old range no longer matter.
    if (m_auto.isDirty())
        _updateAutoRange();
    if (m_pendingFull)
        m_layer->update();
    else if (!m_pendingDirty.isEmpty())
        m_layer->update(m_pendingDirty);
    m_pendingFull = false;
    m_pendingDirty = QRectF();
}

void ViewBox::setCurveDecimation(bool enabled) {
    m_decimation = enabled;
    ++m_curveEpoch;
    m_layer->update();
}

void ViewBox::setCurveCaching(bool enabled) {
    m_layer->setCaching(enabled);
}

void ViewBox::registerGridAxis(const GridPainter *grid) {
    // A grid listed twice would be painted twice. The pointers are not owned, so a grid must be
    // unregistered before it is destroyed.
    if (std::find(m_grids.begin(), m_grids.end(), grid) == m_grids.end())
        m_grids.push_back(grid);
    update();
}

void ViewBox::unregisterGridAxis(const GridPainter *grid) {
    m_grids.erase(std::remove(m_grids.begin(), m_grids.end(), grid), m_grids.end());
    update();
}

// ---- painting ----

void ViewBox::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) {
    // The box paints before its children, so the background and then the grids end up behind them.
    if (m_background.isValid() && m_background.alpha() > 0)
        painter->fillRect(rect(), m_background);
    for (const GridPainter *grid : m_grids)
        grid->paintGrid(painter, m_transform);
}

void ViewBox::resizeEvent(QGraphicsSceneResizeEvent *event) {
    QGraphicsWidget::resizeEvent(event);
    // The transform needs the new size before the items are told, since they map through it.
    m_transform.setSize(size());
    m_layer->setSize(size());
    static_cast<FrameItem *>(m_frame)->geometryChanged();
    // Reapplying the range tells every item already.
    if (m_transform.aspectLocked())
        _reapplyRange();
    else
        m_viewItems.forEach([](ViewItem *viewItem) { viewItem->viewChanged(); });
    emit resized();
}

// ---- mouse ----

void ViewBox::setMouseEnabled(bool x, bool y) {
    m_mouse->setMouseEnabled(x, y);
}

void ViewBox::setMouseMode(MouseMode mode) {
    m_mouseMode = mode;
    m_mouse->setRectangleMode(mode == RectMode);
    m_menu->showMouseMode(mode == RectMode);
}

bool ViewBox::axisAutoRange(Qt::Orientation axis) const {
    return isAutoRangeEnabled(axis == Qt::Horizontal ? XAxis : YAxis);
}

void ViewBox::setAxisAutoRange(Qt::Orientation axis, bool enable) {
    enableAutoRange(axis == Qt::Horizontal ? XAxis : YAxis, enable);
}

QMenu *ViewBox::menu() const {
    return m_menu->menu();
}

void ViewBox::mousePressEvent(QGraphicsSceneMouseEvent *event) {
    // A press the controller declines is ignored, so Qt offers it to items beneath and sends this
    // box no move or release for it.
    if (m_mouse->press(event))
        event->accept();
    else
        event->ignore();
}

void ViewBox::mouseMoveEvent(QGraphicsSceneMouseEvent *event) {
    m_mouse->move(event);
}

void ViewBox::mouseReleaseEvent(QGraphicsSceneMouseEvent *event) {
    // The call to release stands first in the condition so that the controller sees the event even
    // when the menu is off.
    if (m_mouse->release(event) && m_menuEnabled) {
        m_menu->popup(event->screenPos());
        emit menuShown(m_menu->menu());
    }
}

void ViewBox::wheelEvent(QGraphicsSceneWheelEvent *event) {
    if (m_mouse->wheel(event))
        event->accept();
    else
        event->ignore();
}

}  // namespace PlotKit
