#include "util/WindowIcon.h"

#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>

namespace {

const QString ICON_PATH = QStringLiteral(":/halvex-icon");

std::future<QList<QImage>> &pendingImages() {
    static std::future<QList<QImage>> images;
    return images;
}

QIcon readIcon() {
    if (!pendingImages().valid())
        return QIcon(ICON_PATH);
    const QList<QImage> images = pendingImages().get();
    QIcon icon;
    for (const QImage &image : images)
        icon.addPixmap(QPixmap::fromImage(image));
    return icon.isNull() ? QIcon(ICON_PATH) : icon;
}

}  // namespace

QIcon window_icon() {
    // Recognised by its cache key, so an icon someone else gave the application is not taken
    // for ours, and a new application object reads the file again.
    static qint64 ownKey = 0;
    QIcon icon = QGuiApplication::windowIcon();
    if (icon.isNull() || icon.cacheKey() != ownKey) {
        icon = readIcon();
        QGuiApplication::setWindowIcon(icon);
        ownKey = QGuiApplication::windowIcon().cacheKey();
    }
    return icon;
}

QList<QImage> read_window_icon_images() {
    QImageReader reader(ICON_PATH);
    QList<QImage> images;
    for (int i = 0, count = std::max(reader.imageCount(), 1); i < count; ++i) {
        if (i > 0 && !reader.jumpToNextImage())
            break;
        QImage image = reader.read();
        if (image.isNull())
            break;
        images.append(std::move(image));
    }
    return images;
}

void set_window_icon_images(std::future<QList<QImage>> images) {
    pendingImages() = std::move(images);
}
