#pragma once

#include "PlotKit/ViewBox.h"

// A view box for images: origin at the top left, one x unit to one y unit, automatic ranging on.
class ImageViewBox : public PlotKit::ViewBox {
    Q_OBJECT
  public:
    explicit ImageViewBox(bool enable_menu = false, QGraphicsItem *parent = nullptr);

    // Fits the view once to the items with no padding; automatic ranging stays off afterwards.
    void resetView();
};
