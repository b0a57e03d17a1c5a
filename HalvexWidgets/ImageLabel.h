#pragma once

#include <QLabel>
#include <QString>

// A label showing a picture scaled to fit, aspect ratio kept, centred as the label resizes.
class ImageLabel : public QLabel {
    Q_OBJECT
  public:
    // `img` is a file or resource path.
    explicit ImageLabel(const QString &img, QWidget *parent = nullptr);

  protected:
    void paintEvent(QPaintEvent *event) override;
};
