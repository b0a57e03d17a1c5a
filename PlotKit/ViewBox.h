#pragma once

#include <QGraphicsWidget>
#include <QPen>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <vector>

#include "PlotKit/AutoRanger.h"
#include "PlotKit/DataRange.h"
#include "PlotKit/OrderedItemSet.h"
#include "PlotKit/ViewHost.h"
#include "PlotKit/ViewTransform.h"

class QMenu;

namespace PlotKit {

class CurveLayer;
class GridPainter;
class PanZoomController;
class PlotCurveItem;
class SeriesData;
class ViewBoxMenu;
class ViewItem;

// The data area. It composes the pieces that do the work: the transform (range and mapping), the
// automatic ranger, the mouse controller and the menu, plus one layer that draws all its curves.
// Its items, the mouse controller and the menu reach it through ViewHost.
class ViewBox : public QGraphicsWidget, private ViewHost {
    Q_OBJECT
  public:
    enum Axis { XAxis = 1, YAxis = 2, XYAxes = 3 };
    enum MouseMode { PanMode, RectMode };

    static constexpr double DEFAULT_PADDING = AutoRanger::DEFAULT_PADDING;
    static constexpr double AUTO_RANGE_HEADROOM = AutoRanger::HEADROOM;

    explicit ViewBox(QGraphicsItem *parent = nullptr, bool enableMenu = true);
    ~ViewBox() override;

    // Range.
    ViewRange viewRange() const { return m_transform.range(); }
    const ViewTransform &viewTransform() const override { return m_transform; }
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

    void translateBy(double dx, double dy) override;
    void scaleBy(double sx, double sy, QPointF centre) override;

    void setAspectLocked(bool locked, double ratio = 1.0);
    bool isAspectLocked() const { return m_transform.aspectLocked(); }
    void invertY(bool invert = true);
    bool yInverted() const { return m_transform.yInverted(); }

    void setBorder(const QPen &pen);
    QPen border() const { return m_border; }
    void setBackgroundColour(const QColor &colour);
    QColor backgroundColour() const { return m_background; }

    // Links this view's x range to another's, both ways; nullptr unlinks.
    void setXLink(ViewBox *other);
    ViewBox *xLink() const { return m_xLink; }

    // Mapping: data <-> local pixels <-> scene.
    QPointF mapViewToPixel(QPointF data) const { return m_transform.mapViewToPixel(data); }
    QPointF mapPixelToView(QPointF pixel) const { return m_transform.mapPixelToView(pixel); }
    QPointF mapViewToScene(QPointF data) const { return mapToScene(mapViewToPixel(data)); }
    QPointF mapSceneToView(QPointF scene) const override { return mapPixelToView(mapFromScene(scene)); }
    double xToPixel(double x) const { return m_transform.xToPixel(x); }
    double yToPixel(double y) const { return m_transform.yToPixel(y); }
    // The view box's rectangle in scene coordinates.
    QRectF sceneRectangle() const { return mapRectToScene(rect()); }
    // Data units per pixel along x and y.
    QPointF viewPixelSize() const { return m_transform.viewPixelSize(); }

    // Items, kept in the order added; adding and removing cost O(1). The view box owns what it holds.
    void addItem(QGraphicsItem *item, bool ignoreBounds = false);
    // Hands the item back to the caller.
    void removeItem(QGraphicsItem *item);
    // Removes many at once with one update; the caller owns them afterwards.
    void removeItems(const std::vector<QGraphicsItem *> &items);
    // Deletes every curve that shows a slice of series (everything a recording owns); returns how many.
    std::size_t deleteCurvesOf(const SeriesData *series);
    std::vector<QGraphicsItem *> addedItems() const { return m_items.toVector(); }
    std::size_t itemCount() const { return m_items.size(); }
    bool containsItem(const QGraphicsItem *item) const { return m_items.contains(item); }
    // Whether an added item is shown.
    bool isItemShown(const QGraphicsItem *item) const;
    bool isCurveShown(const PlotCurveItem *curve) const;

    // Mouse.
    void setMouseEnabled(bool x, bool y);
    void setMouseMode(MouseMode mode);
    MouseMode mouseMode() const { return m_mouseMode; }
    void setMenuEnabled(bool enabled) { m_menuEnabled = enabled; }
    bool menuEnabled() const { return m_menuEnabled; }
    QMenu *menu() const;

    // Grid lines come from the axes' ticks; the view box draws them under its items.
    void registerGridAxis(const GridPainter *grid);
    void unregisterGridAxis(const GridPainter *grid);

    // Draw every point instead of per-column extremes (a reference for checks, far slower).
    void setCurveDecimation(bool enabled);
    bool curveDecimation() const override { return m_decimation; }
    // Keeps the drawing of curves that do not change in an image between repaints.
    void setCurveCaching(bool enabled);

    // Runs what the coalescing timer would (automatic ranging, curve repaint) now.
    void flushPendingUpdates();

    // For items: their bounds may have changed.
    void itemBoundsChanged(ViewItem *item) override;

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
    // ViewHost
    ViewBox *box() override { return this; }
    void curveDataAppended(PlotCurveItem *curve) override;
    void curveStructureChanged() override;
    void forgetItem(QGraphicsItem *item) override;
    void visitCurves(const std::function<void(PlotCurveItem *)> &visit) const override;
    bool hasCurves() const override { return !m_curves.empty(); }
    quint64 curveEpoch() const override { return m_curveEpoch; }
    void showRange(const ViewRange &range) override { setRange(range, 0.0, false); }
    void viewAll() override { autoRange(); }
    bool axisAutoRange(Qt::Orientation axis) const override;
    void setAxisAutoRange(Qt::Orientation axis, bool enable) override;
    void setRectangleMouseMode(bool rectangle) override { setMouseMode(rectangle ? RectMode : PanMode); }

    void _applyRange(const ViewRange &range);
    void _reapplyRange();
    void _viewChanged();
    void _updateAutoRange();
    void _scheduleUpdate();
    void _syncXFrom(ViewBox *source);
    void _detach(QGraphicsItem *item);

    ViewTransform m_transform;
    AutoRanger m_auto;
    QPen m_border = QPen(Qt::NoPen);
    QColor m_background;
    QPointer<ViewBox> m_xLink;
    bool m_linking = false;
    OrderedItemSet<QGraphicsItem> m_items;
    OrderedItemSet<PlotCurveItem, const QGraphicsItem *> m_curves;
    OrderedItemSet<ViewItem, const QGraphicsItem *> m_viewItems;  // added items other than curves
    std::vector<const GridPainter *> m_grids;
    CurveLayer *m_layer = nullptr;
    QGraphicsItem *m_frame = nullptr;
    quint64 m_curveEpoch = 0;
    bool m_pendingFull = false;
    QRectF m_pendingDirty;
    bool m_decimation = true;
    QTimer m_updateTimer;

    MouseMode m_mouseMode = PanMode;
    bool m_menuEnabled = true;
    std::unique_ptr<PanZoomController> m_mouse;
    std::unique_ptr<ViewBoxMenu> m_menu;
};

}  // namespace PlotKit
