#include "PlotKit/ViewBox.h"

#include <QActionGroup>
#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneResizeEvent>
#include <QGraphicsSceneWheelEvent>
#include <QMenu>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "PlotKit/AxisItem.h"
#include "PlotKit/CurveLayer.h"
#include "PlotKit/PlotCurveItem.h"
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

bool validSpan(double lo, double hi) {
    return std::isfinite(lo) && std::isfinite(hi) && hi > lo;
}

}  // namespace

ViewBox::ViewBox(QGraphicsItem *parent, bool enableMenu)
    : QGraphicsWidget(parent), m_menuEnabled(enableMenu) {
    setFlag(ItemClipsChildrenToShape);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setData(0, QStringLiteral("passClicks"));
    m_layer = new CurveLayer(this);
    // Curves are drawn by the layer; keeping them under a hidden holder spares the scene from
    // visiting thousands of segment items on every repaint and every update.
    m_curveHolder = new QGraphicsRectItem(this);
    m_curveHolder->setFlag(ItemHasNoContents);
    m_curveHolder->setVisible(false);
    m_frame = new FrameItem(this);
    m_rubberBand = new QGraphicsRectItem(this);
    m_rubberBand->setPen(QPen(QColor(255, 255, 100), 0));
    m_rubberBand->setBrush(QColor(255, 255, 0, 60));
    m_rubberBand->setZValue(1e9);
    m_rubberBand->hide();
    m_updateTimer.setSingleShot(true);
    m_updateTimer.setInterval(COALESCE_MS);
    connect(&m_updateTimer, &QTimer::timeout, this, &ViewBox::flushPendingUpdates);
    _buildMenu();
}

ViewBox::~ViewBox() {
    for (QGraphicsItem *item : m_items) {
        if (auto *viewItem = dynamic_cast<ViewItem *>(item))
            viewItem->m_viewBox = nullptr;
    }
}

// ---- mapping ----

double ViewBox::xToPixel(double x) const {
    const double w = size().width();
    return (x - m_range.xMin) / m_range.width() * w;
}

double ViewBox::yToPixel(double y) const {
    const double h = size().height();
    const double t = (y - m_range.yMin) / m_range.height() * h;
    return m_invertY ? t : h - t;
}

QPointF ViewBox::mapViewToPixel(QPointF data) const {
    return QPointF(xToPixel(data.x()), yToPixel(data.y()));
}

QPointF ViewBox::mapPixelToView(QPointF pixel) const {
    const double w = size().width();
    const double h = size().height();
    const double x = w > 0 ? m_range.xMin + pixel.x() / w * m_range.width() : m_range.xMin;
    double t = m_invertY ? pixel.y() : h - pixel.y();
    const double y = h > 0 ? m_range.yMin + t / h * m_range.height() : m_range.yMin;
    return QPointF(x, y);
}

QPointF ViewBox::viewPixelSize() const {
    const double w = std::max(1.0, size().width());
    const double h = std::max(1.0, size().height());
    return QPointF(m_range.width() / w, m_range.height() / h);
}

// ---- range ----

ViewRange ViewBox::_lockAspect(ViewRange r) const {
    const double w = size().width();
    const double h = size().height();
    if (!m_aspectLocked || w <= 0 || h <= 0)
        return r;
    // Widen whichever axis is too narrow so that one x unit spans ratio times one y unit's pixels.
    const double ux = r.width() / w;
    const double uy = r.height() / h;
    const double wantUy = ux * m_aspectRatio;
    if (uy < wantUy) {
        const double c = (r.yMin + r.yMax) / 2, half = wantUy * h / 2;
        r.yMin = c - half;
        r.yMax = c + half;
    } else {
        const double c = (r.xMin + r.xMax) / 2, half = uy / m_aspectRatio * w / 2;
        r.xMin = c - half;
        r.xMax = c + half;
    }
    return r;
}

void ViewBox::_applyRange(ViewRange r) {
    if (!validSpan(r.xMin, r.xMax)) {
        r.xMin = m_range.xMin;
        r.xMax = m_range.xMax;
    }
    if (!validSpan(r.yMin, r.yMax)) {
        r.yMin = m_range.yMin;
        r.yMax = m_range.yMax;
    }
    r = _lockAspect(r);
    const bool xChanged = r.xMin != m_range.xMin || r.xMax != m_range.xMax;
    const bool yChanged = r.yMin != m_range.yMin || r.yMax != m_range.yMax;
    if (!xChanged && !yChanged)
        return;
    m_range = r;
    for (ViewItem *viewItem : m_viewItems)
        viewItem->viewChanged();
    m_layer->update();
    update();
    if (xChanged)
        emit xRangeChanged();
    if (yChanged)
        emit yRangeChanged();
    emit rangeChanged();
}

static void padRange(double &lo, double &hi, double padding) {
    double span = hi - lo;
    if (span <= 0) {
        const double half = lo == 0 ? 0.5 : std::abs(lo) * 0.05;
        lo -= half;
        hi += half;
        span = hi - lo;
    }
    lo -= span * padding;
    hi += span * padding;
}

void ViewBox::setRange(const ViewRange &range, double padding, bool disableAutoRange) {
    ViewRange r = range;
    padRange(r.xMin, r.xMax, padding);
    padRange(r.yMin, r.yMax, padding);
    if (disableAutoRange) {
        m_autoX = false;
        m_autoY = false;
    }
    _applyRange(r);
}

void ViewBox::setXRange(double min, double max, double padding, bool disableAutoRange) {
    ViewRange r = m_range;
    r.xMin = std::min(min, max);
    r.xMax = std::max(min, max);
    padRange(r.xMin, r.xMax, padding);
    if (disableAutoRange)
        m_autoX = false;
    _applyRange(r);
}

void ViewBox::setYRange(double min, double max, double padding, bool disableAutoRange) {
    ViewRange r = m_range;
    r.yMin = std::min(min, max);
    r.yMax = std::max(min, max);
    padRange(r.yMin, r.yMax, padding);
    if (disableAutoRange)
        m_autoY = false;
    _applyRange(r);
}

void ViewBox::enableAutoRange(Axis axis, bool enable) {
    if (axis & XAxis)
        m_autoX = enable;
    if (axis & YAxis)
        m_autoY = enable;
    if (enable) {
        m_autoDirty = true;
        _updateAutoRange();
    }
}

bool ViewBox::isAutoRangeEnabled(Axis axis) const {
    bool on = true;
    if (axis & XAxis)
        on = on && m_autoX;
    if (axis & YAxis)
        on = on && m_autoY;
    return on;
}

DataRange ViewBox::childrenBounds() const {
    DataRange bounds;
    for (ViewItem *viewItem : m_viewItems) {
        if (viewItem->ignoresBounds() || !viewItem->isVisible())
            continue;
        if (auto b = viewItem->dataBounds())
            bounds.unite(*b);
    }
    for (PlotCurveItem *curve : m_curves) {
        if (curve->ignoresBounds() || !curve->isVisibleTo(m_curveHolder))
            continue;
        if (auto b = curve->dataBounds())
            bounds.unite(*b);
    }
    return bounds;
}

void ViewBox::autoRange(double padding) {
    const DataRange b = childrenBounds();
    ViewRange r = m_range;
    if (b.hasX()) {
        r.xMin = b.xMin;
        r.xMax = b.xMax;
        padRange(r.xMin, r.xMax, padding);
    }
    if (b.hasY()) {
        r.yMin = b.yMin;
        r.yMax = b.yMax;
        padRange(r.yMin, r.yMax, padding);
    }
    _applyRange(r);
}

// Keeps the current side if it lies between the padded data and the padded data plus headroom;
// otherwise moves it: past the data by the headroom when the data outgrew it, to the padded data when
// the view had become too loose. The range thus stands still while data grows within the headroom.
static double autoSide(double current, double need, double loose, bool low) {
    if (low) {
        if (current <= need && current >= loose)
            return current;
        return current > need ? loose : need;
    }
    if (current >= need && current <= loose)
        return current;
    return current < need ? loose : need;
}

void ViewBox::_updateAutoRange() {
    m_autoDirty = false;
    if (!m_autoX && !m_autoY)
        return;
    const DataRange b = childrenBounds();
    ViewRange r = m_range;
    auto fit = [](double lo, double hi, double &curLo, double &curHi) {
        double needLo = lo, needHi = hi;
        padRange(needLo, needHi, DEFAULT_PADDING);
        const double span = needHi - needLo;
        const double looseLo = needLo - span * AUTO_RANGE_HEADROOM;
        const double looseHi = needHi + span * AUTO_RANGE_HEADROOM;
        curLo = autoSide(curLo, needLo, looseLo, true);
        curHi = autoSide(curHi, needHi, looseHi, false);
    };
    if (m_autoX && b.hasX())
        fit(b.xMin, b.xMax, r.xMin, r.xMax);
    if (m_autoY && b.hasY())
        fit(b.yMin, b.yMax, r.yMin, r.yMax);
    _applyRange(r);
}

void ViewBox::translateBy(double dx, double dy) {
    ViewRange r = m_range;
    r.xMin += dx;
    r.xMax += dx;
    r.yMin += dy;
    r.yMax += dy;
    _applyRange(r);
}

void ViewBox::scaleBy(double sx, double sy, QPointF centre) {
    ViewRange r = m_range;
    r.xMin = centre.x() + (r.xMin - centre.x()) * sx;
    r.xMax = centre.x() + (r.xMax - centre.x()) * sx;
    r.yMin = centre.y() + (r.yMin - centre.y()) * sy;
    r.yMax = centre.y() + (r.yMax - centre.y()) * sy;
    _applyRange(r);
}

void ViewBox::setAspectLocked(bool locked, double ratio) {
    m_aspectLocked = locked;
    m_aspectRatio = ratio > 0 ? ratio : 1.0;
    if (locked) {
        const ViewRange r = m_range;
        m_range.xMax += 1;  // force re-application
        _applyRange(r);
    }
}

void ViewBox::invertY(bool invert) {
    if (m_invertY == invert)
        return;
    m_invertY = invert;
    for (ViewItem *viewItem : m_viewItems)
        viewItem->viewChanged();
    m_layer->update();
    update();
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
    if (m_linking || source->m_linking)
        return;
    m_linking = true;
    const ViewRange s = source->viewRange();
    setXRange(s.xMin, s.xMax, 0.0, true);
    m_linking = false;
}

// ---- items ----

bool ViewBox::isCurveShown(const PlotCurveItem *curve) const {
    return curve->isVisibleTo(m_curveHolder);
}

bool ViewBox::isItemShown(const QGraphicsItem *item) const {
    if (item->parentItem() == m_curveHolder)
        return item->isVisibleTo(m_curveHolder);
    return item->isVisible();
}

void ViewBox::addItem(QGraphicsItem *item, bool ignoreBounds) {
    if (!item || std::find(m_items.begin(), m_items.end(), item) != m_items.end())
        return;
    auto *curve = dynamic_cast<PlotCurveItem *>(item);
    item->setParentItem(curve ? m_curveHolder : static_cast<QGraphicsItem *>(this));
    m_items.push_back(item);
    if (auto *viewItem = dynamic_cast<ViewItem *>(item)) {
        viewItem->m_viewBox = this;
        viewItem->m_ignoreBounds = ignoreBounds;
        viewItem->viewChanged();
    }
    if (auto *viewItem = dynamic_cast<ViewItem *>(item); viewItem && !curve)
        m_viewItems.push_back(viewItem);
    if (curve) {
        m_curves.push_back(curve);
        _curveStructureChanged();
    }
    if (!ignoreBounds) {
        m_autoDirty = true;
        _scheduleUpdate();
    }
}

void ViewBox::_forgetItem(QGraphicsItem *item) {
    auto it = std::find(m_items.begin(), m_items.end(), item);
    if (it == m_items.end())
        return;
    m_items.erase(it);
    m_viewItems.erase(std::remove(m_viewItems.begin(), m_viewItems.end(), item), m_viewItems.end());
    auto ct = std::find(m_curves.begin(), m_curves.end(), item);
    if (ct != m_curves.end()) {
        m_curves.erase(ct);
        ++m_curveEpoch;
    }
    m_autoDirty = true;
    m_pendingFull = true;
    _scheduleUpdate();
}

void ViewBox::removeItem(QGraphicsItem *item) {
    if (std::find(m_items.begin(), m_items.end(), item) == m_items.end())
        return;
    _forgetItem(item);
    if (auto *viewItem = dynamic_cast<ViewItem *>(item))
        viewItem->m_viewBox = nullptr;
    item->setParentItem(nullptr);
    if (item->scene())
        item->scene()->removeItem(item);
    m_layer->update();
}

void ViewBox::itemBoundsChanged(ViewItem *item) {
    if (item && item->ignoresBounds())
        return;
    m_autoDirty = true;
    m_pendingFull = true;
    _scheduleUpdate();
}

void ViewBox::_curveDataAppended(PlotCurveItem *curve) {
    if (!curve->ignoresBounds())
        m_autoDirty = true;
    // Only the stretch from the previous last point to the new one changes on screen (unless the
    // range moves, which repaints everything anyway).
    const std::size_t end = curve->sliceEnd();
    if (end >= 1) {
        const SeriesData &s = *curve->series();
        const std::size_t first = end >= 2 && end - 2 >= curve->sliceBegin() ? end - 2 : end - 1;
        const QPointF a = mapViewToPixel(QPointF(s.x(first), s.y(first)));
        const QPointF b = mapViewToPixel(QPointF(s.x(end - 1), s.y(end - 1)));
        const double margin = curve->strokePen().widthF() + 3.0;
        const QRectF r = QRectF(a, b).normalized().adjusted(-margin, -margin, margin, margin);
        if (std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.right()) &&
            std::isfinite(r.bottom()))
            m_pendingDirty |= r.intersected(rect().adjusted(-margin, -margin, margin, margin));
        else
            m_pendingFull = true;
    }
    _scheduleUpdate();
}

void ViewBox::_curveStructureChanged() {
    ++m_curveEpoch;
    m_pendingFull = true;
    _scheduleUpdate();
}

void ViewBox::_scheduleUpdate() {
    if (!m_updateTimer.isActive())
        m_updateTimer.start();
}

void ViewBox::flushPendingUpdates() {
    m_updateTimer.stop();
    if (m_autoDirty)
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

void ViewBox::registerGridAxis(AxisItem *axis) {
    if (std::find(m_gridAxes.begin(), m_gridAxes.end(), axis) == m_gridAxes.end())
        m_gridAxes.push_back(axis);
    update();
}

void ViewBox::unregisterGridAxis(AxisItem *axis) {
    m_gridAxes.erase(std::remove(m_gridAxes.begin(), m_gridAxes.end(), axis), m_gridAxes.end());
    update();
}

// ---- painting ----

void ViewBox::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) {
    const QRectF r = rect();
    if (m_background.isValid() && m_background.alpha() > 0)
        painter->fillRect(r, m_background);
    for (AxisItem *axis : m_gridAxes)
        axis->paintGrid(painter, this);
}

void ViewBox::resizeEvent(QGraphicsSceneResizeEvent *event) {
    QGraphicsWidget::resizeEvent(event);
    m_layer->setSize(size());
    static_cast<FrameItem *>(m_frame)->geometryChanged();
    if (m_aspectLocked) {
        const ViewRange r = m_range;
        m_range.xMax += 1;  // force re-application with the new size
        _applyRange(r);
    }
    for (ViewItem *viewItem : m_viewItems)
        viewItem->viewChanged();
    emit resized();
}

// ---- mouse ----

void ViewBox::setMouseEnabled(bool x, bool y) {
    m_mouseX = x;
    m_mouseY = y;
}

void ViewBox::setMouseMode(MouseMode mode) {
    m_mouseMode = mode;
    if (m_panAction)
        (mode == PanMode ? m_panAction : m_rectAction)->setChecked(true);
}

void ViewBox::mousePressEvent(QGraphicsSceneMouseEvent *event) {
    const Qt::MouseButton b = event->button();
    if (b != Qt::LeftButton && b != Qt::RightButton && b != Qt::MiddleButton) {
        event->ignore();
        return;
    }
    event->accept();
    m_dragButton = b;
    m_dragging = false;
    m_pressPixel = event->pos();
    m_lastPixel = event->pos();
    m_pressScreen = event->screenPos();
}

void ViewBox::mouseMoveEvent(QGraphicsSceneMouseEvent *event) {
    if (m_dragButton == Qt::NoButton)
        return;
    const QPointF p = event->pos();
    if (!m_dragging) {
        if ((p - m_pressPixel).manhattanLength() < QApplication::startDragDistance())
            return;
        m_dragging = true;
    }
    const QPointF delta = p - m_lastPixel;
    m_lastPixel = p;
    const QPointF unit = viewPixelSize();
    const bool pan =
        m_dragButton == Qt::MiddleButton || (m_dragButton == Qt::LeftButton && m_mouseMode == PanMode);
    if (pan) {
        const double dx = m_mouseX ? -delta.x() * unit.x() : 0.0;
        const double dy = m_mouseY ? (m_invertY ? -delta.y() : delta.y()) * unit.y() : 0.0;
        if (m_mouseX)
            m_autoX = false;
        if (m_mouseY)
            m_autoY = false;
        translateBy(dx, dy);
    } else if (m_dragButton == Qt::LeftButton) {
        m_rubberBand->setRect(QRectF(m_pressPixel, p).normalized());
        m_rubberBand->show();
    } else if (m_dragButton == Qt::RightButton) {
        // Dragging right or up zooms in about the press point.
        const double sx = m_mouseX ? std::exp(-delta.x() * 0.01) : 1.0;
        const double sy = m_mouseY ? std::exp(delta.y() * 0.01) : 1.0;
        if (m_mouseX)
            m_autoX = false;
        if (m_mouseY)
            m_autoY = false;
        scaleBy(sx, sy, mapPixelToView(m_pressPixel));
    }
}

void ViewBox::mouseReleaseEvent(QGraphicsSceneMouseEvent *event) {
    if (event->button() != m_dragButton)
        return;
    const bool dragged = m_dragging;
    const Qt::MouseButton b = m_dragButton;
    m_dragButton = Qt::NoButton;
    m_dragging = false;
    if (m_rubberBand->isVisible()) {
        m_rubberBand->hide();
        const QRectF px = m_rubberBand->rect();
        if (px.width() > 1 && px.height() > 1) {
            const QPointF a = mapPixelToView(px.topLeft());
            const QPointF c = mapPixelToView(px.bottomRight());
            ViewRange r = m_range;
            if (m_mouseX) {
                r.xMin = std::min(a.x(), c.x());
                r.xMax = std::max(a.x(), c.x());
                m_autoX = false;
            }
            if (m_mouseY) {
                r.yMin = std::min(a.y(), c.y());
                r.yMax = std::max(a.y(), c.y());
                m_autoY = false;
            }
            _applyRange(r);
        }
    }
    if (b == Qt::RightButton && !dragged && m_menuEnabled)
        _showMenu(event->screenPos());
}

void ViewBox::wheelEvent(QGraphicsSceneWheelEvent *event) {
    if (event->orientation() != Qt::Vertical) {
        event->ignore();
        return;
    }
    const double s = std::pow(1.0015, -event->delta());
    if (m_mouseX)
        m_autoX = false;
    if (m_mouseY)
        m_autoY = false;
    scaleBy(m_mouseX ? s : 1.0, m_mouseY ? s : 1.0, mapPixelToView(event->pos()));
    event->accept();
}

// ---- menu ----

void ViewBox::_buildMenu() {
    m_menu = std::make_unique<QMenu>();
    m_menu->setTitle(tr("View Box options"));
    QAction *all = m_menu->addAction(tr("View All"));
    connect(all, &QAction::triggered, this, [this] { autoRange(); });
    m_autoXAction = m_menu->addAction(tr("Auto-range X"));
    m_autoXAction->setCheckable(true);
    connect(m_autoXAction, &QAction::toggled, this, [this](bool on) { enableAutoRange(XAxis, on); });
    m_autoYAction = m_menu->addAction(tr("Auto-range Y"));
    m_autoYAction->setCheckable(true);
    connect(m_autoYAction, &QAction::toggled, this, [this](bool on) { enableAutoRange(YAxis, on); });
    QMenu *mode = m_menu->addMenu(tr("Mouse Mode"));
    auto *group = new QActionGroup(mode);
    m_panAction = mode->addAction(tr("Pan"));
    m_rectAction = mode->addAction(tr("Zoom to rectangle"));
    for (QAction *a : {m_panAction, m_rectAction}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    m_panAction->setChecked(true);
    connect(m_panAction, &QAction::triggered, this, [this] { setMouseMode(PanMode); });
    connect(m_rectAction, &QAction::triggered, this, [this] { setMouseMode(RectMode); });
}

void ViewBox::_showMenu(QPoint screenPos) {
    const QSignalBlocker bx(m_autoXAction), by(m_autoYAction);
    m_autoXAction->setChecked(m_autoX);
    m_autoYAction->setChecked(m_autoY);
    m_menu->popup(screenPos);
    emit menuShown(m_menu.get());
}

}  // namespace PlotKit
