#pragma once

// Pixel helpers shared by the widget tests.

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QImage>

// The colour of most fully opaque pixels of an icon drawn at 32 px (invalid when none are).
inline QColor dominantOpaqueColour(const QImage &source) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) == 255) {
                ++counts[pixel];
            }
        }
    }
    QRgb best = 0;
    int bestCount = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
    }
    return bestCount == 0 ? QColor() : QColor::fromRgb(best);
}

inline QColor glyphColour(const QIcon &icon) {
    return dominantOpaqueColour(icon.pixmap(QSize(32, 32)).toImage());
}

// Whether `icon` draws the same picture as `expected` at 32 px.
inline bool sameIcon(const QIcon &icon, const QIcon &expected) {
    return icon.pixmap(QSize(32, 32)).toImage() == expected.pixmap(QSize(32, 32)).toImage();
}
