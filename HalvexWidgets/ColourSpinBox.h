#pragma once

#include <QSpinBox>
#include <QString>

// A colour as "#RRGGBB": six upper-case hexadecimal digits, typed or picked from a dialog.
class ColourSpinBox : public QSpinBox {
    Q_OBJECT
  public:
    explicit ColourSpinBox(int minimum = 0, int maximum = 16777215, QWidget *parent = nullptr);

    // Hides QSpinBox::setValue, adding the text form: a text holding "#" is read as hexadecimal
    // after its first character, any other text as hexadecimal. Text that is not hexadecimal
    // throws InvalidArgumentError and leaves the value.
    void setValue(int value);
    void setValue(const QString &colour);

  public slots:
    // Asks the user for a colour, starting from the current one; a chosen colour becomes the value.
    void pickColour();

  protected:
    QString textFromValue(int value) const override;
};
