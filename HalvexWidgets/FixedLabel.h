#pragma once

#include <QLabel>
#include <QString>

// A heading label of fixed size; the style sheet sets 16 pt bold.
class FixedLabel : public QLabel {
    Q_OBJECT
  public:
    explicit FixedLabel(const QString &text = QString(), QWidget *parent = nullptr);
};
