#pragma once

#include <QLabel>
#include <QString>

// A large label (the style sheet sets 25 pt) that takes the space it is given and reports the
// pointer entering (with its tool tip) and leaving.
class ExpandingLabel : public QLabel {
    Q_OBJECT
  public:
    explicit ExpandingLabel(const QString &text = QString(), QWidget *parent = nullptr);

  signals:
    void mouse_enter(const QString &toolTip);
    void mouse_leave();

  protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};
