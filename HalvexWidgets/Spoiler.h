#pragma once

#include <QString>
#include <QWidget>

class QGridLayout;
class QLayout;
class QParallelAnimationGroup;
class QScrollArea;
class QToolButton;

// A section that folds open and shut under a title button with an arrow. It starts folded; the
// content's height is taken when setContentLayout runs, so content that grows later is not
// followed.
class Spoiler : public QWidget {
    Q_OBJECT
  public:
    explicit Spoiler(const QString &title = QString(), int animation_duration = 200,
                     QWidget *parent = nullptr);

    // Installs the content, once per spoiler: a second call throws RuntimeError and leaves the
    // first content in place (the spoiler takes ownership of `layout` only when it succeeds).
    void setContentLayout(QLayout *layout);

    QToolButton *toggle_button;
    QScrollArea *content_area;
    QParallelAnimationGroup *toggle_animation;

  private:
    void _toggle(bool checked);

    QGridLayout *m_mainLayout;
    int m_animationDuration;
};
