#pragma once

// Internal to the toolkit: the one item that draws all curves of a view box.

#include <QGraphicsItem>
#include <QImage>
#include <QPen>
#include <vector>

#include "PlotKit/DataRange.h"

namespace PlotKit {

class PlotCurveItem;
class SeriesData;
class ViewHost;

class CurveLayer : public QGraphicsItem {
  public:
    CurveLayer(const ViewHost *host, QGraphicsItem *parent);

    void setSize(QSizeF size);
    void setCaching(bool enabled);
    QRectF boundingRect() const override { return QRectF(QPointF(0, 0), m_size); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // Maps data to the view box's pixels: px = (x - xMin) * sx, py = oy + (y - yMin) * sy.
    struct Mapping {
        double xMin, sx, yMin, sy, oy;
        double width, height;
        double px(double x) const { return (x - xMin) * sx; }
        double py(double y) const { return oy + (y - yMin) * sy; }
    };

  private:
    struct SeriesGroup {
        SeriesData *series;
        std::vector<PlotCurveItem *> curves;
        bool dense;
        double widest;
        // The points in view: series[begin, end).
        std::size_t begin;
        std::size_t end;
    };
    struct CacheKey {
        ViewRange range;
        QSizeF size;
        double dpr = 0;
        bool decimate = true;
        quint64 epoch = 0;
        quint64 shown = 0;
        quint64 pages = 0;
        std::vector<bool> modes;
        bool operator==(const CacheKey &) const = default;
    };

    std::vector<SeriesGroup> _groups(const Mapping &m, quint64 *shown);
    void _draw(QPainter *painter, const std::vector<SeriesGroup> &groups, const Mapping &m, bool live) const;

    const ViewHost *m_host;
    QSizeF m_size;
    bool m_caching = true;
    QImage m_cache;
    CacheKey m_cacheKey;
    bool m_cacheValid = false;
};

}  // namespace PlotKit
