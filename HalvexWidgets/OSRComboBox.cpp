/*
 * Lists the powers of two from 2^7 to 2^15.
 */
#include "HalvexWidgets/OSRComboBox.h"

OSRComboBox::OSRComboBox(QWidget *parent) : QComboBox(parent) {
    for (int exponent = 7; exponent <= 15; ++exponent) {
        addItem(QString::number(1 << exponent));
    }
    // Index 5 is exponent 7 + 5 = 12, so 4096; changing the first exponent shifts this.
    setCurrentIndex(5);
}
