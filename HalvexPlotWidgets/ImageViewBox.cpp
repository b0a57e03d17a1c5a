/*
 * Ranges automatically over both axes until resetView makes one last fit.
 */
#include "HalvexPlotWidgets/ImageViewBox.h"

ImageViewBox::ImageViewBox(bool enable_menu, QGraphicsItem *parent) : PlotKit::ViewBox(parent, enable_menu) {
    invertY(true);
    setAspectLocked(true, 1.0);
    enableAutoRange(XYAxes, true);
}

void ImageViewBox::resetView() {
    enableAutoRange(XYAxes, true);
    // Ranging goes off before the fit, so the fitted range stays put.
    enableAutoRange(XYAxes, false);
    autoRange(0.0);
}
