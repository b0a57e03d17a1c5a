// The control loop against the simulated stage on a real pseudo-terminal.

#include "Foundation/ErrorKinds.h"
#include "Foundation/NumberText.h"
#include "StageSim/StageSimulator.h"
#include "StageTestSupport.h"
#include "models/ControlSignals.h"
#include "models/ControlThread.h"
#include "models/hardware_models/PeltierStage.h"

#include <QLoggingCategory>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <cmath>

using ReplyMode = StageSimulator::ReplyMode;

// Records every signal of a loop as text, in arrival order, on the thread it lives on.
class SignalRecorder : public QObject {
    Q_OBJECT

  public:
    // The recorder is the context object of the connections, so Qt picks the delivery by thread: a
    // signal emitted on the loop's pool thread is queued until the test's event loop turns (QTRY
    // macros, qWait), while one emitted on the test thread runs its handler before the call
    // returns.
    explicit SignalRecorder(ControlSignals *signalSet) {
        auto add = [this](const QString &event) {
            // A handler on a foreign thread is only noted here, because a failing QVERIFY inside a
            // lambda could not end the test.
            if (QThread::currentThread() != thread())
                wrongThread = true;
            events << event;
        };
        // Readings are stored by name without their value, so whole event lists can be compared
        // although the measured numbers vary.
        connect(signalSet, &ControlSignals::temperature, this, [add](double) { add("temperature"); });
        connect(signalSet, &ControlSignals::fan_speed, this, [add](int) { add("fan_speed"); });
        connect(signalSet, &ControlSignals::status, this, [add](int) { add("status"); });
        connect(signalSet, &ControlSignals::fault, this,
                [add](int v) { add("fault " + QString::number(v)); });
        connect(signalSet, &ControlSignals::setpoint, this,
                [add](double v) { add("setpoint " + number_text(v)); });
        connect(signalSet, &ControlSignals::setpoints_finished, this, [add] { add("setpoints_finished"); });
        connect(signalSet, &ControlSignals::margin, this,
                [add](double v) { add("margin " + number_text(v)); });
        connect(signalSet, &ControlSignals::ramp_time, this,
                [add](double v) { add("ramp_time " + number_text(v)); });
        connect(signalSet, &ControlSignals::enabled, this,
                [add](bool v) { add(v ? QStringLiteral("enabled true") : QStringLiteral("enabled false")); });
        connect(signalSet, &ControlSignals::paused, this, [add] { add("paused"); });
        // The error record is kept beside the event text, so a test can check kind and message as
        // well as order.
        connect(signalSet, &ControlSignals::communication_error, this, [this, add](const ErrorRecord &r) {
            records << r;
            add("communication_error");
        });
        connect(signalSet, &ControlSignals::connection_error, this, [this, add](const ErrorRecord &r) {
            records << r;
            add("connection_error");
        });
        connect(signalSet, &ControlSignals::finished, this, [add] { add("finished"); });
    }

    // The match is on the whole text, value included: "setpoint 30.0" is found, plain "setpoint"
    // is not.
    bool has(const QString &event) const { return events.contains(event); }
    int countOf(const QString &event) const { return int(events.count(event)); }
    // Events with the per-pass readings folded into one "report" each.
    QStringList passes() const {
        // Example: setpoint 25.0, temperature, fan_speed, status, fault 0 becomes setpoint 25.0,
        // report. Other events keep their place, so a test can tell between which reports
        // something happened.
        QStringList folded;
        for (qsizetype i = 0; i < events.size(); ++i) {
            // The bound on i + 3 keeps the look-ahead inside the list. A group with fewer than
            // four events delivered so far is copied through unfolded.
            if (events.at(i) == QLatin1String("temperature") && i + 3 < events.size() &&
                events.at(i + 1) == QLatin1String("fan_speed") &&
                events.at(i + 2) == QLatin1String("status") &&
                events.at(i + 3).startsWith(QLatin1String("fault"))) {
                folded << QStringLiteral("report");
                // Together with the loop's own increment this steps over the four events of the
                // group.
                i += 3;
            } else {
                folded << events.at(i);
            }
        }
        return folded;
    }

    QStringList events;
    QList<ErrorRecord> records;
    // Once set it stays set. cleanup() checks it for the shared recorder; a test that makes its
    // own recorder has to check that one itself.
    bool wrongThread = false;
};

// Each test gets a fresh simulator, stage, loop and recorder from init(), but the loop is not
// started there, so a test can queue requests or script replies first. The loop runs on a pool
// thread while the test thread drives it and receives its signals.
class TestControlThread : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void withoutDeviceNothingHappens();
    void startSequenceAndPassOrder();
    void queuedRequestsOnePerPass();
    void overdueSetpointsInOnePass();
    void oneSetpointProgram();
    void finishSetpointsFromUserInterface();
    void stopDuringProgram();
    void isEnabledAnswersAndIsReleased();
    void blockedCallerReleasedWhenLoopFails();
    void pauseClosesWithoutFinished();
    void portCannotBeOpened();
    void startReadFailure_data();
    void startReadFailure();
    void passFailure_data();
    void passFailure();
    void debugLines();
    void clockFollowsWallClockAndNeverGoesBack();
    void deletedByReceiverOnLoopThread_data();
    void deletedByReceiverOnLoopThread();

  private:
    void startLoop();
    void waitForRunning();
    QStringList commandsAfter(const QString &command) const;

    StageSimulator m_sim;
    QThreadPool m_pool;
    // Held here as well as handed to the loop, so a test can still ask for its connection after
    // the run has ended.
    std::shared_ptr<PeltierStage> m_stage;
    std::unique_ptr<ControlThread> m_loop;
    std::unique_ptr<SignalRecorder> m_recorder;
};

void TestControlThread::initTestCase() {
    // A loop occupies its pool thread for its whole run, so the limit is fixed here and does not
    // depend on the machine's core count.
    m_pool.setMaxThreadCount(4);
    // Every exchange writes a debug line; keep the test output readable.
    QLoggingCategory::setFilterRules(QStringLiteral("src.*.debug=false"));
}

void TestControlThread::init() {
    StageSimulator::Options options;
    options.responseLatencyMs = 0.5;
    options.seed = 11;
    // On failure the macro returns from init() at once and leaves the pointers below unset, which
    // is why cleanup() tests them before use.
    QVERIFY2(m_sim.start(options), qPrintable(m_sim.errorString()));
    m_stage = std::make_shared<PeltierStage>(m_sim.portPath());
    m_stage->setReadTimeout(0.5);  // keeps the silent-stage cases short
    m_loop = std::make_unique<ControlThread>(m_stage);
    m_recorder = std::make_unique<SignalRecorder>(m_loop->controlSignals());
}

// The order matters: stop the loop, wait until no pool thread runs it, then destroy the recorder,
// the loop and the stage, and take the simulator away last. Many tests have already ended their
// loop, so setStop() is also called on one that is no longer running.
void TestControlThread::cleanup() {
    if (m_loop)
        m_loop->setStop();
    // The pool does not own the loop, so destroying it before this returns would pull it from
    // under a running thread.
    m_pool.waitForDone();
    QVERIFY(!m_recorder || !m_recorder->wrongThread);
    m_recorder.reset();
    m_loop.reset();
    m_stage.reset();
    m_sim.stop();
}

void TestControlThread::startLoop() {
    // The unique_ptr owns the loop. With autoDelete on, the pool would delete it after the run and
    // cleanup() would delete it again.
    QVERIFY(!m_loop->autoDelete());
    m_pool.start(m_loop.get());
}

void TestControlThread::waitForRunning() {
    // A temperature comes with a report, and reports begin only after the four start reads, so its
    // arrival means the start sequence has succeeded.
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->has("temperature"), 10000);
}

QStringList TestControlThread::commandsAfter(const QString &command) const {
    const QStringList all = m_sim.receivedCommands();
    // The result begins with the command itself, at its first occurrence, and is empty if it was
    // never received. Starting at "<enable 1>", for example, leaves out the "<enable?>" of the
    // start sequence.
    const qsizetype at = all.indexOf(command);
    return at < 0 ? QStringList() : all.mid(at);
}

void TestControlThread::withoutDeviceNothingHappens() {
    ControlThread loop(nullptr);
    SignalRecorder recorder(loop.controlSignals());
    // The loop lives on the stack, so the pool must be done with it before this function returns.
    m_pool.start(&loop);
    m_pool.waitForDone();
    // Signals from the pool thread are queued; without turning the event loop here, the empty list
    // would prove nothing.
    QTest::qWait(50);
    QVERIFY(recorder.events.isEmpty());
    QCOMPARE(m_sim.receivedCount(), 0);
    // The loop has ended: a blocking question gets false at once.
    QCOMPARE(loop.isEnabled(), false);
}

void TestControlThread::startSequenceAndPassOrder() {
    startLoop();
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->countOf("temperature") >= 5, 10000);
    const QStringList passes = m_recorder->passes();
    // The first four events are the stage's own values, emitted in the order they are read and
    // before any report.
    QCOMPARE(passes.mid(0, 4),
             (QStringList{"setpoint 25.0", "margin 0.5", "ramp_time 2000.0", "enabled false"}));
    for (const QString &event : passes.mid(4))
        QCOMPARE(event, QStringLiteral("report"));
    const QStringList commands = m_sim.receivedCommands();
    // Only the first five commands are compared, because reports keep coming while the test looks.
    QCOMPARE(commands.mid(0, 5),
             (QStringList{"<setpoint?>", "<margin?>", "<ramptime?>", "<enable?>", "<report?>"}));
}

void TestControlThread::queuedRequestsOnePerPass() {
    // Queued before the loop starts, so both wait for the first passes.
    m_loop->setSetpoint(30.0);
    m_loop->setMargin(0.25);
    m_loop->setRampTime(1500.0);
    m_loop->setEnable(true);
    startLoop();
    // Four requests at one per pass need four reports; the fifth is a spare that shows the fourth
    // pass is complete.
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->countOf("temperature") >= 5, 10000);
    // Within a pass the request goes out before the report, so writes and reports alternate, and
    // the writes keep the order in which they were queued.
    QCOMPARE(commandsAfter("<setpoint 30.0>").mid(0, 8),
             (QStringList{"<setpoint 30.0>", "<report?>", "<margin 0.25>", "<report?>", "<ramptime 1500.0>",
                          "<report?>", "<enable 1>", "<report?>"}));
    const StageSimulator::State state = m_sim.state();
    QCOMPARE(state.setpoint, 30.0);
    QCOMPARE(state.margin, 0.25);
    QCOMPARE(state.rampTime, 1500.0);
    QVERIFY(state.enabled);
}

void TestControlThread::overdueSetpointsInOnePass() {
    startLoop();
    waitForRunning();
    // Three setpoints already due, and one far ahead so the program keeps playing.
    m_loop->playSetpoints({{0.0, 30.0}, {1.0, 31.0}, {2.0, 32.5}, {3600.0, 40.0}},
                          ControlThread::wallClockSeconds() - 10.0);
    // All three are taken in one pass; only the last is shown and written, a pass later.
    QTRY_VERIFY_WITH_TIMEOUT(commandsAfter("<setpoint 32.5>").size() >= 2, 10000);
    QCOMPARE(commandsAfter("<setpoint 32.5>").mid(0, 2), (QStringList{"<setpoint 32.5>", "<report?>"}));
    QVERIFY(commandsAfter("<setpoint 30.0>").isEmpty());
    QVERIFY(commandsAfter("<setpoint 31.0>").isEmpty());
    const QStringList passes = m_recorder->passes();
    // With a start 10 s in the past, the points at 0, 1 and 2 s were due 10, 9 and 8 s ago, while
    // the one at 3600 s is still 3590 s away. The due points collapse into the latest, 32.5, which
    // is announced after a report, not before it.
    const qsizetype taken = passes.indexOf("setpoint 32.5");
    QVERIFY(taken > 0);
    QCOMPARE(passes.at(taken - 1), QStringLiteral("report"));
    QVERIFY(!m_recorder->has("setpoint 30.0"));
    QVERIFY(!m_recorder->has("setpoint 31.0"));
    QVERIFY(!m_recorder->has("setpoint 40.0"));
    // Just the 3600 s point is left, so the program still counts as playing and must not have been
    // reported as finished.
    QCOMPARE(m_loop->scheduledSetpoints().size(), size_t(1));
    QVERIFY(!m_recorder->has("setpoints_finished"));
}

void TestControlThread::oneSetpointProgram() {
    startLoop();
    waitForRunning();
    m_loop->playSetpoints({{0.0, 33.0}}, ControlThread::wallClockSeconds());
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->has("setpoints_finished"), 10000);
    // Taken (shown), then written in the next pass, reported, and the program is over.
    const QStringList passes = m_recorder->passes();
    const qsizetype taken = passes.indexOf("setpoint 33.0");
    QVERIFY(taken > 0);
    // The setpoint is announced at the end of one pass and written at the start of the next; the
    // program is declared over only after that pass has reported.
    QCOMPARE(passes.mid(taken, 3), (QStringList{"setpoint 33.0", "report", "setpoints_finished"}));
    QCOMPARE(commandsAfter("<setpoint 33.0>").mid(0, 2), (QStringList{"<setpoint 33.0>", "<report?>"}));
    QVERIFY(!m_loop->playStartTime().has_value());
    QCOMPARE(m_recorder->countOf("setpoints_finished"), 1);
    // Gives the loop time for further passes, in which an empty schedule must not be announced as
    // finished a second time.
    QTest::qWait(100);
    QCOMPARE(m_recorder->countOf("setpoints_finished"), 1);
    QCOMPARE(m_sim.state().setpoint, 33.0);
}

void TestControlThread::finishSetpointsFromUserInterface() {
    startLoop();
    waitForRunning();
    const double start = ControlThread::wallClockSeconds();
    m_loop->playSetpoints({{0.0, 28.0}, {3600.0, 50.0}}, start);
    QTRY_COMPARE_WITH_TIMEOUT(m_sim.state().setpoint, 28.0, 10000);
    // The start time comes back exactly as it was given, so comparing doubles for equality is
    // right here.
    QCOMPARE(m_loop->playStartTime(), std::optional<double>(start));

    // The 3600 s point is still pending, so it is this call that ends the program and not the
    // schedule running out.
    m_loop->finishSetpoints();
    // Emitted on this thread, so it has arrived already.
    QVERIFY(m_recorder->has("setpoints_finished"));
    QVERIFY(m_loop->scheduledSetpoints().empty());
    QVERIFY(!m_loop->playStartTime().has_value());
    QTest::qWait(100);
    QCOMPARE(m_recorder->countOf("setpoints_finished"), 1);
    QCOMPARE(m_sim.state().setpoint, 28.0);  // the stage keeps the last setpoint written
    QVERIFY(!m_recorder->has("finished"));   // the loop goes on
}

void TestControlThread::stopDuringProgram() {
    startLoop();
    waitForRunning();
    const double start = ControlThread::wallClockSeconds();
    // Both points lie far ahead, so the stop meets a program that has not yet sent anything.
    m_loop->playSetpoints({{1800.0, 30.0}, {3600.0, 40.0}}, start);
    QTest::qWait(30);
    m_loop->setStop();
    // The schedule is already empty when setStop() returns, without waiting for the loop to notice
    // the stop.
    QVERIFY(m_loop->scheduledSetpoints().empty());
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->has("finished"), 10000);
    m_pool.waitForDone();
    // Once the pool is idle nothing new can be posted; turning the event loop then delivers
    // whatever is left, so the check that finished comes last covers the whole run.
    QTest::qWait(50);
    QCOMPARE(m_recorder->events.last(), QStringLiteral("finished"));
    QCOMPARE(m_recorder->countOf("finished"), 1);
    QVERIFY(!m_recorder->has("setpoint 30.0"));
    QCOMPARE(openDescriptors(m_sim.portPath()), 0);
    QVERIFY(!m_stage->connection());
}

void TestControlThread::isEnabledAnswersAndIsReleased() {
    startLoop();
    waitForRunning();
    QCOMPARE(m_loop->isEnabled(), false);
    m_loop->setEnable(true);
    QCOMPARE(m_loop->isEnabled(), true);  // requests run in the order queued
    // The question is queued like any other request and waits for its own pass, hence the report
    // between the write and "<enable?>".
    QCOMPARE(commandsAfter("<enable 1>").mid(0, 3), (QStringList{"<enable 1>", "<report?>", "<enable?>"}));

    m_loop->setStop();
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->has("finished"), 10000);
    m_pool.waitForDone();
    // Counted after the run is over, so no command is on its way and an unchanged count shows that
    // the call asked the stage nothing.
    const int before = m_sim.receivedCount();
    QCOMPARE(m_loop->isEnabled(), false);  // the loop has ended: false at once
    QCOMPARE(m_sim.receivedCount(), before);
}

void TestControlThread::blockedCallerReleasedWhenLoopFails() {
    startLoop();
    waitForRunning();
    m_sim.setReplyMode(ReplyMode::Silent);
    // The write fails, the loop ends, and the question behind it is never asked.
    m_loop->setSetpoint(30.0);
    // False alone would say little, because the stage is switched off anyway. The check further
    // down that no "<enable?>" followed the write shows that the caller was released and not
    // answered.
    QCOMPARE(m_loop->isEnabled(), false);
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->has("finished"), 10000);
    const QStringList tail = m_recorder->events.mid(m_recorder->events.size() - 2);
    QCOMPARE(tail, (QStringList{"connection_error", "finished"}));
    QCOMPARE(m_recorder->records.last().message(),
             QStringLiteral("No response from device at %1").arg(m_sim.portPath()));
    QVERIFY(!commandsAfter("<setpoint 30.0>").contains("<enable?>"));

    // A blocking request whose own exchange fails is released as well.
    m_recorder->events.clear();
    auto stage = std::make_shared<PeltierStage>(m_sim.portPath());
    stage->setReadTimeout(0.5);
    // Normal replies must be back before the second loop starts, or its start reads would fail
    // before it reached a pass.
    m_sim.setReplyMode(ReplyMode::Normal);
    ControlThread loop(stage);
    SignalRecorder recorder(loop.controlSignals());
    m_pool.start(&loop);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has("temperature"), 10000);
    m_sim.setReplyMode(ReplyMode::Silent);
    QCOMPARE(loop.isEnabled(), false);
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has("finished"), 10000);
    QCOMPARE(recorder.events.mid(recorder.events.size() - 2), (QStringList{"connection_error", "finished"}));
    m_pool.waitForDone();
}

void TestControlThread::pauseClosesWithoutFinished() {
    startLoop();
    waitForRunning();
    // The pause is set from inside a pass, so the request queued behind it is certainly left over.
    m_loop->queueFunction([this](const QVariantList &) {
        m_loop->setPause();
        return QVariant();
    });
    m_loop->setSetpoint(40.0);
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->has("paused"), 10000);
    m_pool.waitForDone();
    QTest::qWait(50);
    // A pause ends the run and closes the port as a stop does, but the last signal is paused in
    // place of finished.
    QCOMPARE(m_recorder->events.last(), QStringLiteral("paused"));
    QVERIFY(!m_recorder->has("finished"));
    QVERIFY(!m_sim.receivedCommands().contains("<setpoint 40.0>"));
    QCOMPARE(openDescriptors(m_sim.portPath()), 0);
    QCOMPARE(m_loop->isEnabled(), false);
}

void TestControlThread::portCannotBeOpened() {
    auto stage = std::make_shared<PeltierStage>(QStringLiteral("/dev/quorvane-no-such-port"));
    ControlThread loop(stage);
    SignalRecorder recorder(loop.controlSignals());
    m_pool.start(&loop);
    m_pool.waitForDone();
    QTRY_VERIFY_WITH_TIMEOUT(!recorder.events.isEmpty(), 5000);
    QTest::qWait(50);
    // Only the error: no finished, nothing else.
    QCOMPARE(recorder.events, QStringList{"connection_error"});
    QCOMPARE(recorder.records.first().kind(), QStringLiteral("SerialPortError"));
    QCOMPARE(loop.isEnabled(), false);
}

void TestControlThread::startReadFailure_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("expected");

    // The mode applies from the first command on, so the run ends before any value is emitted.
    QTest::newRow("first read refused") << int(ReplyMode::InvalidCommand) << QString() << QByteArray()
                                        << QStringList{"communication_error", "finished"};
    QTest::newRow("first read silent")
        << int(ReplyMode::Silent) << QString() << QByteArray() << QStringList{"connection_error", "finished"};
    // Values already read stay emitted.
    QTest::newRow("third read without value")
        << int(ReplyMode::Normal) << "<ramptime?>" << QByteArray("<ramptime>\r\n")
        << QStringList{"setpoint 25.0", "margin 0.5", "communication_error", "finished"};
    // An empty "<>" counts as no answer and gives connection_error, while the reply without a
    // value in the row above gives communication_error. Three reads succeed first, so three values
    // precede the error.
    QTest::newRow("fourth read unanswered")
        << int(ReplyMode::Normal) << "<enable?>" << QByteArray("<>\r\n")
        << QStringList{"setpoint 25.0", "margin 0.5", "ramp_time 2000.0", "connection_error", "finished"};
}

void TestControlThread::startReadFailure() {
    QFETCH(int, mode);
    QFETCH(QString, command);
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, expected);

    m_sim.setReplyMode(ReplyMode(mode));
    // Rows without a command rely on the reply mode alone; the others keep normal replies and
    // spoil just the named one.
    if (!command.isEmpty())
        m_sim.setScriptedReply(command, reply);
    startLoop();
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->has("finished"), 10000);
    m_pool.waitForDone();
    QTest::qWait(50);
    // The complete list is compared, so any extra signal after the failure would show.
    QCOMPARE(m_recorder->events, expected);
    QVERIFY(!m_sim.receivedCommands().contains("<report?>"));
    QCOMPARE(openDescriptors(m_sim.portPath()), 0);
}

void TestControlThread::passFailure_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QString>("kind");

    // A stage that stays silent or hangs up gives connection_error; one that answers with
    // something unusable gives communication_error, and the kind tells what was wrong with the
    // answer.
    QTest::newRow("silent") << "silent"
                            << "connection_error"
                            << "ConnectionError";
    QTest::newRow("hang-up") << "hang-up"
                             << "connection_error"
                             << "ConnectionError";
    QTest::newRow("garbage") << "garbage"
                             << "communication_error"
                             << "ValueError";
    QTest::newRow("invalid-utf8") << "invalid-utf8"
                                  << "communication_error"
                                  << "InvalidResponseError";
    QTest::newRow("too-few-values") << "too-few-values"
                                    << "communication_error"
                                    << "ValueError";
    QTest::newRow("invalid-command") << "invalid-command"
                                     << "communication_error"
                                     << "InvalidResponseError";
}

void TestControlThread::passFailure() {
    QFETCH(QString, fault);
    QFETCH(QString, signal);
    QFETCH(QString, kind);

    startLoop();
    waitForRunning();
    // Hang-up is an action of the simulator, not a reply mode; the other row names are passed on
    // as mode names.
    if (fault == QLatin1String("hang-up"))
        m_sim.hangUp();
    else
        m_sim.setReplyMode(StageSimulator::replyModeFromName(fault));
    QTRY_VERIFY_WITH_TIMEOUT(m_recorder->has("finished"), 10000);
    m_pool.waitForDone();
    QTest::qWait(50);
    const QStringList events = m_recorder->events;
    QCOMPARE(events.mid(events.size() - 2), (QStringList{signal, "finished"}));
    // One failure ends the loop with a single record; there is no second error from a retry or
    // from closing the port.
    QCOMPARE(m_recorder->records.size(), 1);
    QCOMPARE(m_recorder->records.first().kind(), kind);
    QVERIFY(!m_stage->connection());
    if (fault != QLatin1String("hang-up"))
        QCOMPARE(openDescriptors(m_sim.portPath()), 0);
}

void TestControlThread::clockFollowsWallClockAndNeverGoesBack() {
    using namespace std::chrono;
    double previous = ControlThread::wallClockSeconds();
    for (int i = 0; i < 20000; ++i) {
        const double now = ControlThread::wallClockSeconds();
        // Equal readings are allowed, since two calls can fall closer together than the clock can
        // resolve.
        QVERIFY2(now >= previous,
                 qPrintable(QStringLiteral("%1 after %2").arg(now, 0, 'f', 9).arg(previous, 0, 'f', 9)));
        previous = now;
    }
    const double wall = duration<double>(system_clock::now().time_since_epoch()).count();
    // The tolerance of a second leaves room for the time between the two readings and for a small
    // clock adjustment during the test.
    QVERIFY2(std::abs(ControlThread::wallClockSeconds() - wall) < 1.0,
             qPrintable(QStringLiteral("%1 against %2")
                            .arg(ControlThread::wallClockSeconds(), 0, 'f', 3)
                            .arg(wall, 0, 'f', 3)));
}

void TestControlThread::debugLines() {
    // Capturing has to begin before the loop is constructed, because the constructor writes the
    // first line checked.
    LogCapture log(true);
    // The fixture's loop is never started in this test, so this one has the shared stage to
    // itself.
    auto loop = std::make_unique<ControlThread>(m_stage);
    const QString text = log.text();
    QVERIFY2(
        text.contains(QStringLiteral(" - src.models.ControlThread - DEBUG - Initialising ControlThread with "
                                     "args:\ndevice=PeltierStage(com_port=%1)\n")
                          .arg(m_sim.portPath())),
        qPrintable(text));

    SignalRecorder recorder(loop->controlSignals());
    loop->setSetpoint(37.5);
    loop->setEnable(true);
    loop->setMargin(0.25);
    loop->setRampTime(2000.0);
    m_pool.start(loop.get());
    // At one request per pass, four readings mean that the four queued requests have been carried
    // out and logged.
    QTRY_VERIFY_WITH_TIMEOUT(recorder.countOf("temperature") >= 4, 10000);
    // Asked while the loop still runs; after the pause it would return false without reading the
    // attribute, and that line would be missing.
    loop->isEnabled();
    loop->setPause();
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has("paused"), 10000);
    m_pool.waitForDone();
    // The loop has already ended; this call is here for the line it logs.
    loop->setStop();

    const QString all = log.text();
    const QStringList expected = {
        "Running setSetpoint with args: setpoint=37.5\n",
        "Running setEnable with args: enable=true\n",
        "Running setMargin with args: margin=0.25\n",
        "Running setRampTime with args: ramp_time=2000.0\n",
        "Running run with args: \n",
        "Running _setDeviceAttribute with args: attribute=setpoint; value=37.5\n",
        "Running _setDeviceAttribute with args: attribute=enable; value=true\n",
        "Running isEnabled with args: \n",
        "Running _getDeviceAttribute with args: attribute=enable\n",
        "Running setPause with args: \n",
        "Running setStop with args: \n",
    };
    // Lines are looked up one by one, so their order is not checked. The newline at the end of
    // each makes the value match to its last character.
    for (const QString &line : expected)
        QVERIFY2(all.contains(QStringLiteral(" - src.models.ControlThread - DEBUG - ") + line),
                 qPrintable(line));
}

void TestControlThread::deletedByReceiverOnLoopThread_data() {
    QTest::addColumn<QString>("signal");
    // The owner letting the loop go on its last signal, and an owner going mid-run.
    QTest::newRow("finished") << "finished";
    QTest::newRow("connection_error") << "connection_error";
    QTest::newRow("temperature") << "temperature";
}

// A receiver that runs on the loop's thread deletes the runnable: the loop must end on its own state
// (checked by AddressSanitizer in the sanitizer build), still close the port and still say finished.
void TestControlThread::deletedByReceiverOnLoopThread() {
    QFETCH(QString, signal);
    auto *loop = new ControlThread(m_stage);
    ControlSignals *signalSet = loop->controlSignals();
    SignalRecorder recorder(signalSet);
    // The exchange hands out the pointer once: the first call deletes the loop and later ones
    // delete a null pointer, which does nothing. This matters for temperature, which may be
    // emitted again.
    std::atomic<ControlThread *> owned{loop};
    auto drop = [&owned] { delete owned.exchange(nullptr); };
    if (signal == QLatin1String("finished"))
        connect(signalSet, &ControlSignals::finished, signalSet, drop, Qt::DirectConnection);
    else if (signal == QLatin1String("connection_error"))
        connect(signalSet, &ControlSignals::connection_error, signalSet, drop, Qt::DirectConnection);
    else
        connect(signalSet, &ControlSignals::temperature, signalSet, drop, Qt::DirectConnection);
    m_pool.start(loop);
    if (signal == QLatin1String("finished")) {
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has("temperature"), 10000);
        // The pointer is still valid for this call, because in this row the delete waits for
        // finished, which the stop brings about.
        loop->setStop();
    } else if (signal == QLatin1String("connection_error")) {
        QTRY_VERIFY_WITH_TIMEOUT(recorder.has("temperature"), 10000);
        m_sim.setReplyMode(ReplyMode::Silent);
    }
    // In two of the rows the ControlThread is gone well before this signal, so finished has to
    // come from state that outlives it. The temperature row needs no further push: deleting the
    // loop is what ends the run.
    QTRY_VERIFY_WITH_TIMEOUT(recorder.has("finished"), 10000);
    // The wait is bounded, so a run that never ends fails the test here.
    QVERIFY(m_pool.waitForDone(10000));
    // Shows that the receiver really ran; otherwise the test would pass without deleting anything.
    QVERIFY(owned.load() == nullptr);
    QCOMPARE(recorder.events.last(), QStringLiteral("finished"));
    QCOMPARE(openDescriptors(m_sim.portPath()), 0);
    QVERIFY(!recorder.wrongThread);
}

// Supplies a core application without a GUI, whose event handling the queued signals need and
// which runs without a display.
QTEST_GUILESS_MAIN(TestControlThread)
#include "tst_ControlThread.moc"
