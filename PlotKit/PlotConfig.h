#pragma once

#include <QColor>
#include <QString>

// Toolkit-wide settings that new plots and axes start from.
namespace PlotKit {

// The toolkit's release text.
inline constexpr const char *VERSION = "1.0.0";

QColor foregroundColour();
void setForegroundColour(const QColor &colour);
QColor backgroundColour();
void setBackgroundColour(const QColor &colour);

}  // namespace PlotKit
