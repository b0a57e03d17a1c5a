/*
 * Shows the value as text and checks it against the list once, at construction. An empty list
 * marks any value as failed.
 */
#include "HalvexWidgets/StringConditionCell.h"

StringConditionCell::StringConditionCell(const QString &value, const QStringList &acceptable_list)
    : TableCell(value) {
    if (!acceptable_list.contains(value)) {
        markFailed();
    }
}

StringConditionCell::StringConditionCell(const CellNumber &value, const QList<CellNumber> &acceptable_list)
    : TableCell(value.toString()) {
    if (!acceptable_list.contains(value)) {
        markFailed();
    }
}
