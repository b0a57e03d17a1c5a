/*
 * Ignores each wheel event, so Qt offers it to the parent and the value stays put.
 */
#include "HalvexWidgets/NoScrollMinOneSpinBox.h"

#include <QWheelEvent>

void NoScrollMinOneSpinBox::wheelEvent(QWheelEvent *event) {
    event->ignore();
}
