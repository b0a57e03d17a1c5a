#pragma once

#include <QSpinBox>
#include <QString>

#include <optional>

// The standard settings of an integer spin box, each left at Qt's default when absent.
// Used as BoundedSpinBox({.minimum = 1, .maximum = 10, .value = 5}).
struct SpinBoxOptions {
    std::optional<int> minimum = std::nullopt;
    std::optional<int> maximum = std::nullopt;
    std::optional<int> singleStep = std::nullopt;
    std::optional<int> value = std::nullopt;  // applied last, so it is bounded by the range
    QString prefix = QString();
    QString suffix = QString();
};

// An integer spin box that lets a number outside its range be typed in full and pulls it back
// to the nearer bound when editing finishes.
class BoundedSpinBox : public QSpinBox {
    Q_OBJECT
  public:
    explicit BoundedSpinBox(const SpinBoxOptions &options = {}, QWidget *parent = nullptr);

    // Acceptable for an integer within the range, intermediate for one outside it; text that is
    // no integer gets QSpinBox's judgement. Text and position are not changed.
    QValidator::State validate(QString &text, int &pos) const override;
    // Replaces a readable integer by its value clamped to the range, then QSpinBox's fixup.
    void fixup(QString &text) const override;

  protected:
    void applyOptions(const SpinBoxOptions &options);
};
