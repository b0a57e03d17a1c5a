#include "PlotKit/PlotCurveItem.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "PlotKit/PlotConfig.h"
#include "PlotKit/ViewHost.h"

namespace PlotKit {

namespace {

struct PenPair {
    QPen pen;
    QPen stroke;
};

// A plot holds curves by the hundred thousand but in a handful of looks (one per status colour).
// Curves with equal pens share one copy of them, so a curve owns no pen data of its own: creating
// and deleting curves in bulk would otherwise spend most of its time allocating and freeing pens.
PenPair sharedPens(const QPen &pen) {
    // Round caps and joins make a polyline's stroke the plain union of its segments' strokes, so
    // drawing each pixel column's extremes as one vertical segment covers exactly what the segments
    // inside that column would.
    auto strokeOf = [](const QPen &p) {
        QPen stroke = p;
        stroke.setCapStyle(Qt::RoundCap);
        stroke.setJoinStyle(Qt::RoundJoin);
        return stroke;
    };
    // A pixmap must not outlive the application, as one kept here until the thread ends would.
    if (pen.brush().style() == Qt::TexturePattern)
        return {pen, strokeOf(pen)};
    thread_local std::array<PenPair, 8> recent;
    thread_local std::size_t used = 0;
    thread_local std::size_t next = 0;
    for (std::size_t i = 0; i < used; ++i) {
        // QPen's equality ignores the dash offset of standard dash styles, which still draw with it.
        if (recent[i].pen == pen && recent[i].pen.dashOffset() == pen.dashOffset())
            return recent[i];
    }
    PenPair &slot = recent[next];
    next = (next + 1) % recent.size();
    used = std::min(used + 1, recent.size());
    slot = {pen, strokeOf(pen)};
    return slot;
}

}  // namespace

PlotCurveItem::PlotCurveItem(QGraphicsItem *parent)
    : ViewItem(parent), m_series(std::make_shared<SeriesData>()), m_pen(foregroundColour(), 1) {
    setFlag(ItemHasNoContents);
    m_pen.setCosmetic(true);
    setPen(m_pen);
}

PlotCurveItem::PlotCurveItem(const std::vector<double> &x, const std::vector<double> &y, const QPen &pen)
    : PlotCurveItem() {
    if (pen != QPen())
        setPen(pen);
    setData(x, y);
}

PlotCurveItem::~PlotCurveItem() = default;

void PlotCurveItem::setData(const std::vector<double> &x, const std::vector<double> &y) {
    if (x.size() != y.size())
        throw std::invalid_argument("x and y must have the same length");
    auto series = std::make_shared<SeriesData>();
    series->reserve(x.size());
    series->append(x.data(), y.data(), x.size());
    m_series = std::move(series);
    m_begin = 0;
    m_end.reset();
    m_more.clear();
    m_skipped = 0;
    _resetBounds();
    _structureChanged();
}

void PlotCurveItem::setData(const QList<double> &x, const QList<double> &y) {
    setData(std::vector<double>(x.begin(), x.end()), std::vector<double>(y.begin(), y.end()));
}

void PlotCurveItem::clear() {
    setData(std::vector<double>(), std::vector<double>());
}

void PlotCurveItem::setSeries(std::shared_ptr<SeriesData> series, std::size_t begin,
                              std::optional<std::size_t> end) {
    if (!series)
        throw std::invalid_argument("series must not be null");
    m_series = std::move(series);
    m_begin = begin;
    m_end = end;
    m_more.clear();
    m_skipped = 0;
    _resetBounds();
    _structureChanged();
}

std::size_t PlotCurveItem::sliceEnd() const {
    if (!m_more.empty())
        return m_more.back().end;
    const std::size_t end = m_end ? std::min(*m_end, m_series->size()) : m_series->size();
    return std::max(end, m_begin);
}

void PlotCurveItem::addSlice(std::size_t begin, std::size_t end) {
    if (!m_end)
        throw std::logic_error("addSlice on a curve whose slice is open");
    const std::size_t last = sliceEnd();
    if (begin + 1 < last || end <= begin || end > m_series->size())
        throw std::invalid_argument("addSlice needs a stretch of the series after the curve's last");
    dataBounds();  // the stretches so far are in m_bounds before the new one joins them
    _includeBounds(begin, end);
    // A point shared with the stretch before is counted once.
    m_skipped += begin > last ? begin - last : 0;
    m_more.push_back(Slice{begin, end});
    m_boundsEnd = end;
    _structureChanged();
}

PlotCurveItem::Slice PlotCurveItem::slice(std::size_t k) const {
    return k == 0 ? Slice{m_begin, m_more.empty() ? sliceEnd() : std::max(*m_end, m_begin)} : m_more[k - 1];
}

std::pair<std::size_t, std::size_t> PlotCurveItem::slicesWithin(std::size_t begin, std::size_t end) const {
    // Ends and beginnings both rise from one stretch to the next.
    std::size_t lo = 0, hi = sliceCount();
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (slice(mid).end <= begin)
            lo = mid + 1;
        else
            hi = mid;
    }
    std::size_t first = lo;
    hi = sliceCount();
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (slice(mid).begin < end)
            lo = mid + 1;
        else
            hi = mid;
    }
    return {first, std::max(first, lo)};
}

void PlotCurveItem::appendData(double x, double y) {
    if (m_end)
        throw std::logic_error("appendData on a curve whose slice is closed");
    m_series->append(x, y);
    seriesAppended();
}

void PlotCurveItem::seriesAppended() {
    if (ViewHost *h = host())
        h->curveDataAppended(this);
}

void PlotCurveItem::seal() {
    if (m_end)
        return;
    m_end = m_series->size();
    _structureChanged();
}

void PlotCurveItem::seal(std::size_t end) {
    if (m_end)
        return;
    m_end = std::max(m_begin, std::min(end, m_series->size()));
    if (m_boundsEnd > *m_end)
        _resetBounds();
    _structureChanged();
}

std::vector<double> PlotCurveItem::xData() const {
    std::vector<double> values;
    for (std::size_t k = 0; k < sliceCount(); ++k) {
        const std::vector<double> part = m_series->xValues(slice(k).begin, slice(k).end);
        values.insert(values.end(), part.begin(), part.end());
    }
    return values;
}
std::vector<double> PlotCurveItem::yData() const {
    std::vector<double> values;
    for (std::size_t k = 0; k < sliceCount(); ++k) {
        const std::vector<double> part = m_series->yValues(slice(k).begin, slice(k).end);
        values.insert(values.end(), part.begin(), part.end());
    }
    return values;
}

void PlotCurveItem::setPen(const QPen &pen) {
    PenPair shared = sharedPens(pen);
    m_pen = std::move(shared.pen);
    m_strokePen = std::move(shared.stroke);
    const quint64 width = quint64(std::llround(pen.widthF() * 1024.0)) & 0xffffff;
    m_strokeKey = (quint64(pen.color().rgba()) << 32) ^ (width << 8) ^ (quint64(pen.style()) << 4) ^
                  (quint64(pen.isCosmetic()) << 3) ^ quint64(pen.brush().style() == Qt::SolidPattern);
    if (ViewHost *h = host())
        h->curveStructureChanged();
}

std::optional<DataRange> PlotCurveItem::dataBounds() const {
    if (!m_more.empty())
        return m_bounds.isEmpty() ? std::nullopt : std::optional<DataRange>(m_bounds);
    const std::size_t end = sliceEnd();
    if (end < m_boundsEnd)
        _resetBounds();
    if (end > m_boundsEnd) {
        _includeBounds(m_boundsEnd, end);
        m_boundsEnd = end;
    }
    if (m_bounds.isEmpty())
        return std::nullopt;
    return m_bounds;
}

QVariant PlotCurveItem::itemChange(GraphicsItemChange change, const QVariant &value) {
    if (change == ItemVisibleHasChanged || change == ItemVisibleChange)
        _structureChanged();
    return ViewItem::itemChange(change, value);
}

void PlotCurveItem::_structureChanged() {
    if (ViewHost *h = host()) {
        h->curveStructureChanged();
        h->itemBoundsChanged(this);
    }
}

void PlotCurveItem::_includeBounds(std::size_t begin, std::size_t end) const {
    const auto xs = m_series->xRange(begin, end);
    const auto ys = m_series->yRange(begin, end);
    if (!xs.isEmpty()) {
        m_bounds.includeX(xs.min);
        m_bounds.includeX(xs.max);
    }
    if (!ys.isEmpty()) {
        m_bounds.includeY(ys.min);
        m_bounds.includeY(ys.max);
    }
}

void PlotCurveItem::_resetBounds() const {
    m_bounds = DataRange();
    m_boundsEnd = m_begin;
}

}  // namespace PlotKit
