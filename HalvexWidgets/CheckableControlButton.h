#pragma once

#include "HalvexWidgets/AutoSizeControlButton.h"

#include <optional>

// A checkable control button showing a glyph per state in the palette's button-text colour.
// The colour is read when the button is made and at each changeIcon; after a theme change the
// owner calls changeIcon(isChecked()) to re-colour it.
class CheckableControlButton : public AutoSizeControlButton {
    Q_OBJECT
  public:
    // Glyph names as IconFont takes them; without `trueIcon` both states show `falseIcon`.
    explicit CheckableControlButton(const QString &falseIcon,
                                    const std::optional<QString> &trueIcon = std::nullopt,
                                    QWidget *parent = nullptr);

  public slots:
    void changeIcon(bool checked);

  private:
    QString m_falseIcon;
    QString m_trueIcon;
};
