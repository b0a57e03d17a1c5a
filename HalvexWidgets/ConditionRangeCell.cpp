/*
 * Checks a value once, while the cell is being constructed, and marks the cell failed if it is not
 * acceptable. Texts are matched exactly, including case.
 */
#include "HalvexWidgets/ConditionRangeCell.h"

#include "Foundation/ErrorKinds.h"

ConditionRangeCell::ConditionRangeCell(const QString &value, const QStringList &acceptable_range)
    : TableCell(value) {
    if (!acceptable_range.contains(value)) {
        markFailed();
    }
}

namespace {
// Returns the caller's own list, not a copy, so the result is valid only as long as that list.
const QList<CellNumber> &nonEmpty(const QList<CellNumber> &range) {
    if (range.isEmpty()) {
        throw IndexError(
            QStringLiteral("ConditionRangeCell needs at least one entry in acceptable_range to bound a "
                           "number, got an empty range"));
    }
    return range;
}
}  // namespace

ConditionRangeCell::ConditionRangeCell(const CellNumber &value, const QList<CellNumber> &acceptable_range)
    : TableCell(value.toString()) {
    const QList<CellNumber> &range = nonEmpty(acceptable_range);
    // Entries between the ends are not looked at, so the list must run from lowest to highest:
    // with 1, 5, 10 the value 7 passes and 12 fails.
    if (value < range.first() || value > range.last()) {
        markFailed();
    }
}
