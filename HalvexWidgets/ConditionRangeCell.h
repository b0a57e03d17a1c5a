#pragma once

#include "HalvexWidgets/CellNumber.h"
#include "HalvexWidgets/TableCell.h"

#include <QList>
#include <QStringList>

// A cell that marks its value dark red when it is not acceptable: a text not among the
// acceptable texts, or a number outside the first and last entries of the range (the bounds
// themselves pass).
class ConditionRangeCell : public TableCell {
  public:
    ConditionRangeCell(const QString &value, const QStringList &acceptable_range);
    // Throws IndexError for an empty range: it has no bounds to compare with.
    ConditionRangeCell(const CellNumber &value, const QList<CellNumber> &acceptable_range);
};
