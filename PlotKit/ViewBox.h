#pragma once

#include <QGraphicsWidget>
#include <QPen>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <vector>

#include "PlotKit/DataRange.h"

class QMenu;
class QAction;
class QGraphicsRectItem;

namespace PlotKit {

class AxisItem;
class CurveLayer;
class PlotCurveItem;
class ViewItem;

// The data area: maps between data and scene coordinates in double precision, ranges its axes
// automatically until the user pans or zooms them, and lets the mouse pan (left drag), zoom (wheel about
// the pointer, right drag) or zoom to a drawn rectangle.
class ViewBox : public QGraphicsWidget {
    Q_OBJECT
  public:
    enum Axis { XAxis = 1, YAxis = 2, XYAxes = 3 };
    enum MouseMode { PanMode, RectMode };

    static constexpr double DEFAULT_PADDING = 0.02;
    // How far beyond the padded data an automatic range may reach before it is tightened again, as a
    // fraction of the data span; it lets the range stand still while a recording grows.
    static constexpr double AUTO_RANGE_HEADROOM = 0.05;

    explicit ViewBox(QGraphicsItem *parent = nullptr, bool enableMenu = true);
    ~ViewBox() override;

    // Range.
    ViewRange viewRange() const { return m_range; }
    void setRange(const ViewRange &range, double padding = 0.0, bool disableAutoRange = true);
    void setXRange(double min, double max, double padding = 0.0, bool disableAutoRange = true);
    void setYRange(double min, double max, double padding = 0.0, bool disableAutoRange = true);
    void enableAutoRange(Axis axis = XYAxes, bool enable = true);
    void disableAutoRange(Axis axis = XYAxes) { enableAutoRange(axis, false); }
    bool isAutoRangeEnabled(Axis axis) const;
    // Fits the view once to the items' data with the given padding (a fraction of each span).
    void autoRange(double padding = DEFAULT_PADDING);
    // The union of the data bounds of the items that count for automatic ranging.
    DataRange childrenBounds() const;

    void translateBy(double dx, double dy);
    void scaleBy(double sx, double sy, QPointF centre);

    void setAspectLocked(bool locked, double ratio = 1.0);
    bool isAspectLocked() const { return m_aspectLocked; }
    void invertY(bool invert = true);
    bool yInverted() const { return m_invertY; }

    void setBorder(const QPen &pen);
    QPen border() const { return m_border; }
    void setBackgroundColour(const QColor &colour);
    QColor backgroundColour() const { return m_background; }

    // Links this view's x range to another's, both ways; nullptr unlinks.
    void setXLink(ViewBox *other);
    ViewBox *xLink() const { return m_xLink; }

    // Mapping: data <-> local pixels <-> scene.
    QPointF mapViewToPixel(QPointF data) const;
    QPointF mapPixelToView(QPointF pixel) const;
    QPointF mapViewToScene(QPointF data) const { return mapToScene(mapViewToPixel(data)); }
    QPointF mapSceneToView(QPointF scene) const { return mapPixelToView(mapFromScene(scene)); }
    double xToPixel(double x) const;
    double yToPixel(double y) const;
    // The view box's rectangle in scene coordinates.
    QRectF sceneRectangle() const { return mapRectToScene(rect()); }
    // Data units per pixel along x and y.
    QPointF viewPixelSize() const;

    // Items (kept in the order added); the view box becomes their parent.
    void addItem(QGraphicsItem *item, bool ignoreBounds = false);
    void removeItem(QGraphicsItem *item);
    const std::vector<QGraphicsItem *> &addedItems() const { return m_items; }
    // Whether an added item is shown (curves live under a hidden holder; their own flag counts).
    bool isItemShown(const QGraphicsItem *item) const;
    bool isCurveShown(const PlotCurveItem *curve) const;

    // Mouse.
    void setMouseEnabled(bool x, bool y);
    void setMouseMode(MouseMode mode);
    MouseMode mouseMode() const { return m_mouseMode; }
    void setMenuEnabled(bool enabled) { m_menuEnabled = enabled; }
    bool menuEnabled() const { return m_menuEnabled; }
    QMenu *menu() const { return m_menu.get(); }

    // Grid lines come from the axes' ticks; the view box draws them under its items.
    void registerGridAxis(AxisItem *axis);
    void unregisterGridAxis(AxisItem *axis);

    // Draw every point instead of per-column extremes (a reference for checks, far slower).
    void setCurveDecimation(bool enabled);
    bool curveDecimation() const { return m_decimation; }
    // Keeps the drawing of curves that do not change in an image between repaints.
    void setCurveCaching(bool enabled);

    // Runs what the coalescing timer would (automatic ranging, curve repaint) now.
    void flushPendingUpdates();

    // For items: their bounds may have changed.
    void itemBoundsChanged(ViewItem *item);

    // For the toolkit's items (not for callers).
    void _curveDataAppended(PlotCurveItem *curve);
    void _curveStructureChanged();
    void _forgetItem(QGraphicsItem *item);
    quint64 _curveEpoch() const { return m_curveEpoch; }
    const std::vector<PlotCurveItem *> &_curves() const { return m_curves; }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

  signals:
    void rangeChanged();
    void xRangeChanged();
    void yRangeChanged();
    void resized();
    void menuShown(QMenu *menu);

  protected:
    void resizeEvent(QGraphicsSceneResizeEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void wheelEvent(QGraphicsSceneWheelEvent *event) override;

  private:
    void _applyRange(ViewRange range);
    ViewRange _lockAspect(ViewRange range) const;
    void _updateAutoRange();
    void _scheduleUpdate();
    void _buildMenu();
    void _showMenu(QPoint screenPos);
    void _syncXFrom(ViewBox *source);

    ViewRange m_range;
    bool m_autoX = true;
    bool m_autoY = true;
    bool m_autoDirty = true;
    bool m_aspectLocked = false;
    double m_aspectRatio = 1.0;
    bool m_invertY = false;
    QPen m_border = QPen(Qt::NoPen);
    QColor m_background;
    QPointer<ViewBox> m_xLink;
    bool m_linking = false;
    std::vector<QGraphicsItem *> m_items;
    std::vector<PlotCurveItem *> m_curves;
    std::vector<ViewItem *> m_viewItems;  // added items other than curves
    std::vector<AxisItem *> m_gridAxes;
    CurveLayer *m_layer = nullptr;
    QGraphicsItem *m_frame = nullptr;
    QGraphicsItem *m_curveHolder = nullptr;
    QGraphicsRectItem *m_rubberBand = nullptr;
    quint64 m_curveEpoch = 0;
    bool m_pendingFull = false;
    QRectF m_pendingDirty;
    bool m_decimation = true;
    QTimer m_updateTimer;

    bool m_mouseX = true;
    bool m_mouseY = true;
    MouseMode m_mouseMode = PanMode;
    bool m_menuEnabled = true;
    std::unique_ptr<QMenu> m_menu;
    QAction *m_autoXAction = nullptr;
    QAction *m_autoYAction = nullptr;
    QAction *m_panAction = nullptr;
    QAction *m_rectAction = nullptr;
    Qt::MouseButton m_dragButton = Qt::NoButton;
    bool m_dragging = false;
    QPointF m_pressPixel;
    QPointF m_lastPixel;
    QPoint m_pressScreen;
};

}  // namespace PlotKit
