/*
 * Lets a label grow in both directions and signals pointer movement in and out.
 */
#include "HalvexWidgets/ExpandingLabel.h"

ExpandingLabel::ExpandingLabel(const QString &text, QWidget *parent) : QLabel(text, parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ExpandingLabel::enterEvent(QEnterEvent *event) {
    // The tool tip is read at this moment, so later changes to it are reported.
    emit mouse_enter(toolTip());
    QLabel::enterEvent(event);
}

void ExpandingLabel::leaveEvent(QEvent *event) {
    emit mouse_leave();
    QLabel::leaveEvent(event);
}
