#pragma once

#include <QGraphicsObject>
#include <optional>

#include "PlotKit/DataRange.h"

namespace PlotKit {

class ViewBox;
class ViewHost;
class ViewTransform;

// Base of the items drawn in a view box. An item keeps its data in data coordinates and paints in the
// view box's pixel coordinates through the view box's own double-precision mapping, so it never relies
// on a Graphics View transform for data scaling.
class ViewItem : public QGraphicsObject {
    Q_OBJECT
  public:
    explicit ViewItem(QGraphicsItem *parent = nullptr);
    ~ViewItem() override;

    // The view box the item was added to, if any.
    ViewBox *viewBox() const;

    // Data extent for automatic ranging; absent for items that must not feed it (fixed pixel size,
    // or added with ignoreBounds).
    virtual std::optional<DataRange> dataBounds() const { return std::nullopt; }
    bool ignoresBounds() const { return m_ignoreBounds; }

    // Called by the view box after its visible range or size changed.
    virtual void viewChanged();

  protected:
    ViewHost *host() const { return m_host; }
    // The box's mapping, or nullptr while the item is in no box.
    const ViewTransform *view() const;
    // Tell the view box that dataBounds() may have changed (auto-range) and schedule a repaint.
    void notifyBoundsChanged();

  private:
    friend class ViewBox;
    ViewHost *m_host = nullptr;
    bool m_ignoreBounds = false;
};

}  // namespace PlotKit
