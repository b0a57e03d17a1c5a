/*
 * Keeps the picture at full resolution and fits a scaled copy to the label on every paint.
 */
#include "HalvexWidgets/ImageLabel.h"

#include <QPainter>
#include <QPixmap>

ImageLabel::ImageLabel(const QString &img, QWidget *parent) : QLabel(parent) {
    setPixmap(QPixmap(img));
    setFrameStyle(QFrame::StyledPanel);
}

void ImageLabel::paintEvent(QPaintEvent *) {
    const QPixmap source = pixmap();
    if (source.isNull()) {
        return;
    }
    // Scaling starts from the stored original, so repeated resizing loses no detail. A 200 by 100
    // picture in a 100 by 100 label becomes 100 by 50, drawn at y = 25.
    const QPixmap scaled = source.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const int x = (width() - scaled.width()) / 2;
    const int y = (height() - scaled.height()) / 2;
    QPainter painter(this);
    painter.drawPixmap(x, y, scaled);
}
