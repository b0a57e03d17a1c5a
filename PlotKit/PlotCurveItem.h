#pragma once

#include <QList>
#include <QPen>
#include <memory>
#include <optional>
#include <vector>

#include "PlotKit/ViewItem.h"
#include "PlotKitSeries/SeriesData.h"

namespace PlotKit {

// A line through (x, y) points. The points live in a SeriesData, either one of the curve's own (setData)
// or a slice of a shared series (setSeries), so that consecutive curves can show stretches of one
// recording held once. The view box's curve layer draws every curve of a view box in one pass, reduced
// per pixel column; the item itself paints nothing.
class PlotCurveItem : public ViewItem {
    Q_OBJECT
  public:
    explicit PlotCurveItem(QGraphicsItem *parent = nullptr);
    PlotCurveItem(const std::vector<double> &x, const std::vector<double> &y, const QPen &pen = QPen());
    ~PlotCurveItem() override;

    // Copies the points into a series of the curve's own, which stays open for appendData.
    void setData(const std::vector<double> &x, const std::vector<double> &y);
    void setData(const QList<double> &x, const QList<double> &y);
    void clear();

    // Shows series[begin, end); without end the slice is open and follows the series as it grows.
    void setSeries(std::shared_ptr<SeriesData> series, std::size_t begin = 0,
                   std::optional<std::size_t> end = std::nullopt);
    const std::shared_ptr<SeriesData> &series() const { return m_series; }
    std::size_t sliceBegin() const { return m_begin; }
    std::size_t sliceEnd() const;
    bool isOpen() const { return !m_end.has_value(); }

    // Appends one point to the series (no copy of the points held); the slice must be open.
    void appendData(double x, double y);
    // Tells the curve that its series grew through another owner.
    void seriesAppended();
    // Fixes the slice's end at the series' current size, or at `end` when the series has already
    // grown past the slice's last point.
    void seal();
    void seal(std::size_t end);

    // A stretch series[begin, end) the curve shows.
    struct Slice {
        std::size_t begin;
        std::size_t end;
    };
    // Adds series[begin, end) to a sealed curve, after its last stretch (or sharing its last point):
    // one curve shows any number of stretches in one look, at 16 bytes a stretch.
    void addSlice(std::size_t begin, std::size_t end);
    std::size_t sliceCount() const { return 1 + m_more.size(); }
    Slice slice(std::size_t k) const;
    // The stretches [first, last) of those that reach into series[begin, end).
    std::pair<std::size_t, std::size_t> slicesWithin(std::size_t begin, std::size_t end) const;

    std::size_t pointCount() const { return sliceEnd() - m_begin - m_skipped; }
    std::vector<double> xData() const;
    std::vector<double> yData() const;

    QPen pen() const { return m_pen; }
    void setPen(const QPen &pen);
    // The pen the curve layer strokes with: the curve's pen with round caps and joins.
    const QPen &strokePen() const { return m_strokePen; }
    // Equal for curves whose stroke pens draw alike.
    quint64 strokeKey() const { return m_strokeKey; }

    std::optional<DataRange> dataBounds() const override;
    QRectF boundingRect() const override { return QRectF(); }
    void paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) override {}
    void viewChanged() override {}

  protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

  private:
    void _structureChanged();
    void _resetBounds() const;
    void _includeBounds(std::size_t begin, std::size_t end) const;

    std::shared_ptr<SeriesData> m_series;
    std::size_t m_begin = 0;
    std::optional<std::size_t> m_end;
    // Stretches after the first (addSlice), and how many points lie between them, not shown.
    std::vector<Slice> m_more;
    std::size_t m_skipped = 0;
    QPen m_pen;
    QPen m_strokePen;
    quint64 m_strokeKey = 0;
    // Bounds of [m_begin, m_boundsEnd) and of the added stretches; extended lazily as the slice grows.
    mutable DataRange m_bounds;
    mutable std::size_t m_boundsEnd = 0;
};

}  // namespace PlotKit
