#include "HalvexWidgets/VideoBar.h"

#include <QMouseEvent>
#include <QStyle>

VideoBar::VideoBar(QWidget *parent) : QSlider(Qt::Horizontal, parent) {}

int VideoBar::_valueAt(const QMouseEvent *event) const {
    return QStyle::sliderValueFromPosition(minimum(), maximum(), static_cast<int>(event->position().x()),
                                           width());
}

// The base handlers are left out on purpose: they would page or start a drag.
void VideoBar::mousePressEvent(QMouseEvent *event) {
    const int value = _valueAt(event);
    setValue(value);
    emit sliderPressedValue(value);
}

void VideoBar::mouseReleaseEvent(QMouseEvent *event) {
    const int value = _valueAt(event);
    setValue(value);
    emit sliderReleasedValue(value);
}
