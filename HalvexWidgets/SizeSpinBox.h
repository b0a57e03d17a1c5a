#pragma once

#include "HalvexWidgets/BoundedDoubleSpinBox.h"

// A size or length, from 0.01 to 9999.99 by default; the unit, when given, follows after a space.
class SizeSpinBox : public BoundedDoubleSpinBox {
    Q_OBJECT
  public:
    explicit SizeSpinBox(const std::optional<QString> &unit = std::nullopt, int decimals = 2,
                         double minimum = 0.01, double maximum = 9999.99, double singleStep = 0.01,
                         double value = 0.0, QWidget *parent = nullptr);
};
