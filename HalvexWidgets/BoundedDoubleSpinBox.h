#pragma once

#include <QDoubleSpinBox>
#include <QString>

#include <optional>

// The standard settings of a double spin box, each left at Qt's default when absent.
// Used as BoundedDoubleSpinBox({.minimum = -20, .maximum = 110, .decimals = 1, .suffix = " °C"}).
struct DoubleSpinBoxOptions {
    std::optional<double> minimum = std::nullopt;
    std::optional<double> maximum = std::nullopt;
    std::optional<double> singleStep = std::nullopt;
    std::optional<int> decimals = std::nullopt;
    std::optional<double> value = std::nullopt;  // applied last, so it is bounded by the range and rounded
    QString prefix = QString();
    QString suffix = QString();
};

// A double spin box that lets a number outside its range, or with too many decimals, be typed
// in full and pulls it back into the range (rounded to its decimals) when editing finishes.
// Numbers are read with a point as decimal separator whatever the locale; other text (such as
// a comma decimal in a locale that writes one) is left to QDoubleSpinBox.
class BoundedDoubleSpinBox : public QDoubleSpinBox {
    Q_OBJECT
  public:
    explicit BoundedDoubleSpinBox(const DoubleSpinBoxOptions &options = {}, QWidget *parent = nullptr);

    // Acceptable for a number within the range with no more than `decimals` digits after the
    // point; intermediate for one outside the range or with more digits. Text and position are
    // not changed.
    QValidator::State validate(QString &text, int &pos) const override;
    // Replaces a readable number by its value clamped to the range, then QDoubleSpinBox's fixup.
    void fixup(QString &text) const override;
    // Reads numbers as validate does, so that what it accepts becomes that value.
    double valueFromText(const QString &text) const override;

  signals:
    // A finished edit was pulled back to `bound`, the range's minimum or maximum. Emitted before
    // the box's own editingFinished reaches anyone else.
    void valueClamped(double bound);

  protected:
    void applyOptions(const DoubleSpinBoxOptions &options);

  private:
    // Set by fixup, which Qt declares const; announced once the edit has finished.
    mutable std::optional<double> m_clampedTo;
};
