#pragma once

#include <QComboBox>

// The instrument's current ranges; an entry's index is the range index of
// CurrentSpinBox::setCurrentRange. Firmware older than 2.3.01 has 150 mA in place of 200 mA.
class RangeComboBox : public QComboBox {
    Q_OBJECT
  public:
    explicit RangeComboBox(QWidget *parent = nullptr);

  public slots:
    void setNewVersionRanges();
    void setOldVersionRanges();
};
