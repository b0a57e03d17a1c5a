/*
 * Turns its arguments into BoundedSpinBox options, stepping by one and joining the unit to the
 * number with a space.
 */
#include "HalvexWidgets/VoltRateSpin.h"

VoltRateSpin::VoltRateSpin(const QString &unit, int minimum, int maximum, int value, QWidget *parent)
    : BoundedSpinBox({.minimum = minimum,
                      .maximum = maximum,
                      .singleStep = 1,
                      .value = value,
                      .suffix = QLatin1Char(' ') + unit},
                     parent) {}
