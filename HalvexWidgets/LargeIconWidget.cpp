/*
 * Turns the pointer entering and leaving into signals, then hands each event on to IconLabel.
 */
#include "HalvexWidgets/LargeIconWidget.h"

LargeIconWidget::LargeIconWidget(const QIcon &icon, int iconSize, const QString &tooltip, QWidget *parent)
    : IconLabel(icon, iconSize, parent) {
    if (!tooltip.isEmpty()) {
        setToolTip(tooltip);
        setStatusTip(tooltip);
    }
}

void LargeIconWidget::enterEvent(QEnterEvent *event) {
    // The tip is read at this moment, so one changed after construction is reported too.
    emit mouse_enter(toolTip());
    IconLabel::enterEvent(event);
}

void LargeIconWidget::leaveEvent(QEvent *event) {
    emit mouse_leave();
    IconLabel::leaveEvent(event);
}
