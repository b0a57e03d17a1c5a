/*
 * Adds an expanding size policy and pointer signals to the bounded spin box, which keeps handling
 * the number.
 */
#include "HalvexWidgets/ExpandingSpinBox.h"

ExpandingSpinBox::ExpandingSpinBox(const DoubleSpinBoxOptions &options, QWidget *parent)
    : BoundedDoubleSpinBox(options, parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ExpandingSpinBox::enterEvent(QEnterEvent *event) {
    emit mouse_enter(toolTip());
    // The base class still gets the event, so its own hover handling goes on.
    BoundedDoubleSpinBox::enterEvent(event);
}

void ExpandingSpinBox::leaveEvent(QEvent *event) {
    emit mouse_leave();
    BoundedDoubleSpinBox::leaveEvent(event);
}
