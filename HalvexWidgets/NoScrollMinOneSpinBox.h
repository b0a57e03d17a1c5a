#pragma once

#include "HalvexWidgets/MinOneSpinBox.h"

// A MinOneSpinBox that leaves the mouse wheel to its parent (so a scrolled panel scrolls).
class NoScrollMinOneSpinBox : public MinOneSpinBox {
    Q_OBJECT
  public:
    using MinOneSpinBox::MinOneSpinBox;

  protected:
    void wheelEvent(QWheelEvent *event) override;
};
