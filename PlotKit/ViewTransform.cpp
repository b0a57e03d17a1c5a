/*
 * Converts linearly between data and pixels from one stored range, size and y direction. A
 * requested range goes through constrained, which only computes, and then setRange, which stores
 * it unchecked and reports the axes that changed. The mappings to pixels divide by the stored
 * spans, so neither may be zero.
 */
#include "PlotKit/ViewTransform.h"

#include <algorithm>
#include <cmath>

namespace PlotKit {

namespace {
bool validSpan(double lo, double hi) {
    return std::isfinite(lo) && std::isfinite(hi) && hi > lo;
}
}  // namespace

void ViewTransform::setAspectLock(bool locked, double ratio) {
    m_aspectLocked = locked;
    m_aspectRatio = ratio > 0 ? ratio : 1.0;
}

ViewRange ViewTransform::constrained(ViewRange r) const {
    // Each axis falls back on its own, so a bad x span does not discard a good y span.
    if (!validSpan(r.xMin, r.xMax)) {
        r.xMin = m_range.xMin;
        r.xMax = m_range.xMax;
    }
    if (!validSpan(r.yMin, r.yMax)) {
        r.yMin = m_range.yMin;
        r.yMax = m_range.yMax;
    }
    const double w = m_size.width();
    const double h = m_size.height();
    if (!m_aspectLocked || w <= 0 || h <= 0)
        return r;
    // Widen whichever axis is too narrow so that one x unit spans ratio times one y unit's pixels.
    const double ux = r.width() / w;
    const double uy = r.height() / h;
    // With 200 x 100 pixels, ratio 1, x 0 to 10 and y 0 to 2, ux is 0.05 and uy 0.02, so y widens
    // about its centre to -1.5 to 3.5.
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

bool ViewTransform::setRange(const ViewRange &r, bool *xChanged, bool *yChanged) {
    const bool xc = r.xMin != m_range.xMin || r.xMax != m_range.xMax;
    const bool yc = r.yMin != m_range.yMin || r.yMax != m_range.yMax;
    m_range = r;
    if (xChanged)
        *xChanged = xc;
    if (yChanged)
        *yChanged = yc;
    return xc || yc;
}

double ViewTransform::xToPixel(double x) const {
    return (x - m_range.xMin) / m_range.width() * m_size.width();
}

double ViewTransform::yToPixel(double y) const {
    const double h = m_size.height();
    const double t = (y - m_range.yMin) / m_range.height() * h;
    // Pixel y grows downward, so larger values land nearer the top unless y is inverted.
    return m_invertY ? t : h - t;
}

QPointF ViewTransform::mapPixelToView(QPointF pixel) const {
    const double w = m_size.width();
    const double h = m_size.height();
    // Without a width the range's lower bound is returned, which avoids dividing by zero.
    const double x = w > 0 ? m_range.xMin + pixel.x() / w * m_range.width() : m_range.xMin;
    const double t = m_invertY ? pixel.y() : h - pixel.y();
    const double y = h > 0 ? m_range.yMin + t / h * m_range.height() : m_range.yMin;
    return QPointF(x, y);
}

QPointF ViewTransform::viewPixelSize() const {
    const double w = std::max(1.0, m_size.width());
    const double h = std::max(1.0, m_size.height());
    return QPointF(m_range.width() / w, m_range.height() / h);
}

void ViewTransform::pad(double &lo, double &hi, double padding) {
    double span = hi - lo;
    if (span <= 0) {
        // A single value 20 becomes 19 to 21, and padding 0.1 then gives 18.8 to 21.2. Zero needs
        // a fixed half because 5% of it is still zero.
        const double half = lo == 0 ? 0.5 : std::abs(lo) * 0.05;
        lo -= half;
        hi += half;
        span = hi - lo;
    }
    lo -= span * padding;
    hi += span * padding;
}

}  // namespace PlotKit
