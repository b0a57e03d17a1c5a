#pragma once

#include "HalvexWidgets/CurrentSpinBox.h"

// A CurrentSpinBox for currents that must be above zero: each range starts at its smallest
// step (0.1 mA, 0.01 mA, 1 μA, ...).
class PositiveCurrentSpinBox : public CurrentSpinBox {
    Q_OBJECT
  public:
    explicit PositiveCurrentSpinBox(QWidget *parent = nullptr);

  public slots:
    void setCurrentRange(int index) override;
};
