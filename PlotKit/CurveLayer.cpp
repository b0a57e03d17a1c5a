/*
 * Paints all visible curves of one view box in a single graphics item. Each paint builds a
 * data-to-pixel mapping, groups the curves by the series they share, and turns every group into
 * clipped lines and column rectangles that are batched per pen. With caching on, the curves that
 * are not open go into an image that is redrawn when its key changes, and the open ones are drawn
 * over it on each paint. Grouping comes first, because it yields the in-view ranges, the density
 * decision and the curve hash that both drawing and the cache key need.
 */
#include "PlotKit/CurveLayer.h"

#include <QGraphicsObject>
#include <QPaintDevice>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionGraphicsItem>
#include <algorithm>
#include <climits>
#include <cmath>

#include "PlotKit/PlotCurveItem.h"
#include "PlotKit/ViewHost.h"
#include "PlotKit/ViewTransform.h"
#include "PlotKitSeries/SeriesData.h"

namespace PlotKit {

namespace {

// Liang-Barsky in double precision: huge coordinates never reach the rasteriser.
bool clipLine(double &x1, double &y1, double &x2, double &y2, const QRectF &r) {
    // The visible part runs from t0 to t1 along the segment. For x from -10 to 30 clipped to
    // 0..20, the left edge gives t0 = -10 / -40 = 0.25 and the right edge t1 = 30 / 40 = 0.75, so
    // x becomes 0..20.
    double t0 = 0.0, t1 = 1.0;
    const double dx = x2 - x1, dy = y2 - y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - r.left(), r.right() - x1, y1 - r.top(), r.bottom() - y1};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0) {
            // A segment parallel to this edge has no crossing: it is either wholly outside or not
            // limited by the edge, and dividing by p would fail.
            if (q[k] < 0)
                return false;
        } else {
            const double t = q[k] / p[k];
            if (p[k] < 0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
        }
    }
    if (t0 > t1)
        return false;
    // The new start is held back until x2 and y2 are computed, since they too are measured from
    // the original start.
    const double nx1 = x1 + t0 * dx, ny1 = y1 + t0 * dy;
    x2 = x1 + t1 * dx;
    y2 = y1 + t1 * dy;
    x1 = nx1;
    y1 = ny1;
    return true;
}

// Everything gathered for one pen. While pending is set, column, lo and hi hold an extent that has
// not yet reached columns.
struct Batch {
    QPen pen;
    QRgb rgba;
    quint64 key;
    std::vector<QLineF> lines;
    std::vector<QRectF> columns;
    bool pending = false;
    long column = 0;
    double lo = 0, hi = 0;
};

// Collects line segments per pen; vertical extents of one pen in one column are merged into one line.
class Emitter {
  public:
    explicit Emitter(const QRectF &clip) : m_clip(clip) {}

    // Thousands of segments share a handful of pens; they are told apart by a key made from what
    // matters for drawing.
    Batch &batchFor(const QPen &pen, quint64 key) {
        for (Batch &b : m_batches) {
            if (b.key == key)
                return b;
        }
        const QRgb rgba = pen.color().rgba();
        // The reference returned points into the vector, so it holds only until another new pen
        // adds a batch. Fetch it again for each curve.
        m_batches.push_back(Batch{pen, rgba, key, {}, {}, false, 0, 0, 0});
        return m_batches.back();
    }

    void line(Batch &b, double x1, double y1, double x2, double y2) {
        if (x1 == x2 && y1 == y2)
            return;
        // A NaN or infinite end drops the segment, which leaves a gap in the curve at that point.
        if (!(std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2)))
            return;
        if (clipLine(x1, y1, x2, y2, m_clip))
            b.lines.emplace_back(x1, y1, x2, y2);
    }

    // Only successive calls for the same column merge: 10..20 followed by 15..40 in column 7 ends
    // as one extent 10..40. A different column first flushes the one before.
    void vertical(Batch &b, long column, double y1, double y2) {
        const double lo = std::min(y1, y2), hi = std::max(y1, y2);
        if (b.pending && b.column == column) {
            b.lo = std::min(b.lo, lo);
            b.hi = std::max(b.hi, hi);
            return;
        }
        flush(b);
        b.pending = true;
        b.column = column;
        b.lo = lo;
        b.hi = hi;
    }

    void flush(Batch &b) {
        if (!b.pending)
            return;
        b.pending = false;
        columnSegment(b, double(b.column) + 0.5, b.lo, b.hi);
    }

    // A vertical stretch inside one pixel column, drawn as the rectangle a square-capped pen would
    // cover: far cheaper to fill than a stroke, and stretches along one column still unite exactly.
    void columnSegment(Batch &b, double x, double y1, double y2) {
        if (y1 == y2 || !std::isfinite(y1) || !std::isfinite(y2))
            return;
        // A pen of width 0 counts as one pixel. With width 3, a stretch 10..20 in column 7 has
        // half = 1.5 and becomes a rectangle over x 6..9 and y 8.5..21.5, before clipping.
        const double half = (b.pen.isCosmetic() || b.pen.widthF() <= 0 ? 1.0 : b.pen.widthF()) / 2.0;
        const double top = std::max(std::min(y1, y2) - half, m_clip.top());
        const double bottom = std::min(std::max(y1, y2) + half, m_clip.bottom());
        // Clipping a stretch that lies wholly above or below the area leaves top at or past
        // bottom, and it is dropped here. x needs no clipping because callers clamp the column.
        if (top < bottom)
            b.columns.emplace_back(x - half, top, 2 * half, bottom - top);
    }

    void draw(QPainter *painter) {
        for (Batch &b : m_batches) {
            // The last column of each batch is still pending, as no later column came to push it
            // out.
            flush(b);
            if (!b.columns.empty()) {
                // The rectangles already include the pen's width, so an outline would make them
                // too wide.
                painter->setPen(Qt::NoPen);
                painter->setBrush(b.pen.brush());
                painter->drawRects(b.columns.data(), int(b.columns.size()));
            }
            if (!b.lines.empty()) {
                painter->setPen(b.pen);
                painter->setBrush(Qt::NoBrush);
                painter->drawLines(b.lines.data(), int(b.lines.size()));
            }
        }
    }

  private:
    QRectF m_clip;
    std::vector<Batch> m_batches;
};

}  // namespace

CurveLayer::CurveLayer(const ViewHost *host, QGraphicsItem *parent) : QGraphicsItem(parent), m_host(host) {
    // Without this flag exposedRect would not be narrowed to the area being repainted, and paint()
    // could not recognise a partial repaint.
    setFlag(ItemUsesExtendedStyleOption);
}

void CurveLayer::setSize(QSizeF size) {
    // Must come before m_size changes, because boundingRect() reads m_size and the scene has to
    // learn of the old area first.
    prepareGeometryChange();
    m_size = size;
}

void CurveLayer::setCaching(bool enabled) {
    m_caching = enabled;
    m_cacheValid = false;
    m_cache = QImage();
    update();
}

std::vector<CurveLayer::SeriesGroup> CurveLayer::_groups(const Mapping &m, quint64 *shown) {
    std::vector<SeriesGroup> groups;
    *shown = 0;
    m_host->visitCurves([&](PlotCurveItem *curve) {
        if (!curve->isVisible() || curve->pointCount() < 2 || curve->strokePen().style() == Qt::NoPen)
            return;
        // Which curves are shown is part of what the cached picture depends on.
        *shown = *shown * 1099511628211ULL + quint64(quintptr(curve));
        SeriesData *series = curve->series().get();
        // Curves over one series share a single range search and density decision. Groups stand in
        // the order their series was first met, and are painted in that order.
        auto it = std::find_if(groups.begin(), groups.end(),
                               [series](const SeriesGroup &g) { return g.series == series; });
        if (it == groups.end()) {
            // The defaults are the whole series and not dense; a series that is not sorted by x
            // keeps them.
            groups.push_back(SeriesGroup{series, {}, false, 1.0, 0, series->size()});
            it = groups.end() - 1;
        }
        it->curves.push_back(curve);
        it->widest = std::max(it->widest, curve->strokePen().widthF());
    });
    const ViewRange r = m_host->viewTransform().range();
    for (SeriesGroup &g : groups) {
        if (!g.series->xSorted())
            continue;
        const std::size_t lo = g.series->lowerBound(r.xMin, 0, g.series->size());
        const std::size_t hi = g.series->upperBound(r.xMax, lo, g.series->size());
        g.begin = lo;
        g.end = hi;
        // Dense means more than two points per pixel of width: at 800 pixels, 1601 points in view
        // are dense and 1600 are not.
        g.dense = double(hi - lo) > 2.0 * m.width;
        if (g.series->hasDroppedChunks()) {
            // Drawn from the summary meanwhile; once the points are back the picture is redrawn.
            QPointer<QGraphicsObject> box = parentObject();
            // The layer is not a QObject, so a QPointer cannot watch it; its parent is watched
            // instead, since a parent item deletes its children. The test on lo keeps the unsigned
            // index from wrapping below zero.
            g.series->ensureResident(lo > 0 ? lo - 1 : 0, hi + 1, [box, this] {
                if (box)
                    update();
            });
        }
    }
    return groups;
}

void CurveLayer::_draw(QPainter *painter, const std::vector<SeriesGroup> &groups, const Mapping &m,
                       bool live) const {
    const bool decimate = m_host->curveDecimation();
    for (const SeriesGroup &g : groups) {
        // The clip area reaches past the view by more than the widest pen, so that the cut ends of
        // lines and their caps stay out of sight.
        const double pad = g.widest + 2.0;
        Emitter em(QRectF(-pad, -pad, m.width + 2 * pad, m.height + 2 * pad));
        const SeriesData &s = *g.series;
        for (PlotCurveItem *curve : g.curves) {
            // With caching on, the pass with live false takes the curves that are not open and the
            // pass with live true the open ones. With caching off, one pass draws them all.
            if (m_caching && curve->isOpen() != live)
                continue;
            Batch &batch = em.batchFor(curve->strokePen(), curve->strokeKey());
            const double xMaxView = m.xMin + m.width / m.sx;
            // One stretch of the curve; `whole` when it is all of it.
            auto drawSlice = [&](const std::size_t sb, const std::size_t se, const bool whole) {
                auto truePoint = [&](std::size_t i) { return QPointF(m.px(s.x(i)), m.py(s.y(i))); };
                auto trueLine = [&](std::size_t i, std::size_t j) {
                    const QPointF p = truePoint(i), q = truePoint(j);
                    em.line(batch, p.x(), p.y(), q.x(), q.y());
                };
                // Without x order there is nothing to search by, so every segment is submitted and
                // the clipping discards those out of view.
                if (!s.xSorted()) {
                    for (std::size_t k = sb; k + 1 < se; ++k)
                        trueLine(k, k + 1);
                    return;
                }
                // Clip by binary search, keeping one point beyond each edge for the lines that leave it;
                // a slice wholly in view needs no search.
                const bool inside = s.x(sb) >= m.xMin && s.x(se - 1) <= xMaxView;
                const std::size_t vlo = inside ? sb : s.lowerBound(m.xMin, sb, se);
                const std::size_t vhi = inside ? se : s.upperBound(xMaxView, vlo, se);
                // If points 40 to 59 of a slice 0..100 are in view, vlo is 40 and vhi is 60, so a
                // = 39 and b = 61 take in one neighbour on each side.
                const std::size_t a = vlo > sb ? vlo - 1 : sb;
                const std::size_t b = vhi < se ? vhi + 1 : se;
                // Fewer than two points make no line. Adding to a, rather than subtracting from b,
                // keeps the unsigned values from wrapping.
                if (b < a + 2)
                    return;
                if (!g.dense) {
                    for (std::size_t k = a; k + 1 < b; ++k)
                        trueLine(k, k + 1);
                    return;
                }
                // Dense: every point inside the view is drawn at its pixel column's centre.
                const std::size_t a2 = s.x(a) < m.xMin ? a + 1 : a;
                // a2 and b2 leave out the neighbours beyond the edges, so [a2, b2) holds just the
                // points in view.
                const std::size_t b2 = s.x(b - 1) > xMaxView ? b - 1 : b;
                // No point is in view, but the line between the two neighbours may still cross it.
                if (a2 >= b2) {
                    trueLine(a, b - 1);
                    return;
                }
                // A point exactly on the right edge of an 800 pixel view falls in column 800, so
                // the clamp allows that one extra column.
                const long maxColumn = long(std::ceil(m.width));
                auto column = [&](std::size_t i) {
                    return std::clamp(long(std::floor(m.px(s.x(i)))), 0L, maxColumn);
                };
                auto centre = [](long c) { return double(c) + 0.5; };
                // The outer end keeps its true position while the inner end sits on the column
                // centre, where the column's own stroke stands.
                if (a2 > a) {
                    const QPointF p = truePoint(a);
                    em.line(batch, p.x(), p.y(), centre(column(a2)), m.py(s.y(a2)));
                }
                if (b2 < b) {
                    const QPointF q = truePoint(b2);
                    em.line(batch, centre(column(b2 - 1)), m.py(s.y(b2 - 1)), q.x(), q.y());
                }
                const long firstColumn = column(a2), lastColumn = column(b2 - 1);
                // Many short slices that fall in one column merge in vertical() into a single
                // rectangle.
                if (decimate && firstColumn == lastColumn) {
                    // A stretch narrower than a column: its extremes are known without a query when it is
                    // the whole slice.
                    SeriesData::MinMax mm;
                    // The curve's stored bounds fit only if this slice is the whole curve and no
                    // point was cut from it; otherwise the range is queried.
                    const auto bounds = (whole && a2 == sb && b2 == se) ? curve->dataBounds() : std::nullopt;
                    if (bounds && bounds->hasY())
                        mm = {bounds->yMin, bounds->yMax};
                    else
                        mm = s.yRange(a2, b2);
                    if (!mm.isEmpty())
                        em.vertical(batch, firstColumn, m.py(mm.min), m.py(mm.max));
                    return;
                }
                // Each pass handles the run [i, j) of points that share column c. LONG_MIN marks
                // that there is no earlier column to connect from.
                std::size_t i = a2;
                long previous = LONG_MIN;
                while (i < b2) {
                    const long c = column(i);
                    std::size_t j = b2;
                    if (c != lastColumn) {
                        // The search finds the left edge of the next column in data units: with
                        // xMin 10, sx 4 and c 3 that is 10 + 4 / 4 = 11. Starting at i + 1 makes
                        // every run hold at least one point, so the loop ends.
                        j = s.lowerBound(m.xMin + double(c + 1) / m.sx, i + 1, b2);
                        // Rounding can put the searched edge a little off from what column() says,
                        // so both loops shift j until the two agree.
                        while (j < b2 && column(j) <= c)
                            ++j;
                        while (j > i + 1 && column(j - 1) > c)
                            --j;
                    }
                    const double x = centre(c);
                    // Joins the last point of the previous run, i - 1, to the first of this one,
                    // so neighbouring columns stay connected.
                    if (previous != LONG_MIN)
                        em.line(batch, centre(previous), m.py(s.y(i - 1)), x, m.py(s.y(i)));
                    if (decimate) {
                        const auto mm = s.yRange(i, j);
                        if (!mm.isEmpty())
                            em.vertical(batch, c, m.py(mm.min), m.py(mm.max));
                    } else {
                        // Without decimation each pair of neighbours in the run gets its own
                        // rectangle, rather than one for the run's extremes.
                        for (std::size_t k = i; k + 1 < j; ++k)
                            em.columnSegment(batch, x, m.py(s.y(k)), m.py(s.y(k + 1)));
                    }
                    previous = c;
                    i = j;
                }
            };
            if (curve->sliceCount() == 1) {
                drawSlice(curve->sliceBegin(), curve->sliceEnd(), true);
                continue;
            }
            // Only the stretches that reach into the view, with a point beyond each edge.
            const auto [first, last] =
                curve->slicesWithin(g.begin > 0 ? g.begin - 1 : 0, std::min(g.end + 1, s.size()));
            for (std::size_t k = first; k < last; ++k)
                drawSlice(curve->slice(k).begin, curve->slice(k).end, false);
        }
        // Drawn once per group, after all its curves, so that curves with the same stroke key
        // share their draw calls.
        em.draw(painter);
    }
}

void CurveLayer::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *) {
    const double w = m_size.width(), h = m_size.height();
    if (w < 1 || h < 1 || !m_host->hasCurves())
        return;
    const ViewTransform &transform = m_host->viewTransform();
    const ViewRange r = transform.range();
    Mapping m;
    m.xMin = r.xMin;
    m.sx = w / r.width();
    m.yMin = r.yMin;
    // Pixel y grows downwards, so the usual upward axis needs a negative scale. For h = 400 and y
    // from 0 to 10, sy is -40 and oy 400: y = 10 maps to 0 and y = 0 to 400.
    if (transform.yInverted()) {
        m.oy = 0;
        m.sy = h / r.height();
    } else {
        m.oy = h;
        m.sy = -h / r.height();
    }
    m.width = w;
    m.height = h;

    quint64 shown = 0;
    const auto groups = _groups(m, &shown);
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (!m_caching) {
        _draw(painter, groups, m, false);
        return;
    }
    const double dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    CacheKey key{r, m_size, dpr, m_host->curveDecimation(), m_host->curveEpoch(), shown, 0, {}};
    // A change in any group's density or page generation makes the key differ, and so redraws the
    // image.
    for (const SeriesGroup &g : groups) {
        key.modes.push_back(g.dense);
        key.pages = key.pages * 1099511628211ULL + g.series->pageGeneration();
    }
    if (!m_cacheValid || !(key == m_cacheKey)) {
        // The image is sized in device pixels, rounded up: a width of 300.5 at ratio 2 gives 601.
        // Setting the ratio before painting lets _draw() keep using the same logical coordinates.
        m_cache = QImage(QSize(int(std::ceil(w * dpr)), int(std::ceil(h * dpr))),
                         QImage::Format_ARGB32_Premultiplied);
        m_cache.setDevicePixelRatio(dpr);
        m_cache.fill(Qt::transparent);
        QPainter cachePainter(&m_cache);
        cachePainter.setRenderHint(QPainter::Antialiasing, true);
        _draw(&cachePainter, groups, m, false);
        m_cacheKey = std::move(key);
        // Set before the update() below, so the full repaint finds a matching key, if nothing else
        // changed, and just copies the image.
        m_cacheValid = true;
        // The picture changed as a whole; a repaint of only part of it would leave the rest stale.
        if (option && !option->exposedRect.contains(boundingRect()))
            update();
    }
    painter->drawImage(QPointF(0, 0), m_cache);
    _draw(painter, groups, m, true);
}

}  // namespace PlotKit
