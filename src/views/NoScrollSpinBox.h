#pragma once

#include "HalvexWidgets/BoundedDoubleSpinBox.h"

// A double spin box that floats over a plot: the wheel and the Up and Down keys go to the plot
// beneath instead of changing the value, so scrolling the plot never edits a setpoint by accident.
// Reads a point decimal in every locale, like the other bounded inputs.
class NoScrollSpinBox : public BoundedDoubleSpinBox {
    Q_OBJECT
  public:
    using BoundedDoubleSpinBox::BoundedDoubleSpinBox;

  protected:
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
