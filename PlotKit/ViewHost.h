#pragma once

#include <QPointF>
#include <Qt>
#include <QtGlobal>
#include <functional>

class QGraphicsItem;

namespace PlotKit {

class PlotCurveItem;
class ViewBox;
class ViewItem;
class ViewTransform;
struct ViewRange;

// What an item, the curve layer, the mouse controller and the menu may ask of the view box they live
// in. They reach their box only through this, so the box's own interface stays for callers.
class ViewHost {
  public:
    virtual const ViewTransform &viewTransform() const = 0;
    virtual QPointF mapSceneToView(QPointF scene) const = 0;
    // The box itself, for callers outside the toolkit that hold an item and want its box.
    virtual ViewBox *box() = 0;

    // Reports from items.
    virtual void itemBoundsChanged(ViewItem *item) = 0;
    virtual void curveDataAppended(PlotCurveItem *curve) = 0;
    virtual void curveStructureChanged() = 0;
    virtual void forgetItem(QGraphicsItem *item) = 0;

    // For the curve layer: the box's curves in the order added, which of them are shown, whether to
    // reduce per pixel column, and a counter that changes whenever the set of curves or their pens do.
    virtual void visitCurves(const std::function<void(PlotCurveItem *)> &visit) const = 0;
    virtual bool hasCurves() const = 0;
    virtual bool curveDecimation() const = 0;
    virtual quint64 curveEpoch() const = 0;

    // For the mouse controller and the menu: what the user does to the view.
    virtual void translateBy(double dx, double dy) = 0;
    virtual void scaleBy(double sx, double sy, QPointF centre) = 0;
    // Shows exactly `range` and leaves automatic ranging as it is.
    virtual void showRange(const ViewRange &range) = 0;
    // Fits the view to the data once.
    virtual void viewAll() = 0;
    virtual bool axisAutoRange(Qt::Orientation axis) const = 0;
    virtual void setAxisAutoRange(Qt::Orientation axis, bool enable) = 0;
    virtual void setRectangleMouseMode(bool rectangle) = 0;

  protected:
    ~ViewHost() = default;
};

}  // namespace PlotKit
