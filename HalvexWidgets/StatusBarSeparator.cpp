/*
 * Draws the separator with QFrame's built-in vertical line shape.
 */
#include "HalvexWidgets/StatusBarSeparator.h"

StatusBarSeparator::StatusBarSeparator(QWidget *parent) : QFrame(parent) {
    setFrameShape(QFrame::VLine);
}
