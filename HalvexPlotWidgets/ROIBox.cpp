/*
 * Sets up snapping, handles and pen, then lets resetROI place the box; grow and shrink change only
 * its height.
 */
#include "HalvexPlotWidgets/ROIBox.h"

#include "HalvexPlotWidgets/PlotColours.h"

ROIBox::ROIBox(QPointF pos, QSizeF size, QGraphicsItem *parent) : PlotKit::RectROI(pos, size, parent) {
    setSnap(true, true, 1.0);
    const QPointF handles[][2] = {
        {{0, 0}, {1, 1}},     {{0, 1}, {1, 0}},     {{1, 0}, {0, 1}},     {{1, 1}, {0, 0}},
        {{0.5, 0}, {0.5, 1}}, {{0.5, 1}, {0.5, 0}}, {{0, 0.5}, {1, 0.5}}, {{1, 0.5}, {0, 0.5}},
    };
    for (const auto &h : handles)
        addScaleHandle(h[0], h[1]);
    setZValue(10);
    setPen(QPen(rgbColour(RED_RGB)));
    resetROI(size.width(), size.height());
}

void ROIBox::resetROI(double width, double height) {
    // A 400 by 200 area gives a 200 by 100 box at (100, 50), leaving equal margins on opposite
    // sides.
    setPosition(QPointF(width / 4, height / 4));
    setSize(QSizeF(width / 2, height / 2));
}

void ROIBox::grow() {
    setSize(QSizeF(size().width(), size().height() + STEP));
}

void ROIBox::shrink() {
    // A height of 0.5 stays, as the step would bring it to 0.
    if (size().height() - STEP <= 0)
        return;
    setSize(QSizeF(size().width(), size().height() - STEP));
}
