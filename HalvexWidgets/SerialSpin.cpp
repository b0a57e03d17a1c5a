#include "HalvexWidgets/SerialSpin.h"

SerialSpin::SerialSpin(const QString &product, int maximum, int value, QWidget *parent)
    : MinOneSpinBox(1, {.maximum = maximum}, parent) {
    // Set here rather than by the base, so that the text is drawn by this class's textFromValue.
    setPrefix(product + QLatin1Char('-'));
    setValue(value);
}

QString SerialSpin::textFromValue(int value) const {
    return QStringLiteral("%1").arg(value, 4, 10, QLatin1Char('0'));
}
