#include "models/SetpointProgram.h"

#include <algorithm>
#include <cmath>

namespace {

QString pointText(std::size_t index) {
    return QStringLiteral("Point %1").arg(index + 1);
}

}  // namespace

SetpointProgram SetpointProgram::fromSetpoints(const std::vector<std::pair<double, double>> &setpoints) {
    SetpointProgram program;
    program.points.reserve(setpoints.size());
    for (const auto &[time, temperature] : setpoints)
        program.points.push_back(Point{time, temperature});
    return program;
}

std::vector<std::pair<double, double>> SetpointProgram::setpoints() const {
    std::vector<std::pair<double, double>> result;
    result.reserve(points.size());
    for (const Point &point : points)
        result.emplace_back(point.time, point.temperature);
    return result;
}

bool SetpointProgram::isPlain() const {
    return std::all_of(points.begin(), points.end(), [](const Point &point) { return point.isPlain(); });
}

QString SetpointProgram::problem() const {
    const std::size_t count = points.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (QString limits = limitProblem(i, points[i].time, points[i].temperature); !limits.isEmpty())
            return limits;
    }
    if (isPlain())
        return {};

    for (std::size_t i = 1; i < count; ++i) {
        if (points[i].time < points[i - 1].time)
            return QStringLiteral("%1: \"time\" is earlier than the point before it.").arg(pointText(i));
    }
    int cycleOpenUntil = -1;
    std::size_t cycleOwner = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Point &point = points[i];
        const bool last = i + 1 == count;
        if (point.ramp && last)
            return QStringLiteral("%1: \"ramp\" needs a later point to ramp to.").arg(pointText(i));
        if (point.ramp && !(points[i + 1].time > point.time))
            return QStringLiteral("%1: \"ramp\" needs the next point at a later time.").arg(pointText(i));
        if (point.hold && last)
            return QStringLiteral("%1: \"hold\" cannot be on the last point.").arg(pointText(i));
        if (point.cycle_end < 0)
            continue;
        const int here = static_cast<int>(i);
        if (point.cycle_end <= here)
            return QStringLiteral("%1: \"repeat\" must end at a later point.").arg(pointText(i));
        if (point.cycle_end >= static_cast<int>(count))
            return QStringLiteral("%1: \"repeat\" ends at point %2, which does not exist.")
                .arg(pointText(i))
                .arg(point.cycle_end + 1);
        if (point.cycle_count < 1 || point.cycle_count > MAX_CYCLES)
            return QStringLiteral("%1: \"repeat\" count must be from 1 to %2.")
                .arg(pointText(i))
                .arg(MAX_CYCLES);
        if (here < cycleOpenUntil)
            return QStringLiteral("%1: \"repeat\" overlaps the cycle of point %2.")
                .arg(pointText(i))
                .arg(cycleOwner + 1);
        if (!(points[point.cycle_end].time > point.time))
            return QStringLiteral("%1: \"repeat\" makes a cycle that takes no time.").arg(pointText(i));
        cycleOpenUntil = point.cycle_end;
        cycleOwner = i;
    }
    if (duration() > MAX_DURATION)
        return QStringLiteral("The program with its cycles would last longer than a year.");
    return {};
}

QString SetpointProgram::limitProblem(std::size_t index, double time, double temperature) {
    // NaN fails both comparisons, so it is refused with the same words.
    if (!timeInRange(time))
        return QStringLiteral("%1: \"time\" must be a number of seconds from 0 to %2 (365 days).")
            .arg(pointText(index))
            .arg(MAX_DURATION, 0, 'f', 0);
    if (!temperatureInRange(temperature))
        return QStringLiteral("%1: \"temperature\" must be a number from %2 to %3 °C.")
            .arg(pointText(index))
            .arg(MIN_TEMPERATURE)
            .arg(MAX_TEMPERATURE);
    return {};
}

void SetpointProgram::sortPlainSteps() {
    if (isPlain())
        std::stable_sort(points.begin(), points.end(),
                         [](const Point &a, const Point &b) { return a.time < b.time; });
}

double SetpointProgram::duration() const {
    if (points.empty())
        return 0.0;
    double end = 0.0;
    for (const Point &point : points)
        end = std::max(end, point.time);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point &point = points[i];
        if (point.cycle_end > static_cast<int>(i) && point.cycle_end < static_cast<int>(points.size()))
            end += (point.cycle_count - 1) * (points[point.cycle_end].time - point.time);
    }
    return end;
}

std::vector<SetpointProgram::Planned> SetpointProgram::plan(std::size_t limit) const {
    std::vector<Planned> result;
    const int count = static_cast<int>(points.size());
    double shift = 0.0;
    for (int i = 0; i < count && result.size() < limit;) {
        const Point &opener = points[static_cast<std::size_t>(i)];
        const int end = opener.cycle_end;
        const bool cycle =
            end > i && end < count && opener.cycle_count >= 1 && opener.cycle_count <= MAX_CYCLES;
        if (!cycle) {
            result.push_back({opener.time + shift, i, 0});
            ++i;
            continue;
        }
        const double length = points[static_cast<std::size_t>(end)].time - opener.time;
        for (int pass = 0; pass < opener.cycle_count && result.size() < limit; ++pass) {
            for (int j = i; j < end && result.size() < limit; ++j)
                result.push_back(
                    {points[static_cast<std::size_t>(j)].time + shift + pass * length, j, pass + 1});
        }
        shift += (opener.cycle_count - 1) * length;
        i = end;
    }
    return result;
}
