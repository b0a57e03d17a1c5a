#include "models/ReadingAggregator.h"

#include <cmath>
#include <limits>

namespace {

// 0.3 / 0.1 is 2.9999999999999996 in doubles: a reading stamped on a boundary belongs to the
// interval it opens.
constexpr double BOUNDARY_SLACK = 1e-9;

}  // namespace

ReadingAggregator::ReadingAggregator(double interval) {
    setInterval(interval);
}

int ReadingAggregator::severity(int status) {
    switch (status) {
        case -1:
            return -1;
        case 1:
            return 0;
        case 2:
        case 3:
            return 1;
        case 0:
            return 2;
        default:
            return 3;
    }
}

std::optional<ReadingAggregator::Reading> ReadingAggregator::add(const Reading &reading) {
    if (m_interval <= 0.0)
        return reading;
    const long long index = (long long)std::floor(reading.time / m_interval + BOUNDARY_SLACK);
    std::optional<Reading> closed;
    if (m_count > 0 && index != m_index)
        closed = flush();
    m_index = index;
    ++m_count;
    m_timeSum += reading.time;
    // A reading the stage could not measure says nothing about the mean; it still counts for status.
    if (std::isfinite(reading.temperature)) {
        ++m_finite;
        m_temperatureSum += reading.temperature;
    }
    // The later of two equally bad statuses: the stage's latest word on it.
    if (severity(reading.status) >= severity(m_status))
        m_status = reading.status;
    return closed;
}

std::optional<ReadingAggregator::Reading> ReadingAggregator::flush() {
    if (m_count == 0)
        return std::nullopt;
    Reading out;
    out.time = m_timeSum / m_count;
    out.temperature = m_finite > 0 ? m_temperatureSum / m_finite : std::numeric_limits<double>::quiet_NaN();
    out.status = m_status;
    reset();
    return out;
}

std::optional<ReadingAggregator::Reading> ReadingAggregator::setInterval(double seconds) {
    std::optional<Reading> closed = flush();
    m_interval = std::isfinite(seconds) && seconds > 0.0 ? seconds : 0.0;
    return closed;
}

void ReadingAggregator::reset() {
    m_count = 0;
    m_finite = 0;
    m_timeSum = 0.0;
    m_temperatureSum = 0.0;
    m_status = -1;
}
