#pragma once

#include <QString>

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

    static constexpr int MAX_CYCLES = 10000;
    // Cycles make a program longer than any point's time; a year is the most it may last.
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
    // When the last point is reached, in seconds from the start, with every cycle played and no
    // time spent holding.
    double duration() const;
};
