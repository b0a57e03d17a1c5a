#pragma once

#include <QPen>
#include <vector>

#include "PlotKit/ViewItem.h"

namespace PlotKit {

// A rectangular region of interest in data coordinates that can be moved, and scaled by handles each
// of which scales about a fixed point; moving and scaling can snap to whole multiples of a snap size.
class RectROI : public ViewItem {
    Q_OBJECT
  public:
    struct Handle {
        QPointF position;  // relative: (0, 0) is the box's origin corner, (1, 1) the opposite one
        QPointF centre;    // the fixed point it scales about, relative as well
    };

    static constexpr double HANDLE_SIZE = 8.0;

    RectROI(QPointF position, QSizeF size, QGraphicsItem *parent = nullptr);

    QPointF position() const { return m_position; }
    QSizeF size() const { return m_size; }
    void setPosition(QPointF position);
    void setSize(QSizeF size);

    void setSnap(bool translateSnap, bool scaleSnap, double snapSize = 1.0);
    bool translateSnap() const { return m_translateSnap; }
    bool scaleSnap() const { return m_scaleSnap; }
    double snapSize() const { return m_snapSize; }

    void addScaleHandle(QPointF position, QPointF centre);
    const std::vector<Handle> &handles() const { return m_handles; }
    // Moves handle `index` to a data point, scaling about its fixed point (as a drag does).
    void moveHandle(std::size_t index, QPointF dataPoint);

    QPen pen() const { return m_pen; }
    void setPen(const QPen &pen);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

  signals:
    void regionChanged();
    void regionChangeFinished();

  protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

  private:
    QRectF _pixelRect() const;
    QPointF _handlePixel(const Handle &h) const;
    double _snap(double v) const;
    void _changed();

    QPointF m_position;
    QSizeF m_size;
    QPen m_pen;
    bool m_translateSnap = false;
    bool m_scaleSnap = false;
    double m_snapSize = 1.0;
    std::vector<Handle> m_handles;
    int m_dragHandle = -1;
    bool m_dragBody = false;
    QPointF m_pressData;
    QPointF m_pressPosition;
};

}  // namespace PlotKit
