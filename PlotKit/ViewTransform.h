#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include "PlotKit/DataRange.h"

namespace PlotKit {

// The mapping of a view box: which data range is shown on how many pixels, with aspect lock and y
// inversion. A plain value, so its arithmetic is checked without a scene. Pixels are local to the view
// box, (0, 0) at its top left; all mapping is in double precision.
class ViewTransform {
  public:
    const ViewRange &range() const { return m_range; }
    QSizeF size() const { return m_size; }
    QRectF pixelRect() const { return QRectF(QPointF(0, 0), m_size); }
    bool aspectLocked() const { return m_aspectLocked; }
    double aspectRatio() const { return m_aspectRatio; }
    bool yInverted() const { return m_invertY; }

    void setSize(QSizeF size) { m_size = size; }
    void setAspectLock(bool locked, double ratio);
    void setYInverted(bool invert) { m_invertY = invert; }

    // Makes a requested range showable: a span that is not finite and positive keeps the current one,
    // and an aspect lock widens the narrower axis. Does not change this transform.
    ViewRange constrained(ViewRange requested) const;
    // Sets the range as given (callers constrain first); true when it changed, and which axes did.
    bool setRange(const ViewRange &range, bool *xChanged = nullptr, bool *yChanged = nullptr);

    double xToPixel(double x) const;
    double yToPixel(double y) const;
    QPointF mapViewToPixel(QPointF data) const { return QPointF(xToPixel(data.x()), yToPixel(data.y())); }
    QPointF mapPixelToView(QPointF pixel) const;
    // Data units per pixel along x and y.
    QPointF viewPixelSize() const;

    // Widens [lo, hi] by a fraction of its span on both sides; an empty span first gets a small one,
    // so a single value still shows.
    static void pad(double &lo, double &hi, double padding);

  private:
    ViewRange m_range;
    QSizeF m_size;
    bool m_aspectLocked = false;
    double m_aspectRatio = 1.0;
    bool m_invertY = false;
};

}  // namespace PlotKit
