/*
 * Passes IconButton a fixed glyph, with the caller's size and parent.
 */
#include "HalvexWidgets/DeleteButton.h"

#include "IconFont/IconFont.h"

DeleteButton::DeleteButton(double size, QWidget *parent)
    : IconButton(IconFont::icon(QStringLiteral("mdi6.delete")), size, parent) {}
