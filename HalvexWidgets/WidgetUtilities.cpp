#include "HalvexWidgets/WidgetUtilities.h"

#include "IconFont/IconFont.h"

#include <QColor>
#include <QGuiApplication>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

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

void colour_toolbar_extension(QToolBar *toolbar, const QColor &colour) {
    // Qt names the button and sets its icon only when the orientation changes.
    auto *button = toolbar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
    if (!button)
        return;
    const QString glyph = toolbar->orientation() == Qt::Vertical
                              ? QStringLiteral("mdi6.chevron-double-down")
                              : QStringLiteral("mdi6.chevron-double-right");
    button->setIcon(IconFont::icon(glyph, colour));
}
