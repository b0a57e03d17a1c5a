#include "models/ProgramPlayer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

ProgramPlayer::ProgramPlayer(SetpointProgram program, double margin)
    : m_program(std::move(program)), m_duration(m_program.duration()), m_margin(margin) {}

ProgramPlayer::Cursor ProgramPlayer::next(const Cursor &cursor) const {
    Cursor result = cursor;
    const auto &points = m_program.points;
    if (cursor.cycleStart >= 0 && cursor.point + 1 == points[cursor.cycleStart].cycle_end) {
        const SetpointProgram::Point &opener = points[cursor.cycleStart];
        if (cursor.cycle + 1 < opener.cycle_count) {
            result.point = cursor.cycleStart;
            result.cycle = cursor.cycle + 1;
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

bool ProgramPlayer::inBand(double temperature) const {
    const double target = m_program.points[m_current.point].temperature;
    return std::isfinite(temperature) && std::abs(temperature - target) <= m_margin;
}

bool ProgramPlayer::sendable(double value) {
    return std::isfinite(value) && value >= MIN_SETPOINT && value <= MAX_SETPOINT;
}

bool ProgramPlayer::finished() const {
    // A seek to the last point still has that point to send.
    return m_current.point + 1 >= static_cast<int>(m_program.points.size()) && !m_waiting && !m_resend;
}

std::optional<double> ProgramPlayer::step(double elapsed, double temperature) {
    const double dt = std::max(0.0, elapsed - m_lastElapsed);
    m_lastElapsed = std::max(m_lastElapsed, elapsed);
    if (m_paused) {
        m_heldSeconds += dt;
        return std::nullopt;
    }

    const auto &points = m_program.points;
    if (m_current.point >= 0 && points[m_current.point].hold) {
        const SetpointProgram::Point &point = points[m_current.point];
        // The clock stood still since the last step while waiting, or while a soak was out of
        // its band.
        if (m_waiting || (!point.ramp && !inBand(temperature)))
            m_heldSeconds += dt;
        if (m_waiting && inBand(temperature))
            m_waiting = false;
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
        const SetpointProgram::Point &point = points[m_current.point];
        m_waiting = point.hold && !inBand(temperature);
        if (m_waiting)
            break;
    }
    if (taken) {
        const double value = points[m_current.point].temperature;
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
    if (!from.ramp)
        return from.temperature;
    const SetpointProgram::Point &to = m_program.points[m_current.point + 1];
    const double fraction = std::clamp((now - startOf(m_current)) / (to.time - from.time), 0.0, 1.0);
    return from.temperature + fraction * (to.temperature - from.temperature);
}

void ProgramPlayer::seek(double programTime, bool waiting) {
    const int count = static_cast<int>(m_program.points.size());
    for (Cursor upcoming = next(m_current); upcoming.point < count && startOf(upcoming) <= programTime;
         upcoming = next(upcoming))
        m_current = upcoming;
    m_lastElapsed = std::max(0.0, programTime);
    m_heldSeconds = 0.0;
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
    result.waiting = m_waiting;
    result.held = m_heldSeconds;
    result.paused = m_paused;
    return result;
}

std::vector<std::pair<double, double>> ProgramPlayer::remainingSetpoints(std::size_t limit) const {
    std::vector<std::pair<double, double>> result;
    const int count = static_cast<int>(m_program.points.size());
    for (Cursor cursor = next(m_current); cursor.point < count && result.size() < limit;
         cursor = next(cursor))
        result.emplace_back(startOf(cursor), m_program.points[cursor.point].temperature);
    return result;
}
