/*
 * Looks up a row of settings by range index and applies it to the spin box. The constructor starts
 * on index 0.
 */
#include "HalvexWidgets/CurrentSpinBox.h"

namespace {
const QString kMilliamps = QStringLiteral(" mA");
const QString kMicroamps = QStringLiteral(" \u03BCA");  // Greek small letter mu
}  // namespace

CurrentSpinBox::CurrentSpinBox(QWidget *parent) : BoundedDoubleSpinBox({.singleStep = 1}, parent) {
    CurrentSpinBox::setCurrentRange(0);
}

// Indexes sharing limits share a case and differ in unit: 2 gives ±20 mA, 5 gives ±20 μA. With
// positive set, only the minimum changes, for example from -20 to 0.01.
std::optional<CurrentSpinBox::RangeRow> CurrentSpinBox::rangeRow(int index, bool positive) {
    switch (index) {
        case 0:
        case 1:
        case 4:
            return RangeRow{positive ? 0.1 : -200, 200, 2, 200, index == 4 ? kMicroamps : kMilliamps};
        case 2:
        case 5:
            return RangeRow{positive ? 0.01 : -20, 20, 3, 20, index == 5 ? kMicroamps : kMilliamps};
        case 3:
            return RangeRow{positive ? 1.0 : -2000.0, 2000, 1, 2000, kMicroamps};
        default:
            return std::nullopt;
    }
}

void CurrentSpinBox::applyRange(const RangeRow &row) {
    // The range goes before the value because a spin box clamps: setting 200 while the maximum is
    // still 20 would leave 20.
    setRange(row.minimum, row.maximum);
    setDecimals(row.decimals);
    setValue(row.value);
    setSuffix(row.suffix);
}

void CurrentSpinBox::setCurrentRange(int index) {
    if (const std::optional<RangeRow> row = rangeRow(index, false)) {
        applyRange(*row);
    }
}
