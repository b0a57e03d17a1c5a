#include "models/ProgramPlayer.h"

#include <QTest>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

Q_DECLARE_METATYPE(SetpointProgram)
Q_DECLARE_METATYPE(SetpointProgram::Point)
Q_DECLARE_METATYPE(std::vector<double>)

namespace {

using Point = SetpointProgram::Point;

struct Write {
    double elapsed;
    double value;
};

SetpointProgram program(std::vector<Point> points) {
    SetpointProgram result;
    result.points = std::move(points);
    return result;
}

// Steps the player every `tick` seconds of a simulated clock from `from` to `to`, with the stage's
// temperature given by `stage` (elapsed -> °C), and returns what it sent.
std::vector<Write> run(ProgramPlayer &player, double from, double to, double tick,
                       const std::function<double(double)> &stage) {
    std::vector<Write> writes;
    // Counted in ticks, so the simulated clock does not drift by rounding.
    const auto steps = static_cast<long>(std::llround((to - from) / tick));
    for (long i = 0; i <= steps; ++i) {
        const double elapsed = from + static_cast<double>(i) * tick;
        if (const auto value = player.step(elapsed, stage(elapsed)))
            writes.push_back({elapsed, *value});
    }
    return writes;
}

double anywhere(double) {
    return std::numeric_limits<double>::quiet_NaN();
}

// A plate that moves towards the last setpoint sent at no more than `rate` °C/s.
struct SlowPlate {
    double temperature;
    double rate;
    double setpoint;

    void advance(double dt) { temperature += std::clamp(setpoint - temperature, -rate * dt, rate * dt); }
};

// The least-squares slope of (t, y), °C per second.
double fittedSlope(const std::vector<std::pair<double, double>> &samples) {
    double n = 0, st = 0, sy = 0, stt = 0, sty = 0;
    for (const auto &[t, y] : samples) {
        n += 1;
        st += t;
        sy += y;
        stt += t * t;
        sty += t * y;
    }
    return (n * sty - st * sy) / (n * stt - st * st);
}

}  // namespace

class TestProgramPlayer : public QObject {
    Q_OBJECT

  private slots:
    void plainStepsTakeEveryDuePointAtOnce();
    void fastProgramKeepsItsTime();
    void rampFollowsTheLineAtMostOnceASecond_data();
    void rampFollowsTheLineAtMostOnceASecond();
    void rampNeverSendsOutOfRange();
    void holdWaitsForTheStageToArrive();
    void soakStopsTheClockWhileOutsideTheBand();
    void cyclesRepeatTheirPointsAndShiftTheRest();
    void pauseMidRampStopsClockAndWrites();
    void progressCountsRemainingTime();
    void seekGoesOnWithoutReplayingThePast_data();
    void seekGoesOnWithoutReplayingThePast();
    void rateRampEndsWhenTheRateGetsThere_data();
    void rateRampEndsWhenTheRateGetsThere();
    void holdbackStopsTheClockExactlyWhileLagging_data();
    void holdbackStopsTheClockExactlyWhileLagging();
    void stableHoldEndsWhenTheSampleHasSettled_data();
    void stableHoldEndsWhenTheSampleHasSettled();
    void holdBandAndTimeout_data();
    void holdBandAndTimeout();
    void cycleIncrementRaisesEachCycle();
};

void TestProgramPlayer::plainStepsTakeEveryDuePointAtOnce() {
    ProgramPlayer player(SetpointProgram::fromSetpoints({{0.0, 30.0}, {1.0, 31.0}, {2.0, 32.5}}));
    QCOMPARE(player.step(0.0, 25.0), std::optional<double>(30.0));
    QCOMPARE(player.step(0.5, 25.0), std::nullopt);
    QCOMPARE(player.step(0.99, 25.0), std::nullopt);
    QCOMPARE(player.remainingSetpoints().size(), std::size_t(2));
    // Overdue points are all taken in one step; only the last is sent.
    QCOMPARE(player.step(5.0, 25.0), std::optional<double>(32.5));
    QVERIFY(player.finished());
    QCOMPARE(player.step(9.0, 25.0), std::nullopt);
    QVERIFY(player.remainingSetpoints().empty());
}

// Points closer together than the steps come: the program ends on time and its "remaining" follows
// where it stands.
void TestProgramPlayer::fastProgramKeepsItsTime() {
    // 10,000 cycles of 30 °C then 31 °C, 5 ms each: 100 s.
    Point first{0.0, 30.0};
    first.cycle_end = 2;
    first.cycle_count = 10000;
    ProgramPlayer player(program({first, Point{0.005, 31.0}, Point{0.01, 30.0}}));
    constexpr double TICK = 0.016;
    double endedAt = -1.0;
    for (long i = 0; i < 20000 && endedAt < 0.0; ++i) {
        const double elapsed = static_cast<double>(i) * TICK;
        player.step(elapsed, 30.0);
        const ProgramPlayer::Progress progress = player.progress();
        if (progress.finished) {
            endedAt = elapsed;
            QCOMPARE(progress.remaining, 0.0);
            break;
        }
        const QString where = QStringLiteral("remaining %1 at %2").arg(progress.remaining).arg(elapsed);
        // Never less than what lies beyond the next point still to come.
        const auto upcoming = player.remainingSetpoints(1);
        QVERIFY2(!upcoming.empty() && progress.remaining >= 100.0 - upcoming.front().first - 1e-6,
                 qPrintable(where));
        QVERIFY2(std::abs(progress.remaining - std::max(0.0, 100.0 - elapsed)) <= 0.011, qPrintable(where));
    }
    // Within a step of its end (the cycles' times add up with rounding).
    QVERIFY2(endedAt >= 100.0 - 1e-6 && endedAt < 100.0 + 2 * TICK, qPrintable(QString::number(endedAt)));
}

void TestProgramPlayer::rampFollowsTheLineAtMostOnceASecond_data() {
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("tick");
    QTest::addColumn<int>("minWrites");
    QTest::addColumn<int>("maxWrites");

    // Fast ramp: limited by the one-second spacing.
    QTest::newRow("2 C/min, 10 Hz loop") << 25.0 << 35.0 << 300.0 << 0.1 << 290 << 302;
    QTest::newRow("cooling, 7 Hz loop") << 60.0 << 20.0 << 120.0 << 0.14 << 100 << 122;
    // Slow ramp: limited by the 0.01 °C step; 0.05 °C in ten minutes is five moves and the end.
    QTest::newRow("0.05 C in 10 min") << 25.0 << 25.05 << 600.0 << 0.1 << 5 << 7;
    // A flat "ramp" sends its start and its end only.
    QTest::newRow("flat") << 30.0 << 30.0 << 100.0 << 0.1 << 2 << 2;
}

void TestProgramPlayer::rampFollowsTheLineAtMostOnceASecond() {
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(double, seconds);
    QFETCH(double, tick);
    QFETCH(int, minWrites);
    QFETCH(int, maxWrites);

    ProgramPlayer player(program({Point{0.0, from, true}, Point{seconds, to}}));
    const std::vector<Write> writes = run(player, 0.0, seconds + 5.0, tick, anywhere);
    QVERIFY2(int(writes.size()) >= minWrites && int(writes.size()) <= maxWrites,
             qPrintable(QString::number(writes.size())));
    QCOMPARE(writes.front().value, from);
    QCOMPARE(writes.back().value, to);
    QVERIFY(player.finished());
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const Write &write = writes[i];
        const double planned = from + (to - from) * std::clamp(write.elapsed / seconds, 0.0, 1.0);
        QVERIFY2(std::abs(write.value - planned) < 1e-9, qPrintable(QString::number(write.elapsed)));
        if (i == 0 || i + 1 == writes.size())
            continue;  // the points themselves are sent at their time
        QVERIFY(write.elapsed - writes[i - 1].elapsed >= ProgramPlayer::MIN_WRITE_INTERVAL - 1e-9);
        QVERIFY(std::abs(write.value - writes[i - 1].value) >= ProgramPlayer::MIN_RAMP_CHANGE - 1e-12);
    }
}

void TestProgramPlayer::rampNeverSendsOutOfRange() {
    // Reached only through the programming interface: the file and the editor keep points in range.
    ProgramPlayer player(program({Point{0.0, 100.0, true}, Point{20.0, 130.0}, Point{30.0, 50.0}}));
    const std::vector<Write> writes = run(player, 0.0, 40.0, 0.25, anywhere);
    QVERIFY(!writes.empty());
    for (const Write &write : writes)
        QVERIFY2(write.value <= ProgramPlayer::MAX_SETPOINT, qPrintable(QString::number(write.value)));
    QCOMPARE(writes.back().value, 50.0);
}

void TestProgramPlayer::holdWaitsForTheStageToArrive() {
    // Heats from 25 °C at 0.5 °C/s and stays at 40 °C: within the 0.5 °C margin from 29 s.
    const auto stage = [](double t) { return std::min(40.0, 25.0 + 0.5 * t); };
    ProgramPlayer player(program({Point{0.0, 40.0, false, true}, Point{60.0, 20.0}}), 0.5);
    std::vector<Write> writes = run(player, 0.0, 28.9, 0.1, stage);
    QCOMPARE(writes.size(), std::size_t(1));
    QVERIFY(player.progress().waiting);
    writes = run(player, 29.0, 88.8, 0.1, stage);
    QVERIFY(writes.empty());
    QVERIFY(!player.progress().waiting);
    writes = run(player, 88.9, 89.3, 0.1, stage);
    QCOMPARE(writes.size(), std::size_t(1));
    QCOMPARE(writes.front().value, 20.0);
    QVERIFY(writes.front().elapsed >= 88.95 && writes.front().elapsed <= 89.15);
    QVERIFY(player.finished());
}

void TestProgramPlayer::soakStopsTheClockWhileOutsideTheBand() {
    // Already there at the start; leaves the band from 20 s to 30 s.
    const auto stage = [](double t) { return t >= 20.0 && t < 30.0 ? 37.0 : 35.2; };
    ProgramPlayer player(program({Point{0.0, 35.0, false, true}, Point{60.0, 25.0}}), 0.5);
    std::vector<Write> writes = run(player, 0.0, 69.8, 0.1, stage);
    QCOMPARE(writes.size(), std::size_t(1));
    writes = run(player, 69.9, 70.3, 0.1, stage);
    QCOMPARE(writes.size(), std::size_t(1));
    QCOMPARE(writes.front().value, 25.0);
}

void TestProgramPlayer::cyclesRepeatTheirPointsAndShiftTheRest() {
    // Three times 20 °C then 30 °C, ten seconds each, then 25 °C.
    Point first{0.0, 20.0};
    first.cycle_end = 2;
    first.cycle_count = 3;
    ProgramPlayer player(program({first, Point{10.0, 30.0}, Point{20.0, 25.0}}));
    const std::vector<std::pair<double, double>> plan{{0.0, 20.0},  {10.0, 30.0}, {20.0, 20.0}, {30.0, 30.0},
                                                      {40.0, 20.0}, {50.0, 30.0}, {60.0, 25.0}};
    QCOMPARE(player.remainingSetpoints(), plan);
    QCOMPARE(player.progress().remaining, 60.0);

    const std::vector<Write> writes = run(player, 0.0, 70.0, 0.5, anywhere);
    QCOMPARE(writes.size(), plan.size());
    for (std::size_t i = 0; i < plan.size(); ++i) {
        QCOMPARE(writes[i].elapsed, plan[i].first);
        QCOMPARE(writes[i].value, plan[i].second);
    }
    QVERIFY(player.finished());
    QCOMPARE(player.progress().cycle, 0);
}

void TestProgramPlayer::pauseMidRampStopsClockAndWrites() {
    ProgramPlayer player(program({Point{0.0, 20.0, true}, Point{100.0, 30.0}}));
    std::vector<Write> writes = run(player, 0.0, 50.0, 0.5, anywhere);
    QCOMPARE(writes.back().value, 25.0);
    player.setPaused(true);
    writes = run(player, 50.5, 80.0, 0.5, anywhere);
    QVERIFY(writes.empty());
    QCOMPARE(player.programTime(), 50.0);
    player.setPaused(false);
    writes = run(player, 80.5, 81.0, 0.5, anywhere);
    QCOMPARE(writes.size(), std::size_t(1));
    QVERIFY(std::abs(writes.front().value - 25.05) < 1e-9);
    // The end comes 30 s late, the length of the pause.
    writes = run(player, 81.5, 129.5, 0.5, anywhere);
    QVERIFY(writes.back().value < 30.0);
    QVERIFY(!player.finished());
    writes = run(player, 130.0, 130.0, 0.5, anywhere);
    QCOMPARE(writes.size(), std::size_t(1));
    QVERIFY(player.finished());
}

void TestProgramPlayer::progressCountsRemainingTime() {
    Point first{0.0, 20.0, false};
    first.cycle_end = 2;
    first.cycle_count = 10;
    ProgramPlayer player(program({first, Point{30.0, 40.0, true}, Point{60.0, 20.0}, Point{100.0, 25.0}}));
    // Nine more cycles of 60 s after the plan's last point at 100 s.
    QCOMPARE(player.progress().remaining, 640.0);
    run(player, 0.0, 95.0, 1.0, anywhere);
    const ProgramPlayer::Progress progress = player.progress();
    QCOMPARE(progress.point, 1);
    QCOMPARE(progress.cycle, 2);
    QCOMPARE(progress.cycles, 10);
    QCOMPARE(progress.elapsed, 95.0);
    QCOMPARE(progress.remaining, 545.0);
    QVERIFY(!progress.finished);
}

// A program resumed after a crash: the points before the position are not sent again, the stage is
// given the value it should have there, and the program goes on on the resumed clock.
void TestProgramPlayer::seekGoesOnWithoutReplayingThePast_data() {
    QTest::addColumn<SetpointProgram>("played");
    QTest::addColumn<double>("position");
    QTest::addColumn<bool>("waiting");
    QTest::addColumn<double>("stage");              // °C the stage reads throughout
    QTest::addColumn<std::vector<double>>("sent");  // values sent during the 30 s after resuming
    QTest::addColumn<int>("cycle");                 // cycle played 30 s after resuming

    QTest::newRow("steps: the current point, then the next at its time")
        << program({{0, 20}, {100, 30}, {110, 40}, {200, 50}}) << 105.0 << false << 30.0
        << std::vector<double>{30, 40} << 0;
    QTest::newRow("before the first point: nothing until it comes")
        << program({{50, 20}, {60, 30}}) << 40.0 << false << 20.0 << std::vector<double>{20, 30} << 0;
    QTest::newRow("ramp: the line's value there, then on along it")
        << program({{0, 20, true}, {100, 30}}) << 50.0 << false << 25.0
        << std::vector<double>{25, 25.1, 25.2, 25.3} << 0;
    QTest::newRow("hold waiting: the point again, and the clock waits for the stage")
        << program({{0, 20}, {10, 40, false, true}, {20, 50}}) << 10.0 << true << 25.0
        << std::vector<double>{40} << 0;
    QTest::newRow("ramp and hold waiting: the ramp's start, and the clock waits for the stage")
        << program({{0, 20}, {10, 40, true, true}, {60, 50}}) << 10.0 << true << 25.0
        << std::vector<double>{40} << 0;
    QTest::newRow("at the last point: it is sent")
        << program({{0, 20}, {10, 30}}) << 10.0 << false << 25.0 << std::vector<double>{30} << 0;
    QTest::newRow("past the last point: it is sent")
        << program({{0, 20}, {10, 30}}) << 50.0 << false << 25.0 << std::vector<double>{30} << 0;
    QTest::newRow("hold passed, stage in its band: on to the next point")
        << program({{0, 20}, {10, 40, false, true}, {20, 50}}) << 15.0 << false << 40.0
        << std::vector<double>{40, 50} << 0;
    SetpointProgram cycled = program({{0, 20}, {10, 30}, {20, 40}});
    cycled.points[0].cycle_end = 2;
    cycled.points[0].cycle_count = 5;
    // Passes of 20 s: resumed in the third, on into the fourth.
    QTest::newRow("cycles: into the third pass")
        << cycled << 45.0 << false << 25.0 << std::vector<double>{20, 30, 20} << 4;
}

void TestProgramPlayer::seekGoesOnWithoutReplayingThePast() {
    QFETCH(SetpointProgram, played);
    QFETCH(double, position);
    QFETCH(bool, waiting);
    QFETCH(double, stage);
    QFETCH(std::vector<double>, sent);
    QFETCH(int, cycle);

    ProgramPlayer player(played, 0.5);
    player.seek(position, waiting);
    // Not over before the point it stands at has been sent.
    QVERIFY(!player.finished());
    const std::vector<Write> writes =
        run(player, position, position + 30.0, 0.25, [stage](double) { return stage; });
    std::vector<double> values;
    for (const Write &write : writes)
        values.push_back(std::round(write.value * 10.0) / 10.0);
    values.resize(std::min(values.size(), sent.size()));
    QCOMPARE(values, sent);
    QVERIFY(!writes.empty());
    // The stage is given its value at once.
    if (played.points.front().time <= position)
        QCOMPARE(writes.front().elapsed, position);
    if (cycle > 0)
        QCOMPARE(player.progress().cycle, cycle);
    if (waiting) {
        QVERIFY(player.progress().waiting);
        QCOMPARE(writes.size(), std::size_t(1));
    }
}

void TestProgramPlayer::rateRampEndsWhenTheRateGetsThere_data() {
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("rate");         // °C/min
    QTest::addColumn<double>("writtenTime");  // the next point's "time" in the file
    QTest::addColumn<double>("expectedEnd");  // s

    // The rate wins over the time written: an hour, not the half written.
    QTest::newRow("heating, an hour") << 25.0 << 85.0 << 1.0 << 1800.0 << 3600.0;
    QTest::newRow("cooling, an hour") << 60.0 << 30.0 << 0.5 << 3600.0 << 3600.0;
    QTest::newRow("time written later than the rate") << 25.0 << 45.0 << 2.0 << 900.0 << 600.0;
    QTest::newRow("a third of a degree a minute") << 20.0 << 40.0 << 1.0 / 3.0 << 3600.0 << 3600.0;
}

void TestProgramPlayer::rateRampEndsWhenTheRateGetsThere() {
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(double, rate);
    QFETCH(double, writtenTime);
    QFETCH(double, expectedEnd);

    Point ramp{0.0, from, true};
    ramp.rate = rate;
    // A point after the ramp moves with it.
    ProgramPlayer player(program({ramp, Point{writtenTime, to}, Point{writtenTime + 60.0, 20.0}}));
    QCOMPARE(player.progress().remaining, expectedEnd + 60.0);
    const std::vector<Write> writes = run(player, 0.0, expectedEnd + 120.0, 0.1, anywhere);
    const auto reached =
        std::find_if(writes.begin(), writes.end(), [to](const Write &w) { return w.value == to; });
    QVERIFY(reached != writes.end());
    QVERIFY2(std::abs(reached->elapsed - expectedEnd) <= 1.0, qPrintable(QString::number(reached->elapsed)));
    // Along the way the value is the rate's line.
    for (auto write = writes.begin(); write != reached; ++write) {
        const double expected = from + std::copysign(rate / 60.0 * write->elapsed, to - from);
        QVERIFY2(std::abs(write->value - expected) < 1e-6, qPrintable(QString::number(write->elapsed)));
    }
    QCOMPARE(writes.back().value, 20.0);
    QVERIFY(std::abs(writes.back().elapsed - (expectedEnd + 60.0)) <= 0.1 + 1e-9);
}

void TestProgramPlayer::holdbackStopsTheClockExactlyWhileLagging_data() {
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("plateRate");  // °C/s the plate manages
    QTest::addColumn<double>("band");
    QTest::addColumn<bool>("lags");

    // The ramp asks for 2 °C/min (0.033 °C/s).
    QTest::newRow("plate slower than the ramp, heating") << 25.0 << 45.0 << 0.02 << 0.5 << true;
    QTest::newRow("plate slower than the ramp, cooling") << 45.0 << 25.0 << 0.025 << 0.3 << true;
    QTest::newRow("plate keeps up: the clock never stops") << 25.0 << 45.0 << 0.5 << 0.5 << false;
}

void TestProgramPlayer::holdbackStopsTheClockExactlyWhileLagging() {
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(double, plateRate);
    QFETCH(double, band);
    QFETCH(bool, lags);

    Point ramp{0.0, from, true};
    ramp.holdback = band;
    ProgramPlayer player(program({ramp, Point{600.0, to}}));
    SlowPlate plate{from, plateRate, from};
    constexpr double TICK = 0.1;
    int stoppedSteps = 0;
    bool reportedWaiting = false;
    for (long i = 0; i < 40000 && !player.finished(); ++i) {
        const double elapsed = static_cast<double>(i) * TICK;
        const double before = player.programTime();
        const double lag =
            std::abs(plate.temperature - (from + (to - from) * std::clamp(before / 600.0, 0.0, 1.0)));
        if (const auto value = player.step(elapsed, plate.temperature))
            plate.setpoint = *value;
        const double advanced = player.programTime() - before;
        const QString where = QStringLiteral("at %1 s, lag %2").arg(elapsed).arg(lag);
        if (i > 0 && lag > band) {
            QVERIFY2(advanced == 0.0, qPrintable(where));
            ++stoppedSteps;
            QVERIFY2(player.progress().waiting && player.progress().wait == ProgramPlayer::Wait::Holdback,
                     qPrintable(where));
            reportedWaiting = true;
        } else if (i > 0) {
            QVERIFY2(std::abs(advanced - TICK) < 1e-9, qPrintable(where));
        }
        plate.advance(TICK);
    }
    QVERIFY(player.finished());
    QCOMPARE(reportedWaiting, lags);
    QCOMPARE(stoppedSteps > 0, lags);
    // The clock stood still for exactly the steps that lagged: the end comes that much later.
    QVERIFY(std::abs(player.progress().held - stoppedSteps * TICK) < 1e-6);
    if (lags)  // the ramp then runs at the plate's pace
        QVERIFY(player.progress().elapsed > std::abs(to - from) / plateRate * 0.95);
}

void TestProgramPlayer::stableHoldEndsWhenTheSampleHasSettled_data() {
    QTest::addColumn<double>("tau");    // s, the plate's settling time constant
    QTest::addColumn<double>("noise");  // °C, standard deviation of the readings
    QTest::addColumn<double>("within");
    QTest::addColumn<double>("drift");  // °C/min
    QTest::addColumn<double>("duration");
    QTest::addColumn<unsigned>("seed");

    // The band decides: the plate is flat long before it is within 0.1 °C.
    QTest::newRow("band decides") << 40.0 << 0.01 << 0.1 << 1.0 << 30.0 << 1u;
    // The slope decides: within 1 °C early, but still creeping in.
    QTest::newRow("slope decides") << 120.0 << 0.02 << 1.0 << 0.05 << 60.0 << 2u;
    QTest::newRow("noisy, both") << 60.0 << 0.05 << 0.3 << 0.1 << 45.0 << 3u;
}

void TestProgramPlayer::stableHoldEndsWhenTheSampleHasSettled() {
    QFETCH(double, tau);
    QFETCH(double, noise);
    QFETCH(double, within);
    QFETCH(double, drift);
    QFETCH(double, duration);
    QFETCH(unsigned, seed);

    Point hold{0.0, 35.0, false, true};
    hold.stable = SetpointProgram::Stable{within, drift, duration};
    ProgramPlayer player(program({hold, Point{10.0, 25.0}}));
    std::mt19937 random(seed);
    std::normal_distribution<double> jitter(0.0, noise);
    constexpr double TICK = 0.1;
    // What the player saw, to find by brute force when the condition first held.
    std::vector<std::pair<double, double>> readings;
    double conditionAt = -1.0;
    double releasedAt = -1.0;
    double nextSentAt = -1.0;
    for (long i = 0; i < 100000 && nextSentAt < 0.0; ++i) {
        const double elapsed = static_cast<double>(i) * TICK;
        const double reading = 35.0 - 10.0 * std::exp(-elapsed / tau) + jitter(random);
        readings.emplace_back(elapsed, reading);
        const bool wasWaiting = i == 0 || player.progress().waiting;
        if (const auto value = player.step(elapsed, reading); value && *value == 25.0)
            nextSentAt = elapsed;
        if (conditionAt < 0.0) {
            // Within the band since at least `duration` ago, and the fit over that time flat enough.
            std::size_t first = readings.size();
            while (first > 0 && std::abs(readings[first - 1].second - 35.0) <= within)
                --first;
            if (first < readings.size() && elapsed - readings[first].first >= duration) {
                std::vector<std::pair<double, double>> window;
                for (std::size_t k = first; k < readings.size(); ++k)
                    if (readings[k].first >= elapsed - duration - 1e-9)
                        window.push_back(readings[k]);
                if (std::abs(fittedSlope(window)) * 60.0 < drift)
                    conditionAt = elapsed;
            }
        }
        if (wasWaiting && !player.progress().waiting) {
            releasedAt = elapsed;
            QVERIFY2(conditionAt >= 0.0,
                     qPrintable(QStringLiteral("released at %1 s, before the condition").arg(elapsed)));
        }
        if (player.progress().waiting) {
            const ProgramPlayer::Progress progress = player.progress();
            QCOMPARE(progress.wait, ProgramPlayer::Wait::Stable);
            QVERIFY(progress.stableRemaining >= 0.0 && progress.stableRemaining <= duration);
        }
    }
    QVERIFY(conditionAt > duration);
    QVERIFY2(releasedAt >= conditionAt && releasedAt - conditionAt <= 2.0,
             qPrintable(QStringLiteral("condition %1 s, released %2 s").arg(conditionAt).arg(releasedAt)));
    // The clock went on from there: the next point ten seconds later.
    QVERIFY(std::abs(nextSentAt - releasedAt - 10.0) <= TICK + 1e-9);
}

void TestProgramPlayer::holdBandAndTimeout_data() {
    QTest::addColumn<Point>("hold");
    QTest::addColumn<double>("stage");   // °C, constant
    QTest::addColumn<double>("nextAt");  // s the next point is sent, -1 for never
    QTest::addColumn<bool>("aborted");

    Point wide{0.0, 40.0, false, true};
    wide.band = 2.0;
    QTest::newRow("own band: there at once") << wide << 38.5 << 10.0 << false;
    Point narrow{0.0, 40.0, false, true};
    narrow.band = 0.1;
    narrow.timeout = 30.0;
    QTest::newRow("own band narrower than the margin: waits, times out, goes on")
        << narrow << 40.3 << 40.0 << false;
    Point goesOn{0.0, 40.0, false, true};
    goesOn.timeout = 30.0;
    QTest::newRow("never there, continue") << goesOn << 25.0 << 40.0 << false;
    Point aborts = goesOn;
    aborts.timeout_aborts = true;
    QTest::newRow("never there, abort") << aborts << 25.0 << -1.0 << true;
    Point stable{0.0, 40.0, false, true};
    stable.stable = SetpointProgram::Stable{0.5, 0.1, 20.0};
    stable.timeout = 15.0;
    QTest::newRow("stable, times out before its time") << stable << 40.0 << 25.0 << false;
}

void TestProgramPlayer::holdBandAndTimeout() {
    QFETCH(Point, hold);
    QFETCH(double, stage);
    QFETCH(double, nextAt);
    QFETCH(bool, aborted);

    ProgramPlayer player(program({hold, Point{10.0, 20.0}}), 0.5);
    const std::vector<Write> writes = run(player, 0.0, 100.0, 0.25, [stage](double) { return stage; });
    QCOMPARE(writes.front().value, 40.0);
    QCOMPARE(player.aborted(), aborted);
    QCOMPARE(player.progress().aborted, aborted);
    QVERIFY(player.finished());
    if (nextAt < 0.0) {
        QCOMPARE(writes.size(), std::size_t(1));
        return;
    }
    QCOMPARE(writes.size(), std::size_t(2));
    QCOMPARE(writes.back().value, 20.0);
    QVERIFY2(std::abs(writes.back().elapsed - nextAt) <= 0.25 + 1e-9,
             qPrintable(QString::number(writes.back().elapsed)));
}

void TestProgramPlayer::cycleIncrementRaisesEachCycle() {
    // Three cycles of a step and a ramp back down, each 5 °C above the one before, then 25 °C.
    Point first{0.0, 30.0};
    first.cycle_end = 3;
    first.cycle_count = 3;
    first.cycle_add = 5.0;
    ProgramPlayer player(program({first, Point{10.0, 40.0, true}, Point{20.0, 35.0}, Point{30.0, 25.0}}));
    const std::vector<std::pair<double, double>> plan{{0.0, 30.0},  {10.0, 40.0}, {20.0, 35.0}, {30.0, 35.0},
                                                      {40.0, 45.0}, {50.0, 40.0}, {60.0, 40.0}, {70.0, 50.0},
                                                      {80.0, 45.0}, {90.0, 25.0}};
    QCOMPARE(player.remainingSetpoints(), plan);
    const std::vector<Write> writes = run(player, 0.0, 95.0, 0.5, anywhere);
    for (const auto &[time, temperature] : plan) {
        const auto sent = std::find_if(writes.begin(), writes.end(),
                                       [time = time](const Write &w) { return w.elapsed == time; });
        QVERIFY2(sent != writes.end() && sent->value == temperature, qPrintable(QString::number(time)));
    }
    // In the third cycle the ramp runs from 50 to 45 °C.
    const auto midRamp =
        std::find_if(writes.begin(), writes.end(), [](const Write &w) { return w.elapsed == 75.0; });
    QVERIFY(midRamp != writes.end());
    QVERIFY(std::abs(midRamp->value - 47.5) < 1e-9);
}

QTEST_GUILESS_MAIN(TestProgramPlayer)
#include "tst_ProgramPlayer.moc"
