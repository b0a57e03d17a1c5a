#pragma once

#include "HalvexWidgets/TableCell.h"

// A cell that shows a result text: dark green when it contains "Pass", otherwise dark red when
// it contains "Fail" (case-sensitive, anywhere in the text).
class PassFailCell : public TableCell {
  public:
    explicit PassFailCell(const QString &text);
};
