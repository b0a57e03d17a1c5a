/*
 * Replaces the base class's range selection with one that asks rangeRow for the positive variant.
 */
#include "HalvexWidgets/PositiveCurrentSpinBox.h"

PositiveCurrentSpinBox::PositiveCurrentSpinBox(QWidget *parent) : CurrentSpinBox(parent) {
    setSingleStep(1);
    // The base constructor cannot reach this override, so range 0 is applied here.
    PositiveCurrentSpinBox::setCurrentRange(0);
}

void PositiveCurrentSpinBox::setCurrentRange(int index) {
    // An index without a row leaves the current range in place.
    if (const std::optional<RangeRow> row = rangeRow(index, true)) {
        applyRange(*row);
    }
}
