/*
 * Puts the separate minimum into the options before the base class receives them.
 */
#include "HalvexWidgets/MinOneSpinBox.h"

namespace {
// Works on a copy, so the caller's options stay unchanged.
SpinBoxOptions withMinimum(SpinBoxOptions options, int minimum) {
    options.minimum = minimum;
    return options;
}
}  // namespace

MinOneSpinBox::MinOneSpinBox(int minimum, const SpinBoxOptions &options, QWidget *parent)
    : BoundedSpinBox(withMinimum(options, minimum), parent) {}
