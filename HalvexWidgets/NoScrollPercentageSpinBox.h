#pragma once

#include "HalvexWidgets/PercentageSpinBox.h"

// A PercentageSpinBox that leaves the mouse wheel to its parent (so a scrolled panel scrolls).
class NoScrollPercentageSpinBox : public PercentageSpinBox {
    Q_OBJECT
  public:
    using PercentageSpinBox::PercentageSpinBox;

  protected:
    void wheelEvent(QWheelEvent *event) override;
};
