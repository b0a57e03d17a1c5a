/*
 * Folds a content area by animating three heights together: the widget's own minimum and maximum,
 * and the content area's maximum. The constructor creates the animations without values,
 * setContentLayout measures the content and fills them in, and a click on the title button reaches
 * _toggle, which runs them forward or backward. Until a layout is set, a click turns the arrow and
 * moves nothing.
 */
#include "HalvexWidgets/Spoiler.h"

#include "Foundation/ErrorKinds.h"

#include <QGridLayout>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QToolButton>

Spoiler::Spoiler(const QString &title, int animation_duration, QWidget *parent)
    : QWidget(parent),
      toggle_button(new QToolButton(this)),
      content_area(new QScrollArea(this)),
      toggle_animation(new QParallelAnimationGroup(this)),
      m_mainLayout(new QGridLayout(this)),
      m_animationDuration(animation_duration) {
    toggle_button->setStyleSheet(QStringLiteral("QToolButton { border: none; }"));
    toggle_button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle_button->setArrowType(Qt::RightArrow);
    toggle_button->setText(title);
    toggle_button->setCheckable(true);
    toggle_button->setChecked(false);
    toggle_button->setCursor(Qt::PointingHandCursor);

    content_area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    content_area->setMinimumHeight(0);
    content_area->setMaximumHeight(0);

    // setContentLayout finds these by index: 0 and 1 take the whole widget's heights, 2 the
    // content area's. Keep the order.
    toggle_animation->addAnimation(new QPropertyAnimation(this, "minimumHeight"));
    toggle_animation->addAnimation(new QPropertyAnimation(this, "maximumHeight"));
    toggle_animation->addAnimation(new QPropertyAnimation(content_area, "maximumHeight"));

    m_mainLayout->setVerticalSpacing(0);
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_mainLayout->addWidget(toggle_button, 0, 0, 1, 1, Qt::AlignLeft);
    m_mainLayout->addWidget(content_area, 1, 0, 1, 3);

    connect(toggle_button, &QToolButton::clicked, this, &Spoiler::_toggle);
}

void Spoiler::_toggle(bool checked) {
    toggle_button->setArrowType(checked ? Qt::DownArrow : Qt::RightArrow);
    if (content_area->layout() == nullptr) {
        return;  // nothing to unfold yet
    }
    // Folding plays the same animations from end to start. A click during a slide reverses it from
    // where it stands, since start() does nothing on a running animation.
    toggle_animation->setDirection(checked ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    toggle_animation->start();
}

void Spoiler::setContentLayout(QLayout *layout) {
    if (layout == nullptr) {
        throw InvalidArgumentError(QStringLiteral("Spoiler content layout must not be null"));
    }
    // QWidget::setLayout would merely warn and keep the old layout, and the heights below would
    // then be measured from one that was not installed.
    if (content_area->layout() != nullptr) {
        throw RuntimeError(QStringLiteral("Spoiler already has a content layout; it can be set only once"));
    }
    content_area->setLayout(layout);
    // Height of the title row alone. With a 24 pixel title row and content 100 pixels high, the
    // widget runs from 24 to 124 and the content area from 0 to 100.
    const int collapsedHeight = sizeHint().height() - content_area->maximumHeight();
    const int contentHeight = layout->sizeHint().height();
    for (int i = 0; i < 2; ++i) {
        auto *animation = static_cast<QPropertyAnimation *>(toggle_animation->animationAt(i));
        animation->setDuration(m_animationDuration);
        animation->setStartValue(collapsedHeight);
        animation->setEndValue(collapsedHeight + contentHeight);
    }
    auto *contentAnimation = static_cast<QPropertyAnimation *>(toggle_animation->animationAt(2));
    contentAnimation->setDuration(m_animationDuration);
    contentAnimation->setStartValue(0);
    contentAnimation->setEndValue(contentHeight);
}
