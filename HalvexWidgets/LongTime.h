#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

#include <compare>
#include <cstddef>
#include <functional>

// A duration in hours, minutes and seconds. Values compare, hash and add by their total in
// seconds, so 1 h 0 min 0 s equals 0 h 60 min 0 s. Arithmetic normalises its result with
// fromSeconds: minutes 0 to 59 and seconds 0 up to 60, also for a negative total
// (-30 s is -1 h 59 min 30 s).
class LongTime {
  public:
    // Throws InvalidArgumentError for seconds that are not finite.
    // Explicit, so that a bare number (seconds elsewhere) is never taken for hours.
    explicit LongTime(qint64 hours = 0, qint64 minutes = 0, double seconds = 0.0);

    // Throws InvalidArgumentError for a total that is not finite or whose hours do not fit
    // in 64 bits.
    static LongTime fromSeconds(double total);

    qint64 hours() const { return m_hours; }
    qint64 minutes() const { return m_minutes; }
    double seconds() const { return m_seconds; }

    double asSeconds() const;
    double asMinutes() const;
    double asHours() const;

    // "HH:MM:SS": hours and minutes with at least two digits (a sign counts towards them),
    // seconds rounded half to even, so 59.6 s reads "00:00:60".
    QString toString() const;

    // True for a positive duration; zero and negative durations are false.
    explicit operator bool() const { return asSeconds() > 0; }
    explicit operator double() const { return asSeconds(); }

    LongTime operator+(const LongTime &other) const { return fromSeconds(asSeconds() + other.asSeconds()); }
    LongTime operator+(double seconds) const { return fromSeconds(asSeconds() + seconds); }
    LongTime operator-(const LongTime &other) const { return fromSeconds(asSeconds() - other.asSeconds()); }
    LongTime operator-(double seconds) const { return fromSeconds(asSeconds() - seconds); }
    friend LongTime operator+(double seconds, const LongTime &time) { return time + seconds; }

    bool operator==(const LongTime &other) const { return asSeconds() == other.asSeconds(); }
    bool operator==(double seconds) const { return asSeconds() == seconds; }
    std::partial_ordering operator<=>(const LongTime &other) const {
        return asSeconds() <=> other.asSeconds();
    }
    std::partial_ordering operator<=>(double seconds) const { return asSeconds() <=> seconds; }

  private:
    qint64 m_hours;
    qint64 m_minutes;
    double m_seconds;
};

// By the total, with -0.0 and 0.0 alike, so that equal values hash alike.
size_t qHash(const LongTime &time, size_t seed = 0) noexcept;

template <>
struct std::hash<LongTime> {
    size_t operator()(const LongTime &time) const noexcept { return qHash(time); }
};

Q_DECLARE_METATYPE(LongTime)
