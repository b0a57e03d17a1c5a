#pragma once

#include "HalvexWidgets/BoundedDoubleSpinBox.h"

// A current setting whose range, decimals, value and unit follow the instrument's current range
// (the index of RangeComboBox): ±200 mA, ±20 mA, ±2000 μA, ±200 μA, ±20 μA.
class CurrentSpinBox : public BoundedDoubleSpinBox {
    Q_OBJECT
  public:
    explicit CurrentSpinBox(QWidget *parent = nullptr);

  public slots:
    // Sets range, decimals, value and suffix, in that order, for a range index from 0 to 5; any
    // other index changes nothing.
    virtual void setCurrentRange(int index);

  protected:
    // One row of the range table shared with PositiveCurrentSpinBox.
    struct RangeRow {
        double minimum;
        double maximum;
        int decimals;
        double value;
        QString suffix;
    };
    void applyRange(const RangeRow &row);
    static std::optional<RangeRow> rangeRow(int index, bool positive);
};
