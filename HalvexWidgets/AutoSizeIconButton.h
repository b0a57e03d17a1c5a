#pragma once

#include "HalvexWidgets/IconButton.h"

// An icon button whose square icon is `scale` times its smaller side, following every resize.
class AutoSizeIconButton : public IconButton {
    Q_OBJECT
  public:
    // Throws InvalidArgumentError "Scale must be a float between 0 and 1." for a scale outside 0 to 1.
    explicit AutoSizeIconButton(const QIcon &icon = QIcon(), double scale = 0.75, QWidget *parent = nullptr);
    explicit AutoSizeIconButton(const QString &iconPath, double scale = 0.75, QWidget *parent = nullptr);

    double scale() const { return m_scale; }

    // The hint of a button with a standard-sized icon: a hint that grew with the icon, which
    // grows with the button, would make a layout enlarge the button without end.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

  private:
    void _fitIcon();

    double m_scale;
};
