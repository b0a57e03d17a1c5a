#pragma once

#include "HalvexWidgets/AutoSizeIconButton.h"

#include <optional>

// A checkable auto-sized icon button showing one icon per state.
class CheckableIconButton : public AutoSizeIconButton {
    Q_OBJECT
  public:
    // Without `trueIcon` the checked state shows `falseIcon` too.
    explicit CheckableIconButton(const QIcon &falseIcon, const std::optional<QIcon> &trueIcon = std::nullopt,
                                 double scale = 0.75, QWidget *parent = nullptr);
    CheckableIconButton(const QString &falseIconPath, const QString &trueIconPath = QString(),
                        double scale = 0.75, QWidget *parent = nullptr);

  public slots:
    void changeIcon(bool checked);

  private:
    QIcon m_falseIcon;
    QIcon m_trueIcon;
};
