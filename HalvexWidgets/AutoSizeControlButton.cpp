/*
 * Keeps the icon in proportion to the button by recomputing its size after each resize and again
 * before each paint.
 */
#include "HalvexWidgets/AutoSizeControlButton.h"

#include <algorithm>

AutoSizeControlButton::AutoSizeControlButton(const QIcon &icon, const QString &text, int height, int width,
                                             QWidget *parent)
    : ControlButton(icon, text, height, width, parent) {
    _fitIcon();
}

void AutoSizeControlButton::_fitIcon() {
    // The cast drops the fraction: a button of 50 by 30 gets a 22 pixel icon, from 22.5.
    const int side = static_cast<int>(0.75 * std::min(width(), height()));
    setIconSize(QSize(side, side));
}

void AutoSizeControlButton::paintEvent(QPaintEvent *event) {
    _fitIcon();
    ControlButton::paintEvent(event);
}

void AutoSizeControlButton::resizeEvent(QResizeEvent *event) {
    ControlButton::resizeEvent(event);
    _fitIcon();
}
