#pragma once

#include "models/SetpointProgram.h"

#include <QMetaType>

#include <optional>
#include <utility>
#include <vector>

// Plays a setpoint program against a clock and the measured temperature, and says what to send to
// the stage. It reads no clock itself: the caller steps it with the seconds elapsed since the
// program started (a steady clock) and the latest reading, so tests can drive it with a simulated
// clock.
//
// Every point whose time has come is taken in one step, sending only the last one's value. A
// ramp is followed with the line's value, sent at most once a second and only when it moved by at
// least MIN_RAMP_CHANGE. A hold stops the program's clock until the reading is within the margin
// of the point's temperature; after that, a step point keeps its clock stopped whenever the
// reading leaves that band again. Pausing stops the clock and sends nothing.
class ProgramPlayer {
  public:
    static constexpr double MIN_WRITE_INTERVAL = 1.0;  // s, between two ramp values
    static constexpr double MIN_RAMP_CHANGE = 0.01;    // °C
    static constexpr double MIN_SETPOINT = SetpointProgram::MIN_TEMPERATURE;
    static constexpr double MAX_SETPOINT = SetpointProgram::MAX_TEMPERATURE;

    // Where a program that stopped uncleanly (the program or the computer went down) stood.
    struct Resume {
        double position = 0.0;  // s of the program's own clock
        bool waiting = false;   // a hold was waiting for the temperature
    };

    struct Progress {
        int point = -1;          // index of the point being played, -1 before the first
        int cycle = 0;           // 1-based cycle of the point's cycle, 0 outside a cycle
        int cycles = 0;          // how many times that cycle plays
        double elapsed = 0.0;    // s since the start, holds and pauses included
        double remaining = 0.0;  // s still planned, assuming no further waiting
        double held = 0.0;       // s the program's clock stood still: how far later points moved
        bool waiting = false;    // a hold waits for the temperature
        bool finished = false;
        bool paused = false;
    };

    // The program must have no problem() (a plain list of steps is always accepted).
    explicit ProgramPlayer(SetpointProgram program, double margin = 0.5);

    void setMargin(double margin) { m_margin = margin; }
    double margin() const { return m_margin; }

    // The setpoint to send now, if any. `temperature` may be NaN when nothing was read yet; a hold
    // then keeps waiting.
    std::optional<double> step(double elapsed, double temperature);
    // Before the first step: takes the program to `programTime` of its own clock without sending
    // the points passed, as if it had played there (and waits at a hold when `waiting`). The caller
    // then steps it with elapsed seconds counted from a start `programTime` earlier; the first step
    // sends the point it stands at (or its ramp's value), also at the last point.
    void seek(double programTime, bool waiting = false);
    void setPaused(bool paused) { m_paused = paused; }
    bool isPaused() const { return m_paused; }

    // Every point has been taken; the stage keeps the last one.
    bool finished() const;
    int currentPoint() const { return m_current.point; }
    Progress progress() const;
    // The program's own clock: elapsed time minus the time spent holding or paused.
    double programTime() const { return m_lastElapsed - m_heldSeconds; }
    // The points not yet taken, with their planned times, at most `limit` of them.
    std::vector<std::pair<double, double>> remainingSetpoints(std::size_t limit = 100000) const;

  private:
    // Where in the played order a point stands: which point, in which pass of its cycle, and by how
    // much the cycles before it shifted its time.
    struct Cursor {
        int point = -1;
        int cycleStart = -1;  // the point that opened the cycle being played, -1 outside one
        int cycle = 0;        // 0-based
        double shift = 0.0;
    };

    Cursor next(const Cursor &cursor) const;
    double startOf(const Cursor &cursor) const;
    bool inBand(double temperature) const;
    // What the current point asks for at program time `now`: its temperature, or its ramp's value.
    double _target(double now) const;
    static bool sendable(double value);

    SetpointProgram m_program;
    double m_duration;
    double m_margin;
    Cursor m_current;
    bool m_paused = false;
    bool m_waiting = false;
    bool m_arrived = false;
    double m_lastElapsed = 0.0;
    double m_heldSeconds = 0.0;
    bool m_resend = false;
    std::optional<double> m_lastSent;
    double m_lastSentAt = 0.0;
};

Q_DECLARE_METATYPE(ProgramPlayer::Progress)
