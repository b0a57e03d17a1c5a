#include "util/WindowIcon.h"

#include <QGuiApplication>

QIcon window_icon() {
    // Recognised by its cache key, so an icon someone else gave the application is not taken
    // for ours, and a new application object reads the file again.
    static qint64 ownKey = 0;
    QIcon icon = QGuiApplication::windowIcon();
    if (icon.isNull() || icon.cacheKey() != ownKey) {
        icon = QIcon(QStringLiteral(":/halvex-icon"));
        QGuiApplication::setWindowIcon(icon);
        ownKey = QGuiApplication::windowIcon().cacheKey();
    }
    return icon;
}
