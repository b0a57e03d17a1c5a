/*
 * Both constructors end in the QIcon one, which sets the icon and its square size.
 */
#include "HalvexWidgets/IconButton.h"

IconButton::IconButton(const QString &iconPath, double size, QWidget *parent)
    : IconButton(iconPath.isEmpty() ? QIcon() : QIcon(iconPath), size, parent) {}

IconButton::IconButton(const QIcon &icon, double size, QWidget *parent) : QPushButton(parent) {
    setIcon(icon);
    // The cast drops any fraction, so 15.9 gives 15 pixels.
    const int side = static_cast<int>(size);
    setIconSize(QSize(side, side));
}
