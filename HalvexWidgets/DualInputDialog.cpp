/*
 * Lays out a form with a text field, a number field and two buttons, and keeps the pair entered
 * when the user confirms. Confirming stores the pair and closes the dialog; cancelling only closes
 * it.
 */
#include "HalvexWidgets/DualInputDialog.h"

#include "HalvexWidgets/Resources.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

DualInputDialog::DualInputDialog(const QString &title, const QString &body_text,
                                 const QString &lineedit_label, const QString &spinbox_label,
                                 const QString &confirm_label, QWidget *parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(title);
    // Registration comes first, as the icon is loaded from a resource path.
    HalvexWidgets::registerResources();
    setWindowIcon(QIcon(QStringLiteral(":/HalvexWidgets/halvex-icon")));

    auto *layout = new QFormLayout(this);
    layout->addRow(new QLabel(body_text, this));

    m_lineEdit = new QLineEdit(this);
    m_lineEdit->setMaxLength(15);
    layout->addRow(lineedit_label, m_lineEdit);

    m_spinBox = new QDoubleSpinBox(this);
    m_spinBox->setDecimals(4);
    // With the default minimum of 0, the number runs from 0 to 10 in four decimals.
    m_spinBox->setMaximum(10);
    layout->addRow(spinbox_label, m_spinBox);

    auto *buttons = new QHBoxLayout;
    m_confirmButton = new QPushButton(confirm_label, this);
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    buttons->addWidget(m_confirmButton);
    buttons->addWidget(m_cancelButton);
    layout->addRow(buttons);

    connect(m_confirmButton, &QPushButton::clicked, this, &DualInputDialog::_confirm);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void DualInputDialog::_confirm() {
    // Stored before accept, so the pair is ready when exec returns. An empty name is accepted as
    // it is.
    m_result = Result(m_lineEdit->text(), m_spinBox->value());
    accept();
}

std::optional<DualInputDialog::Result> DualInputDialog::exec_() {
    // The return code is not used: cancelling a second run still gives the pair confirmed in the
    // first.
    exec();
    return m_result;
}
