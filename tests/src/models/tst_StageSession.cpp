/*
 * Drives a StageSession against a simulated stage and checks the signals it emits, the values it
 * returns and what reaches the simulator. The simulator is restarted and the session rebuilt
 * around each test, while one thread pool lasts for the whole run. A test usually attaches its
 * spies, starts the session on the simulator's port, waits for a first signal as proof that the
 * loop is up, and only then acts. Waiting checks turn the event loop so that signals can arrive;
 * plain checks right after a call require the effect to be there when the call returns.
 */
#include "StageSim/StageSimulator.h"
#include "models/StageSession.h"
#include "models/hardware_models/PeltierStage.h"
#include "util/SteadyWallClock.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <memory>

class TestStageSession : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void readingsAndStop();
    void failureEndsProgramThenReportsAndFinishes_data();
    void failureEndsProgramThenReportsAndFinishes();
    void retiredLoopIsSilentAndNewOneWaitsForIt();
    void programNeedsARunningLoop();
    void stoppingAProgramFinishesItOnce();
    void stopBeforeStartEndsAtOnce();
    void typedRequests();
    void requestsWithoutALoop();

  private:
    // Makes a new PeltierStage on each call. Two starts on the same simulator therefore give two
    // objects for one port, which is why their loops must not overlap.
    std::shared_ptr<PeltierStage> stage(const StageSimulator &sim) const {
        return std::make_shared<PeltierStage>(sim.portPath());
    }

    // Declared before the session, which holds a plain pointer to it, so it is destroyed after the
    // session.
    QThreadPool m_pool;
    StageSimulator m_sim;
    std::unique_ptr<StageSession> m_session;
};

void TestStageSession::initTestCase() {
    QLoggingCategory::setFilterRules(QStringLiteral("src.*.debug=false"));
    // A fixed count keeps the tests independent of the machine's core count and leaves threads
    // free while a retired loop is still finishing.
    m_pool.setMaxThreadCount(4);
}

void TestStageSession::init() {
    StageSimulator::Options options;
    options.responseLatencyMs = 0.5;
    options.seed = 3;
    QVERIFY2(m_sim.start(options), qPrintable(m_sim.errorString()));
    m_session = std::make_unique<StageSession>(&m_pool);
}

void TestStageSession::cleanup() {
    // The order matters: the session goes first because it uses the pool, then the wait lets
    // remaining loops end, and only then does the simulator close the port they were using.
    m_session.reset();
    m_pool.waitForDone();
    m_sim.stop();
}

void TestStageSession::readingsAndStop() {
    // The spies are attached before start() so that the first signals are counted too.
    QSignalSpy temperatures(m_session.get(), &StageSession::temperature);
    QSignalSpy setpoints(m_session.get(), &StageSession::setpoint);
    QSignalSpy finished(m_session.get(), &StageSession::finished);
    m_session->start(stage(m_sim));
    QVERIFY(m_session->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(temperatures.count() >= 3, 10000);
    // Readings repeat but the setpoint does not: after three or more temperatures it has been
    // announced just once.
    QCOMPARE(setpoints.count(), 1);
    QCOMPARE(setpoints.first().first().toDouble(), 25.0);

    m_session->stop();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    QVERIFY(!m_session->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!m_session->hasActiveLoops(), 10000);
    // Keeps the event loop turning a little longer, so a second finished would be delivered and
    // counted.
    QTest::qWait(50);
    QCOMPARE(finished.count(), 1);
}

void TestStageSession::failureEndsProgramThenReportsAndFinishes_data() {
    QTest::addColumn<bool>("hangUp");
    // Each row selects the failure and the error expected from it: a garbage reply gives
    // communication_error, a hang-up gives connection_error.
    QTest::newRow("garbage reply") << false;
    QTest::newRow("hang-up") << true;
}

// The program ends first, so nothing is left playing when the error is shown; then the error,
// then finished, each once.
void TestStageSession::failureEndsProgramThenReportsAndFinishes() {
    QFETCH(bool, hangUp);
    QStringList order;
    connect(m_session.get(), &StageSession::program_finished, this, [&] { order << "program_finished"; });
    connect(m_session.get(), &StageSession::communication_error, this,
            [&](const ErrorRecord &) { order << "communication_error"; });
    connect(m_session.get(), &StageSession::connection_error, this,
            [&](const ErrorRecord &) { order << "connection_error"; });
    connect(m_session.get(), &StageSession::finished, this, [&] { order << "finished"; });
    QSignalSpy temperatures(m_session.get(), &StageSession::temperature);
    m_session->start(stage(m_sim));
    QTRY_VERIFY_WITH_TIMEOUT(temperatures.count() >= 1, 10000);
    // The second point, at 1e6, is so far off that the program cannot run out by itself during the
    // test; only the failure can end it.
    QVERIFY(m_session->playProgram({{0.0, 30.0}, {1e6, 31.0}}, SteadyWallClock::now()));
    QVERIFY(m_session->isProgramPlaying());

    if (hangUp)
        m_sim.hangUp();
    else
        m_sim.setReplyMode(StageSimulator::ReplyMode::Garbage);
    const QString error = hangUp ? QStringLiteral("connection_error") : QStringLiteral("communication_error");
    // Both error signals write to the list, so an error of the wrong kind, or one of each, shows
    // up in the comparison below.
    QTRY_COMPARE_WITH_TIMEOUT(order.size(), 3, 15000);
    QCOMPARE(order, QStringList({"program_finished", error, "finished"}));
    QVERIFY(!m_session->isRunning());
    QVERIFY(!m_session->isProgramPlaying());
    QVERIFY(!m_session->isEnabled());
}

// A loop replaced by a newer one must neither end the new connection nor announce its own end,
// even when it fails while it is still running; the new loop opens the port only once it is gone.
void TestStageSession::retiredLoopIsSilentAndNewOneWaitsForIt() {
    StageSimulator second;
    StageSimulator::Options options;
    options.responseLatencyMs = 0.5;
    QVERIFY2(second.start(options), qPrintable(second.errorString()));
    QSignalSpy temperatures(m_session.get(), &StageSession::temperature);
    QSignalSpy errors(m_session.get(), &StageSession::communication_error);
    QSignalSpy finished(m_session.get(), &StageSession::finished);

    m_session->start(stage(m_sim));
    QTRY_VERIFY_WITH_TIMEOUT(temperatures.count() >= 1, 10000);
    // The old stage answers slowly, so it is still in a pass when the next loop is asked for, and
    // its failure comes after it was retired.
    m_sim.setResponseLatencyMs(300);
    QTest::qWait(50);
    m_sim.setReplyMode(StageSimulator::ReplyMode::Garbage);
    m_session->start(stage(second));
    QVERIFY(m_session->isRunning());
    // The session already counts as running while its new loop is still waiting for the old one.
    QVERIFY(m_session->isStartPending());
    QTRY_VERIFY_WITH_TIMEOUT(!m_session->isStartPending(), 10000);
    // Counted once the new loop is no longer pending, so the three further readings show that it
    // is delivering.
    const qsizetype before = temperatures.count();
    QTRY_VERIFY_WITH_TIMEOUT(temperatures.count() >= before + 3, 10000);
    QCOMPARE(errors.count(), 0);
    QCOMPARE(finished.count(), 0);
    QVERIFY(m_session->isRunning());
    QVERIFY(second.receivedCount() > 0);
    // The session must go before the local simulator it is connected to; cleanup() would come too
    // late, and its own reset then does nothing.
    m_session.reset();
    second.stop();
}

void TestStageSession::programNeedsARunningLoop() {
    QSignalSpy finishedPrograms(m_session.get(), &StageSession::program_finished);
    // Without a loop the program is refused, and the stopProgram() below has nothing to end, so it
    // emits nothing.
    QVERIFY(!m_session->playProgram({{0.0, 30.0}}, 0.0));
    QVERIFY(!m_session->isProgramPlaying());
    m_session->stopProgram();
    QCOMPARE(finishedPrograms.count(), 0);
    QVERIFY(!m_session->isEnabled());
}

void TestStageSession::stoppingAProgramFinishesItOnce() {
    QSignalSpy temperatures(m_session.get(), &StageSession::temperature);
    QSignalSpy finishedPrograms(m_session.get(), &StageSession::program_finished);
    m_session->start(stage(m_sim));
    QTRY_VERIFY_WITH_TIMEOUT(temperatures.count() >= 1, 10000);
    QVERIFY(m_session->playProgram({{0.0, 30.0}, {1e6, 31.0}}, SteadyWallClock::now()));
    m_session->stopProgram();
    // Checked without waiting: stopProgram() emits the signal before it returns.
    QCOMPARE(finishedPrograms.count(), 1);
    QVERIFY(!m_session->isProgramPlaying());
    // A second program plays on; nothing the first one left behind ends it.
    QVERIFY(m_session->playProgram({{0.0, 32.0}, {1e6, 33.0}}, SteadyWallClock::now()));
    QTest::qWait(200);
    QCOMPARE(finishedPrograms.count(), 1);
    QVERIFY(m_session->isProgramPlaying());

    // A program that runs out ends by itself.
    m_session->stopProgram();
    QVERIFY(m_session->playProgram({{0.0, 34.0}}, SteadyWallClock::now()));
    // Three in all: one for each of the two stopProgram() calls and one for the single-point
    // program that ended by itself.
    QTRY_COMPARE_WITH_TIMEOUT(finishedPrograms.count(), 3, 10000);
    QVERIFY(!m_session->isProgramPlaying());
    // The last setpoint still has to reach the stage although the program is already over.
    QTRY_COMPARE_WITH_TIMEOUT(m_sim.state().setpoint, 34.0, 10000);
}

void TestStageSession::stopBeforeStartEndsAtOnce() {
    QSignalSpy finished(m_session.get(), &StageSession::finished);
    QSignalSpy temperatures(m_session.get(), &StageSession::temperature);
    m_session->start(stage(m_sim));
    QTRY_VERIFY_WITH_TIMEOUT(temperatures.count() >= 1, 10000);
    m_sim.setResponseLatencyMs(300);
    QTest::qWait(50);
    // The second loop waits for the first, which is still in a slow pass.
    m_session->start(stage(m_sim));
    QVERIFY(m_session->isStartPending());
    m_session->stop();
    // No wait here, unlike in readingsAndStop(): the pending loop never began, so stop() itself
    // reports the end.
    QCOMPARE(finished.count(), 1);
    QVERIFY(!m_session->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!m_session->hasActiveLoops(), 10000);
    // The first loop has ended by now too, and it added no finished of its own.
    QCOMPARE(finished.count(), 1);
}

void TestStageSession::typedRequests() {
    QSignalSpy enabled(m_session.get(), &StageSession::enabled);
    m_session->start(stage(m_sim));
    // The first enabled signal shows that the loop is talking to the stage.
    QTRY_COMPARE_WITH_TIMEOUT(enabled.count(), 1, 10000);
    const quint64 connection = m_session->connectionId();
    QVERIFY(connection != 0);

    const std::optional<StageSession::Identity> identity = m_session->readIdentity();
    QVERIFY(identity);
    QCOMPARE(identity->product_id, QStringLiteral("HX-PS-100"));
    QCOMPARE(identity->serial_no, qint64(21034));

    // Queued writes come before a read asked after them.
    m_session->setSetpoint(31.5);
    m_session->setFan(60.0);
    m_session->setEnable(true);
    std::optional<StageSession::Settings> held = m_session->readSettings();
    QVERIFY(held);
    QCOMPARE(held->setpoint, 31.5);
    QCOMPARE(held->fan_percent, 60.0);
    // The test never sets the margin, so it is compared with the simulator's own value.
    QCOMPARE(held->margin, m_sim.state().margin);
    QVERIFY(held->enabled);
    QCOMPARE(held->fault, 0);

    QVERIFY(m_session->switchOff());
    // Read straight after the call, so switchOff() may return true only once the stage is really
    // off.
    QVERIFY(!m_sim.state().enabled);
    m_sim.latchFault(2);
    held = m_session->readSettings();
    QVERIFY(held);
    QCOMPARE(held->fault, 2);

    // A new connection has a new number.
    m_session->start(stage(m_sim));
    // The number changes within start() itself, without waiting for the new loop to connect.
    QVERIFY(m_session->connectionId() != connection);
    QVERIFY(m_session->connectionId() != 0);
}

void TestStageSession::requestsWithoutALoop() {
    QVERIFY(!m_session->readIdentity());
    QVERIFY(!m_session->readSettings());
    QVERIFY(!m_session->switchOff());
    QCOMPARE(m_session->connectionId(), quint64(0));
    // With no loop to take it, the write must simply return.
    m_session->setFan(50.0);
    // A loop that failed answers nothing either, and does not hold up the caller.
    QSignalSpy failed(m_session.get(), &StageSession::connection_error);
    // The port does not exist; start() still returns normally and the failure arrives later as
    // connection_error.
    m_session->start(std::make_shared<PeltierStage>(QStringLiteral("/dev/quorvane-no-such-port")));
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
    QVERIFY(!m_session->readSettings());
    // A failed connection leaves the number at 0, the same as before any start.
    QCOMPARE(m_session->connectionId(), quint64(0));
}

// No GUI is needed, but the application object still provides the event loop that the waits and
// queued signals depend on.
QTEST_GUILESS_MAIN(TestStageSession)
#include "tst_StageSession.moc"
