// Programs with ramps and holds played by the real control loop against the simulated stage.

#include "Foundation/ErrorKinds.h"
#include "StageSim/StageSimulator.h"
#include "models/ControlSignals.h"
#include "models/ControlThread.h"
#include "models/hardware_models/PeltierStage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using Point = SetpointProgram::Point;

// The time is taken when the signal reaches the test, so it includes the delay of the event queue.
struct Timed {
    double at;  // s since the program was handed over
    double value;
};

}  // namespace

class TestControlThreadProgram : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rampIsWrittenOnceASecondAlongTheLine();
    void finishMidRampStopsTheWrites();
    void holdWaitsForTheStage();
    void programWithAProblemIsRefused();
    void faultPausesTheProgram();
    void stopIsSeenOnlyOnceStopHasDoneItsWork();
    void rateRampEndsWhenTheRateSays();
    void holdbackWaitsForASlowPlate_data();
    void holdbackWaitsForASlowPlate();
    void stableHoldEndsOnceTheNoisyPlateSettles();
    void endActionAfterTheLastPointOrATimeOut_data();
    void endActionAfterTheLastPointOrATimeOut();

  private:
    void start(double timeScale = 1.0, double heatRate = 1.0, double noise = 0.0);
    // Times the loop's programs on a clock running `scale` times as fast as the wall clock, as
    // the simulated plate does; programSeconds() reads it.
    void scaleProgramClock(double scale);
    double programSeconds() const;
    QStringList setpointCommands() const;

    StageSimulator m_sim;
    QThreadPool m_pool;
    std::shared_ptr<PeltierStage> m_stage;
    std::unique_ptr<ControlThread> m_loop;
    QElapsedTimer m_clock;
    std::vector<Timed> m_setpoints;
    std::vector<Timed> m_temperatures;
    int m_finished = 0;
    double m_scale = 1.0;
    double m_origin = 0.0;
};

void TestControlThreadProgram::initTestCase() {
    QLoggingCategory::setFilterRules(QStringLiteral("src.*.debug=false"));
}

void TestControlThreadProgram::init() {
    m_setpoints.clear();
    m_temperatures.clear();
    m_finished = 0;
    m_scale = 1.0;
}

void TestControlThreadProgram::scaleProgramClock(double scale) {
    m_scale = scale;
    m_origin = ControlThread::wallClockSeconds();
    m_loop->setProgramClock(
        [scale, origin = m_origin] { return origin + scale * (ControlThread::wallClockSeconds() - origin); });
}

double TestControlThreadProgram::programSeconds() const {
    return m_origin + m_scale * (ControlThread::wallClockSeconds() - m_origin);
}

void TestControlThreadProgram::start(double timeScale, double heatRate, double noise) {
    StageSimulator::Options options;
    options.responseLatencyMs = 0.5;
    options.seed = 5;
    options.timeScale = timeScale;
    options.noise = noise;
    options.heatRate = heatRate;
    QVERIFY2(m_sim.start(options), qPrintable(m_sim.errorString()));
    m_stage = std::make_shared<PeltierStage>(m_sim.portPath());
    m_loop = std::make_unique<ControlThread>(m_stage);
    ControlSignals *signalSet = m_loop->controlSignals();
    connect(signalSet, &ControlSignals::setpoint, this, [this](double v) {
        m_setpoints.push_back({m_clock.nsecsElapsed() / 1e9, v});
    });
    connect(signalSet, &ControlSignals::temperature, this, [this](double v) {
        m_temperatures.push_back({m_clock.nsecsElapsed() / 1e9, v});
    });
    connect(signalSet, &ControlSignals::setpoints_finished, this, [this] { ++m_finished; });
    m_pool.start(m_loop.get());
    QTRY_VERIFY_WITH_TIMEOUT(!m_temperatures.empty(), 10000);
    // The stage's own setpoint, reported at the start, is not the program's.
    m_setpoints.clear();
}

// Runs after failed tests too, and m_loop can still be empty then. The order matters: the loop is
// told to stop, the pool is waited for, and only then are the loop, the stage and finally the
// simulator taken down, each after its user.
void TestControlThreadProgram::cleanup() {
    if (m_loop)
        m_loop->setStop();
    m_pool.waitForDone();
    // What the loop posted before it ended belongs to this test, not the next.
    QCoreApplication::sendPostedEvents();
    m_loop.reset();
    m_stage.reset();
    m_sim.stop();
}

// Keeps commands that set a value and drops the "<setpoint ?" form, which the [^?] shuts out.
QStringList TestControlThreadProgram::setpointCommands() const {
    return m_sim.receivedCommands().filter(QRegularExpression(QStringLiteral("^<setpoint [^?]")));
}

void TestControlThreadProgram::rampIsWrittenOnceASecondAlongTheLine() {
    start();
    SetpointProgram program;
    // Rises from 20 to 23 in three seconds, one degree a second, so a value's distance from 20 is
    // also its time.
    program.points = {Point{0.0, 20.0, true}, Point{3.0, 23.0}};
    // Started right before the program, so recorded times can be read as program times.
    m_clock.start();
    m_loop->playProgram(program, ControlThread::wallClockSeconds());
    QTRY_COMPARE_WITH_TIMEOUT(m_finished, 1, 10000);

    // Start, about one value a second along the line, and the end point.
    QVERIFY2(m_setpoints.size() >= 4 && m_setpoints.size() <= 5,
             qPrintable(QString::number(m_setpoints.size())));
    QCOMPARE(m_setpoints.front().value, 20.0);
    QCOMPARE(m_setpoints.back().value, 23.0);
    for (std::size_t i = 1; i < m_setpoints.size(); ++i) {
        QVERIFY(m_setpoints[i].value > m_setpoints[i - 1].value);
        // Arrival times carry the queue's delay; the loop's own spacing is at least a second.
        QVERIFY2(m_setpoints[i].at - m_setpoints[i - 1].at > 0.8,
                 qPrintable(QString::number(m_setpoints[i].at)));
        // At 2.05 s the line stands at 22.05. min() stops it at 23 for an end point that arrives
        // late. At one degree a second the limit of 0.2 allows about 0.2 s of delay.
        const double planned = 20.0 + std::min(m_setpoints[i].at, 3.0);
        QVERIFY(std::abs(m_setpoints[i].value - planned) < 0.2);
    }
    // Each reported setpoint must have reached the stage as one command. The wait covers commands
    // still on their way.
    QTRY_COMPARE_WITH_TIMEOUT(setpointCommands().size(), qsizetype(m_setpoints.size()), 5000);
    QCOMPARE(m_sim.state().setpoint, 23.0);
}

void TestControlThreadProgram::finishMidRampStopsTheWrites() {
    start();
    SetpointProgram program;
    program.points = {Point{0.0, 20.0, true}, Point{60.0, 80.0}};
    m_clock.start();
    m_loop->playProgram(program, ControlThread::wallClockSeconds());
    QTRY_VERIFY_WITH_TIMEOUT(m_setpoints.size() >= 2, 10000);
    m_loop->finishSetpoints();
    // Checked without waiting: the finished signal must have arrived by the time finishSetpoints()
    // returns.
    QCOMPARE(m_finished, 1);
    QVERIFY(!m_loop->programProgress());
    QTRY_COMPARE_WITH_TIMEOUT(setpointCommands().size(), qsizetype(m_setpoints.size()), 5000);
    const double last = m_sim.state().setpoint;
    // Above 20 shows that the ramp had begun; below 25 shows that it was cut off long before its
    // end at 80.
    QVERIFY(last > 20.0 && last < 25.0);
    // Longer than the second between two writes, so a ramp that was still playing would be
    // noticed.
    QTest::qWait(1500);
    QCOMPARE(setpointCommands().size(), qsizetype(m_setpoints.size()));
    QCOMPARE(m_sim.state().setpoint, last);  // the stage keeps the last value
}

void TestControlThreadProgram::holdWaitsForTheStage() {
    // A fast plate, so it arrives within seconds.
    start(6.0);
    // Ten degrees below the first point, so the hold has something to wait for.
    m_sim.setTemperature(25.0);
    m_loop->setMargin(0.5);
    m_loop->setEnable(true);
    SetpointProgram program;
    program.points = {Point{0.0, 35.0, false, true}, Point{1.0, 25.0}};
    m_clock.start();
    m_loop->playProgram(program, ControlThread::wallClockSeconds());
    // The progress is tested before it is read, as it can be empty. Seeing the waiting state shows
    // that the hold really took place.
    QTRY_VERIFY_WITH_TIMEOUT(m_loop->programProgress() && m_loop->programProgress()->waiting, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(m_finished, 1, 30000);

    // One setpoint per point: nothing is written again during the wait.
    QCOMPARE(m_setpoints.size(), std::size_t(2));
    QCOMPARE(m_setpoints[1].value, 25.0);
    // The second point came a second (the point's time) after the plate first read within the
    // margin of 35 °C, not a second after the start.
    const auto arrived = std::find_if(m_temperatures.begin(), m_temperatures.end(), [this](const Timed &t) {
        // Finds the first reading from 34.5 to 35.5 that came after the first setpoint.
        return t.at > m_setpoints[0].at && std::abs(t.value - 35.0) <= 0.5;
    });
    QVERIFY(arrived != m_temperatures.end());
    // The plate must need more than the second between the points; otherwise a program that
    // ignored the hold could pass the next check.
    QVERIFY2(arrived->at > 1.2, qPrintable(QString::number(arrived->at)));
    // 0.9 instead of 1.0 leaves room for delays in delivering the two signals.
    QVERIFY2(m_setpoints[1].at >= arrived->at + 0.9, qPrintable(QString::number(m_setpoints[1].at)));
}

void TestControlThreadProgram::programWithAProblemIsRefused() {
    start();
    SetpointProgram program;
    // The last point asks for a hold although no point follows it.
    program.points = {Point{0.0, 20.0}, Point{60.0, 30.0, false, true}};
    QVERIFY_THROWS_EXCEPTION(InvalidArgumentError,
                             m_loop->playProgram(program, ControlThread::wallClockSeconds()));
    // The refused program must leave no start time behind.
    QVERIFY(!m_loop->playStartTime());
}

// Once the loop sees the stop flag it may end, and a receiver of its end may delete it: setStop()
// must have finished with the loop by then. The program clock runs under the schedule lock that
// setStop() needs, so a clock that holds on shows whether the flag is out before setStop() is done.
void TestControlThreadProgram::stopIsSeenOnlyOnceStopHasDoneItsWork() {
    start();
    struct Probe {
        std::atomic<bool> armed{false};
        std::atomic<bool> holding{false};
        std::atomic<bool> stopSeen{false};
    };
    auto probe = std::make_shared<Probe>();
    ControlThread *loop = m_loop.get();
    m_loop->setProgramClock([probe, loop] {
        if (probe->armed.exchange(false)) {
            probe->holding = true;
            QElapsedTimer held;
            held.start();
            while (held.elapsed() < 1000 && !probe->stopSeen) {
                probe->stopSeen = loop->isStopSet();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return ControlThread::wallClockSeconds();
    });
    SetpointProgram program;
    program.points = {Point{0.0, 20.0}, Point{3600.0, 30.0}};
    m_loop->playProgram(program, ControlThread::wallClockSeconds());
    QTRY_VERIFY_WITH_TIMEOUT(!m_setpoints.empty(), 10000);
    probe->armed = true;
    QTRY_VERIFY_WITH_TIMEOUT(probe->holding, 10000);
    m_loop->setStop();
    QVERIFY(!probe->stopSeen);
    QVERIFY(m_loop->isStopSet());
    QVERIFY(m_loop->scheduledSetpoints().empty());
}

// A stage that switched its driver off for a fault gets no more setpoints, and a hold would wait
// for ever: the loop pauses the program at the report that carries the fault.
void TestControlThreadProgram::faultPausesTheProgram() {
    start();
    m_loop->setEnable(true);
    SetpointProgram program;
    program.points = {Point{0.0, 30.0}, Point{1.5, 35.0}, Point{3.0, 40.0}};
    m_clock.start();
    m_loop->playProgram(program, ControlThread::wallClockSeconds());
    QTRY_COMPARE_WITH_TIMEOUT(setpointCommands().size(), qsizetype(1), 5000);
    m_sim.latchFault(1);
    QTRY_VERIFY_WITH_TIMEOUT(m_loop->programProgress() && m_loop->programProgress()->paused, 5000);
    QVERIFY2(m_clock.elapsed() < 1500, qPrintable(QString::number(m_clock.elapsed())));
    QTest::qWait(int(3500 - m_clock.elapsed()));
    QCOMPARE(setpointCommands(), QStringList{"<setpoint 30.0>"});
    QCOMPARE(m_finished, 0);
    const std::optional<ProgramPlayer::Progress> progress = m_loop->programProgress();
    QVERIFY(progress && !progress->finished);
    QCOMPARE(progress->point, 0);
}

// The file's time for the end of the ramp is wrong; the rate is played.
void TestControlThreadProgram::rateRampEndsWhenTheRateSays() {
    start(20.0);
    scaleProgramClock(20.0);
    SetpointProgram program;
    Point ramp{0.0, 25.0, true};
    ramp.rate = 6.0;  // 10 °C: 100 s of program time
    program.points = {ramp, Point{40.0, 35.0}};
    // Timed on the loop's thread as it sends: a busy machine delays only the delivery here.
    auto sent = std::make_shared<std::vector<Timed>>();
    auto mutex = std::make_shared<std::mutex>();
    connect(
        m_loop->controlSignals(), &ControlSignals::setpoint, m_loop->controlSignals(),
        [sent, mutex, scale = m_scale, origin = m_origin](double value) {
            std::lock_guard lock(*mutex);
            sent->push_back({origin + scale * (ControlThread::wallClockSeconds() - origin), value});
        },
        Qt::DirectConnection);
    const double begin = programSeconds();
    m_loop->playProgram(program, begin);
    QTRY_COMPARE_WITH_TIMEOUT(m_finished, 1, 30000);
    Timed last{};
    {
        std::lock_guard lock(*mutex);
        QVERIFY(!sent->empty());
        last = sent->back();
    }
    QCOMPARE(last.value, 35.0);
    QVERIFY2(std::abs(last.at - begin - 100.0) <= 1.0, qPrintable(QString::number(last.at - begin)));
    QTRY_COMPARE_WITH_TIMEOUT(m_sim.state().setpoint, 35.0, 5000);
}

void TestControlThreadProgram::holdbackWaitsForASlowPlate_data() {
    QTest::addColumn<bool>("holdback");
    QTest::addColumn<double>("earliest");  // program s at which the last point may come
    QTest::addColumn<double>("latest");
    // The ramp asks for 10 °C a minute; the weak plate, fighting its losses, manages about 4.
    QTest::newRow("holdback: the ramp waits for the plate") << true << 100.0 << 400.0;
    QTest::newRow("no holdback: the ramp runs away") << false << 59.0 << 61.5;
}

void TestControlThreadProgram::holdbackWaitsForASlowPlate() {
    QFETCH(bool, holdback);
    QFETCH(double, earliest);
    QFETCH(double, latest);
    start(20.0, 0.2);
    scaleProgramClock(20.0);
    m_sim.setTemperature(25.0);
    m_loop->setEnable(true);
    SetpointProgram program;
    Point ramp{0.0, 25.0, true};
    if (holdback)
        ramp.holdback = 0.5;
    program.points = {ramp, Point{60.0, 35.0}};
    bool sawHoldback = false;
    std::vector<Timed> sent;
    QObject scope;
    connect(m_loop->controlSignals(), &ControlSignals::program_progress, &scope,
            [&sawHoldback](const ProgramPlayer::Progress &progress) {
                sawHoldback = sawHoldback || progress.wait == ProgramPlayer::Wait::Holdback;
            });
    connect(m_loop->controlSignals(), &ControlSignals::setpoint, &scope, [&sent, this](double value) {
        sent.push_back({programSeconds(), value});
    });
    const double begin = programSeconds();
    m_loop->playProgram(program, begin);
    QTRY_COMPARE_WITH_TIMEOUT(m_finished, 1, 60000);
    QCOMPARE(sent.back().value, 35.0);
    const double end = sent.back().at - begin;
    QVERIFY2(end >= earliest && end <= latest, qPrintable(QString::number(end)));
    QCOMPARE(sawHoldback, holdback);
}

// The plate heats to 35 °C and settles with noise; the hold ends when the readings have been within
// 0.2 °C for 20 s and their fitted slope is below 0.5 °C/min, and not before.
void TestControlThreadProgram::stableHoldEndsOnceTheNoisyPlateSettles() {
    start(20.0, 1.0, 0.03);
    scaleProgramClock(20.0);
    m_sim.setTemperature(25.0);
    m_loop->setMargin(0.5);
    m_loop->setEnable(true);
    SetpointProgram program;
    Point hold{0.0, 35.0, false, true};
    hold.stable = SetpointProgram::Stable{0.2, 0.5, 20.0};
    program.points = {hold, Point{10.0, 25.0}};
    // Timed on the loop's own thread as it reads and sends, so a busy machine delaying the
    // signals' delivery here cannot move them.
    struct Record {
        std::mutex mutex;
        std::vector<Timed> sent;
        std::vector<Timed> readings;
    };
    auto record = std::make_shared<Record>();
    const double scale = m_scale;
    const double origin = m_origin;
    const auto now = [scale, origin] {
        return origin + scale * (ControlThread::wallClockSeconds() - origin);
    };
    connect(
        m_loop->controlSignals(), &ControlSignals::setpoint, m_loop->controlSignals(),
        [record, now](double value) {
            std::lock_guard lock(record->mutex);
            record->sent.push_back({now(), value});
        },
        Qt::DirectConnection);
    connect(
        m_loop->controlSignals(), &ControlSignals::temperature, m_loop->controlSignals(),
        [record, now](double value) {
            std::lock_guard lock(record->mutex);
            record->readings.push_back({now(), value});
        },
        Qt::DirectConnection);
    double lastSlope = qQNaN();
    QObject scope;
    connect(m_loop->controlSignals(), &ControlSignals::program_progress, &scope,
            [&lastSlope](const ProgramPlayer::Progress &progress) {
                if (progress.wait == ProgramPlayer::Wait::Stable)
                    lastSlope = progress.slope;
            });
    m_loop->playProgram(program, programSeconds());
    QTRY_COMPARE_WITH_TIMEOUT(m_finished, 1, 60000);
    std::vector<Timed> sent;
    std::vector<Timed> readings;
    {
        std::lock_guard lock(record->mutex);
        sent = record->sent;
        readings = record->readings;
    }
    QCOMPARE(sent.size(), std::size_t(2));
    QVERIFY(std::isfinite(lastSlope));
    const double releasedAt = sent[1].at - 10.0;
    // When the condition first held, from the readings after the point was taken.
    double conditionAt = -1.0;
    for (std::size_t i = 0; i < readings.size() && conditionAt < 0.0; ++i) {
        const double now = readings[i].at;
        if (now < sent[0].at)
            continue;
        std::size_t first = i + 1;
        while (first > 0 && readings[first - 1].at >= sent[0].at &&
               std::abs(readings[first - 1].value - 35.0) <= 0.2)
            --first;
        if (first > i || now - readings[first].at < 20.0)
            continue;
        double n = 0, st = 0, sy = 0, stt = 0, sty = 0;
        for (std::size_t k = first; k <= i; ++k) {
            if (readings[k].at < now - 20.0)
                continue;
            const double t = readings[k].at - now;
            n += 1;
            st += t;
            sy += readings[k].value;
            stt += t * t;
            sty += t * readings[k].value;
        }
        if (std::abs((n * sty - st * sy) / (n * stt - st * st)) * 60.0 < 0.5)
            conditionAt = now;
    }
    QVERIFY(conditionAt > sent[0].at + 20.0);
    // The readings are timed as they arrive here, a little after the loop saw them.
    QVERIFY2(
        releasedAt >= conditionAt - 0.5 && releasedAt <= conditionAt + 2.0,
        qPrintable(QStringLiteral("condition at %1 s, released at %2 s").arg(conditionAt).arg(releasedAt)));
}

void TestControlThreadProgram::endActionAfterTheLastPointOrATimeOut_data() {
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("timesOut");
    QTest::addColumn<bool>("enabledAfter");
    QTest::addColumn<double>("setpointAfter");

    QTest::newRow("keep") << int(SetpointProgram::End::KeepSetpoint) << false << true << 30.0;
    QTest::newRow("off") << int(SetpointProgram::End::SwitchOff) << false << false << 30.0;
    QTest::newRow("setpoint") << int(SetpointProgram::End::GoToSetpoint) << false << true << 22.0;
    QTest::newRow("time-out aborts, then the end setpoint")
        << int(SetpointProgram::End::GoToSetpoint) << true << true << 22.0;
    QTest::newRow("time-out aborts, then off")
        << int(SetpointProgram::End::SwitchOff) << true << false << 90.0;
}

void TestControlThreadProgram::endActionAfterTheLastPointOrATimeOut() {
    QFETCH(int, end);
    QFETCH(bool, timesOut);
    QFETCH(bool, enabledAfter);
    QFETCH(double, setpointAfter);
    start(20.0);
    scaleProgramClock(20.0);
    m_sim.setTemperature(25.0);
    m_loop->setEnable(true);
    SetpointProgram program;
    if (timesOut) {
        // 90 °C is far beyond what the plate reaches in the 10 s of waiting allowed.
        Point hold{0.0, 90.0, false, true};
        hold.timeout = 10.0;
        hold.timeout_aborts = true;
        program.points = {hold, Point{5.0, 30.0}};
    } else {
        program.points = {Point{0.0, 28.0}, Point{5.0, 30.0}};
    }
    program.end = static_cast<SetpointProgram::End>(end);
    program.end_setpoint = 22.0;
    bool aborted = false;
    QObject scope;
    connect(m_loop->controlSignals(), &ControlSignals::program_progress, &scope,
            [&aborted](const ProgramPlayer::Progress &progress) { aborted = aborted || progress.aborted; });
    const double begin = programSeconds();
    m_loop->playProgram(program, begin);
    QTRY_COMPARE_WITH_TIMEOUT(m_finished, 1, 30000);
    QCOMPARE(aborted, timesOut);
    QTRY_COMPARE_WITH_TIMEOUT(m_sim.state().enabled, enabledAfter, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(m_sim.state().setpoint, setpointAfter, 5000);
    // The 30 °C point is never sent when the hold aborts.
    QCOMPARE(setpointCommands().filter(QStringLiteral("30.0")).isEmpty(), timesOut);
}

QTEST_GUILESS_MAIN(TestControlThreadProgram)
#include "tst_ControlThreadProgram.moc"
