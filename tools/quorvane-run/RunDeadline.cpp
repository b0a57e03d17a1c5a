/*
 * Waits for a moment on the steady clock in bounded timer steps, working out the remainder afresh
 * at each timeout, so timer error does not add up.
 */
#include "RunDeadline.h"

#include "util/SteadyWallClock.h"

#include <algorithm>
#include <cmath>

RunDeadline::RunDeadline(int maxStepMs, QObject *parent) : QObject(parent), m_maxStepMs(maxStepMs) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &RunDeadline::_arm);
}

void RunDeadline::start(double seconds) {
    m_deadline = SteadyWallClock::now() + seconds;
    _arm();
}

void RunDeadline::stop() {
    m_deadline.reset();
    m_timer.stop();
}

void RunDeadline::_arm() {
    if (!m_deadline)
        return;
    const double remainingMs = (*m_deadline - SteadyWallClock::now()) * 1000.0;
    if (remainingMs <= 0.0) {
        m_deadline.reset();
        emit reached();
        return;
    }
    // Rounded up: 0.4 ms left waits 1 ms instead of spinning on zero-length timeouts.
    m_timer.start(int(std::min(std::ceil(remainingMs), double(m_maxStepMs))));
}
