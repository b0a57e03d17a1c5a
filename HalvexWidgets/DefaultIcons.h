#pragma once

// The standard glyphs of the menus and tool bars, as IconFont names. They name glyphs only;
// callers choose the colour: IconFont::icon(default_icons::SEARCH_ICON, colour). The maps give
// the glyph for a theme name ("dark" or "light").

#include <QMap>
#include <QString>

namespace default_icons {

inline const QString SEARCH_ICON = QStringLiteral("mdi6.refresh");
inline const QString EXIT_ICON = QStringLiteral("mdi6.close-thick");
inline const QString SAVE_ICON = QStringLiteral("mdi6.content-save");
inline const QString SAVE_SETTINGS_ICON = QStringLiteral("mdi6.content-save-cog");
inline const QString LOAD_ICON = QStringLiteral("mdi6.folder-open");
inline const QString THEME_ICON = QStringLiteral("mdi6.theme-light-dark");
inline const QString SOFTWARE_UPDATE_ICON = QStringLiteral("ph.arrows-clockwise-bold");
inline const QString FIRMWARE_UPDATE_ICON = QStringLiteral("ph.download-fill");

inline const QMap<QString, QString> MANUAL_ICON{
    {QStringLiteral("dark"), QStringLiteral("mdi6.help-circle")},
    {QStringLiteral("light"), QStringLiteral("mdi6.help-circle-outline")}};
inline const QMap<QString, QString> LICENSE_ICON{
    {QStringLiteral("dark"), QStringLiteral("mdi6.note-text")},
    {QStringLiteral("light"), QStringLiteral("mdi6.note-text-outline")}};
inline const QMap<QString, QString> THIRD_PARTY_ICON{
    {QStringLiteral("dark"), QStringLiteral("mdi6.file-send")},
    {QStringLiteral("light"), QStringLiteral("mdi6.file-send-outline")}};
inline const QMap<QString, QString> ABOUT_ICON{
    {QStringLiteral("dark"), QStringLiteral("mdi6.information")},
    {QStringLiteral("light"), QStringLiteral("mdi6.information-outline")}};

}  // namespace default_icons
