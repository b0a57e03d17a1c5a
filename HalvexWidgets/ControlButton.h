#pragma once

#include <QIcon>
#include <QString>
#include <QToolButton>

// A tool button for tool bars, optionally with a text under its icon, that reports the pointer
// entering (with its tool tip) and leaving.
class ControlButton : public QToolButton {
    Q_OBJECT
  public:
    explicit ControlButton(const QIcon &icon, const QString &text = QString(), int height = 50,
                           int width = 50, QWidget *parent = nullptr);

  signals:
    void mouse_enter(const QString &toolTip);
    void mouse_leave();

  protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};
