#pragma once

#include <QSlider>

// A horizontal slider that jumps to the clicked position instead of paging, and reports the
// value at press and at release.
class VideoBar : public QSlider {
    Q_OBJECT
  public:
    explicit VideoBar(QWidget *parent = nullptr);

  signals:
    void sliderPressedValue(int value);
    void sliderReleasedValue(int value);

  protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

  private:
    int _valueAt(const QMouseEvent *event) const;
};
