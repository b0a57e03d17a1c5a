#include "HalvexWidgets/LongTime.h"

#include "Foundation/ErrorKinds.h"
#include "Foundation/NumberText.h"

#include <cmath>
#include <utility>

namespace {

void requireFinite(double value, const char *what) {
    if (!std::isfinite(value)) {
        throw InvalidArgumentError(QStringLiteral("%1 must be a finite number, got %2")
                                       .arg(QLatin1String(what), number_text(value)));
    }
}

// Floor division and a remainder that takes the divisor's sign (never the dividend's), with the
// quotient corrected so that quotient * divisor + remainder gives back the dividend.
std::pair<double, double> floorDivMod(double dividend, double divisor) {
    double remainder = std::fmod(dividend, divisor);
    double quotient = (dividend - remainder) / divisor;
    if (remainder != 0.0) {
        if ((divisor < 0) != (remainder < 0)) {
            remainder += divisor;
            quotient -= 1.0;
        }
    } else {
        remainder = std::copysign(0.0, divisor);
    }
    if (quotient != 0.0) {
        double floored = std::floor(quotient);
        if (quotient - floored > 0.5) {
            floored += 1.0;
        }
        quotient = floored;
    } else {
        quotient = std::copysign(0.0, dividend / divisor);
    }
    return {quotient, remainder};
}

// At least two characters, zero-padded after any sign: 5 -> "05", -1 -> "-1", 123 -> "123".
QString twoDigits(qint64 value) {
    QString digits = QString::number(value < 0 ? -static_cast<quint64>(value) : static_cast<quint64>(value));
    const int width = value < 0 ? 1 : 2;
    if (digits.size() < width) {
        digits.prepend(QString(width - digits.size(), QLatin1Char('0')));
    }
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

}  // namespace

LongTime::LongTime(qint64 hours, qint64 minutes, double seconds)
    : m_hours(hours), m_minutes(minutes), m_seconds(seconds) {
    requireFinite(seconds, "seconds");
}

LongTime LongTime::fromSeconds(double total) {
    requireFinite(total, "total seconds");
    const auto [hours, hourRemainder] = floorDivMod(total, 3600.0);
    // 2^63 is exactly representable; anything at or beyond it does not fit the hour count.
    constexpr double hourLimit = 9223372036854775808.0;
    if (hours >= hourLimit || hours < -hourLimit) {
        throw InvalidArgumentError(
            QStringLiteral("%1 seconds is too long a duration to split into hours").arg(number_text(total)));
    }
    const double minutes = floorDivMod(hourRemainder, 60.0).first;
    const double seconds = floorDivMod(total, 60.0).second;
    return LongTime(static_cast<qint64>(hours), static_cast<qint64>(minutes), seconds);
}

double LongTime::asSeconds() const {
    return static_cast<double>(m_hours) * 3600.0 + static_cast<double>(m_minutes) * 60.0 + m_seconds;
}

double LongTime::asMinutes() const {
    return static_cast<double>(m_hours) * 60.0 + static_cast<double>(m_minutes) + m_seconds / 60.0;
}

double LongTime::asHours() const {
    return static_cast<double>(m_hours) + static_cast<double>(m_minutes) / 60.0 + m_seconds / 3600.0;
}

QString LongTime::toString() const {
    // nearbyint rounds half to even in the default rounding mode. Seconds may be any finite
    // double; those too large for an integer are written from the double itself.
    const double rounded = std::nearbyint(m_seconds);
    QString secondsText;
    if (std::fabs(rounded) < 9.0e15) {
        secondsText = twoDigits(static_cast<qint64>(rounded));
    } else {
        secondsText = QString::number(rounded, 'f', 0);
    }
    return twoDigits(m_hours) + QLatin1Char(':') + twoDigits(m_minutes) + QLatin1Char(':') + secondsText;
}

size_t qHash(const LongTime &time, size_t seed) noexcept {
    const double total = time.asSeconds();
    return qHash(total == 0.0 ? 0.0 : total, seed);
}
