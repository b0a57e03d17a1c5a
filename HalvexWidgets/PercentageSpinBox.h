#pragma once

#include "HalvexWidgets/BoundedDoubleSpinBox.h"

// A percentage or other fraction: "%" follows the number directly, any other unit after a space.
class PercentageSpinBox : public BoundedDoubleSpinBox {
    Q_OBJECT
  public:
    explicit PercentageSpinBox(const std::optional<QString> &unit = std::nullopt, int decimals = 2,
                               double minimum = 0.0, double maximum = 100.0, double value = 0.0,
                               QWidget *parent = nullptr);
};
