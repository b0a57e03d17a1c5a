#pragma once

#include "HalvexWidgets/MinOneSpinBox.h"

// A serial number "<product>-0007": at least four digits, zero-filled.
class SerialSpin : public MinOneSpinBox {
    Q_OBJECT
  public:
    explicit SerialSpin(const QString &product, int maximum = 99999, int value = 1,
                        QWidget *parent = nullptr);

  protected:
    QString textFromValue(int value) const override;
};
