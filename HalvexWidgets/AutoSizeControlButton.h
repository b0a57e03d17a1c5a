#pragma once

#include "HalvexWidgets/ControlButton.h"

// A control button whose square icon is three quarters of its smaller side, following resizes.
class AutoSizeControlButton : public ControlButton {
    Q_OBJECT
  public:
    explicit AutoSizeControlButton(const QIcon &icon, const QString &text = QString(), int height = 50,
                                   int width = 50, QWidget *parent = nullptr);

  protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

  private:
    void _fitIcon();
};
