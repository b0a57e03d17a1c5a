/*
 * Builds a button that can grow from a minimum size, and turns pointer events into signals before
 * the base class handles them.
 */
#include "HalvexWidgets/ControlButton.h"

ControlButton::ControlButton(const QIcon &icon, const QString &text, int height, int width, QWidget *parent)
    : QToolButton(parent) {
    setIcon(icon);
    // The constructor takes height first, while Qt wants width first.
    setMinimumSize(width, height);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    // Without a text the button keeps Qt's icon-only style.
    if (!text.isEmpty()) {
        setText(text);
        setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    }
}

void ControlButton::enterEvent(QEnterEvent *event) {
    emit mouse_enter(toolTip());
    QToolButton::enterEvent(event);
}

void ControlButton::leaveEvent(QEvent *event) {
    emit mouse_leave();
    QToolButton::leaveEvent(event);
}
