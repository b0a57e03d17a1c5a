/*
 * Shows the value as text and marks the cell when the comparison with the limit is definitely
 * false. The operator text picks the comparison.
 */
#include "HalvexWidgets/NumberConditionCell.h"

#include <optional>

namespace {
// Three outcomes: true, false, or empty for an operator it does not know. With value 5 and limit
// 3, "<" gives false and marks the cell, while "!=" gives empty, which does not equal false, so
// the cell stays unmarked.
std::optional<bool> holds(const CellNumber &value, const QString &operator_, const CellNumber &limit) {
    if (operator_ == QLatin1String("<")) {
        return value < limit;
    }
    if (operator_ == QLatin1String("<=")) {
        return value <= limit;
    }
    if (operator_ == QLatin1String(">")) {
        return value > limit;
    }
    if (operator_ == QLatin1String(">=")) {
        return value >= limit;
    }
    if (operator_ == QLatin1String("==")) {
        return value == limit;
    }
    return std::nullopt;
}
}  // namespace

NumberConditionCell::NumberConditionCell(const CellNumber &value, const QString &operator_,
                                         const CellNumber &limit)
    : TableCell(value.toString()) {
    // A NaN fails every comparison, so it is never shown as a pass.
    if (holds(value, operator_, limit) == false) {
        markFailed();
    }
}
