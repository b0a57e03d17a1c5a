#pragma once

#include "HalvexWidgets/BoundedDoubleSpinBox.h"

// A duration, from 0.1 to 86400 by default; the unit, when given, follows after a space.
class TimeSpinBox : public BoundedDoubleSpinBox {
    Q_OBJECT
  public:
    explicit TimeSpinBox(const std::optional<QString> &unit = std::nullopt, int decimals = 2,
                         double minimum = 0.1, double maximum = 86400, double singleStep = 0.01,
                         double value = 0.0, QWidget *parent = nullptr);
};
