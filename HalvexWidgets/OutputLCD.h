#pragma once

#include <QLCDNumber>
#include <QString>

// A flat read-out of a number; colours and width limits come from the theme's style sheet.
class OutputLCD : public QLCDNumber {
    Q_OBJECT
  public:
    explicit OutputLCD(const QString &value = QStringLiteral("--.---"), int digitCount = 7,
                       QWidget *parent = nullptr);
};
