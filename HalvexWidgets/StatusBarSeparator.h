#pragma once

#include <QFrame>

// A thin vertical line between status-bar items; its colour comes from the style sheet.
class StatusBarSeparator : public QFrame {
    Q_OBJECT
  public:
    explicit StatusBarSeparator(QWidget *parent = nullptr);
};
