#pragma once

#include "HalvexWidgets/IconButton.h"

// An icon button showing the glyph "mdi6.content-save" in the icon font's default colour.
class SaveButton : public IconButton {
    Q_OBJECT
  public:
    explicit SaveButton(double size = 15, QWidget *parent = nullptr);
};
