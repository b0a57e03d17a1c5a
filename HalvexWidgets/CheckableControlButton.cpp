/*
 * Swaps the glyph of a checkable button whenever its state flips, rendering it anew each time in
 * the current palette's button-text colour. The toggled signal drives changeIcon, which can also
 * be called directly.
 */
#include "HalvexWidgets/CheckableControlButton.h"

#include "IconFont/IconFont.h"

#include <QApplication>
#include <QPalette>

namespace {
QColor buttonTextColour() {
    return QApplication::palette().color(QPalette::ButtonText);
}
}  // namespace

CheckableControlButton::CheckableControlButton(const QString &falseIcon,
                                               const std::optional<QString> &trueIcon, QWidget *parent)
    : AutoSizeControlButton(IconFont::icon(falseIcon, buttonTextColour()), QString(), 50, 50, parent),
      m_falseIcon(falseIcon),
      m_trueIcon(trueIcon.value_or(falseIcon)) {
    // Fails early for a misspelt checked glyph rather than at the first toggle.
    IconFont::icon(m_trueIcon);
    setCheckable(true);
    // The signal comes for setChecked as well as for clicks, so the glyph also follows changes
    // made from code.
    connect(this, &QAbstractButton::toggled, this, &CheckableControlButton::changeIcon);
}

void CheckableControlButton::changeIcon(bool checked) {
    setIcon(IconFont::icon(checked ? m_trueIcon : m_falseIcon, buttonTextColour()));
}
