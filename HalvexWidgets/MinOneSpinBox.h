#pragma once

#include "HalvexWidgets/BoundedSpinBox.h"

// A bounded integer spin box for counts: minimum 1 unless told otherwise.
class MinOneSpinBox : public BoundedSpinBox {
    Q_OBJECT
  public:
    // `options.minimum` is ignored in favour of `minimum`.
    explicit MinOneSpinBox(int minimum = 1, const SpinBoxOptions &options = {}, QWidget *parent = nullptr);
};
