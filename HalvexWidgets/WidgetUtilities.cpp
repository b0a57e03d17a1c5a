#include "HalvexWidgets/WidgetUtilities.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
// Halves rounding towards minus infinity, as the position of an oversized widget needs.
int floorHalf(int value) {
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}
}  // namespace

QPoint find_centred_position(const QWidget *widget) {
    const QSize hint = widget->sizeHint();
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    return QPoint(floorHalf(screen.width() - hint.width()), floorHalf(screen.height() - hint.height()));
}
