#pragma once

#include "HalvexWidgets/CellNumber.h"
#include "HalvexWidgets/TableCell.h"

#include <QList>
#include <QStringList>

// A cell that marks its value dark red when it is not in the acceptable list.
class StringConditionCell : public TableCell {
  public:
    StringConditionCell(const QString &value, const QStringList &acceptable_list);
    // Numbers are matched by value, so 5 is in a list that holds 5.0.
    StringConditionCell(const CellNumber &value, const QList<CellNumber> &acceptable_list);
};
