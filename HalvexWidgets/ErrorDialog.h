#pragma once

#include <QMessageBox>
#include <QStringList>

// Tells the user about an unexpected error; the report hides behind the details button.
class ErrorDialog : public QMessageBox {
    Q_OBJECT
  public:
    // error: the report's lines, each ending with a line break.
    ErrorDialog(const QString &software, const QStringList &error, const QString &log_path,
                QWidget *parent = nullptr);
};
