/*
 * Sets up a flat display that grows with its layout and starts on the given text.
 */
#include "HalvexWidgets/OutputLCD.h"

OutputLCD::OutputLCD(const QString &value, int digitCount, QWidget *parent) : QLCDNumber(digitCount, parent) {
    setSegmentStyle(QLCDNumber::Flat);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    display(value);
}
