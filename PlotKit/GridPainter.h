#pragma once

class QPainter;

namespace PlotKit {

class ViewTransform;

// Something that draws grid lines across a view box (an axis, from its ticks). The view box paints its
// registered grids under its items.
class GridPainter {
  public:
    virtual void paintGrid(QPainter *painter, const ViewTransform &transform) const = 0;

  protected:
    ~GridPainter() = default;
};

}  // namespace PlotKit
