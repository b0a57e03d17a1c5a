/*
 * Turns the constructor's arguments into BoundedDoubleSpinBox options. A unit "mm" becomes the
 * suffix " mm", while no unit gives an empty suffix, without a stray space.
 */
#include "HalvexWidgets/SizeSpinBox.h"

SizeSpinBox::SizeSpinBox(const std::optional<QString> &unit, int decimals, double minimum, double maximum,
                         double singleStep, double value, QWidget *parent)
    : BoundedDoubleSpinBox({.minimum = minimum,
                            .maximum = maximum,
                            .singleStep = singleStep,
                            .decimals = decimals,
                            .value = value,
                            .suffix = unit ? QLatin1Char(' ') + *unit : QString()},
                           parent) {}
