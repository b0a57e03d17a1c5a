/*
 * Sets up a voltage field as BoundedDoubleSpinBox options, with the unit after a space, and lets a
 * range index reset its value.
 */
#include "HalvexWidgets/VoltSpinBox.h"

VoltSpinBox::VoltSpinBox(const QString &unit, int decimals, double minimum, double maximum, double singleStep,
                         double value, QWidget *parent)
    : BoundedDoubleSpinBox({.minimum = minimum,
                            .maximum = maximum,
                            .singleStep = singleStep,
                            .decimals = decimals,
                            .value = value,
                            .suffix = QLatin1Char(' ') + unit},
                           parent) {}

// Replaces the current value whatever it was. Index 0 gives 1, as does any other index without a
// case, such as -1.
void VoltSpinBox::rangeChanged(int index) {
    switch (index) {
        case 1:
            setValue(0.01);
            break;
        case 2:
            setValue(0.1);
            break;
        default:
            setValue(1);
            break;
    }
}
