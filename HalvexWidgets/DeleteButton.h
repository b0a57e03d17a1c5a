#pragma once

#include "HalvexWidgets/IconButton.h"

// An icon button showing the glyph "mdi6.delete" in the icon font's default colour.
class DeleteButton : public IconButton {
    Q_OBJECT
  public:
    explicit DeleteButton(double size = 15, QWidget *parent = nullptr);
};
