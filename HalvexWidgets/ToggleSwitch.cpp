/*
 * Paints a two-state switch from three animated properties: handle offset, track colour and handle
 * colour. QAbstractButton keeps the checked state, and the code here makes the picture follow it,
 * either at once in setChecked or by a slide in stateChangeAnimation. The mouse and key handlers
 * let the base toggle first and then start the slide. One animation group exists at a time, and it
 * must be dropped through _dropAnimation, which keeps both animation pointers in step. Theme
 * changes and resizes adjust a running slide instead of restarting it.
 */
#include "HalvexWidgets/ToggleSwitch.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

#include <algorithm>

namespace {
// Shared by the three animations, so that movement and colours end together.
constexpr int ANIMATION_DURATION = 150;

QFont pixelFont(QFont font, int pixelSize) {
    font.setPixelSize(pixelSize);
    return font;
}
}  // namespace

// Radii of 10 (track) and 8 (handle) give margin 0, base offset 10 and an opaque track. With 8 and
// 10 the margin is 2, the base offset again 10 and the track half transparent.
ToggleSwitch::ToggleSwitch(const ToggleSwitchOptions &options, QWidget *parent)
    : QAbstractButton(parent),
      m_trackRadius(options.track_radius),
      m_handleRadius(options.handle_radius),
      m_margin(std::max(0, options.handle_radius - options.track_radius)),
      m_baseOffset(std::max(options.handle_radius, options.track_radius)),
      m_trueText(options.true_text),
      m_falseText(options.false_text),
      m_trackOpacity(options.handle_radius > options.track_radius ? 0.5 : 1.0) {
    const QFontMetrics metrics(pixelFont(font(), m_trackRadius));
    // The wider of the two texts counts, so the size does not change with the state.
    m_textWidth = std::max(metrics.horizontalAdvance(m_trueText), metrics.horizontalAdvance(m_falseText)) + 2;
    setCheckable(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Must come before setChecked, which picks its colours from the pairs filled in here.
    updateTheme(QStringLiteral("dark"));
    setChecked(options.initial_state);
}

void ToggleSwitch::setOffset(int offset) {
    m_offset = offset;
    update();
}

void ToggleSwitch::setTrackColour(const QColor &colour) {
    m_trackColour = colour;
    update();
}

void ToggleSwitch::setHandleColour(const QColor &colour) {
    m_handleColour = colour;
    update();
}

// At width 42 and base offset 10 the handle rests at 10 when off and at 32 when on.
int ToggleSwitch::endOffset(bool checked) const {
    return checked ? width() - m_baseOffset : m_baseOffset;
}

bool ToggleSwitch::isAnimating() const {
    return m_animation != nullptr && m_animation->state() == QAbstractAnimation::Running;
}

// Radii 10 and 8 without text give 40 + 1.2 * 2 = 42.4, cut to 42, by 20. Radii 8 and 10 give 36
// by 20; text on the handle adds no width.
QSize ToggleSwitch::sizeHint() const {
    double width = 4 * m_trackRadius + 2 * m_margin;
    if (m_handleRadius <= m_trackRadius) {
        width += 1.2 * m_textWidth;
    }
    return QSize(static_cast<int>(width), 2 * m_trackRadius + 2 * m_margin);
}

void ToggleSwitch::setChecked(bool checked) {
    // A slide still running would carry on to the old state's end over what is set here.
    _dropAnimation();
    // The base function is not virtual, so the toggle it makes itself on a click does not pass
    // through here and leaves the handle for the slide to move.
    QAbstractButton::setChecked(checked);
    setOffset(endOffset(checked));
    setTrackColour(m_trackColours.of(checked));
    setHandleColour(m_handleColours.of(checked));
}

void ToggleSwitch::setCheckedAnimated(bool checked) {
    QAbstractButton::setChecked(checked);
    stateChangeAnimation();
}

void ToggleSwitch::_dropAnimation() {
    if (m_animation != nullptr) {
        // Disconnected first, so that a dropped slide cannot report `finished`.
        m_animation->disconnect(this);
        m_animation->stop();
        // Deleting the group clears the QPointer m_animation by itself. It also deletes the child
        // animations, so the plain pointer to the offset animation has to be reset by hand.
        delete m_animation;
        m_offsetAnimation = nullptr;
    }
}

void ToggleSwitch::stateChangeAnimation() {
    _dropAnimation();
    const bool checked = isChecked();

    // Made with the group as parent, each animation joins it in this order: offset, track, handle.
    auto *group = new QParallelAnimationGroup(this);
    // The quoted names must match the Q_PROPERTY declarations, through which the animations call
    // the setters.
    m_offsetAnimation = new QPropertyAnimation(this, "offset", group);
    m_offsetAnimation->setDuration(ANIMATION_DURATION);
    // Starts where the handle is now, so that a slide reversed halfway does not jump.
    m_offsetAnimation->setStartValue(m_offset);
    m_offsetAnimation->setEndValue(endOffset(checked));

    auto *track = new QPropertyAnimation(this, "track_colour", group);
    track->setDuration(ANIMATION_DURATION);
    track->setStartValue(m_trackColours.of(!checked));
    track->setEndValue(m_trackColours.of(checked));

    auto *handle = new QPropertyAnimation(this, "handle_colour", group);
    handle->setDuration(ANIMATION_DURATION);
    handle->setStartValue(m_handleColours.of(!checked));
    handle->setEndValue(m_handleColours.of(checked));

    connect(group, &QAbstractAnimation::finished, this, [this, group] {
        // Forget the group before reporting, so that a receiver that starts a new slide does not
        // delete this one while it is still emitting.
        if (m_animation == group) {
            m_animation = nullptr;
            m_offsetAnimation = nullptr;
        }
        // Deletion waits for the event loop, because this runs inside the group's own signal.
        group->deleteLater();
        emit finished(isChecked());
    });
    m_animation = group;
    group->start();
}

void ToggleSwitch::updateTheme(const QString &theme) {
    const QPalette palette = QApplication::palette();
    const bool light = theme == QLatin1String("light");
    m_trackColours = {palette.color(QPalette::Highlight),
                      palette.color(light ? QPalette::Dark : QPalette::Shadow)};
    // The same test decides in paintEvent where the text goes. Here the text lies on the handle,
    // so its colours are chosen to go with the handle's; in the other branch they go with the
    // track's.
    if (m_handleRadius > m_trackRadius) {
        m_handleColours = {palette.color(QPalette::Highlight), palette.color(QPalette::Text)};
        m_textColours = {palette.color(QPalette::HighlightedText), palette.color(QPalette::Dark)};
    } else {
        m_handleColours = {palette.color(QPalette::HighlightedText), palette.color(QPalette::Text)};
        m_textColours = {palette.color(light ? QPalette::BrightText : QPalette::Dark),
                         palette.color(QPalette::Text)};
    }
    const bool checked = isChecked();
    if (isAnimating()) {
        // A slide under way would otherwise end in the old theme's colours.
        auto *track = static_cast<QPropertyAnimation *>(m_animation->animationAt(1));
        track->setStartValue(m_trackColours.of(!checked));
        track->setEndValue(m_trackColours.of(checked));
        // Index 2 here and 1 above depend on the creation order in stateChangeAnimation.
        auto *handle = static_cast<QPropertyAnimation *>(m_animation->animationAt(2));
        handle->setStartValue(m_handleColours.of(!checked));
        handle->setEndValue(m_handleColours.of(checked));
    }
    // During a slide these hold until its next step writes the blended colours again.
    setTrackColour(m_trackColours.of(checked));
    setHandleColour(m_handleColours.of(checked));
}

// Later shapes cover earlier ones: the track comes first, then text that belongs on the track,
// then the handle, and last any text that belongs on the handle.
void ToggleSwitch::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    QBrush trackBrush(m_trackColour);
    QBrush handleBrush(m_handleColour);
    QColor textColour = m_textColours.of(isChecked());
    double trackOpacity = m_trackOpacity;
    if (!isEnabled()) {
        trackBrush = palette().color(QPalette::Shadow);
        handleBrush = palette().color(QPalette::Mid);
        // A disabled switch fades its track further: 1.0 becomes 0.8, and 0.5 becomes 0.4.
        trackOpacity *= 0.8;
        textColour = palette().color(m_handleRadius > m_trackRadius ? QPalette::Shadow : QPalette::Mid);
    }
    const QString &text = isChecked() ? m_trueText : m_falseText;

    painter.setBrush(trackBrush);
    painter.setOpacity(trackOpacity);
    painter.drawRoundedRect(QRectF(m_margin, m_margin, width() - 2 * m_margin, height() - 2 * m_margin),
                            m_trackRadius, m_trackRadius);

    if (m_trackRadius >= m_handleRadius) {
        // The text must not inherit the track's opacity.
        painter.setOpacity(1.0);
        painter.setPen(textColour);
        painter.setFont(pixelFont(font(), m_trackRadius));
        painter.drawText(QRectF(width() / 2.0 - m_textWidth / 2.0, m_baseOffset - m_trackRadius, m_textWidth,
                                2 * m_trackRadius),
                         Qt::AlignCenter, text);
        painter.setPen(Qt::NoPen);
    }

    painter.setOpacity(1.0);
    painter.setBrush(handleBrush);
    painter.drawEllipse(QPointF(m_offset, m_baseOffset), m_handleRadius, m_handleRadius);

    if (m_handleRadius > m_trackRadius) {
        painter.setPen(textColour);
        painter.setFont(pixelFont(font(), m_handleRadius));
        painter.drawText(QRectF(m_offset - m_handleRadius, m_baseOffset - m_handleRadius, 2 * m_handleRadius,
                                2 * m_handleRadius),
                         Qt::AlignCenter, text);
    }
}

void ToggleSwitch::resizeEvent(QResizeEvent *event) {
    QAbstractButton::resizeEvent(event);
    if (isAnimating() && m_offsetAnimation != nullptr) {
        // Retarget the slide rather than let it finish at the old width's end.
        m_offsetAnimation->setEndValue(endOffset(isChecked()));
    } else {
        // The on position depends on the width, so the offset set in the constructor is corrected
        // here once the widget gets its real size.
        setOffset(endOffset(isChecked()));
    }
}

void ToggleSwitch::mouseReleaseEvent(QMouseEvent *event) {
    // The base handler does the toggling, and stateChangeAnimation reads the new state, so it has
    // to run first.
    QAbstractButton::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) {
        stateChangeAnimation();
    }
}

// Space toggles as on any checkable button; the switch then slides as it does for a click.
void ToggleSwitch::keyReleaseEvent(QKeyEvent *event) {
    // Read before the base handler, which clears the down state when Space is released. Pressed
    // before and not after means that this release made the click.
    const bool wasDown = isDown();
    QAbstractButton::keyReleaseEvent(event);
    if (wasDown && !isDown() && !event->isAutoRepeat()) {
        stateChangeAnimation();
    }
}

void ToggleSwitch::enterEvent(QEnterEvent *event) {
    setCursor(Qt::PointingHandCursor);
    QAbstractButton::enterEvent(event);
}
