#pragma once

#include "PlotKit/RectROI.h"

// A region of interest snapped to whole units, with eight scale handles, centred in a width by height
// area at half its size.
class ROIBox : public PlotKit::RectROI {
    Q_OBJECT
  public:
    // The box is placed by resetROI(size); pos is replaced.
    ROIBox(QPointF pos, QSizeF size, QGraphicsItem *parent = nullptr);

    static constexpr double STEP = 0.5;

    void resetROI(double width, double height);
    void grow();
    // Takes 0.5 from the height, but never makes it zero or less.
    void shrink();
};
