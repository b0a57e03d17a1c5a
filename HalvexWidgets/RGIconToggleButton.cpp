/*
 * Redraws the glyph whenever the checked state, the theme or the pointer changes. All of these go
 * through _showState, which picks a colour set from the state and interaction, takes the current
 * theme's entry and records the colour used. The interaction is not stored: each handler passes
 * its own, so the latest call decides the look.
 */
#include "HalvexWidgets/RGIconToggleButton.h"

#include "HalvexWidgets/ColourTheme.h"
#include "IconFont/IconFont.h"

#include "Foundation/ErrorKinds.h"

RGIconToggleButton::RGIconToggleButton(const QString &falseIcon, const std::optional<QString> &trueIcon,
                                       double scale, QWidget *parent)
    : AutoSizeIconButton(QIcon(), scale, parent),
      m_falseIcon(falseIcon),
      m_trueIcon(trueIcon.value_or(falseIcon)) {
    IconFont::icon(m_trueIcon);  // a misspelt checked glyph fails here, not at the first toggle
    setCheckable(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Covers toggles by click or keyboard, which do not pass through this class's setChecked.
    connect(this, &QAbstractButton::toggled, this, &RGIconToggleButton::buttonToggled);
    _showState(false, Interaction::Base);
}

// Takes the state as an argument because setChecked draws the new state before isChecked reports
// it. For example, checked and Hovered in the dark theme gives the "dark" entry of HOVER_GREEN.
void RGIconToggleButton::_showState(bool checked, Interaction interaction) {
    const ThemeColours *colours = nullptr;
    switch (interaction) {
        case Interaction::Base:
            colours = checked ? &GREEN : &RED;
            break;
        case Interaction::Hovered:
            colours = checked ? &HOVER_GREEN : &HOVER_RED;
            break;
        case Interaction::Pressed:
            colours = checked ? &PRESSED_GREEN : &PRESSED_RED;
            break;
    }
    const QColor colour(colours->value(m_theme));
    setIcon(IconFont::icon(checked ? m_trueIcon : m_falseIcon, colour));
    m_iconColour = colour;
}

void RGIconToggleButton::setChecked(bool checked) {
    // When the state does not change, toggled is not emitted and this is the only redraw; when it
    // does, buttonToggled draws the same look again.
    _showState(checked, Interaction::Base);
    AutoSizeIconButton::setChecked(checked);
}

void RGIconToggleButton::updateTheme(const QString &theme) {
    // Checked before m_theme is assigned, so a refused name leaves the old theme and colours.
    if (theme != QLatin1String("dark") && theme != QLatin1String("light")) {
        throw InvalidArgumentError(QStringLiteral("Theme must be one of ['dark', 'light']"));
    }
    m_theme = theme;
    // Draws the base colour even under the pointer; the hover colour returns with the next enter
    // or release.
    _showState(isChecked(), Interaction::Base);
}

void RGIconToggleButton::buttonToggled(bool) {
    _showState(isChecked(), Interaction::Base);
}

void RGIconToggleButton::enterEvent(QEnterEvent *event) {
    _showState(isChecked(), Interaction::Hovered);
    AutoSizeIconButton::enterEvent(event);
}

void RGIconToggleButton::leaveEvent(QEvent *event) {
    _showState(isChecked(), Interaction::Base);
    AutoSizeIconButton::leaveEvent(event);
}

void RGIconToggleButton::mousePressEvent(QMouseEvent *event) {
    // The state has not flipped yet, so an unchecked button shows the pressed red until release.
    _showState(isChecked(), Interaction::Pressed);
    AutoSizeIconButton::mousePressEvent(event);
}

void RGIconToggleButton::mouseReleaseEvent(QMouseEvent *event) {
    // The base class goes first because the release may toggle the button, and buttonToggled then
    // draws the base colour. Drawing the hover colour afterwards uses the new state and is not
    // overwritten.
    AutoSizeIconButton::mouseReleaseEvent(event);
    _showState(isChecked(), Interaction::Hovered);
}
