/*
 * Checks a setpoint program and works out the times and temperatures it plays at. problem() goes
 * from the limits to the order of points and cycles and then to the options of single points; it
 * stops at the first fault, so the later checks can rely on the earlier ones. duration() and
 * plan() first let asPlayed() turn rate ramps into ramps by time, then unfold the cycles from
 * those times. These calculations work on copies or only read; sortPlainSteps() alone changes the
 * program it is called on.
 */
#include "models/SetpointProgram.h"

#include <algorithm>
#include <cmath>

namespace {

QString pointText(std::size_t index) {
    return QStringLiteral("Point %1").arg(index + 1);
}

// An absent option passes, so callers need not test for a value first. NaN, infinity and 0 are
// refused, while `largest` itself is allowed.
bool positive(const std::optional<double> &value, double largest) {
    return !value || (std::isfinite(*value) && *value > 0.0 && *value <= largest);
}

// Why the members beyond ramp, hold and repeat cannot play on this point; empty when they can.
QString optionProblem(const SetpointProgram &program, std::size_t i) {
    using Point = SetpointProgram::Point;
    const Point &point = program.points[i];
    const QString name = pointText(i);
    if (point.rate) {
        if (!point.ramp)
            return QStringLiteral("%1: \"rate\" needs \"ramp\".").arg(name);
        if (!positive(point.rate, SetpointProgram::MAX_RATE))
            return QStringLiteral("%1: \"rate\" must be a number of °C/min above 0 and at most %2.")
                .arg(name)
                .arg(SetpointProgram::MAX_RATE);
        // The ramp's length is the temperature difference divided by the rate, so equal
        // temperatures would give 0 s and put both points at one time.
        if (i + 1 < program.points.size() && program.points[i + 1].temperature == point.temperature)
            return QStringLiteral("%1: \"rate\" needs the next point at another temperature.").arg(name);
    }
    if (point.holdback) {
        if (!point.ramp)
            return QStringLiteral("%1: \"holdback\" needs \"ramp\".").arg(name);
        if (!positive(point.holdback, SetpointProgram::MAX_TEMPERATURE - SetpointProgram::MIN_TEMPERATURE))
            return QStringLiteral("%1: \"holdback\" \"band\" must be a number of °C above 0.").arg(name);
    }
    if (point.band) {
        if (!point.hold || point.stable)
            return QStringLiteral("%1: \"band\" needs a \"hold\" that is not \"stable\".").arg(name);
        if (!positive(point.band, SetpointProgram::MAX_TEMPERATURE - SetpointProgram::MIN_TEMPERATURE))
            return QStringLiteral("%1: \"band\" must be a number of °C above 0.").arg(name);
    }
    if (point.timeout) {
        if (!point.hold)
            return QStringLiteral("%1: \"timeout\" needs \"hold\".").arg(name);
        if (!positive(point.timeout, SetpointProgram::MAX_DURATION))
            return QStringLiteral(
                       "%1: \"timeout\" \"after\" must be a number of seconds above 0 and at "
                       "most %2.")
                .arg(name)
                .arg(SetpointProgram::MAX_DURATION, 0, 'f', 0);
    }
    if (point.stable) {
        const SetpointProgram::Stable &stable = *point.stable;
        if (!point.hold)
            return QStringLiteral("%1: \"stable\" needs \"hold\".").arg(name);
        const double span = SetpointProgram::MAX_TEMPERATURE - SetpointProgram::MIN_TEMPERATURE;
        if (!positive(stable.within, span))
            return QStringLiteral("%1: \"stable\" \"within\" must be a number of °C above 0.").arg(name);
        if (!positive(stable.drift, SetpointProgram::MAX_RATE))
            return QStringLiteral("%1: \"stable\" \"drift\" must be a number of °C/min above 0.").arg(name);
        if (!positive(stable.duration, SetpointProgram::MAX_DURATION))
            return QStringLiteral(
                       "%1: \"stable\" \"for\" must be a number of seconds above 0 and at most "
                       "%2.")
                .arg(name)
                .arg(SetpointProgram::MAX_DURATION, 0, 'f', 0);
    }
    // NaN differs from 0 as well, so it gets in here and is refused by the finite check below.
    if (point.cycle_add != 0.0) {
        if (point.cycle_end < 0)
            return QStringLiteral("%1: \"add\" needs \"repeat\".").arg(name);
        if (!std::isfinite(point.cycle_add))
            return QStringLiteral("%1: \"repeat\" \"add\" \"temperature\" must be a number.").arg(name);
        // The last pass raises the most (or lowers, with a negative increment).
        const int last = point.cycle_count - 1;
        // The increment is the same for every pass and the written temperature is already within
        // the limits, so the passes between need no check. At 100 °C with an `add` of 5 and 3
        // cycles, the last pass is at 110 °C and is allowed; a fourth cycle would reach 115 °C and
        // is refused.
        for (int j = static_cast<int>(i); j < point.cycle_end; ++j) {
            const double raised =
                program.temperatureInCycle(static_cast<std::size_t>(j), static_cast<int>(i), last);
            if (!SetpointProgram::temperatureInRange(raised))
                return QStringLiteral(
                           "%1: \"repeat\" \"add\" takes point %2 to %3 °C in cycle %4, outside "
                           "%5 to %6 °C.")
                    .arg(name)
                    .arg(j + 1)
                    .arg(raised)
                    .arg(last + 1)
                    .arg(SetpointProgram::MIN_TEMPERATURE)
                    .arg(SetpointProgram::MAX_TEMPERATURE);
        }
    }
    return {};
}

}  // namespace

// The other members keep their defaults, so the result is plain. It keeps the given order and is
// not checked; problem() has to be asked for that.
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

// The end counts too: mere steps that end with SwitchOff are not plain, so they must come in time
// order and are not sorted. An empty program that keeps its setpoint is plain.
bool SetpointProgram::isPlain() const {
    return end == End::KeepSetpoint &&
           std::all_of(points.begin(), points.end(), [](const Point &point) { return point.isPlain(); });
}

QString SetpointProgram::problem() const {
    const std::size_t count = points.size();
    for (std::size_t i = 0; i < count; ++i) {
        // The limits come before the early return for plain programs, which skips all the later
        // checks.
        if (QString limits = limitProblem(i, points[i].time, points[i].temperature); !limits.isEmpty())
            return limits;
    }
    if (isPlain())
        return {};

    if (end == End::GoToSetpoint && !temperatureInRange(end_setpoint))
        return QStringLiteral("%1: \"end\" \"setpoint\" must be a number from %2 to %3 °C.")
            .arg(pointText(count - 1))
            .arg(MIN_TEMPERATURE)
            .arg(MAX_TEMPERATURE);
    // Equal times are allowed here; a ramp or a cycle that would take no time is refused further
    // down.
    for (std::size_t i = 1; i < count; ++i) {
        if (points[i].time < points[i - 1].time)
            return QStringLiteral("%1: \"time\" is earlier than the point before it.").arg(pointText(i));
    }
    // These two hold the end and the opener of the latest cycle. An end point may open the next
    // cycle, as it is not played in the one it ends: after a cycle from index 0 to 2, an opener at
    // index 1 overlaps and one at index 2 does not.
    int cycleOpenUntil = -1;
    std::size_t cycleOwner = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Point &point = points[i];
        const bool last = i + 1 == count;
        // This test has to come before the next one, which reads points[i + 1].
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
    // The options wait until the cycles' ends and counts have been checked, since the check of
    // `add` walks up to `cycle_end` and uses the count.
    for (std::size_t i = 0; i < count; ++i) {
        if (QString options = optionProblem(*this, i); !options.isEmpty())
            return options;
    }
    // This comes last because the sum uses rates and cycles that the checks above have accepted.
    // Every point can lie within the year and the cycles still exceed it, as one day played 400
    // times does.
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
    // asPlayed() clears every rate, so the call does not come back here a second time.
    if (std::any_of(points.begin(), points.end(), [](const Point &point) { return point.rate.has_value(); }))
        return asPlayed().duration();
    double end = 0.0;
    // The latest time is taken, not the last point's, because plain steps may come in any order.
    for (const Point &point : points)
        end = std::max(end, point.time);
    // The written times hold one pass of each cycle, so only the further passes are added. With
    // points at 0, 60 and 120 s and a cycle from the first to the third played 3 times, the sum is
    // 120 + 2 * 120 = 360 s.
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point &point = points[i];
        if (point.cycle_end > static_cast<int>(i) && point.cycle_end < static_cast<int>(points.size()))
            end += (point.cycle_count - 1) * (points[point.cycle_end].time - point.time);
    }
    return end;
}

// From 20 to 50 °C at 5 °C/min takes 60 * 30 / 5 = 360 s, and cooling takes as long as warming.
// The last point has nothing to ramp to and gives no value, nor does a rate that is 0, negative or
// NaN.
std::optional<double> SetpointProgram::rateSeconds(std::size_t index) const {
    if (index + 1 >= points.size() || !points[index].rate || !(*points[index].rate > 0.0))
        return std::nullopt;
    return 60.0 * std::abs(points[index + 1].temperature - points[index].temperature) / *points[index].rate;
}

QStringList SetpointProgram::rateDisagreements() const {
    QStringList result;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const std::optional<double> seconds = rateSeconds(i);
        const double written = points[i + 1].time - points[i].time;
        if (!seconds || !(std::abs(*seconds - written) > RATE_TOLERANCE))
            continue;
        result << QStringLiteral(
                      "%1: \"rate\" %2 °C/min reaches point %3 after %4 s, not after the %5 s "
                      "its \"time\" gives; the rate is played.")
                      .arg(pointText(i))
                      .arg(*points[i].rate)
                      .arg(i + 2)
                      .arg(*seconds, 0, 'f', 1)
                      .arg(written, 0, 'f', 1);
    }
    return result;
}

SetpointProgram SetpointProgram::asPlayed() const {
    SetpointProgram played = *this;
    // The time by which the rates so far have moved the points, negative when they come earlier. A
    // point takes it before its own rate adds to it, since that rate moves only later points. With
    // times 0, 300 and 600 s and a first ramp whose rate needs 360 s, it becomes 60 and the times
    // 0, 360 and 660 s.
    double shift = 0.0;
    for (std::size_t i = 0; i < played.points.size(); ++i) {
        played.points[i].time += shift;
        // The gap is read from the points of this program, not from `played`, where this point has
        // already moved and the next one has not.
        if (const std::optional<double> seconds = rateSeconds(i))
            shift += *seconds - (points[i + 1].time - points[i].time);
        // Its time now says what the rate did: it ramps by time like any other.
        played.points[i].rate.reset();
    }
    return played;
}

// The first pass plays as written: 40 °C with an `add` of 2 gives 40, 42 and 44 °C in passes 0, 1
// and 2. An `opener` below 0 stands for no cycle.
double SetpointProgram::temperatureInCycle(std::size_t index, int opener, int pass) const {
    const double base = points[index].temperature;
    if (opener < 0 || pass <= 0)
        return base;
    return base + pass * points[static_cast<std::size_t>(opener)].cycle_add;
}

std::vector<SetpointProgram::Planned> SetpointProgram::plan(std::size_t limit) const {
    if (std::any_of(points.begin(), points.end(), [](const Point &point) { return point.rate.has_value(); }))
        return asPlayed().plan(limit);
    std::vector<Planned> result;
    const int count = static_cast<int>(points.size());
    double shift = 0.0;
    for (int i = 0; i < count && result.size() < limit;) {
        const Point &opener = points[static_cast<std::size_t>(i)];
        const int end = opener.cycle_end;
        const bool cycle =
            end > i && end < count && opener.cycle_count >= 1 && opener.cycle_count <= MAX_CYCLES;
        if (!cycle) {
            result.push_back({opener.time + shift, i, 0, opener.temperature});
            ++i;
            continue;
        }
        const double length = points[static_cast<std::size_t>(end)].time - opener.time;
        for (int pass = 0; pass < opener.cycle_count && result.size() < limit; ++pass) {
            // The end point is left out, as it begins what follows the last pass and may open a
            // cycle itself. Points at 0, 60 and 120 s with a cycle from the first to the third
            // played 3 times give 0, 60, 120, 180, 240 and 300 s; the third then comes at 360 s,
            // as in duration().
            for (int j = i; j < end && result.size() < limit; ++j)
                result.push_back({points[static_cast<std::size_t>(j)].time + shift + pass * length, j,
                                  pass + 1, temperatureInCycle(static_cast<std::size_t>(j), i, pass)});
        }
        // Later points' written times already include one pass, hence one less than the count.
        shift += (opener.cycle_count - 1) * length;
        i = end;
    }
    return result;
}
