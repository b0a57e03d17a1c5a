/*
 * A text edit that shows text without letting the user type into it.
 */
#pragma once

#include <QTextEdit>

class ReadOnlyTextEdit : public QTextEdit {
    Q_OBJECT
  public:
    explicit ReadOnlyTextEdit(QWidget *parent = nullptr);
};
