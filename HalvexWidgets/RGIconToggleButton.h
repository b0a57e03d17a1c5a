#pragma once

#include "HalvexWidgets/AutoSizeIconButton.h"

#include <QColor>
#include <QString>

#include <optional>

// A checkable glyph button that shows its state in colour: red when unchecked, green when
// checked, lighter while hovered and darker while pressed, in the colours of the current theme.
// It starts in the dark theme; its owner calls updateTheme to follow the application.
class RGIconToggleButton : public AutoSizeIconButton {
    Q_OBJECT
  public:
    // Glyph names as IconFont takes them ("mdi6.power"); without `trueIcon` both states show
    // `falseIcon`. Throws InvalidArgumentError for a scale outside 0 to 1, UnknownGlyphError for
    // a name that is not a glyph.
    explicit RGIconToggleButton(const QString &falseIcon,
                                const std::optional<QString> &trueIcon = std::nullopt, double scale = 0.75,
                                QWidget *parent = nullptr);

    // Shows the requested state's glyph in its base colour, then sets the state (emitting
    // toggled when it changes). Hides QAbstractButton::setChecked, which is not virtual: call
    // it through this class.
    void setChecked(bool checked);

    // `theme` is "dark" or "light"; anything else throws InvalidArgumentError and changes nothing.
    void updateTheme(const QString &theme);

    QString theme() const { return m_theme; }
    // The colour the glyph was last drawn in.
    QColor iconColour() const { return m_iconColour; }

  public slots:
    void buttonToggled(bool checked);

  protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

  private:
    enum class Interaction { Base, Hovered, Pressed };
    void _showState(bool checked, Interaction interaction);

    QString m_falseIcon;
    QString m_trueIcon;
    QString m_theme = QStringLiteral("dark");
    QColor m_iconColour;
};
