#include "models/ProgramPlayer.h"

#include <QTest>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

Q_DECLARE_METATYPE(SetpointProgram)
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

QTEST_GUILESS_MAIN(TestProgramPlayer)
#include "tst_ProgramPlayer.moc"
