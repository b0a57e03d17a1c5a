#pragma once

#include "HalvexWidgets/IconButton.h"

// An icon button showing the glyph "mdi6.refresh" in the icon font's default colour.
class RefreshButton : public IconButton {
    Q_OBJECT
  public:
    explicit RefreshButton(double size = 15, QWidget *parent = nullptr);
};
