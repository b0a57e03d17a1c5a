#include "models/ProgramPlayer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

// A rate ramp plays at the rate: every time from it on is that of the program as played.
ProgramPlayer::ProgramPlayer(SetpointProgram program, double margin)
    : m_program(program.asPlayed()), m_duration(m_program.duration()), m_margin(margin) {}

void ProgramPlayer::Stability::reset() {
    m_samples.clear();
    m_since = std::numeric_limits<double>::quiet_NaN();
    m_n = m_t = m_y = m_tt = m_ty = 0.0;
}

void ProgramPlayer::Stability::add(double elapsed, double deviation, const SetpointProgram::Stable &stable) {
    if (!std::isfinite(deviation) || !(std::abs(deviation) <= stable.within)) {
        reset();
        return;
    }
    if (std::isnan(m_since)) {
        m_since = elapsed;
        m_origin = elapsed;
    }
    // Thinned to a few a second: a loop polling without a pause would otherwise keep hours of
    // readings at its own rate.
    if (!m_samples.empty() && elapsed - m_origin - m_samples.back().first < SPACING)
        return;
    const double t = elapsed - m_origin;
    m_samples.emplace_back(t, deviation);
    m_n += 1.0;
    m_t += t;
    m_y += deviation;
    m_tt += t * t;
    m_ty += t * deviation;
    while (!m_samples.empty() && m_samples.front().first < t - stable.duration) {
        const auto [oldT, oldY] = m_samples.front();
        m_samples.pop_front();
        m_n -= 1.0;
        m_t -= oldT;
        m_y -= oldY;
        m_tt -= oldT * oldT;
        m_ty -= oldT * oldY;
    }
    // Sums of times far from their origin lose their digits to the squares: counted afresh from
    // the oldest reading kept once the origin lies a window behind it.
    if (m_samples.front().first > stable.duration)
        _rebase();
}

void ProgramPlayer::Stability::_rebase() {
    const double shift = m_samples.front().first;
    m_origin += shift;
    m_n = m_t = m_y = m_tt = m_ty = 0.0;
    for (auto &[t, y] : m_samples) {
        t -= shift;
        m_n += 1.0;
        m_t += t;
        m_y += y;
        m_tt += t * t;
        m_ty += t * y;
    }
}

double ProgramPlayer::Stability::slope() const {
    const double denominator = m_n * m_tt - m_t * m_t;
    if (m_n < 2.0 || !(denominator > 0.0))
        return std::numeric_limits<double>::quiet_NaN();
    return (m_n * m_ty - m_t * m_y) / denominator;
}

bool ProgramPlayer::Stability::settled(double elapsed, const SetpointProgram::Stable &stable) const {
    if (std::isnan(m_since) || elapsed - m_since < stable.duration)
        return false;
    // NaN, with too few readings, is not below anything.
    return std::abs(slope()) * 60.0 < stable.drift;
}

// From point -1 this yields point 0. A pass runs from the opener up to, but not including,
// cycle_end.
ProgramPlayer::Cursor ProgramPlayer::next(const Cursor &cursor) const {
    Cursor result = cursor;
    const auto &points = m_program.points;
    if (cursor.cycleStart >= 0 && cursor.point + 1 == points[cursor.cycleStart].cycle_end) {
        const SetpointProgram::Point &opener = points[cursor.cycleStart];
        if (cursor.cycle + 1 < opener.cycle_count) {
            result.point = cursor.cycleStart;
            result.cycle = cursor.cycle + 1;
            // With the opener at 60 s, the point at cycle_end at 180 s and three passes, the
            // opener starts at 60, 180 and 300 s, and the point at cycle_end follows at 180 + 240
            // = 420 s. The shift is therefore kept when the cycle is left.
            result.shift += points[opener.cycle_end].time - opener.time;
            return result;
        }
        result.cycleStart = -1;
        result.cycle = 0;
    }
    result.point = cursor.point + 1;
    if (result.point < static_cast<int>(points.size()) && points[result.point].cycle_end > result.point) {
        result.cycleStart = result.point;
        result.cycle = 0;
    }
    return result;
}

double ProgramPlayer::startOf(const Cursor &cursor) const {
    return m_program.points[cursor.point].time + cursor.shift;
}

double ProgramPlayer::temperatureOf(const Cursor &cursor) const {
    return m_program.temperatureInCycle(static_cast<std::size_t>(cursor.point), cursor.cycleStart,
                                        cursor.cycle);
}

bool ProgramPlayer::inBand(double temperature) const {
    const SetpointProgram::Point &point = m_program.points[m_current.point];
    const double band = point.band.value_or(m_margin);
    return std::isfinite(temperature) && std::abs(temperature - temperatureOf(m_current)) <= band;
}

void ProgramPlayer::_enterPoint(double elapsed, double temperature) {
    m_waitedHere = 0.0;
    m_released = false;
    m_holdingBack = false;
    m_soakStopped = false;
    m_stability.reset();
    const SetpointProgram::Point &point = m_program.points[m_current.point];
    // A stable hold always waits: the sample has to show it stays, from the point's time on.
    if (point.stable) {
        m_waiting = true;
        m_stability.add(elapsed, temperature - temperatureOf(m_current), *point.stable);
    } else {
        m_waiting = point.hold && !inBand(temperature);
    }
}

bool ProgramPlayer::sendable(double value) {
    return std::isfinite(value) && value >= MIN_SETPOINT && value <= MAX_SETPOINT;
}

bool ProgramPlayer::finished() const {
    // A seek to the last point still has that point to send.
    return m_aborted ||
           (m_current.point + 1 >= static_cast<int>(m_program.points.size()) && !m_waiting && !m_resend);
}

std::optional<double> ProgramPlayer::step(double elapsed, double temperature) {
    const double before = programTime();
    const double dt = std::max(0.0, elapsed - m_lastElapsed);
    m_lastElapsed = std::max(m_lastElapsed, elapsed);
    if (m_paused) {
        m_heldSeconds += dt;
        return std::nullopt;
    }
    if (m_aborted)
        return std::nullopt;

    const auto &points = m_program.points;
    if (m_current.point >= 0) {
        const SetpointProgram::Point &point = points[m_current.point];
        // Whether the clock stood still since the last step: judged by this reading, as the
        // stage stood over that time.
        m_soakStopped =
            point.hold && !m_waiting && !point.ramp && !point.stable && !m_released && !inBand(temperature);
        const bool holding = point.hold && (m_waiting || m_soakStopped);
        // Holdback: the lag behind the ramp's value where the clock stood.
        m_holdingBack = !holding && point.ramp && point.holdback &&
                        !(std::abs(temperature - _target(before)) <= *point.holdback);
        if (holding || m_holdingBack)
            m_heldSeconds += dt;
        if (holding)
            m_waitedHere += dt;
        if (m_waiting) {
            if (point.stable) {
                m_stability.add(elapsed, temperature - temperatureOf(m_current), *point.stable);
                m_waiting = !m_stability.settled(elapsed, *point.stable);
            } else {
                m_waiting = !inBand(temperature);
            }
        }
        if (holding && (m_waiting || m_soakStopped) && point.timeout && m_waitedHere >= *point.timeout) {
            m_waiting = false;
            m_soakStopped = false;
            m_released = true;
            if (point.timeout_aborts) {
                m_aborted = true;
                return std::nullopt;
            }
        }
    }

    const double now = programTime();
    // Taken to a point by seek(): the stage is given what the program stands at first, whatever
    // the point is: the setpoint it had may be anything, and a hold would wait for it for ever.
    if (std::exchange(m_resend, false)) {
        const double value = _target(now);
        m_lastSent = value;
        m_lastSentAt = elapsed;
        return sendable(value) ? std::optional<double>(value) : std::nullopt;
    }

    if (m_waiting)
        return std::nullopt;

    // Every point whose time has come is taken in this step, so that a program faster than the
    // steps keeps its time; only the last one's value is sent. A hold that has to wait stops there.
    bool taken = false;
    for (Cursor upcoming = next(m_current);
         upcoming.point < static_cast<int>(points.size()) && now >= startOf(upcoming);
         upcoming = next(upcoming)) {
        m_current = upcoming;
        taken = true;
        _enterPoint(elapsed, temperature);
        if (m_waiting)
            break;
    }
    if (taken) {
        const double value = temperatureOf(m_current);
        m_lastSent = value;
        m_lastSentAt = elapsed;
        return sendable(value) ? std::optional<double>(value) : std::nullopt;
    }

    if (m_current.point < 0 || !points[m_current.point].ramp)
        return std::nullopt;
    const double value = _target(now);
    if (elapsed - m_lastSentAt < MIN_WRITE_INTERVAL || !sendable(value))
        return std::nullopt;
    if (m_lastSent && std::abs(value - *m_lastSent) < MIN_RAMP_CHANGE)
        return std::nullopt;
    m_lastSent = value;
    m_lastSentAt = elapsed;
    return value;
}

double ProgramPlayer::_target(double now) const {
    const SetpointProgram::Point &from = m_program.points[m_current.point];
    const double start = temperatureOf(m_current);
    if (!from.ramp)
        return start;
    const SetpointProgram::Point &to = m_program.points[m_current.point + 1];
    // The next point in this pass of the cycle; the point that ends a cycle is never raised.
    const bool inCycle =
        m_current.cycleStart >= 0 && m_current.point + 1 < m_program.points[m_current.cycleStart].cycle_end;
    const double end = inCycle ? m_program.temperatureInCycle(static_cast<std::size_t>(m_current.point + 1),
                                                              m_current.cycleStart, m_current.cycle)
                               : to.temperature;
    const double fraction = std::clamp((now - startOf(m_current)) / (to.time - from.time), 0.0, 1.0);
    return start + fraction * (end - start);
}

void ProgramPlayer::seek(double programTime, bool waiting) {
    const int count = static_cast<int>(m_program.points.size());
    for (Cursor upcoming = next(m_current); upcoming.point < count && startOf(upcoming) <= programTime;
         upcoming = next(upcoming))
        m_current = upcoming;
    m_lastElapsed = std::max(0.0, programTime);
    m_heldSeconds = 0.0;
    m_waitedHere = 0.0;
    m_released = false;
    m_aborted = false;
    m_holdingBack = false;
    m_soakStopped = false;
    m_stability.reset();
    m_waiting = waiting && m_current.point >= 0 && m_program.points[m_current.point].hold;
    m_resend = m_current.point >= 0;
    m_lastSent.reset();
    m_lastSentAt = -std::numeric_limits<double>::infinity();
}

ProgramPlayer::Progress ProgramPlayer::progress() const {
    Progress result;
    result.point = m_current.point;
    if (m_current.cycleStart >= 0) {
        result.cycle = m_current.cycle + 1;
        result.cycles = m_program.points[m_current.cycleStart].cycle_count;
    }
    result.elapsed = m_lastElapsed;
    result.finished = finished();
    // Counted from where the program stands, not from its clock: points not yet taken are still
    // to come however late they are.
    double position = programTime();
    if (const Cursor upcoming = next(m_current); upcoming.point < static_cast<int>(m_program.points.size()))
        position = std::min(position, startOf(upcoming));
    result.remaining = result.finished ? 0.0 : std::max(0.0, m_duration - position);
    result.waiting = m_waiting || m_holdingBack;
    result.held = m_heldSeconds;
    result.paused = m_paused;
    result.aborted = m_aborted;
    result.timedOut = m_released;
    if (m_current.point >= 0 && !result.finished) {
        const SetpointProgram::Point &point = m_program.points[m_current.point];
        if (m_waiting && point.stable) {
            result.wait = Wait::Stable;
            result.slope = m_stability.slope() * 60.0;
            const double since = m_stability.since();
            result.stableRemaining = std::isnan(since)
                                         ? point.stable->duration
                                         : std::max(0.0, point.stable->duration - (m_lastElapsed - since));
        } else if (m_waiting || m_soakStopped) {
            result.wait = Wait::Hold;
        } else if (m_holdingBack) {
            result.wait = Wait::Holdback;
        }
    }
    return result;
}

std::vector<std::pair<double, double>> ProgramPlayer::remainingSetpoints(std::size_t limit) const {
    std::vector<std::pair<double, double>> result;
    const int count = static_cast<int>(m_program.points.size());
    for (Cursor cursor = next(m_current); cursor.point < count && result.size() < limit;
         cursor = next(cursor))
        result.emplace_back(startOf(cursor), temperatureOf(cursor));
    return result;
}
