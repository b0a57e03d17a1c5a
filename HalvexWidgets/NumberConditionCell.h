#pragma once

#include "HalvexWidgets/CellNumber.h"
#include "HalvexWidgets/TableCell.h"

#include <QString>

// A cell that marks its value dark red when `value operator limit` does not hold, for the
// operators "<", "<=", ">", ">=" and "=="; any other operator leaves the cell uncoloured.
class NumberConditionCell : public TableCell {
  public:
    NumberConditionCell(const CellNumber &value, const QString &operator_, const CellNumber &limit);
};
