#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>

#include <optional>
#include <utility>
#include <vector>

// A setpoint program with the ways of getting from one point to the next: a step (the point's
// temperature until the next point's time), a ramp (a straight line to the next point's
// temperature), a hold (the clock waits for the stage to arrive) and cycles (a run of points played
// several times). A program of plain steps plays exactly as a list of (time, temperature) pairs.
class SetpointProgram {
  public:
    // A hold that ends when the sample has settled rather than when it arrived.
    struct Stable {
        double within = 0.5;     // °C around the point's temperature
        double drift = 0.1;      // °C/min: the fitted slope must be below it
        double duration = 60.0;  // s the reading must stay within for, and the slope is fitted over
        bool operator==(const Stable &) const = default;
    };
    // What the stage is left with when the program ends (or a hold that timed out aborts it).
    enum class End { KeepSetpoint, SwitchOff, GoToSetpoint };

    struct Point {
        double time = 0.0;         // seconds after the program's start, first cycle
        double temperature = 0.0;  // °C
        bool ramp = false;
        bool hold = false;
        // This point starts a cycle that ends where point `cycle_end` (an index) begins; the cycle
        // plays `cycle_count` times. -1 when the point starts no cycle.
        int cycle_end = -1;
        int cycle_count = 1;
        // The ramp runs at this many °C/min: the next point comes when the rate gets there, and
        // every later point moves with it (the point's own `time` stays as written).
        std::optional<double> rate = std::nullopt;
        // On a ramp: the program's clock stops while the reading is further than this (°C) from
        // the ramp's value.
        std::optional<double> holdback = std::nullopt;
        // On a hold: the band (°C) the reading must come within; the console's margin without it.
        std::optional<double> band = std::nullopt;
        // On a hold: the longest it waits (s); then it goes on, or ends the program when
        // `timeout_aborts`.
        std::optional<double> timeout = std::nullopt;
        bool timeout_aborts = false;
        // On a hold: it ends once the sample is stable, not when it is first within a band.
        std::optional<Stable> stable = std::nullopt;
        // On a point that opens a cycle: every pass raises the cycle's points by this (°C) over
        // the pass before.
        double cycle_add = 0.0;

        bool isPlain() const {
            return !ramp && !hold && cycle_end < 0 && !rate && !holdback && !band && !timeout && !stable &&
                   cycle_add == 0.0;
        }
        bool operator==(const Point &) const = default;
    };

    // The limits of every program, wherever it comes from (drawn, typed, read from a file) and
    // wherever it plays (the window, the runner): a point outside them is refused with its number,
    // never clamped.
    static constexpr double MIN_TEMPERATURE = -20.0;  // °C
    static constexpr double MAX_TEMPERATURE = 110.0;  // °C
    static constexpr int MAX_CYCLES = 10000;
    // Cycles make a program longer than any point's time; a year is the most it may last, and so
    // the latest time a point may have.
    static constexpr double MAX_DURATION = 365.0 * 86400.0;
    // A rate ramp of more than this would be over before the stage could follow a step.
    static constexpr double MAX_RATE = 1000.0;  // °C/min
    // A rate and the next point's time that disagree by more than this are worth a word.
    static constexpr double RATE_TOLERANCE = 1.0;  // s

    std::vector<Point> points;
    End end = End::KeepSetpoint;
    double end_setpoint = 25.0;  // °C, for End::GoToSetpoint

    static SetpointProgram fromSetpoints(const std::vector<std::pair<double, double>> &setpoints);
    std::vector<std::pair<double, double>> setpoints() const;
    bool isPlain() const;
    bool empty() const { return points.empty(); }
    bool operator==(const SetpointProgram &) const = default;

    // Why the program cannot be played, naming the point (counted from 1) and the member at fault;
    // empty when it can. A program of plain steps is always playable, in whatever order its points
    // come; one with ramps, holds or cycles must be in time order.
    QString problem() const;
    // Why a point at `time` and `temperature` is outside the limits, naming it (`index` counted
    // from 0); empty when it is within them. problem() gives the same text.
    static QString limitProblem(std::size_t index, double time, double temperature);
    static bool timeInRange(double time) { return time >= 0.0 && time <= MAX_DURATION; }
    static bool temperatureInRange(double temperature) {
        return temperature >= MIN_TEMPERATURE && temperature <= MAX_TEMPERATURE;
    }
    // A program of plain steps in time order (a stable sort: points of one time keep their order),
    // as every reader hands it on, so the window and the runner play a file alike. Others are left
    // as they are: their order is part of their cycles.
    void sortPlainSteps();
    // A point as it is played: every pass of a cycle is a planned point of its own.
    struct Planned {
        double time;               // s from the start, no time spent holding
        int point;                 // index into points
        int cycle;                 // 1-based pass of the point's cycle, 0 outside a cycle
        double temperature = 0.0;  // °C in that pass, with the cycle's increment
    };
    // The points in the order they play, at most `limit` of them. A program with problems is
    // planned as far as it can be: a cycle that cannot play is planned as one pass.
    std::vector<Planned> plan(std::size_t limit) const;
    // When the last point is reached, in seconds from the start, with every cycle played and no
    // time spent holding.
    double duration() const;
    // The program with the times it plays at: after a rate ramp, the next point comes when the
    // rate gets there and every later point moves by as much; its ramps are then ramps by time
    // (no `rate`). Otherwise the same program.
    SetpointProgram asPlayed() const;
    // The ramp time the rate of point `index` gives, in seconds; absent without a rate.
    std::optional<double> rateSeconds(std::size_t index) const;
    // Where a rate and the next point's time disagree by more than RATE_TOLERANCE: one text per
    // such point, naming it, both times and that the rate is played.
    QStringList rateDisagreements() const;
    // A point's temperature in pass `pass` (0-based) of the cycle opened by point `opener`.
    double temperatureInCycle(std::size_t index, int opener, int pass) const;
};
