/*
 * Hands IconButton its glyph icon, with the size and parent unchanged.
 */
#include "HalvexWidgets/SaveButton.h"

#include "IconFont/IconFont.h"

SaveButton::SaveButton(double size, QWidget *parent)
    : IconButton(IconFont::icon(QStringLiteral("mdi6.content-save")), size, parent) {}
