/*
 * Fills the box with one of two range lists, starting with the newer one. Both have the same six
 * positions and differ only at index 1, so an index keeps its meaning across a switch.
 */
#include "HalvexWidgets/RangeComboBox.h"

namespace {
const QString kMicroamps = QStringLiteral(" \u03BCA");  // Greek small letter mu
}

RangeComboBox::RangeComboBox(QWidget *parent) : QComboBox(parent) {
    setNewVersionRanges();
}

void RangeComboBox::setNewVersionRanges() {
    // Emptying the box drops the selection; adding the first entry then selects index 0, so each
    // switch returns to Autorange.
    clear();
    addItems({QStringLiteral("Autorange"), QStringLiteral("200 mA"), QStringLiteral("20 mA"),
              QStringLiteral("2000") + kMicroamps, QStringLiteral("200") + kMicroamps,
              QStringLiteral("20") + kMicroamps});
}

void RangeComboBox::setOldVersionRanges() {
    clear();
    addItems({QStringLiteral("Autorange"), QStringLiteral("150 mA"), QStringLiteral("20 mA"),
              QStringLiteral("2000") + kMicroamps, QStringLiteral("200") + kMicroamps,
              QStringLiteral("20") + kMicroamps});
}
