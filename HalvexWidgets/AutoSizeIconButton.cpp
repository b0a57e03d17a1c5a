/*
 * Scales a button's icon with the button while keeping its size hint independent of that icon. The
 * scale is checked once at construction, then _fitIcon applies it there, after each resize and
 * before each paint. Because setIconSize also asks the layout for a new geometry, sizeHint must
 * not read the current icon size.
 */
#include "HalvexWidgets/AutoSizeIconButton.h"

#include "Foundation/ErrorKinds.h"

#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace {
double checkedScale(double scale) {
    // Written so that NaN fails as well.
    if (!(scale >= 0.0 && scale <= 1.0)) {
        throw InvalidArgumentError(QStringLiteral("Scale must be a float between 0 and 1."));
    }
    return scale;
}
}  // namespace

AutoSizeIconButton::AutoSizeIconButton(const QIcon &icon, double scale, QWidget *parent)
    : IconButton(icon, 15, parent), m_scale(checkedScale(scale)) {
    _fitIcon();
}

AutoSizeIconButton::AutoSizeIconButton(const QString &iconPath, double scale, QWidget *parent)
    : AutoSizeIconButton(iconPath.isEmpty() ? QIcon() : QIcon(iconPath), scale, parent) {}

void AutoSizeIconButton::_fitIcon() {
    // The smaller side keeps the icon inside the button: scale 0.75 on 100 by 40 gives 30.
    const int side = static_cast<int>(m_scale * std::min(width(), height()));
    setIconSize(QSize(side, side));
}

void AutoSizeIconButton::paintEvent(QPaintEvent *event) {
    _fitIcon();
    IconButton::paintEvent(event);
}

void AutoSizeIconButton::resizeEvent(QResizeEvent *event) {
    IconButton::resizeEvent(event);
    _fitIcon();
}

QSize AutoSizeIconButton::sizeHint() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    const int side = style()->pixelMetric(QStyle::PM_ButtonIconSize, &option, this);
    // initStyleOption filled in the button's current icon size; the style's standard one replaces
    // it before anything is measured.
    option.iconSize = QSize(side, side);
    QSize contents = icon().isNull() ? QSize(0, 0) : option.iconSize;
    if (!text().isEmpty()) {
        const QFontMetrics metrics = fontMetrics();
        // Text sits beside the icon, so widths add up, with 4 pixels between them only if there is
        // an icon; heights take the larger of the two.
        contents.rwidth() += metrics.horizontalAdvance(text()) + (icon().isNull() ? 0 : 4);
        contents.setHeight(std::max(contents.height(), metrics.height()));
    }
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, contents, this);
}

QSize AutoSizeIconButton::minimumSizeHint() const {
    return sizeHint();
}
