#pragma once

#include "IconFont/IconLabel.h"

#include <QString>

// One icon at a set size with an optional tip, reporting the pointer entering (with its tool
// tip) and leaving.
class LargeIconWidget : public IconLabel {
    Q_OBJECT
  public:
    // A non-empty `tooltip` becomes both tool tip and status tip.
    explicit LargeIconWidget(const QIcon &icon, int iconSize = 32, const QString &tooltip = QString(),
                             QWidget *parent = nullptr);

  signals:
    void mouse_enter(const QString &toolTip);
    void mouse_leave();

  protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};
