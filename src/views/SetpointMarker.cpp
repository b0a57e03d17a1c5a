/*
 * Keeps one program point in step between its dot, its two number boxes and the listeners of
 * change_signal. m_x and m_y hold the current point; a drag or a typed value updates them first,
 * then the signal goes out, then the boxes are placed again. setValues is the way back in and
 * sends no change_signal. m_updating is set around the marker's own writes to the dot and the
 * boxes, so that their signals are not taken for the user's.
 */
#include "views/SetpointMarker.h"

#include "IconFont/IconFont.h"
#include "PlotKit/PlotWidget.h"
#include "PlotKit/ViewBox.h"
#include "views/NoScrollSpinBox.h"
#include "views/SetpointDot.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {
const QString DELETE_ICON = QStringLiteral("mdi6.trash-can-outline");
// Above the plot item and its axes, so the boxes stay usable near an edge of the data area.
constexpr double WIDGET_Z = 1000.0;
}  // namespace

SetpointMarker::SetpointMarker(PlotKit::PlotWidget *plot, double x, double y, const QString &color,
                               QObject *parent)
    : QObject(parent), m_plot(plot), m_vb(plot->viewBox()), m_scene(plot->scene()) {
    // Clamped before the dot is made, so the dot and the stored point agree from the start.
    std::tie(m_x, m_y) = _clamp(x, y);
    m_dot = new SetpointDot(QPointF(m_x, m_y), DOT_SIZE);
    setColor(color);
    m_plot->addItem(m_dot);
    setMovable(false);
    connect(m_dot, &PlotKit::TargetItem::positionChanged, this, &SetpointMarker::_onDragMoved);
    connect(m_dot, &PlotKit::TargetItem::dragFinished, this, &SetpointMarker::_onDragFinished);
    updateWidgetPositions();
}

// After remove() the scene no longer owns these items, so they are freed here. Proxies that were
// never built are null, which delete ignores.
SetpointMarker::~SetpointMarker() {
    // Deleting a proxy deletes the widget it holds.
    delete m_xProxy;
    delete m_yProxy;
    delete m_deleteProxy;
    delete m_dot;
}

// Brings each coordinate to the nearest limit by itself: (-5, 150) becomes (0, 110).
std::pair<double, double> SetpointMarker::_clamp(double x, double y) {
    return {std::clamp(x, X_MIN, X_MAX), std::clamp(y, Y_MIN, Y_MAX)};
}

void SetpointMarker::setWidgetsVisible(bool visible) {
    m_widgetsVisible = visible;
    updateWidgetPositions();
}

void SetpointMarker::setMovable(bool movable) {
    m_dot->setMovable(movable);
}

bool SetpointMarker::containsScenePos(QPointF scenePos) const {
    return !m_removed && m_dot->sceneRectangle().contains(scenePos);
}

bool SetpointMarker::widgetsShown() const {
    return m_xProxy && m_xProxy->isVisible();
}

void SetpointMarker::setColor(const QString &color) {
    m_color = color;
    const QColor colour(color);
    QPen pen(colour, 2);
    // Cosmetic keeps the outline 2 pixels wide at every zoom of the plot.
    pen.setCosmetic(true);
    m_dot->setPen(pen);
    m_dot->setBrush(colour);
    if (m_deleteButton)
        _paintDeleteGlyph();
}

void SetpointMarker::_paintDeleteGlyph() {
    m_deleteButton->setIcon(IconFont::icon(DELETE_ICON, QColor(m_color)));
}

NoScrollSpinBox *SetpointMarker::_makeSpinBox(double min_val, double max_val, const QString &suffix,
                                              double value) {
    auto *box = new NoScrollSpinBox(
        {.minimum = min_val, .maximum = max_val, .decimals = 1, .value = value, .suffix = suffix});
    // Without keyboard tracking a half-typed number is not reported; valueChanged comes on Enter,
    // on loss of focus or through commitPendingEdits.
    box->setKeyboardTracking(false);
    box->setFixedSize(SPINBOX_WIDTH, SPINBOX_HEIGHT);
    return box;
}

// Built on first show: a program of thousands of points, most never edited, costs only its dots.
void SetpointMarker::_buildWidgets() {
    m_xSpin = _makeSpinBox(X_MIN, X_MAX, QStringLiteral(" s"), m_x);
    m_ySpin = _makeSpinBox(Y_MIN, Y_MAX, QStringLiteral(" °C"), m_y);
    m_deleteButton = new QPushButton();
    m_deleteButton->setIconSize(QSize(16, 16));
    m_deleteButton->setFixedSize(ICON_BTN_SIZE, ICON_BTN_SIZE);
    _paintDeleteGlyph();

    for (auto *proxy : {&m_xProxy, &m_yProxy, &m_deleteProxy}) {
        *proxy = new QGraphicsProxyWidget();
        (*proxy)->setZValue(WIDGET_Z);
        (*proxy)->hide();
    }
    // A proxy only takes a widget that has no parent, which is why the boxes and the button are
    // created without one.
    m_xProxy->setWidget(m_xSpin);
    m_yProxy->setWidget(m_ySpin);
    m_deleteProxy->setWidget(m_deleteButton);
    for (auto *proxy : {m_xProxy, m_yProxy, m_deleteProxy})
        m_scene->addItem(proxy);

    // Connected once the boxes hold their starting values, so building them reports no change.
    connect(m_xSpin, &QDoubleSpinBox::valueChanged, this, &SetpointMarker::_onValueChanged);
    connect(m_ySpin, &QDoubleSpinBox::valueChanged, this, &SetpointMarker::_onValueChanged);
    // Queued: the marker may be destroyed in answer, which must not happen inside the click.
    connect(m_deleteButton, &QPushButton::clicked, this, &SetpointMarker::_deleteSelf, Qt::QueuedConnection);
}

void SetpointMarker::updateWidgetPositions() {
    auto hideAll = [this] {
        // The three proxies are built together, so one check stands for all.
        if (m_xProxy) {
            m_xProxy->hide();
            m_yProxy->hide();
            m_deleteProxy->hide();
        }
    };
    if (!m_widgetsVisible || m_removed) {
        hideAll();
        return;
    }
    const QPointF centre = m_vb->mapViewToScene(QPointF(m_x, m_y));
    // A dot outside the data area is clipped away; boxes floating beside nothing would only confuse.
    const double half = DOT_SIZE / 2.0;
    // Widened by half a dot, 6 on each side, so a dot centred just past the edge but still partly
    // visible keeps its boxes.
    const QRectF area = m_vb->sceneRectangle().adjusted(-half, -half, half, half);
    if (!std::isfinite(centre.x()) || !std::isfinite(centre.y()) || !area.contains(centre)) {
        hideAll();
        return;
    }
    if (!m_xProxy)
        _buildWidgets();
    // Above and to the right of the dot; below it or to its left where the plot would cut them off.
    const double width = SPINBOX_WIDTH + ICON_GAP + ICON_BTN_SIZE;
    const double height = 2 * SPINBOX_HEIGHT;
    const QRectF bounds = m_vb->sceneRectangle();
    // The block is 115 + 4 + 26 = 145 wide. With the dot at 700 and the right edge at 800, left
    // would be 708 and the block end at 853, so it moves to 700 - 8 - 145 = 547.
    double left = centre.x() + X_OFFSET;
    if (left + width > bounds.right())
        left = centre.x() - X_OFFSET - width;
    // The two boxes are 52 high together. With the dot 40 below the top edge, top would be 40 - 4
    // - 52 = -16, so they go below the dot, at 44.
    double top = centre.y() - Y_OFFSET - height;
    if (top < bounds.top())
        top = centre.y() + Y_OFFSET;
    // A data area too small for them on either side: they stay inside it, over the dot.
    left = std::clamp(left, bounds.left(), std::max(bounds.left(), bounds.right() - width));
    // The inner max keeps the upper limit from falling under the lower one, which std::clamp
    // requires; in an area that is too small the top left corner wins.
    top = std::clamp(top, bounds.top(), std::max(bounds.top(), bounds.bottom() - height));
    m_xProxy->setPos(left, top);
    m_yProxy->setPos(left, top + SPINBOX_HEIGHT);
    // 13 below the top of the time box, so the button is centred on the seam between the two
    // boxes.
    m_deleteProxy->setPos(left + SPINBOX_WIDTH + ICON_GAP, top + SPINBOX_HEIGHT - ICON_BTN_SIZE / 2);
    m_xProxy->show();
    m_yProxy->show();
    m_deleteProxy->show();
}

// The marker itself lives on and still owns its items. From here on it shows no boxes, matches no
// position and sends no delete_signal; a second call does nothing.
void SetpointMarker::remove() {
    if (m_removed)
        return;
    m_removed = true;
    m_plot->removeItem(m_dot);
    for (auto *proxy : {m_xProxy, m_yProxy, m_deleteProxy}) {
        if (proxy && proxy->scene())
            proxy->scene()->removeItem(proxy);
    }
}

void SetpointMarker::_setBoxValues() {
    if (!m_xSpin)
        return;
    // Without the flag, going from (10, 20) to (30, 40) would fail halfway: setting the time box
    // would run _onValueChanged, which would read the old 20 from the other box back into m_y.
    m_updating = true;
    m_xSpin->setValue(m_x);
    m_ySpin->setValue(m_y);
    m_updating = false;
}

void SetpointMarker::commitPendingEdits() {
    if (!m_xSpin)
        return;
    // A changed text makes the box send valueChanged within this call, so change_signal has gone
    // out by the time it returns.
    m_xSpin->interpretText();
    m_ySpin->interpretText();
}

void SetpointMarker::_onValueChanged() {
    if (m_updating)
        return;
    m_x = m_xSpin->value();
    m_y = m_ySpin->value();
    // Keeps the dot's move from reaching _onDragMoved, which would count it as a step of a drag.
    m_updating = true;
    m_dot->setPosition(QPointF(m_x, m_y));
    m_updating = false;
    emit change_signal();
    // Placed after the signal, since a receiver may have called setValues in answer; the boxes
    // then go to the point that holds now.
    updateWidgetPositions();
}

void SetpointMarker::_onDragMoved() {
    if (m_updating)
        return;
    const QPointF position = m_dot->position();
    const auto [x, y] = _clamp(position.x(), position.y());
    // Dragged past a limit, the dot is put back on it: at 115 °C it returns to 110.
    if (x != position.x() || y != position.y()) {
        m_updating = true;
        m_dot->setPosition(QPointF(x, y));
        m_updating = false;
    }
    m_x = x;
    m_y = y;
    // Counted before the signal, because receivers ask continuesDrag() while it is sent: false at
    // step 1, true from step 2 on.
    ++m_dragSteps;
    emit change_signal();
    updateWidgetPositions();
}

void SetpointMarker::_onDragFinished() {
    // The boxes were left alone during the drag and catch up here. No change_signal is sent, as
    // the last step has already reported the point.
    m_dragSteps = 0;
    _setBoxValues();
}

// The point is not clamped here, so the caller must keep to the limits. An unchanged point returns
// at once, which also makes it cheap to echo a change back to the marker that reported it.
void SetpointMarker::setValues(double x, double y) {
    if (x == m_x && y == m_y)
        return;
    m_x = x;
    m_y = y;
    m_updating = true;
    m_dot->setPosition(QPointF(x, y));
    m_updating = false;
    // The boxes keep the old values while the dot is dragged, as for the drag itself.
    if (m_dragSteps == 0)
        _setBoxValues();
    updateWidgetPositions();
}

void SetpointMarker::_deleteSelf() {
    // The click arrives queued, so remove() may have run in between. The marker does not remove
    // itself; that is left to the receiver.
    if (!m_removed)
        emit delete_signal(this);
}
