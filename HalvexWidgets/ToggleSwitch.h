#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QString>

class QParallelAnimationGroup;
class QPropertyAnimation;

struct ToggleSwitchOptions {
    bool initial_state = false;
    int track_radius = 10;
    int handle_radius = 8;
    QString true_text = QString();
    QString false_text = QString();
};

// An on/off switch drawn as a rounded track with a round handle. A click or the space key
// slides the handle and blends the colours over 150 ms, then reports `finished`. The handle
// sits inside the track when its radius is the smaller (the state's text is then written on
// the track), and overhangs a half-transparent track otherwise (the text is then written on the
// handle). It starts in the dark theme's colours; its owner calls updateTheme after a theme
// change. Used as ToggleSwitch({.track_radius = 8, .handle_radius = 10}).
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(int offset READ offset WRITE setOffset)
    Q_PROPERTY(QColor track_colour READ trackColour WRITE setTrackColour)
    Q_PROPERTY(QColor handle_colour READ handleColour WRITE setHandleColour)
  public:
    explicit ToggleSwitch(const ToggleSwitchOptions &options = {}, QWidget *parent = nullptr);

    // The x of the handle centre, in pixels.
    int offset() const { return m_offset; }
    void setOffset(int offset);
    QColor trackColour() const { return m_trackColour; }
    void setTrackColour(const QColor &colour);
    QColor handleColour() const { return m_handleColour; }
    void setHandleColour(const QColor &colour);

    int trackRadius() const { return m_trackRadius; }
    int handleRadius() const { return m_handleRadius; }
    // Space around the track when the handle is the larger.
    int margin() const { return m_margin; }
    // Distance of the handle centre from the left edge when off, from the right edge when on,
    // and from the top always.
    int baseOffset() const { return m_baseOffset; }
    double trackOpacity() const { return m_trackOpacity; }
    // Where the handle centre rests in a state, at the current width.
    int endOffset(bool checked) const;
    bool isAnimating() const;

    // Sets the state and shows it at once: no animation and no `finished`. A slide under way
    // is dropped.
    void setChecked(bool checked);
    // Sets the state, then slides to it (also when it did not change) and reports `finished`.
    void setCheckedAnimated(bool checked);
    // Slides the handle to the current state's end and blends from the other state's colours to
    // the current state's, replacing any slide under way; `finished` follows when it ends.
    void stateChangeAnimation();
    // Takes the state colours from the application palette as it is now; "light" picks lighter
    // roles where the dark ones would vanish, any other name gives the dark choice. A slide
    // under way is retargeted to the new colours.
    void updateTheme(const QString &theme);

    QSize sizeHint() const override;

  signals:
    void finished(bool checked);

  protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;

  private:
    struct StateColours {
        QColor on;
        QColor off;
        QColor of(bool checked) const { return checked ? on : off; }
    };

    void _dropAnimation();

    int m_trackRadius;
    int m_handleRadius;
    int m_margin;
    int m_baseOffset;
    QString m_trueText;
    QString m_falseText;
    int m_textWidth;
    double m_trackOpacity;

    int m_offset = 0;
    QColor m_trackColour;
    QColor m_handleColour;
    StateColours m_trackColours;
    StateColours m_handleColours;
    StateColours m_textColours;

    QPointer<QParallelAnimationGroup> m_animation;
    QPropertyAnimation *m_offsetAnimation = nullptr;
};
