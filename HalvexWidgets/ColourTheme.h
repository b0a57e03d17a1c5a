#pragma once

#include <QMap>
#include <QString>

class QApplication;
class QPalette;

// Dark and light themes: palette, Fusion style and style sheet, applied to the whole application.
// The style sheets and Open Sans are the library's own resources; it registers them itself.

using ThemeColours = QMap<QString, QString>;  // theme name -> "#RRGGBB"

// Colours of the red/green state indicators.
extern const ThemeColours GREEN;
extern const ThemeColours HOVER_GREEN;
extern const ThemeColours PRESSED_GREEN;
extern const ThemeColours RED;
extern const ThemeColours HOVER_RED;
extern const ThemeColours PRESSED_RED;

// "light" when the palette's window text is darker than its window, otherwise "dark": the theme
// that matches the desktop the application starts on.
QString detectTheme(const QPalette &palette);

void apply_dark_theme(QApplication &app);
void apply_light_theme(QApplication &app);
// Sets the Fusion style and the theme's style sheet; throws InvalidArgumentError for an unknown theme.
void _apply_base_theme(QApplication &app, const QString &theme);
void add_open_sans();

[[deprecated("addOpenSans is deprecated, please use add_open_sans instead.")]] void addOpenSans();
[[deprecated("applyDarkTheme is deprecated, please use apply_dark_theme instead.")]] void applyDarkTheme(
    QApplication &app);
[[deprecated("applyLightTheme is deprecated, please use apply_light_theme instead.")]] void applyLightTheme(
    QApplication &app);
