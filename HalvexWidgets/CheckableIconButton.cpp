/*
 * Shows one of two stored icons according to the checked state, with toggled driving changeIcon.
 * Sizing is left to the base class.
 */
#include "HalvexWidgets/CheckableIconButton.h"

CheckableIconButton::CheckableIconButton(const QIcon &falseIcon, const std::optional<QIcon> &trueIcon,
                                         double scale, QWidget *parent)
    : AutoSizeIconButton(falseIcon, scale, parent),
      m_falseIcon(falseIcon),
      m_trueIcon(trueIcon.value_or(falseIcon)) {
    setCheckable(true);
    connect(this, &QAbstractButton::toggled, this, &CheckableIconButton::changeIcon);
}

// An empty second path becomes nullopt, so the first icon serves both states; a QIcon made from it
// would count as given and leave the checked button blank.
CheckableIconButton::CheckableIconButton(const QString &falseIconPath, const QString &trueIconPath,
                                         double scale, QWidget *parent)
    : CheckableIconButton(QIcon(falseIconPath),
                          trueIconPath.isEmpty() ? std::nullopt : std::optional<QIcon>(QIcon(trueIconPath)),
                          scale, parent) {}

void CheckableIconButton::changeIcon(bool checked) {
    setIcon(checked ? m_trueIcon : m_falseIcon);
}
