/*
 * Every change of icon or size ends in _refresh(), which renders a new pixmap for the label.
 */
#include "IconFont/IconLabel.h"

IconLabel::IconLabel(const QIcon &icon, int iconSize, QWidget *parent)
    : QLabel(parent), m_icon(icon), m_iconSize(iconSize, iconSize) {
    setAlignment(Qt::AlignCenter);
    _refresh();
}

void IconLabel::setIcon(const QIcon &icon) {
    m_icon = icon;
    _refresh();
}

void IconLabel::setIconSize(const QSize &size) {
    m_iconSize = size;
    _refresh();
}

void IconLabel::_refresh() {
    // Set before the null check, so a label without an icon still keeps its space.
    setMinimumSize(m_iconSize);
    if (m_icon.isNull()) {
        setPixmap(QPixmap());
        return;
    }
    setPixmap(m_icon.pixmap(m_iconSize, devicePixelRatio()));
}
