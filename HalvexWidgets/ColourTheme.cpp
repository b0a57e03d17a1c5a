/*
 * Switches the whole application between two looks by setting a palette, the Fusion style and a
 * style sheet. The public theme functions go through applyTheme, which first compares what is
 * showing with what is wanted and returns early on a match. Otherwise it sets the palette built
 * from the role tables, then has _apply_base_theme set the style and the sheet. The tables serve
 * both building and comparing, and appliedStyle remembers between calls whether the style set here
 * is still alive.
 */
#include "HalvexWidgets/ColourTheme.h"

#include "Foundation/ErrorKinds.h"
#include "HalvexWidgets/Resources.h"
#include "IconFont/IconFont.h"

#include <QApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QPalette>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>

const ThemeColours GREEN{{"dark", "#009639"}, {"light", "#06845C"}};
const ThemeColours HOVER_GREEN{{"dark", "#13B44F"}, {"light", "#389D7D"}};
const ThemeColours PRESSED_GREEN{{"dark", "#007B2E"}, {"light", "#06845C"}};
const ThemeColours RED{{"dark", "#C3144B"}, {"light", "#A5113F"}};
const ThemeColours HOVER_RED{{"dark", "#D23C6C"}, {"light", "#B74165"}};
const ThemeColours PRESSED_RED{{"dark", "#9C0837"}, {"light", "#7C0D2F"}};

namespace {

// The library has no module path of its own in the log; its records go to the root logger.
Q_LOGGING_CATEGORY(lcColourTheme, "root")

struct RoleColour {
    QPalette::ColorRole role;
    QColor dark;
    QColor light;
};

// Colours for a role in all colour groups. buildPalette and paletteShows read the same rows, so a
// changed row alters both what is set and what counts as already showing.
const RoleColour kRoles[] = {
    {QPalette::Window, QColor(53, 53, 53), QColor(235, 238, 247)},
    {QPalette::WindowText, QColor(221, 221, 222), QColor(21, 22, 23)},
    {QPalette::Base, QColor(42, 43, 45), QColor(245, 246, 251)},
    {QPalette::AlternateBase, QColor(21, 22, 23), QColor(224, 229, 244)},
    {QPalette::ToolTipBase, QColor(53, 53, 53), QColor(245, 246, 251)},
    {QPalette::ToolTipText, QColor(221, 221, 222), QColor(21, 22, 23)},
    {QPalette::PlaceholderText, QColor(118, 120, 123), QColor(118, 120, 123)},
    {QPalette::Text, QColor(221, 221, 222), QColor(21, 22, 23)},
    {QPalette::Button, QColor(53, 53, 53), QColor(224, 229, 244)},
    {QPalette::ButtonText, QColor(221, 221, 222), QColor(21, 22, 23)},
    {QPalette::BrightText, QColor(255, 255, 255), QColor(221, 221, 222)},
    {QPalette::Light, QColor(221, 221, 222), QColor(245, 246, 251)},
    {QPalette::Midlight, QColor(187, 187, 189), QColor(235, 238, 247)},
    {QPalette::Mid, QColor(152, 154, 156), QColor(187, 187, 189)},
    {QPalette::Dark, QColor(42, 43, 45), QColor(152, 154, 156)},
    {QPalette::Shadow, QColor(21, 22, 23), QColor(21, 22, 23)},
    {QPalette::Highlight, QColor(65, 143, 222), QColor(57, 73, 156)},
    {QPalette::HighlightedText, QColor(21, 22, 23), QColor(245, 246, 251)},
    {QPalette::Link, QColor(0, 180, 197), QColor(5, 99, 69)},
    {QPalette::LinkVisited, QColor(65, 143, 222), QColor(6, 132, 92)},
};

// Overrides for disabled widgets only. A role missing here keeps its kRoles colour when disabled.
const RoleColour kDisabledRoles[] = {
    {QPalette::WindowText, QColor(118, 120, 123), QColor(118, 120, 123)},
    {QPalette::Text, QColor(118, 120, 123), QColor(118, 120, 123)},
    {QPalette::ButtonText, QColor(118, 120, 123), QColor(118, 120, 123)},
    {QPalette::Highlight, QColor(42, 43, 45), QColor(187, 187, 189)},
    {QPalette::HighlightedText, QColor(118, 120, 123), QColor(118, 120, 123)},
};

QPalette buildPalette(bool light) {
    QPalette palette;
    for (const RoleColour &entry : kRoles)
        palette.setColor(entry.role, light ? entry.light : entry.dark);
    // This loop must come second: setColor without a group writes the disabled group as well. Dark
    // Text is first (221, 221, 222) everywhere, then (118, 120, 123) for disabled widgets; in the
    // other order the grey would be lost.
    for (const RoleColour &entry : kDisabledRoles)
        palette.setColor(QPalette::Disabled, entry.role, light ? entry.light : entry.dark);
    return palette;
}

// The Fusion style this library set; the application deletes it when another style replaces it.
QPointer<QStyle> appliedStyle;

// Compares only the roles in the tables, so a difference in some other role does not count. One
// mismatch is enough to answer false.
bool paletteShows(bool light) {
    const QPalette shown = QApplication::palette();
    for (const RoleColour &entry : kRoles) {
        // The disabled group is left out here because kDisabledRoles overrides some of these
        // roles; it is checked on its own below.
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            if (shown.color(group, entry.role) != (light ? entry.light : entry.dark))
                return false;
        }
    }
    for (const RoleColour &entry : kDisabledRoles) {
        if (shown.color(QPalette::Disabled, entry.role) != (light ? entry.light : entry.dark))
            return false;
    }
    return true;
}

// The sheet's text, or empty with the reason logged.
QString readStyleSheet(const QString &theme) {
    // The ":/" paths below resolve only once the resources are registered.
    HalvexWidgets::registerResources();
    // Any name other than "dark" selects the light sheet, so callers that accept arbitrary names
    // have to check them first.
    QFile sheet(theme == QLatin1String("dark") ? QStringLiteral(":/HalvexWidgets/dark-stylesheet")
                                               : QStringLiteral(":/HalvexWidgets/light-stylesheet"));
    if (!sheet.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // The palette still applies, so the program would look half-styled with no clue why.
        qCCritical(lcColourTheme).noquote() << QStringLiteral("Could not open the style sheet %1: %2")
                                                   .arg(sheet.fileName(), sheet.errorString());
        return {};
    }
    return QString::fromUtf8(sheet.readAll());
}

// Skips the work only if the style is still alive, the palette matches and the sheet text is the
// same. A change made elsewhere to one of these leads to a full application. The sheet is read
// last, after the cheaper checks have passed.
void applyTheme(QApplication &app, const QString &theme) {
    // Applying a theme restyles every widget, a large part of a window's construction: the
    // theme already showing (the one applied at start-up) is left alone.
    if (appliedStyle && paletteShows(theme == QLatin1String("light")) &&
        app.styleSheet() == readStyleSheet(theme))
        return;
    // The palette goes first so the sheet's palette(...) references resolve against it.
    QApplication::setPalette(buildPalette(theme == QLatin1String("light")));
    // Sets the style and sheet for the palette now in place.
    _apply_base_theme(app, theme);
}

}  // namespace

// Does not touch the palette; applyTheme sets that before calling. A direct caller keeps whatever
// palette the application has.
void _apply_base_theme(QApplication &app, const QString &theme) {
    appliedStyle = QStyleFactory::create(QStringLiteral("Fusion"));
    // The application takes ownership of the style here. appliedStyle only observes it and turns
    // null when the style is deleted, which makes the next applyTheme run in full.
    QApplication::setStyle(appliedStyle);
    if (theme != QLatin1String("dark") && theme != QLatin1String("light"))
        throw InvalidArgumentError(QStringLiteral("Invalid theme: ") + theme);
    // If the sheet could not be read the text is empty, which removes the sheet in place before.
    app.setStyleSheet(readStyleSheet(theme));
}

// Compares HSL lightness. The light table has text at 22 on a window at 241, giving "light"; the
// dark one has 221 on 53, giving "dark". Equal values also give "dark".
QString detectTheme(const QPalette &palette) {
    return palette.color(QPalette::WindowText).lightness() < palette.color(QPalette::Window).lightness()
               ? QStringLiteral("light")
               : QStringLiteral("dark");
}

void apply_dark_theme(QApplication &app) {
    applyTheme(app, QStringLiteral("dark"));
}

void apply_light_theme(QApplication &app) {
    applyTheme(app, QStringLiteral("light"));
}

void add_open_sans() {
    // Must precede the font calls, which name resource paths.
    HalvexWidgets::registerResources();
    IconFont::addResourceFont(QStringLiteral(":/HalvexWidgets/open-sans"));
    IconFont::addResourceFont(QStringLiteral(":/HalvexWidgets/open-sans-italic"));
}

void addOpenSans() {
    // Logs at run time on each call, besides the compiler's deprecation warning, then forwards to
    // the new name.
    qWarning("addOpenSans is deprecated, please use add_open_sans instead.");
    add_open_sans();
}

void applyDarkTheme(QApplication &app) {
    qWarning("applyDarkTheme is deprecated, please use apply_dark_theme instead.");
    apply_dark_theme(app);
}

void applyLightTheme(QApplication &app) {
    qWarning("applyLightTheme is deprecated, please use apply_light_theme instead.");
    apply_light_theme(app);
}
