/*
 * Fetches the refresh glyph from IconFont and passes it to IconButton's icon constructor.
 */
#include "HalvexWidgets/RefreshButton.h"

#include "IconFont/IconFont.h"

RefreshButton::RefreshButton(double size, QWidget *parent)
    : IconButton(IconFont::icon(QStringLiteral("mdi6.refresh")), size, parent) {}
