#pragma once

#include <QString>

#include <cstddef>

#include <utility>
#include <vector>

// A setpoint program with the ways of getting from one point to the next: a step (the point's
// temperature until the next point's time), a ramp (a straight line to the next point's
// temperature), a hold (the clock waits for the stage to arrive) and cycles (a run of points played
// several times). A program of plain steps plays exactly as a list of (time, temperature) pairs.
class SetpointProgram {
  public:
    struct Point {
        double time = 0.0;         // seconds after the program's start, first cycle
        double temperature = 0.0;  // °C
        bool ramp = false;
        bool hold = false;
        // This point starts a cycle that ends where point `cycle_end` (an index) begins; the cycle
        // plays `cycle_count` times. -1 when the point starts no cycle.
        int cycle_end = -1;
        int cycle_count = 1;

        bool isPlain() const { return !ramp && !hold && cycle_end < 0; }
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

    std::vector<Point> points;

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
        double time;  // s from the start, no time spent holding
        int point;    // index into points
        int cycle;    // 1-based pass of the point's cycle, 0 outside a cycle
    };
    // The points in the order they play, at most `limit` of them. A program with problems is
    // planned as far as it can be: a cycle that cannot play is planned as one pass.
    std::vector<Planned> plan(std::size_t limit) const;
    // When the last point is reached, in seconds from the start, with every cycle played and no
    // time spent holding.
    double duration() const;
};
