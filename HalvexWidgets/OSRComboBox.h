#pragma once

#include <QComboBox>

// The oversampling ratios 128 to 32768 (powers of two), 4096 selected.
class OSRComboBox : public QComboBox {
    Q_OBJECT
  public:
    explicit OSRComboBox(QWidget *parent = nullptr);
};
