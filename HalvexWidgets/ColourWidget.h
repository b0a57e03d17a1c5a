#pragma once

#include <QFrame>
#include <QString>

class AutoSizeIconButton;
class ColourSpinBox;
class QLabel;

// A labelled colour field: a hexadecimal colour box and a swatch button that opens the colour
// dialog. Every change of colour is reported by changed_signal.
class ColourWidget : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString colour READ colour WRITE setColour NOTIFY changed_signal)
  public:
    explicit ColourWidget(const QString &label, QWidget *parent = nullptr);

    // "#" and six hexadecimal digits, upper case, as the box shows them.
    QString colour() const;
    // A colour text as ColourSpinBox::setValue takes it ("#00ff00" or "00ff00").
    void setColour(const QString &colour);

    // "#" and six lower-case digits for a number; "#" put in front of a text without one.
    static QString parseColour(int colour);
    static QString parseColour(const QString &colour);

    QLabel *label;
    ColourSpinBox *spin_box;
    AutoSizeIconButton *picker_button;

  signals:
    void changed_signal();

  public slots:
    // Shows the colour on the swatch and reports the change.
    void changeColour(int colour);
    void changeColour(const QString &colour);
};
