#include "HalvexWidgets/AnimatedSlider.h"

#include <QEasingCurve>
#include <QPropertyAnimation>

AnimatedSlider::AnimatedSlider(QWidget *parent) : AnimatedSlider(Qt::Vertical, parent) {}

AnimatedSlider::AnimatedSlider(Qt::Orientation orientation, QWidget *parent)
    : QSlider(orientation, parent), m_animation(new QPropertyAnimation(this, "sliderPosition", this)) {
    m_animation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(this, &QAbstractSlider::sliderPressed, m_animation, &QAbstractAnimation::stop);
    connect(this, &QAbstractSlider::actionTriggered, this, &AnimatedSlider::_stopOnUserAction);
}

bool AnimatedSlider::isAnimating() const {
    return m_animation->state() != QAbstractAnimation::Stopped;
}

void AnimatedSlider::setValue(int value) {
    // A glide under way starts the new one from where the knob is, also with tracking off.
    const int previous = isAnimating() ? sliderPosition() : this->value();
    m_animation->stop();
    QSlider::setValue(value);
    // One animation per slider: a glide that is still running is replaced, so an older glide
    // can never finish after this one and leave the knob on its old target.
    m_animation->setDuration(qMax(0, m_duration));
    m_animation->setStartValue(previous);
    m_animation->setEndValue(this->value());
    m_animation->start();
}

void AnimatedSlider::wheelEvent(QWheelEvent *event) {
    m_animation->stop();
    QSlider::wheelEvent(event);
}

// The glide drives the knob through SliderMove itself; any other action comes from the user.
void AnimatedSlider::_stopOnUserAction(int action) {
    if (action != QAbstractSlider::SliderMove) {
        m_animation->stop();
    }
}
