#pragma once

#include <QLineEdit>
#include <QString>

// A file-name field that refuses the characters file systems reserve: \ / : * ? " < > |
// (typed or pasted).
class SaveLineEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit SaveLineEdit(const QString &text = QString(), QWidget *parent = nullptr);
};
