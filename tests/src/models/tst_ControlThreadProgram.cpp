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
#include <thread>

namespace {

using Point = SetpointProgram::Point;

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

  private:
    void start(double timeScale = 1.0);
    QStringList setpointCommands() const;

    StageSimulator m_sim;
    QThreadPool m_pool;
    std::shared_ptr<PeltierStage> m_stage;
    std::unique_ptr<ControlThread> m_loop;
    QElapsedTimer m_clock;
    std::vector<Timed> m_setpoints;
    std::vector<Timed> m_temperatures;
    int m_finished = 0;
};

void TestControlThreadProgram::initTestCase() {
    QLoggingCategory::setFilterRules(QStringLiteral("src.*.debug=false"));
}

void TestControlThreadProgram::init() {
    m_setpoints.clear();
    m_temperatures.clear();
    m_finished = 0;
}

void TestControlThreadProgram::start(double timeScale) {
    StageSimulator::Options options;
    options.responseLatencyMs = 0.5;
    options.seed = 5;
    options.timeScale = timeScale;
    options.noise = 0.0;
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

QStringList TestControlThreadProgram::setpointCommands() const {
    return m_sim.receivedCommands().filter(QRegularExpression(QStringLiteral("^<setpoint [^?]")));
}

void TestControlThreadProgram::rampIsWrittenOnceASecondAlongTheLine() {
    start();
    SetpointProgram program;
    program.points = {Point{0.0, 20.0, true}, Point{3.0, 23.0}};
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
        const double planned = 20.0 + std::min(m_setpoints[i].at, 3.0);
        QVERIFY(std::abs(m_setpoints[i].value - planned) < 0.2);
    }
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
    QCOMPARE(m_finished, 1);
    QVERIFY(!m_loop->programProgress());
    QTRY_COMPARE_WITH_TIMEOUT(setpointCommands().size(), qsizetype(m_setpoints.size()), 5000);
    const double last = m_sim.state().setpoint;
    QVERIFY(last > 20.0 && last < 25.0);
    QTest::qWait(1500);
    QCOMPARE(setpointCommands().size(), qsizetype(m_setpoints.size()));
    QCOMPARE(m_sim.state().setpoint, last);  // the stage keeps the last value
}

void TestControlThreadProgram::holdWaitsForTheStage() {
    // A fast plate, so it arrives within seconds.
    start(6.0);
    m_sim.setTemperature(25.0);
    m_loop->setMargin(0.5);
    m_loop->setEnable(true);
    SetpointProgram program;
    program.points = {Point{0.0, 35.0, false, true}, Point{1.0, 25.0}};
    m_clock.start();
    m_loop->playProgram(program, ControlThread::wallClockSeconds());
    QTRY_VERIFY_WITH_TIMEOUT(m_loop->programProgress() && m_loop->programProgress()->waiting, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(m_finished, 1, 30000);

    QCOMPARE(m_setpoints.size(), std::size_t(2));
    QCOMPARE(m_setpoints[1].value, 25.0);
    // The second point came a second (the point's time) after the plate first read within the
    // margin of 35 °C, not a second after the start.
    const auto arrived = std::find_if(m_temperatures.begin(), m_temperatures.end(), [this](const Timed &t) {
        return t.at > m_setpoints[0].at && std::abs(t.value - 35.0) <= 0.5;
    });
    QVERIFY(arrived != m_temperatures.end());
    QVERIFY2(arrived->at > 1.2, qPrintable(QString::number(arrived->at)));
    QVERIFY2(m_setpoints[1].at >= arrived->at + 0.9, qPrintable(QString::number(m_setpoints[1].at)));
}

void TestControlThreadProgram::programWithAProblemIsRefused() {
    start();
    SetpointProgram program;
    program.points = {Point{0.0, 20.0}, Point{60.0, 30.0, false, true}};
    QVERIFY_THROWS_EXCEPTION(InvalidArgumentError,
                             m_loop->playProgram(program, ControlThread::wallClockSeconds()));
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

QTEST_GUILESS_MAIN(TestControlThreadProgram)
#include "tst_ControlThreadProgram.moc"
