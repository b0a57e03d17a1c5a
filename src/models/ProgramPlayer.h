#pragma once

#include "models/SetpointProgram.h"

#include <QMetaType>

#include <limits>

#include <deque>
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
// reading leaves that band again. A stable hold stops the clock until the reading has stayed in its
// band for its time and its fitted slope is below its drift; a hold with a time-out waits no longer
// and then goes on or aborts the program. Holdback on a ramp stops the clock while the reading lags
// the ramp's value by more than its band. Pausing stops the clock and sends nothing.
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

    // What the program's clock waits for.
    enum class Wait {
        None,
        Hold,      // the reading to come (back) within the hold's band
        Holdback,  // the reading to catch up with the ramp
        Stable,    // the sample to settle
    };

    struct Progress {
        int point = -1;          // index of the point being played, -1 before the first
        int cycle = 0;           // 1-based cycle of the point's cycle, 0 outside a cycle
        int cycles = 0;          // how many times that cycle plays
        double elapsed = 0.0;    // s since the start, holds and pauses included
        double remaining = 0.0;  // s still planned, assuming no further waiting
        double held = 0.0;       // s the program's clock stood still: how far later points moved
        bool waiting = false;    // a hold or a holdback waits for the temperature
        bool finished = false;
        bool paused = false;
        Wait wait = Wait::None;
        // While a stable hold waits: the slope fitted over its time (°C/min, NaN with too few
        // readings) and how long the reading must still stay within its band (s).
        double slope = std::numeric_limits<double>::quiet_NaN();
        double stableRemaining = std::numeric_limits<double>::quiet_NaN();
        bool timedOut = false;  // the current point's hold gave up waiting and went on
        bool aborted = false;   // a hold's time-out ended the program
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

    // Every point has been taken, or a time-out aborted the program; the end action is the
    // caller's to carry out.
    bool finished() const;
    bool aborted() const { return m_aborted; }
    SetpointProgram::End endAction() const { return m_program.end; }
    double endSetpoint() const { return m_program.end_setpoint; }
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

    // The readings of a stable hold since they last left its band, a few a second, and the line
    // fitted through those of its last seconds.
    class Stability {
      public:
        void reset();
        // A reading `deviation` °C from the point's temperature at `elapsed`.
        void add(double elapsed, double deviation, const SetpointProgram::Stable &stable);
        bool settled(double elapsed, const SetpointProgram::Stable &stable) const;
        double slope() const;  // °C/s, NaN with fewer than two readings
        double since() const { return m_since; }

      private:
        void _rebase();
        static constexpr double SPACING = 0.05;           // s between readings kept
        std::deque<std::pair<double, double>> m_samples;  // (s after m_origin, °C)
        double m_since = std::numeric_limits<double>::quiet_NaN();
        double m_origin = 0.0;
        double m_n = 0.0, m_t = 0.0, m_y = 0.0, m_tt = 0.0, m_ty = 0.0;
    };

    Cursor next(const Cursor &cursor) const;
    double startOf(const Cursor &cursor) const;
    double temperatureOf(const Cursor &cursor) const;
    bool inBand(double temperature) const;
    // Clears what belongs to the point being played, as a new one is taken.
    void _enterPoint(double elapsed, double temperature);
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
    bool m_holdingBack = false;
    bool m_soakStopped = false;
    bool m_released = false;  // the hold's time-out let the program go on
    bool m_aborted = false;
    double m_waitedHere = 0.0;  // s the current point's hold has kept the clock stopped
    Stability m_stability;
    std::optional<double> m_lastSent;
    double m_lastSentAt = 0.0;
};

Q_DECLARE_METATYPE(ProgramPlayer::Progress)
