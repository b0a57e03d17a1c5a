#pragma once

#include "HalvexWidgets/BoundedSpinBox.h"

// A voltage sweep rate in whole units, "100 mV/s".
class VoltRateSpin : public BoundedSpinBox {
    Q_OBJECT
  public:
    explicit VoltRateSpin(const QString &unit = QStringLiteral("mV/s"), int minimum = 10, int maximum = 1000,
                          int value = 100, QWidget *parent = nullptr);
};
