#pragma once

#include "HalvexWidgets/BoundedDoubleSpinBox.h"

// A voltage, ±10.5 V by default, whose value resets to suit a newly chosen range.
class VoltSpinBox : public BoundedDoubleSpinBox {
    Q_OBJECT
  public:
    explicit VoltSpinBox(const QString &unit = QStringLiteral("V"), int decimals = 3, double minimum = -10.5,
                         double maximum = 10.5, double singleStep = 0.01, double value = 0.0,
                         QWidget *parent = nullptr);

  public slots:
    // Value 0.01 for range index 1, 0.1 for index 2, 1 for any other.
    void rangeChanged(int index);
};
