/*
 * Ignores wheel events, which Qt then passes to the parent, leaving the value unchanged.
 */
#include "HalvexWidgets/NoScrollPercentageSpinBox.h"

#include <QWheelEvent>

void NoScrollPercentageSpinBox::wheelEvent(QWheelEvent *event) {
    event->ignore();
}
