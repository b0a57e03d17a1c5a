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
    : QObject(parent), _plot(plot), _vb(plot->viewBox()), _scene(plot->scene()) {
    std::tie(_x, _y) = _clamp(x, y);
    _dot = new SetpointDot(QPointF(_x, _y), DOT_SIZE);
    setColor(color);
    _plot->addItem(_dot);
    setMovable(false);
    connect(_dot, &PlotKit::TargetItem::positionChanged, this, &SetpointMarker::_onDragMoved);
    connect(_dot, &PlotKit::TargetItem::dragFinished, this, &SetpointMarker::_onDragFinished);
    updateWidgetPositions();
}

SetpointMarker::~SetpointMarker() {
    // Deleting a proxy deletes the widget it holds.
    delete _x_proxy;
    delete _y_proxy;
    delete _delete_proxy;
    delete _dot;
}

std::pair<double, double> SetpointMarker::_clamp(double x, double y) {
    return {std::clamp(x, X_MIN, X_MAX), std::clamp(y, Y_MIN, Y_MAX)};
}

void SetpointMarker::setWidgetsVisible(bool visible) {
    _widgetsVisible = visible;
    updateWidgetPositions();
}

void SetpointMarker::setMovable(bool movable) {
    _dot->setMovable(movable);
}

bool SetpointMarker::containsScenePos(QPointF scenePos) const {
    return !_removed && _dot->sceneRectangle().contains(scenePos);
}

bool SetpointMarker::widgetsShown() const {
    return _x_proxy && _x_proxy->isVisible();
}

void SetpointMarker::setColor(const QString &color) {
    _color = color;
    const QColor colour(color);
    QPen pen(colour, 2);
    pen.setCosmetic(true);
    _dot->setPen(pen);
    _dot->setBrush(colour);
    if (_delete_btn)
        _paintDeleteGlyph();
}

void SetpointMarker::_paintDeleteGlyph() {
    _delete_btn->setIcon(IconFont::icon(DELETE_ICON, QColor(_color)));
}

NoScrollSpinBox *SetpointMarker::_makeSpinBox(double min_val, double max_val, const QString &suffix,
                                              double value) {
    auto *box = new NoScrollSpinBox(
        {.minimum = min_val, .maximum = max_val, .decimals = 1, .value = value, .suffix = suffix});
    box->setKeyboardTracking(false);
    box->setFixedSize(SPINBOX_WIDTH, SPINBOX_HEIGHT);
    return box;
}

// Built on first show: a program of thousands of points, most never edited, costs only its dots.
void SetpointMarker::_buildWidgets() {
    _x_spin = _makeSpinBox(X_MIN, X_MAX, QStringLiteral(" s"), _x);
    _y_spin = _makeSpinBox(Y_MIN, Y_MAX, QStringLiteral(" °C"), _y);
    _delete_btn = new QPushButton();
    _delete_btn->setIconSize(QSize(16, 16));
    _delete_btn->setFixedSize(ICON_BTN_SIZE, ICON_BTN_SIZE);
    _paintDeleteGlyph();

    for (auto *proxy : {&_x_proxy, &_y_proxy, &_delete_proxy}) {
        *proxy = new QGraphicsProxyWidget();
        (*proxy)->setZValue(WIDGET_Z);
        (*proxy)->hide();
    }
    _x_proxy->setWidget(_x_spin);
    _y_proxy->setWidget(_y_spin);
    _delete_proxy->setWidget(_delete_btn);
    for (auto *proxy : {_x_proxy, _y_proxy, _delete_proxy})
        _scene->addItem(proxy);

    connect(_x_spin, &QDoubleSpinBox::valueChanged, this, &SetpointMarker::_onValueChanged);
    connect(_y_spin, &QDoubleSpinBox::valueChanged, this, &SetpointMarker::_onValueChanged);
    // Queued: the marker may be destroyed in answer, which must not happen inside the click.
    connect(_delete_btn, &QPushButton::clicked, this, &SetpointMarker::_deleteSelf, Qt::QueuedConnection);
}

void SetpointMarker::updateWidgetPositions() {
    auto hideAll = [this] {
        if (_x_proxy) {
            _x_proxy->hide();
            _y_proxy->hide();
            _delete_proxy->hide();
        }
    };
    if (!_widgetsVisible || _removed) {
        hideAll();
        return;
    }
    const QPointF centre = _vb->mapViewToScene(QPointF(_x, _y));
    // A dot outside the data area is clipped away; boxes floating beside nothing would only confuse.
    const double half = DOT_SIZE / 2.0;
    const QRectF area = _vb->sceneRectangle().adjusted(-half, -half, half, half);
    if (!std::isfinite(centre.x()) || !std::isfinite(centre.y()) || !area.contains(centre)) {
        hideAll();
        return;
    }
    if (!_x_proxy)
        _buildWidgets();
    // Above and to the right of the dot; below it or to its left where the plot would cut them off.
    const double width = SPINBOX_WIDTH + ICON_GAP + ICON_BTN_SIZE;
    const double height = 2 * SPINBOX_HEIGHT;
    const QRectF bounds = _vb->sceneRectangle();
    double left = centre.x() + X_OFFSET;
    if (left + width > bounds.right())
        left = centre.x() - X_OFFSET - width;
    double top = centre.y() - Y_OFFSET - height;
    if (top < bounds.top())
        top = centre.y() + Y_OFFSET;
    // A data area too small for them on either side: they stay inside it, over the dot.
    left = std::clamp(left, bounds.left(), std::max(bounds.left(), bounds.right() - width));
    top = std::clamp(top, bounds.top(), std::max(bounds.top(), bounds.bottom() - height));
    _x_proxy->setPos(left, top);
    _y_proxy->setPos(left, top + SPINBOX_HEIGHT);
    _delete_proxy->setPos(left + SPINBOX_WIDTH + ICON_GAP, top + SPINBOX_HEIGHT - ICON_BTN_SIZE / 2);
    _x_proxy->show();
    _y_proxy->show();
    _delete_proxy->show();
}

void SetpointMarker::remove() {
    if (_removed)
        return;
    _removed = true;
    _plot->removeItem(_dot);
    for (auto *proxy : {_x_proxy, _y_proxy, _delete_proxy}) {
        if (proxy && proxy->scene())
            proxy->scene()->removeItem(proxy);
    }
}

void SetpointMarker::_setBoxValues() {
    if (!_x_spin)
        return;
    _updating = true;
    _x_spin->setValue(_x);
    _y_spin->setValue(_y);
    _updating = false;
}

void SetpointMarker::commitPendingEdits() {
    if (!_x_spin)
        return;
    _x_spin->interpretText();
    _y_spin->interpretText();
}

void SetpointMarker::_onValueChanged() {
    if (_updating)
        return;
    _x = _x_spin->value();
    _y = _y_spin->value();
    _updating = true;
    _dot->setPosition(QPointF(_x, _y));
    _updating = false;
    emit change_signal();
    updateWidgetPositions();
}

void SetpointMarker::_onDragMoved() {
    if (_updating)
        return;
    const QPointF position = _dot->position();
    const auto [x, y] = _clamp(position.x(), position.y());
    if (x != position.x() || y != position.y()) {
        _updating = true;
        _dot->setPosition(QPointF(x, y));
        _updating = false;
    }
    _x = x;
    _y = y;
    emit change_signal();
    updateWidgetPositions();
}

void SetpointMarker::_onDragFinished() {
    _setBoxValues();
}

void SetpointMarker::_deleteSelf() {
    if (!_removed)
        emit delete_signal(this);
}

SetpointProgram::Point SetpointMarker::point() const {
    SetpointProgram::Point result{_x, _y, _ramp, _hold};
    result.cycle_end = _cycle_end;
    result.cycle_count = _cycle_count;
    return result;
}

void SetpointMarker::setShape(const SetpointProgram::Point &shape) {
    _ramp = shape.ramp;
    _hold = shape.hold;
    _cycle_end = shape.cycle_end;
    _cycle_count = shape.cycle_count;
}
