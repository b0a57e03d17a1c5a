#pragma once

#include <QSlider>

class QPropertyAnimation;

// A slider whose knob glides to a value set from code. The value itself is set at once, so
// value signals come as usual; with tracking on (the default) the value then follows the knob
// through the intermediate positions. A later setValue retargets the one glide from where the
// knob is, and the user taking the slider (a press, a key, the wheel) stops it.
class AnimatedSlider : public QSlider {
    Q_OBJECT
    Q_PROPERTY(int duration READ duration WRITE setDuration)
  public:
    explicit AnimatedSlider(QWidget *parent = nullptr);
    explicit AnimatedSlider(Qt::Orientation orientation, QWidget *parent = nullptr);

    // Length of a glide in milliseconds, 100 by default.
    int duration() const { return m_duration; }
    void setDuration(int milliseconds) { m_duration = milliseconds; }

    // Whether a glide is under way (running or paused).
    bool isAnimating() const;

  public slots:
    // Hides QAbstractSlider::setValue, which is not virtual: call it through this class.
    void setValue(int value);

  protected:
    void wheelEvent(QWheelEvent *event) override;

  private:
    void _stopOnUserAction(int action);

    int m_duration = 100;
    QPropertyAnimation *m_animation;
};
