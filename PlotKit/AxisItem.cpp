/*
 * Draws a plot axis along one side of a view box, with its ticks, values and label, and can paint
 * matching grid lines across the view. _updateTicks() turns the linked view's range and size into
 * m_ticks, which paint() and paintGrid() both read, so marks and grid lines agree. It passes the
 * label size on to _updateExtent(), which fixes the thickness of the axis. That thickness only
 * grows until resetExtent() clears it, so setters that can change the space needed go through
 * there.
 */
#include "PlotKit/AxisItem.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "PlotKit/PlotConfig.h"
#include "PlotKit/ViewBox.h"

namespace PlotKit {

namespace {

// Rounds up to 1, 2 or 5 times a power of ten: 0.3 has base 0.1, 0.2 is too small, so the result
// is 0.5. Zero, negative, NaN and infinite input gives 1. The 1e-12 tolerance keeps a value that
// is already nice, but for rounding, from moving up a step.
double niceStepAtLeast(double raw) {
    if (!(raw > 0) || !std::isfinite(raw))
        return 1.0;
    const double base = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * base >= raw * (1 - 1e-12))
            return m * base;
    }
    return 10.0 * base;
}

// Follows the series 1, 2, 5, 10: a step of 0.2 has base 0.1 and m = 2, giving 0.5. The 1e-9
// guards against a logarithm just under a whole number, which would pick a base ten times too
// small.
double nextNiceStep(double step) {
    const double base = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    const double m = std::round(step / base);
    return m < 1.5 ? 2 * base : (m < 3.5 ? 5 * base : 10 * base);
}

QString tickText(double value, double step, double magnitude) {
    if (magnitude >= 1e7 || (magnitude > 0 && magnitude < 1e-4))
        return QString::number(value, 'g', std::max(1, int(std::ceil(std::log10(magnitude / step))) + 1));
    const int decimals = std::max(0, int(-std::floor(std::log10(step) + 1e-9)));
    return QString::number(value, 'f', decimals);
}

}  // namespace

AxisItem::AxisItem(Side side, QGraphicsItem *parent)
    : QGraphicsWidget(parent), m_side(side), m_pen(foregroundColour(), 1), m_textPen(foregroundColour(), 1) {
    m_pen.setCosmetic(true);
    m_textPen.setCosmetic(true);
    if (isVertical())
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    else
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // With this flag set the scene would not call paint().
    setFlag(ItemHasNoContents, false);
    _updateExtent(0);
}

AxisItem::~AxisItem() {
    if (m_view)
        m_view->unregisterGridAxis(this);
}

void AxisItem::linkToView(ViewBox *view) {
    if (m_view) {
        // Drops all connections from the old view, so that its range changes no longer rebuild
        // these ticks.
        disconnect(m_view, nullptr, this, nullptr);
        m_view->unregisterGridAxis(this);
    }
    m_view = view;
    if (view) {
        connect(view, &ViewBox::rangeChanged, this, &AxisItem::_updateTicks);
        connect(view, &ViewBox::resized, this, &AxisItem::_updateTicks);
        if (m_gridAlpha > 0)
            view->registerGridAxis(this);
    }
    _updateTicks();
}

QString AxisItem::labelString() const {
    if (m_labelUnit.isEmpty())
        return m_labelText;
    if (m_labelText.isEmpty())
        return QStringLiteral("(%1)").arg(m_labelUnit);
    // Both texts go in with one arg() call, so a "%2" inside the label text is left as it is.
    return QStringLiteral("%1 (%2)").arg(m_labelText, m_labelUnit);
}

void AxisItem::setLabel(const QString &text, const QString &unit) {
    m_labelText = text;
    m_labelUnit = unit;
    resetExtent();
}

void AxisItem::setLabelFont(const QFont &font) {
    m_labelFont = font;
    resetExtent();
}

void AxisItem::setPen(const QPen &pen) {
    m_pen = pen;
    update();
    // The grid takes its colour from this pen but lies over the view's area, so the view must
    // repaint too.
    if (m_view && m_gridAlpha > 0)
        m_view->update();
}

void AxisItem::setTextPen(const QPen &pen) {
    m_textPen = pen;
    update();
}

void AxisItem::setTickFont(const QFont &font) {
    m_tickFont = font;
    resetExtent();
}

void AxisItem::setTickTextOffset(int pixels) {
    m_tickTextOffset = pixels;
    resetExtent();
}

void AxisItem::setShowValues(bool show) {
    m_showValues = show;
    resetExtent();
}

void AxisItem::setGrid(double alpha) {
    m_gridAlpha = std::clamp(alpha, 0.0, 1.0);
    if (m_view) {
        if (m_gridAlpha > 0)
            m_view->registerGridAxis(this);
        else
            m_view->unregisterGridAxis(this);
    }
}

// Clearing the extent first is what lets the axis shrink, for instance after its label is removed.
// The update() is needed as well, because _updateTicks() returns without one when no view is
// linked.
void AxisItem::resetExtent() {
    m_extent = 0;
    _updateTicks();
    update();
}

void AxisItem::resizeEvent(QGraphicsSceneResizeEvent *event) {
    QGraphicsWidget::resizeEvent(event);
    _updateTicks();
}

// Width (vertical axes) or height (horizontal) the axis needs; it only ever grows, so that labels
// growing with the data do not make the plot jump back and forth.
void AxisItem::_updateExtent(double labelExtent) {
    double needed = TICK_LENGTH + 2;
    if (m_showValues)
        needed += m_tickTextOffset + labelExtent;
    if (!labelString().isEmpty())
        needed += QFontMetricsF(m_labelFont).height() + 4;
    needed = std::ceil(needed);
    // Also ends the cycle of resizing and recomputing: a resize calls _updateTicks() again, and
    // unchanged labels then stop here.
    if (needed <= m_extent)
        return;
    m_extent = needed;
    if (isVertical()) {
        // Equal minimum and maximum leave the layout no choice of thickness.
        setMinimumWidth(m_extent);
        setMaximumWidth(m_extent);
    } else {
        setMinimumHeight(m_extent);
        setMaximumHeight(m_extent);
    }
    updateGeometry();
}

// Goes through the view's own pixel mapping and then into this item's coordinates, so ticks line
// up with the data even where the two items have different origins.
double AxisItem::_toLocal(double value) const {
    if (!m_view)
        return 0;
    if (isVertical())
        return mapFromItem(m_view, QPointF(0, m_view->yToPixel(value))).y();
    return mapFromItem(m_view, QPointF(m_view->xToPixel(value), 0)).x();
}

void AxisItem::_updateTicks() {
    // Cleared before the early returns, so an unlinked view or an unusable range leaves no stale
    // ticks behind.
    m_ticks.clear();
    m_tickSpacingPx = 0;
    if (!m_view) {
        _updateExtent(0);
        return;
    }
    const ViewRange r = m_view->viewRange();
    const double lo = isVertical() ? r.yMin : r.xMin;
    const double hi = isVertical() ? r.yMax : r.xMax;
    const double length = isVertical() ? m_view->size().height() : m_view->size().width();
    const QFontMetricsF fm(m_tickFont);
    // Written as a negation so that a NaN limit also ends here.
    if (!(hi > lo) || length < 1) {
        _updateExtent(0);
        update();
        return;
    }
    const double span = hi - lo;
    const double magnitude = std::max(std::abs(lo), std::abs(hi));
    // Start from ticks about 40 pixels apart and widen the step until no two labels overlap.
    double step = niceStepAtLeast(span * 40.0 / length);
    double widest = 0;
    // For a span of 10 over 400 pixels the step starts at 1, or 40 pixels. If the widest label on
    // a horizontal axis is 35, 45 are needed, so the step becomes 2, or 80 pixels, and the loop
    // ends if the new labels fit.
    for (int attempt = 0; attempt < 40; ++attempt) {
        m_ticks.clear();
        widest = 0;
        // Ticks are whole multiples of the step. The tolerance saves those on the limits: 0.3 /
        // 0.1 comes out just under 3, and a plain floor would lose the tick at 0.3.
        const double first = std::ceil(lo / step - 1e-9);
        const double last = std::floor(hi / step + 1e-9);
        for (double k = first; k <= last && m_ticks.size() < 1000; k += 1) {
            double v = k * step;
            // Turns the negative zero that ceil gives for a quotient between -1 and 0 into plain
            // zero.
            if (std::abs(v) < step * 1e-9)
                v = 0;
            const QString text = tickText(v, step, magnitude);
            widest = std::max(widest, fm.horizontalAdvance(text));
            m_ticks.push_back(Tick{v, text});
        }
        const double pixels = step / span * length;
        // Labels of a vertical axis are stacked, so their height counts; along a horizontal axis
        // it is their width. Without values nothing can overlap and the first step stands.
        const double needed = isVertical() ? fm.height() + 4 : widest + 10;
        m_tickSpacingPx = pixels;
        if (!m_showValues || pixels >= needed)
            break;
        step = nextNiceStep(step);
    }
    // A value centred on a tick at either end of a horizontal axis sticks out by half its width,
    // which boundingRect() has to cover.
    const double overhang = isVertical() || !m_showValues ? 0.0 : std::ceil(widest / 2 + 2);
    if (overhang != m_overhang) {
        // Must come before m_overhang changes, since the scene still needs the old bounding
        // rectangle to keep its index right.
        prepareGeometryChange();
        m_overhang = overhang;
    }
    _updateExtent(isVertical() ? widest : fm.height());
    update();
}

QRectF AxisItem::boundingRect() const {
    return rect().adjusted(-m_overhang, 0, m_overhang, 0);
}

void AxisItem::paintGrid(QPainter *painter, const ViewTransform &view) const {
    if (m_gridAlpha <= 0)
        return;
    QColor c = m_pen.color();
    // Replaces the alpha of the axis pen, so the grid's strength depends on m_gridAlpha alone.
    c.setAlphaF(m_gridAlpha);
    QPen pen(c, 1);
    pen.setCosmetic(true);
    painter->setPen(pen);
    const QRectF r = view.pixelRect();
    for (const Tick &t : m_ticks) {
        if (isVertical()) {
            const double y = view.yToPixel(t.value);
            painter->drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
        } else {
            const double x = view.xToPixel(t.value);
            painter->drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
        }
    }
}

void AxisItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) {
    const QRectF b = rect();
    painter->setRenderHint(QPainter::Antialiasing, false);
    // The axis line lies on the edge next to the view box.
    QLineF axisLine;
    switch (m_side) {
        case Left:
            axisLine = QLineF(b.right(), b.top(), b.right(), b.bottom());
            break;
        case Right:
            axisLine = QLineF(b.left(), b.top(), b.left(), b.bottom());
            break;
        case Top:
            axisLine = QLineF(b.left(), b.bottom(), b.right(), b.bottom());
            break;
        case Bottom:
            axisLine = QLineF(b.left(), b.top(), b.right(), b.top());
            break;
    }
    painter->setPen(m_pen);
    painter->drawLine(axisLine);

    const QFontMetricsF fm(m_tickFont);
    const double offset = TICK_LENGTH + m_tickTextOffset;
    for (const Tick &t : m_ticks) {
        const double p = _toLocal(t.value);
        // Half a pixel of slack keeps ticks at the very ends from vanishing through rounding.
        if (isVertical() ? (p < b.top() - 0.5 || p > b.bottom() + 0.5)
                         : (p < b.left() - 0.5 || p > b.right() + 0.5))
            continue;
        painter->setPen(m_pen);
        switch (m_side) {
            case Left:
                painter->drawLine(QPointF(b.right(), p), QPointF(b.right() - TICK_LENGTH, p));
                break;
            case Right:
                painter->drawLine(QPointF(b.left(), p), QPointF(b.left() + TICK_LENGTH, p));
                break;
            case Top:
                painter->drawLine(QPointF(p, b.bottom()), QPointF(p, b.bottom() - TICK_LENGTH));
                break;
            case Bottom:
                painter->drawLine(QPointF(p, b.top()), QPointF(p, b.top() + TICK_LENGTH));
                break;
        }
        if (!m_showValues)
            continue;
        // Set anew for each tick, because the mark before it was drawn with m_pen.
        painter->setPen(m_textPen);
        painter->setFont(m_tickFont);
        const double tw = fm.horizontalAdvance(t.text);
        const double th = fm.height();
        QRectF box;
        switch (m_side) {
            case Left:
                box = QRectF(b.right() - offset - tw, p - th / 2, tw, th);
                break;
            case Right:
                box = QRectF(b.left() + offset, p - th / 2, tw, th);
                break;
            case Top:
                box = QRectF(p - tw / 2, b.bottom() - offset - th, tw, th);
                break;
            case Bottom:
                box = QRectF(p - tw / 2, b.top() + offset, tw, th);
                break;
        }
        // Keep end labels inside the axis so they are never cut off.
        if (isVertical())
            box.moveTop(std::clamp(box.top(), b.top(), std::max(b.top(), b.bottom() - th)));
        painter->drawText(box, Qt::AlignCenter, t.text);
    }

    const QString label = labelString();
    if (label.isEmpty())
        return;
    painter->setPen(m_textPen);
    painter->setFont(m_labelFont);
    const double lh = QFontMetricsF(m_labelFont).height();
    painter->save();
    switch (m_side) {
        case Left:
            // The origin moves to the middle of the outer edge. After the turn by -90 degrees, x
            // runs up the screen and y points into the axis, so the text box uses the axis height
            // as its width and stays inside. The right side mirrors this with +90.
            painter->translate(b.left(), b.center().y());
            painter->rotate(-90);
            painter->drawText(QRectF(-b.height() / 2, 0, b.height(), lh), Qt::AlignCenter, label);
            break;
        case Right:
            painter->translate(b.right(), b.center().y());
            painter->rotate(90);
            painter->drawText(QRectF(-b.height() / 2, 0, b.height(), lh), Qt::AlignCenter, label);
            break;
        case Top:
            painter->drawText(QRectF(b.left(), b.top(), b.width(), lh), Qt::AlignCenter, label);
            break;
        case Bottom:
            painter->drawText(QRectF(b.left(), b.bottom() - lh, b.width(), lh), Qt::AlignCenter, label);
            break;
    }
    painter->restore();
}

}  // namespace PlotKit
