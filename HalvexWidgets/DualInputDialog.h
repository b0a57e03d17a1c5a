#pragma once

#include <QDialog>

#include <optional>
#include <utility>

class QDoubleSpinBox;
class QLineEdit;
class QPushButton;

// Asks for a short name and a number.
class DualInputDialog : public QDialog {
    Q_OBJECT
  public:
    using Result = std::pair<QString, double>;

    DualInputDialog(const QString &title, const QString &body_text, const QString &lineedit_label,
                    const QString &spinbox_label, const QString &confirm_label, QWidget *parent = nullptr);

    // Runs modally; the last confirmed pair, or absent if nothing was ever confirmed.
    std::optional<Result> exec_();
    std::optional<Result> result() const { return m_result; }

    QLineEdit *lineEdit() const { return m_lineEdit; }
    QDoubleSpinBox *spinBox() const { return m_spinBox; }
    QPushButton *confirmButton() const { return m_confirmButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

  private:
    void _confirm();

    QLineEdit *m_lineEdit;
    QDoubleSpinBox *m_spinBox;
    QPushButton *m_confirmButton;
    QPushButton *m_cancelButton;
    std::optional<Result> m_result;
};
