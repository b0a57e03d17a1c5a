#pragma once

#include "HalvexWidgets/BoundedDoubleSpinBox.h"

// A bounded double spin box that takes the space it is given and reports the pointer entering
// (with its tool tip) and leaving.
class ExpandingSpinBox : public BoundedDoubleSpinBox {
    Q_OBJECT
  public:
    explicit ExpandingSpinBox(const DoubleSpinBoxOptions &options = {}, QWidget *parent = nullptr);

  signals:
    void mouse_enter(const QString &toolTip);
    void mouse_leave();

  protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};
