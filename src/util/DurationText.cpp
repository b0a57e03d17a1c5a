/*
 * Rounds before splitting into hours, minutes and seconds, so 3599.6 gives 1:00:00; hours are not
 * capped.
 */
#include "util/DurationText.h"

#include <cmath>

QString duration_text(double seconds) {
    const qint64 whole = std::isfinite(seconds) && seconds > 0 ? qint64(std::llround(seconds)) : 0;
    return QStringLiteral("%1:%2:%3")
        .arg(whole / 3600)
        .arg(whole / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}
