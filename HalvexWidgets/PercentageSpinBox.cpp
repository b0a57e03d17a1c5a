/*
 * Turns the optional unit into a suffix and passes it with the limits to the bounded base class.
 */
#include "HalvexWidgets/PercentageSpinBox.h"

namespace {
// No unit gives no suffix, "%" gives "5%" and "mA" gives "5 mA". A unit that is present but empty
// still adds the space.
QString suffixFor(const std::optional<QString> &unit) {
    if (!unit) {
        return QString();
    }
    return *unit == QLatin1String("%") ? *unit : QLatin1Char(' ') + *unit;
}
}  // namespace

PercentageSpinBox::PercentageSpinBox(const std::optional<QString> &unit, int decimals, double minimum,
                                     double maximum, double value, QWidget *parent)
    : BoundedDoubleSpinBox({.minimum = minimum,
                            .maximum = maximum,
                            .decimals = decimals,
                            .value = value,
                            .suffix = suffixFor(unit)},
                           parent) {}
