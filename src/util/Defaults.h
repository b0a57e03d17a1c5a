#pragma once

#include "software_metadata.h"

#include <QDir>
#include <QMap>
#include <QString>

// Constants shared by the whole program: web addresses, the log path, status colours, fault texts.
namespace Defaults {

inline const QString REMOTE_UPDATE_URL =
    QStringLiteral("https://files.halvex-instruments.com/halvex-downloads/software/%1/%1-version.txt")
        .arg(software_metadata::FILE_STEM);
inline const QString DOWNLOAD_PAGE =
    QStringLiteral("https://www.halvex-instruments.com/pages/software-drivers#") +
    software_metadata::FILE_STEM.toLower();
inline const QString MANUAL_PAGE = QStringLiteral("https://files.halvex-instruments.com/manuals/") +
                                   software_metadata::FILE_STEM.toLower() + QStringLiteral(".pdf");
inline const QString ORGANISATION_DOMAIN = QStringLiteral("halvex-instruments.com");

inline const QString LOG_PATH =
    QDir::temp().filePath(software_metadata::PRODUCT_NAME + QStringLiteral(".log"));

// Each colour maps a theme name ("dark" or "light") to #RRGGBB.
using ThemeColour = QMap<QString, QString>;

inline const ThemeColour DRIVER_DISABLED_COLOUR{{"dark", "#7E7E7E"}, {"light", "#5E5E5E"}};
inline const ThemeColour TEMP_REACHED_COLOUR{{"dark", "#66BB6A"}, {"light", "#2E7D32"}};
inline const ThemeColour HEATING_COLOUR{{"dark", "#EF5350"}, {"light", "#C62828"}};
inline const ThemeColour COOLING_COLOUR{{"dark", "#418FDE"}, {"light", "#39499C"}};
inline const ThemeColour AXIS_COLOUR{{"dark", "#FFFFFF"}, {"light", "#000000"}};
inline const ThemeColour CROSS_COLOUR{{"dark", "#FFB900"}, {"light", "#F9A825"}};
inline const ThemeColour FAULT_COLOUR{{"dark", "#FDD835"}, {"light", "#F9A825"}};

// Keyed by the stage's fault codes; code 0 (no fault) has no text.
inline const QMap<int, QString> FAULT_MESSAGES{
    {1, "Driver fault!"}, {2, "Fan fault!"}, {3, "Sensor fault!"}, {4, "Overtemperature fault!"}};

}  // namespace Defaults
