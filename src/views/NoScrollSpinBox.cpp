/*
 * Ignores the wheel, Up and Down so that Qt offers them onward; every other key reaches the base
 * box.
 */
#include "views/NoScrollSpinBox.h"

#include <QKeyEvent>
#include <QWheelEvent>

void NoScrollSpinBox::wheelEvent(QWheelEvent *event) {
    event->ignore();
}

void NoScrollSpinBox::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        event->ignore();
        return;
    }
    BoundedDoubleSpinBox::keyPressEvent(event);
}
