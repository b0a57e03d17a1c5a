/*
 * Runs a real control presenter and its widgets against a simulated stage on a serial port, and
 * checks the widgets, the messages shown and the commands that reach the stage. A typical test
 * connects, waits for readings, acts through a mouse click or a presenter call, and then compares
 * both sides. The control loop works in the thread pool, so its effects are polled for with a
 * time-out, while what the presenter does inside the call itself is checked at once. Questions and
 * file dialogs are answered from a list that has to be filled before the call that asks. Stage,
 * view and presenter are set up afresh for each test, but the temporary folder and the pool are
 * shared by the whole run.
 */
#include "presenters/ControlPresenter.h"

#include "../models/StageTestSupport.h"
#include "DialogAnswers.h"
#include "HalvexDeviceFinder/port_opening.h"
#include "HalvexWidgets/AutoSizeControlButton.h"
#include "HalvexWidgets/BoundedDoubleSpinBox.h"
#include "HalvexWidgets/CheckableControlButton.h"
#include "HalvexWidgets/OutputLCD.h"
#include "HalvexWidgets/RGIconToggleButton.h"
#include "StageSim/StageSimulator.h"
#include "models/ControlThread.h"
#include "models/Recording.h"
#include "views/CentralWidget.h"
#include "views/SetpointTableView.h"
#include "views/TemperatureConsoleView.h"
#include "views/TemperatureGraphView.h"
#include "views/TemperaturePlotToolbar.h"
#include "views/TemperaturePlotView.h"
#include "views/TemperatureSetpointToolbar.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <sys/resource.h>
#include <cerrno>
#include <csignal>
#include <deque>

using ReplyMode = StageSimulator::ReplyMode;

// Data-driven tests have a second slot ending in _data that fills the rows. The helpers below the
// slots are private but not slots, so Qt Test does not run them as tests.
class TestControlPresenter : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test finds these three by name: initTestCase runs once before the first test, init and
    // cleanup run around each test function, and around each row of a data-driven one.
    void initTestCase();
    void init();
    void cleanup();

    void connectShowsStageValuesAndReadings();
    void settingsReachTheStageUnconverted();
    void latchedFaultSkippedOnceThenSwitchesOff();
    void alreadyEnabledStageWritesEnableAgain();
    void playRunsProgramAndUnlocks();
    void playRefusals();
    void disconnectWhilePlaying();
    void faultDuringPlaybackEndsIt_data();
    void faultDuringPlaybackEndsIt();
    void stageFaultPausesTheProgram();
    void quickReconnectOpensPortOnce();
    void portCannotBeOpened_data();
    void portCannotBeOpened();
    void savePlotData();
    void savePlotRefusedNames_data();
    void savePlotRefusedNames();
    void longSaveCancelKeepsOldFile();
    void saveOntoAFullDiskKeepsTheOldFile();
    void saveEndInsideProgressUpdate();
    void saveAndLoadSetpoints();
    void loadRefusalsKeepMarkers();
    void pauseWithoutLoop();
    void rampProgramFromAFile();
    void unsortedStepsEndAtTheLatestPoint();

  private:
    void connectStage();
    void waitForReadings(int count = 5);

    // One folder serves all the tests, so files written by one test are still there for the next.
    // A test that depends on a file's old contents writes them itself first, as the long save and
    // the full disk tests do.
    QTemporaryDir m_dir;
    // The same simulator object is started in init and stopped in cleanup, so a test has to ask
    // for the port path again and not keep one from an earlier test.
    StageSimulator m_sim;
    QThreadPool m_pool;
    // The presenter is given a plain pointer to this view, so the view is created before it and
    // destroyed after it.
    std::unique_ptr<CentralWidget> m_view;
    std::unique_ptr<ControlPresenter> m_presenter;
    // Both spies are attached before a test does anything, so their counts cover everything since
    // init. Tests that care about a later step compare with a count taken earlier or look at the
    // last message.
    std::unique_ptr<QSignalSpy> m_messages;
    std::unique_ptr<QSignalSpy> m_disconnects;
};

void TestControlPresenter::initTestCase() {
    m_pool.setMaxThreadCount(4);
    QLoggingCategory::setFilterRules(QStringLiteral("src.*.debug=false"));
}

// Builds the stage first, then the view, then the presenter that needs both the view and the pool,
// and last the spies on the presenter. If the stage does not start, init fails there and Qt Test
// does not run the test function.
void TestControlPresenter::init() {
    StageSimulator::Options options;
    options.responseLatencyMs = 0.5;
    options.seed = 5;
    QVERIFY2(m_sim.start(options), qPrintable(m_sim.errorString()));
    m_view = std::make_unique<CentralWidget>();
    m_presenter = std::make_unique<ControlPresenter>(m_view.get(), &m_pool);
    m_messages = std::make_unique<QSignalSpy>(m_presenter.get(), &ControlPresenter::message_signal);
    m_disconnects = std::make_unique<QSignalSpy>(m_presenter.get(), &ControlPresenter::disconnect_signal);
}

// The order matters. The port opening is put back first, because a failed check in a test returns
// before the test's own reset. The loop is then told to end and the pool waited for while the
// stage is still running, so that no worker is left using objects about to go. The spies go before
// the presenter they watch, and the presenter before its view.
void TestControlPresenter::cleanup() {
    set_port_open_system({});
    m_presenter->disconnectDevice();
    m_pool.waitForDone();
    m_messages.reset();
    m_disconnects.reset();
    m_presenter.reset();
    m_view.reset();
    m_sim.stop();
}

// Connects the way a chosen device does, through deviceChanged. With readings already plotted this
// asks whether to clear them, before it returns, so a test that connects a second time needs a
// DialogAnswers object with an answer ready.
void TestControlPresenter::connectStage() {
    m_presenter->deviceChanged(HalvexDeviceDetails(m_sim.portPath(), "HX-PS-100", 21034));
}

// The count is the total in the recording, not a number of new readings: with 8 readings already
// there, a call for 5 returns at once. To wait for more, pass the present size plus the number
// wanted. A time-out fails the test but returns only from this helper, so the caller's next lines
// still run.
void TestControlPresenter::waitForReadings(int count) {
    QTRY_VERIFY_WITH_TIMEOUT(m_presenter->recording()->size() >= std::size_t(count), 10000);
}

// Checks the controls before, during and after a connection. They become usable inside
// connectStage itself, before the first reading, whereas the values in the boxes come from the
// stage and need the wait.
void TestControlPresenter::connectShowsStageValuesAndReadings() {
    TemperatureConsoleView *console = m_presenter->console_view();
    QVERIFY(!console->power_button->isEnabled());
    QVERIFY(!m_presenter->setpoint_controls_view()->play_pause_button->isEnabled());
    m_sim.setTemperature(31.0);
    connectStage();
    QVERIFY(console->power_button->isEnabled());
    QVERIFY(m_presenter->setpoint_controls_view()->play_pause_button->isEnabled());
    waitForReadings();
    QCOMPARE(console->setpoint_box->value(), 25.0);
    QCOMPARE(console->ramp_box->value(), 2000.0);
    QVERIFY(!console->power_button->isChecked());
    // The display must lie strictly between 30 and 32, which leaves room for readings that do not
    // equal the set 31.0 exactly.
    QVERIFY(qAbs(console->temperature_lcd->value() - 31.0) < 1.0);

    // After the disconnection the last reading stays, the indicators are reset.
    console->updateStatus(2);
    // The status was just set to 2 by hand, so a 0 afterwards shows a real reset and not a value
    // that had been 0 all along.
    m_presenter->disconnectDevice();
    // The call only asks the loop to end. The signal arrives later, when it has, so it is waited
    // for before the widgets are compared.
    QTRY_COMPARE_WITH_TIMEOUT(m_disconnects->count(), 1, 10000);
    QCOMPARE(console->status(), 0);
    QVERIFY(qAbs(console->temperature_lcd->value() - 31.0) < 1.0);
    QVERIFY(!console->power_button->isEnabled());
    QVERIFY(!m_presenter->isConnected());
    QTRY_COMPARE(openDescriptors(m_sim.portPath()), 0);
}

// The number in a box must appear in the command as it stands, with one decimal: 40.5 becomes
// <setpoint 40.5> and 2000.0 becomes <ramptime 2000.0>, with no change of unit on the way.
void TestControlPresenter::settingsReachTheStageUnconverted() {
    connectStage();
    waitForReadings();
    TemperatureConsoleView *console = m_presenter->console_view();
    // A freshly started stage already shows 2000.0 here, as the connection test checks, so this
    // also covers that finishing an edit writes the value even when it is the same. Setting a
    // value from code does not end an edit, hence the signal emitted by hand.
    console->ramp_box->setValue(2000.0);
    emit console->ramp_box->editingFinished();
    console->setpoint_box->setValue(40.5);
    emit console->setpoint_box->editingFinished();
    console->margin_box->setValue(1.5);
    emit console->margin_box->editingFinished();
    // The margin is entered last, so its arrival at the stage is used as the sign that the two
    // commands before it have been handled too.
    QTRY_COMPARE_WITH_TIMEOUT(m_sim.state().margin, 1.5, 10000);
    const QStringList commands = m_sim.receivedCommands();
    QVERIFY(commands.contains("<ramptime 2000.0>"));
    QVERIFY(commands.contains("<setpoint 40.5>"));
    QCOMPARE(m_sim.state().setpoint, 40.5);
}

// Switching on a stage with an old fault still latched must not be undone by the first report,
// which may date from before the command. The click arms a flag that lets one fault report pass; a
// fault in the report after it counts, switches the button off and sends <enable 0>.
void TestControlPresenter::latchedFaultSkippedOnceThenSwitchesOff() {
    connectStage();
    waitForReadings();
    QSignalSpy faults(m_presenter.get(), &ControlPresenter::fault_signal);
    m_sim.latchFault(2);
    // Cleared before the click, so that the enable commands looked for below can only come from
    // this attempt.
    m_sim.clearReceivedCommands();
    TemperatureConsoleView *console = m_presenter->console_view();
    QTest::mouseClick(console->power_button, Qt::LeftButton);
    QVERIFY(console->power_button->isChecked());
    // The flag is set inside the click's handler, so it is checked without waiting. Once the event
    // loop runs, the next report uses it up.
    QVERIFY(m_presenter->skip_next_fault());
    // The skipped report comes first; the next one still carries the fan fault.
    QTRY_VERIFY_WITH_TIMEOUT(!console->power_button->isChecked(), 10000);
    QVERIFY(!m_presenter->skip_next_fault());
    QCOMPARE(console->fault(), 2);
    QVERIFY(faults.count() >= 1);
    QCOMPARE(faults.last().at(0).toInt(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(m_sim.receivedCommands().contains("<enable 0>"), 10000);
    const QStringList commands = m_sim.receivedCommands();
    QVERIFY(commands.indexOf("<enable 1>") < commands.indexOf("<enable 0>"));
}

void TestControlPresenter::alreadyEnabledStageWritesEnableAgain() {
    // Enable the stage through one connection, then connect afresh.
    connectStage();
    waitForReadings();
    QTest::mouseClick(m_presenter->console_view()->power_button, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(m_sim.state().enabled, 10000);
    // Disconnecting leaves the driver as it is, which is what makes it possible for the second
    // connection to find an enabled stage.
    m_presenter->disconnectDevice();
    QTRY_COMPARE_WITH_TIMEOUT(m_disconnects->count(), 1, 10000);
    QVERIFY(m_sim.state().enabled);  // no disable command on disconnection
    // As after a fresh start: the button is off when the enabled stage is found.
    m_presenter->console_view()->power_button->setChecked(false);

    // The first connection also sent <enable 1>. Without clearing the list, that old command would
    // satisfy the last check.
    m_sim.clearReceivedCommands();
    DialogAnswers dialogs;
    dialogs.answers = {"no"};  // keep the plot: the loop starts either way
    // The answer is no, so the old readings remain and only growth beyond this size shows that the
    // new loop is recording.
    const std::size_t kept = m_presenter->recording()->size();
    connectStage();
    QCOMPARE(dialogs.asked, QStringList{"Clear Data"});
    // The connection is made whatever the answer, so the question says what No means.
    QCOMPARE(dialogs.questions,
             QStringList{"Do you want to clear the data?\n\n"
                         "No keeps the data, and the new readings follow them after a gap."});
    QVERIFY(m_presenter->plot_view()->hasData());
    QTRY_VERIFY_WITH_TIMEOUT(m_presenter->recording()->size() > kept, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(m_presenter->console_view()->power_button->isChecked(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(m_sim.receivedCommands().contains("<enable 1>"), 10000);
}

// Plays a program to its natural end. Starting it locks the setpoint editing, the clear button and
// the console's setpoint box and switches the power on; the end releases the locks but leaves the
// stage enabled at the last setpoint.
void TestControlPresenter::playRunsProgramAndUnlocks() {
    DialogAnswers dialogs;
    connectStage();
    waitForReadings();
    TemperaturePlotView *plot = m_presenter->plot_view();
    // The times are seconds: 30 is due at once and 35 after 0.3 s, so the program ends by itself
    // well within the time-out.
    plot->loadSetpoints({{0.0, 30.0}, {0.3, 35.0}});
    dialogs.answers = {"yes"};  // clear the plot
    auto *toolbar = m_presenter->setpoint_controls_view();
    QTest::mouseClick(toolbar->play_pause_button, Qt::LeftButton);
    QVERIFY(toolbar->play_pause_button->isChecked());
    QCOMPARE(dialogs.asked, QStringList{"Clear Data"});
    QVERIFY(!toolbar->setpoint_button->isEnabled());
    QVERIFY(!toolbar->clear_setpoints_button->isEnabled());
    QVERIFY(!toolbar->load_setpoints_button->isEnabled());
    QVERIFY(!m_presenter->plot_controls_view()->clear_button->isEnabled());
    QVERIFY(!m_presenter->console_view()->setpoint_box->isEnabled());
    QVERIFY(m_presenter->console_view()->power_button->isChecked());
    QVERIFY(m_presenter->recording()->startTime().has_value());

    // Nobody clicks here. The button coming up by itself is how the end of the program is seen.
    QTRY_VERIFY_WITH_TIMEOUT(!toolbar->play_pause_button->isChecked(), 10000);
    QCOMPARE(m_sim.state().setpoint, 35.0);
    QCOMPARE(m_presenter->console_view()->setpoint_box->value(), 35.0);
    QVERIFY(toolbar->setpoint_button->isEnabled());
    QVERIFY(toolbar->load_setpoints_button->isEnabled());
    QVERIFY(m_presenter->plot_controls_view()->clear_button->isEnabled());
    QVERIFY(m_presenter->console_view()->setpoint_box->isEnabled());
    QVERIFY(m_presenter->console_view()->power_button->isChecked());
    QVERIFY(m_sim.state().enabled);
}

// Covers two ways a click on play starts nothing. An empty program is refused with a message
// before any question is asked, and answering no to the clear question keeps the plot and leaves
// the editing unlocked.
void TestControlPresenter::playRefusals() {
    DialogAnswers dialogs;
    connectStage();
    waitForReadings();
    auto *play = m_presenter->setpoint_controls_view()->play_pause_button;
    // No setpoints.
    QTest::mouseClick(play, Qt::LeftButton);
    QVERIFY(!play->isChecked());
    QCOMPARE(m_messages->last().at(0).toString(), QStringLiteral("No setpoints to run."));
    QVERIFY(dialogs.asked.isEmpty());
    // Declining to clear the plot starts nothing.
    m_presenter->plot_view()->loadSetpoints({{5.0, 50.0}});
    dialogs.answers = {"no"};
    QTest::mouseClick(play, Qt::LeftButton);
    QVERIFY(!play->isChecked());
    QVERIFY(m_presenter->plot_view()->hasData());
    QVERIFY(m_presenter->setpoint_controls_view()->setpoint_button->isEnabled());
    QTest::qWait(200);
    QVERIFY(!m_sim.receivedCommands().contains("<setpoint 50.0>"));
}

// Ends the connection in the middle of a program. The second point lies an hour ahead, so the
// program cannot finish by itself during the test.
void TestControlPresenter::disconnectWhilePlaying() {
    DialogAnswers dialogs;
    dialogs.answers = {"yes", "yes"};
    connectStage();
    waitForReadings();
    m_presenter->plot_view()->loadSetpoints({{0.0, 30.0}, {3600.0, 35.0}});
    auto *play = m_presenter->setpoint_controls_view()->play_pause_button;
    QTest::mouseClick(play, Qt::LeftButton);
    QVERIFY(play->isChecked());
    QTRY_COMPARE_WITH_TIMEOUT(m_sim.state().setpoint, 30.0, 10000);
    m_presenter->disconnectDevice();
    // The program ends and the controls lock inside disconnectDevice, so these checks need no
    // waiting; only disconnect_signal comes later, from the end of the loop. The setpoint editing
    // is given back because it needs no stage, while the console's box stays locked because it
    // does.
    QVERIFY(!play->isChecked());
    QVERIFY(!play->isEnabled());
    QVERIFY(!m_presenter->console_view()->setpoint_box->isEnabled());
    QVERIFY(!m_presenter->console_view()->power_button->isEnabled());
    QVERIFY(m_presenter->setpoint_controls_view()->setpoint_button->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(m_disconnects->count(), 1, 10000);
    QVERIFY(m_sim.state().enabled);  // the stage stays at its last setpoint
    QCOMPARE(m_sim.state().setpoint, 30.0);
}

// The rows fall into two groups. A reply that arrives but makes no sense is a communication error;
// a closed port or no reply at all is a lost connection.
void TestControlPresenter::faultDuringPlaybackEndsIt_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("hangUp");
    QTest::addColumn<QString>("message");
    QTest::newRow("garbage") << int(ReplyMode::Garbage) << false << "Communication error with device.";
    QTest::newRow("invalid utf-8") << int(ReplyMode::InvalidUtf8) << false
                                   << "Communication error with device.";
    QTest::newRow("too few values") << int(ReplyMode::TooFewValues) << false
                                    << "Communication error with device.";
    QTest::newRow("invalid command") << int(ReplyMode::InvalidCommand) << false
                                     << "Communication error with device.";
    // The hang-up row takes the other branch of the test, so its reply mode is only a filler.
    QTest::newRow("hang-up") << int(ReplyMode::Normal) << true << "Connection to device lost.";
    QTest::newRow("silence") << int(ReplyMode::Silent) << false << "Connection to device lost.";
}

// The failure is brought in only after the first setpoint has reached the stage and readings have
// been plotted, so it meets a program that is really running. The console, the locks and the
// recording are then checked for both groups in the same way.
void TestControlPresenter::faultDuringPlaybackEndsIt() {
    QFETCH(int, mode);
    QFETCH(bool, hangUp);
    QFETCH(QString, message);
    DialogAnswers dialogs;
    dialogs.answers = {"yes"};
    QSignalSpy commErrors(m_presenter.get(), &ControlPresenter::comm_error_signal);
    connectStage();
    waitForReadings();
    m_presenter->plot_view()->loadSetpoints({{0.0, 30.0}, {3600.0, 35.0}});
    auto *play = m_presenter->setpoint_controls_view()->play_pause_button;
    QTest::mouseClick(play, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_sim.state().setpoint, 30.0, 10000);
    // Play has cleared the plot, so the present size is read and 3 added: with 4 readings this
    // waits for 7.
    waitForReadings(int(m_presenter->recording()->size()) + 3);
    if (hangUp)
        m_sim.hangUp();
    else
        m_sim.setReplyMode(ReplyMode(mode));
    // Only the last message is compared, since others may have come earlier. The time-out is
    // longer than elsewhere because in the silent row the loop first has to run into its read
    // time-out.
    QTRY_VERIFY_WITH_TIMEOUT(m_messages->count() > 0 && m_messages->last().at(0).toString() == message,
                             15000);
    // Taken at the moment the failure is reported and compared again at the very end, to show that
    // the loop's later finish neither adds nor removes readings.
    const std::size_t plotted = m_presenter->recording()->size();
    QVERIFY(plotted > 0);
    QVERIFY(!m_presenter->isConnected());
    QVERIFY(!play->isChecked());
    QVERIFY(m_presenter->setpoint_controls_view()->setpoint_button->isEnabled());
    QVERIFY(m_presenter->setpoint_controls_view()->load_setpoints_button->isEnabled());
    QVERIFY(!m_presenter->console_view()->power_button->isEnabled());
    QCOMPARE(m_presenter->console_view()->status(), 0);
    QCOMPARE(m_presenter->console_view()->fault(), 0);
    // The message decides the number: "Communication error with device." expects one
    // comm_error_signal, "Connection to device lost." expects none.
    QCOMPARE(commErrors.count(), message.startsWith("Communication") ? 1 : 0);
    // After a reply failure the toolbar hears of the end from the loop's finished, which follows.
    QTRY_VERIFY_WITH_TIMEOUT(m_disconnects->count() >= 1, 10000);
    // The loop's finished (after an error) changes nothing more.
    QTRY_COMPARE(openDescriptors(m_sim.portPath()), 0);
    QCOMPARE(m_presenter->recording()->size(), plotted);
}

// A fault reported by the stage does not end a program as a broken connection does. The program
// stays on, with its button down, but sends no further setpoint until the user stops it.
void TestControlPresenter::stageFaultPausesTheProgram() {
    DialogAnswers dialogs;
    dialogs.answers = {"yes"};
    connectStage();
    waitForReadings();
    // Steps are due at 0, 2 and 4 seconds. The fault is latched as soon as 30 has arrived, which
    // leaves nearly two seconds before 35 would be due.
    m_presenter->plot_view()->loadSetpoints({{0.0, 30.0}, {2.0, 35.0}, {4.0, 40.0}});
    auto *play = m_presenter->setpoint_controls_view()->play_pause_button;
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(play, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_sim.state().setpoint, 30.0, 10000);
    m_sim.latchFault(1);
    const QString paused =
        "Program paused by a fault (Driver fault!): nothing more is sent to the stage. Stop the program to "
        "end it.";
    QTRY_VERIFY_WITH_TIMEOUT(m_messages->count() > 0 && m_messages->last().at(0).toString() == paused, 10000);
    // The pause has to be reported before the step at 2 s. Otherwise 35 could have been sent
    // before the pause, and the check for that command further down would prove nothing.
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    TemperatureConsoleView *console = m_presenter->console_view();
    QVERIFY(!console->power_button->isChecked());
    QVERIFY2(console->fault_banner->text().endsWith("The program is paused."),
             qPrintable(console->fault_banner->text()));
    // Past the program's end: still paused, nothing more written, never said to be finished.
    QTest::qWait(int(5000 - clock.elapsed()));
    // The wait ended 5 s after the clock was started, one second beyond the last step at 4 s, so
    // both remaining steps would have been sent by now had the program gone on.
    QVERIFY(play->isChecked());
    QVERIFY(m_presenter->isProgramPlaying());
    QCOMPARE(m_sim.state().setpoint, 30.0);
    QVERIFY(!m_sim.receivedCommands().contains("<setpoint 35.0>"));
    for (const QList<QVariant> &message : *m_messages)
        QVERIFY(message.at(0).toString() != QStringLiteral("Program finished."));
    // Stopping it unlocks the editing as any end of a program does.
    QTest::mouseClick(play, Qt::LeftButton);
    QVERIFY(!m_presenter->isProgramPlaying());
    QVERIFY(m_presenter->setpoint_controls_view()->load_setpoints_button->isEnabled());
}

// Reconnects while the previous loop still has the port. The new start has to wait until the old
// loop is done, because two loops must not have the port open at the same time.
void TestControlPresenter::quickReconnectOpensPortOnce() {
    connectStage();
    waitForReadings();
    // A silent stage holds the old loop in its last pass for the read time-out.
    m_sim.setReplyMode(ReplyMode::Silent);
    QTest::qWait(50);
    m_presenter->disconnectDevice();
    DialogAnswers dialogs;
    dialogs.answers = {"yes"};
    connectStage();
    // Both calls returned without waiting for the old loop; the new connection is only noted as
    // pending.
    QVERIFY(m_presenter->isStartPending());
    QCOMPARE(m_presenter->isDeviceEnabled(), false);  // answered at once
    QVERIFY(openDescriptors(m_sim.portPath()) <= 1);
    // The stage answers again before the pending loop starts, so that one finds a working stage.
    m_sim.setReplyMode(ReplyMode::Normal);
    // The old loop ends with a connection error that nobody hears about.
    QTRY_VERIFY_WITH_TIMEOUT(!m_presenter->isStartPending(), 15000);
    QVERIFY(openDescriptors(m_sim.portPath()) <= 1);
    // The size is read only once the new loop has started, so the readings counted from here on
    // are its own.
    const qsizetype readingsBefore = qsizetype(m_presenter->recording()->size());
    QTRY_VERIFY_WITH_TIMEOUT(qsizetype(m_presenter->recording()->size()) > readingsBefore + 3, 10000);
    for (const QList<QVariant> &message : *m_messages)
        QVERIFY(message.at(0).toString() != QStringLiteral("Connection to device lost."));
    // The user has already asked for a new connection, so the end of the old one must not be
    // announced: a disconnect_signal here would make it look as if the new one had gone.
    QCOMPARE(m_disconnects->count(), 0);
    QVERIFY(m_presenter->isConnected());
    QVERIFY(m_presenter->console_view()->power_button->isEnabled());
}

// The words in braces differ from run to run or machine to machine, so the test fills them in
// before it compares.
void TestControlPresenter::portCannotBeOpened_data() {
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("message");  // "{port}" stands for the port's path
    QTest::newRow("unplugged")
        << "unplugged"
        << "The stage at {port} is gone: it was unplugged. Plug it in and search again.";
    QTest::newRow("held by another program")
        << "held"
        << "The serial port {port} is in use by {self}. Close that program and try again.";
    QTest::newRow("refused")
        << "refused"
        << "No access to the serial port {port}. Install the {package} package, which gives the "
           "logged-in user access to the stage, or join the dialout group and log in again.";
}

// Each row makes the opening fail in its own way and expects a message telling the user what to
// do. A failed opening still ends with one disconnect_signal, and the presenter has to be able to
// connect afterwards.
void TestControlPresenter::portCannotBeOpened() {
    QFETCH(QString, reason);
    QFETCH(QString, message);
    QString port = m_sim.portPath();
    QSerialPort holder;
    if (reason == QLatin1String("unplugged")) {
        // A path inside the temporary folder that nothing creates stands for a port that has
        // vanished.
        port = m_dir.filePath("no-such-port");
    } else if (reason == QLatin1String("held")) {
        // The port is held by this very process, so the program named in the message is the test
        // itself.
        holder.setPortName(port);
        QVERIFY(holder.open(QIODevice::ReadWrite));
    } else {
        // Tests run as root, whom the system never refuses: it answers as for a user without access.
        PortOpenSystem system;
        system.open = [](QSerialPort &) {
            return PortOpenSystem::Attempt{QSerialPort::PermissionError, QStringLiteral("Permission denied")};
        };
        // The reason for the refusal is looked up separately from the opening, so both have to be
        // replaced for the message to speak of missing access.
        system.accessError = [](const QString &) { return EACCES; };
        set_port_open_system(system);
    }
    // The system's own name for the process is read, not the application's name, because Linux
    // cuts it to 15 characters: tst_ControlPresenter would become tst_ControlPres.
    QFile comm(QStringLiteral("/proc/self/comm"));
    QVERIFY(comm.open(QIODevice::ReadOnly));
    const QString self = QStringLiteral("%1 (process %2)")
                             .arg(QString::fromLocal8Bit(comm.readAll()).trimmed())
                             .arg(QCoreApplication::applicationPid());
    // A placeholder that does not occur in a row's message is simply not replaced, so one chain
    // serves all three rows.
    message.replace("{port}", port)
        .replace("{self}", self)
        .replace("{package}", QCoreApplication::applicationName().toLower());

    m_presenter->deviceChanged(HalvexDeviceDetails(port, "HX-PS-100", 1));
    QTRY_COMPARE_WITH_TIMEOUT(m_disconnects->count(), 1, 10000);
    QCOMPARE(m_messages->last().at(0).toString(), message);
    QVERIFY(!m_presenter->console_view()->power_button->isEnabled());
    QVERIFY(!m_presenter->isConnected());
    // The same presenter connects fine afterwards.
    set_port_open_system({});
    // The held row has to release the port here, or the connection below would be refused as well.
    holder.close();
    connectStage();
    waitForReadings();
}

// Saves a short recording and checks the file's format, the message and the remembered folder,
// together with the two cases that do nothing: an empty plot and a cancelled dialog.
void TestControlPresenter::savePlotData() {
    DialogAnswers dialogs;
    // Nothing plotted: no dialog, no message.
    m_presenter->savePlot();
    QVERIFY(dialogs.asked.isEmpty());
    QCOMPARE(m_messages->count(), 0);

    connectStage();
    waitForReadings(20);
    const QString path = m_dir.filePath("run.csv");
    dialogs.answers = {path};
    // The spy exists before the save begins, so the end cannot be missed however soon it comes.
    QSignalSpy done(m_presenter.get(), &ControlPresenter::save_finished);
    m_presenter->savePlot();
    // A short recording saves at once: no progress dialog flashes up.
    QVERIFY(!m_view->findChild<QProgressDialog *>());
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 10000);
    QCOMPARE(m_messages->last().at(0).toString(), QStringLiteral("Data saved to %1").arg(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Splitting at the line feed leaves the carriage return on the line, as the file's lines end
    // with both. The literal is in two pieces because a C directly after \xB0 would be read as one
    // more hexadecimal digit.
    QCOMPARE(lines.first(), QByteArray("Time (s),Temperature (\xC2\xB0"
                                       "C)\r"));
    // At least 22 pieces: the heading, 20 readings and the empty piece after the last line feed.
    QVERIFY(lines.size() >= 22);
    QCOMPARE(m_presenter->last_dir(), m_dir.path());

    // Cancelling the dialog does nothing.
    const int messages = m_messages->count();
    // A null string is what the file dialog returns when it is cancelled.
    dialogs.answers = {QString()};
    m_presenter->savePlot();
    QCOMPARE(m_messages->count(), messages);
}

// The extension decides: csv, txt and tsv are accepted, csv in upper case as well, and a name
// without one gets .csv. Anything else is refused, and a missing folder is an error rather than
// something to create.
void TestControlPresenter::savePlotRefusedNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reported");
    QTest::addColumn<bool>("saved");
    QTest::newRow("tab") << "run.txt"
                         << "run.txt" << true;
    QTest::newRow("no extension gets .csv") << "run"
                                            << "run.csv" << true;
    QTest::newRow("other extension") << "run.dat"
                                     << "run.dat" << false;
    QTest::newRow("upper case") << "run.CSV"
                                << "run.CSV" << true;
    QTest::newRow("tsv") << "run.tsv"
                         << "run.tsv" << true;
    QTest::newRow("missing folder") << "nowhere/run.csv"
                                    << "nowhere/run.csv" << false;
}

void TestControlPresenter::savePlotRefusedNames() {
    QFETCH(QString, name);
    QFETCH(QString, reported);
    QFETCH(bool, saved);
    DialogAnswers dialogs;
    // Readings are put straight into the plot, as saving needs data but no connection.
    m_presenter->plot_view()->updateTemperature(20.0);
    m_presenter->plot_view()->updateTemperature(21.0);
    dialogs.answers = {m_dir.filePath(name)};
    QSignalSpy done(m_presenter.get(), &ControlPresenter::save_finished);
    m_presenter->savePlot();
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 10000);
    const QString path = m_dir.filePath(reported);
    // The file dialog may spell the folder through a link; the name is what matters here.
    const QString message = m_messages->last().at(0).toString();
    QVERIFY2(message.startsWith(saved ? QStringLiteral("Data saved to /")
                                      : QStringLiteral("Error saving data to /")),
             qPrintable(message));
    // A failure says why after the path.
    QVERIFY2(saved ? message.endsWith(QLatin1Char('/') + reported)
                   : message.contains(QLatin1Char('/') + reported + QStringLiteral(": ")),
             qPrintable(message));
    QCOMPARE(QFile::exists(path), saved);
    // Where an extension was added, nothing may be left under the name as typed: run gives run.csv
    // and no file called run.
    if (name != reported)
        QVERIFY(!QFile::exists(m_dir.filePath(name)));
}

void TestControlPresenter::longSaveCancelKeepsOldFile() {
    DialogAnswers dialogs;
    Recording *plot = m_presenter->recording();
    // Twice the threshold makes the save long enough for the progress dialog to appear and for the
    // cancel to come in time.
    for (qint64 i = 0; i < 2 * ControlPresenter::SAVE_DIALOG_THRESHOLD; ++i)
        plot->addTemperature(20.0 + double(i % 100) / 7.0);
    const QString path = m_dir.filePath("long.csv");
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old contents\r\n");
    }
    dialogs.answers = {path};
    QSignalSpy done(m_presenter.get(), &ControlPresenter::save_finished);
    m_presenter->savePlot();
    QVERIFY(m_presenter->isSaving());
    QVERIFY(!m_presenter->plot_controls_view()->clear_button->isEnabled());
    // A second save or a clear cannot start while the recording is being read.
    m_presenter->savePlot();
    // The second call returned without opening a file dialog, so the number of questions is still
    // one.
    QCOMPARE(dialogs.asked.size(), 1);
    auto *progress = m_view->findChild<QProgressDialog *>();
    QVERIFY(progress);
    // Readings keep arriving while the writer works.
    const std::size_t before = plot->size();
    plot->addTemperature(25.0);
    QCOMPARE(plot->size(), before + 1);
    // Emitted directly, as the dialog's cancel button would. No event has been handled since the
    // save began, so its end cannot have been processed yet.
    emit progress->canceled();
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 20000);
    QCOMPARE(m_messages->last().at(0).toString(), QStringLiteral("Saving data to %1 cancelled.").arg(path));
    QFile old(path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    // The old contents survive a cancelled save, so the file at the chosen path is replaced only
    // when the new one is complete.
    QCOMPARE(old.readAll(), QByteArray("old contents\r\n"));
    QVERIFY(m_presenter->plot_controls_view()->clear_button->isEnabled());

    // Saved in full, the file holds the snapshot taken when the save began.
    dialogs.answers = {path};
    const std::size_t snapshot = plot->size();
    m_presenter->savePlot();
    plot->addTemperature(26.0);
    // The spy counts both saves, so the second one brings it to 2.
    QTRY_COMPARE_WITH_TIMEOUT(done.count(), 2, 60000);
    QCOMPARE(m_messages->last().at(0).toString(), QStringLiteral("Data saved to %1").arg(path));
    QFile saved(path);  // a new file took the old one's place
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // One line for each reading in the snapshot and one for the heading. The 25.0 added during the
    // first save is included, the 26.0 added after the second began is not.
    QCOMPARE(saved.readAll().count('\n'), qsizetype(snapshot + 1));
}

void TestControlPresenter::saveOntoAFullDiskKeepsTheOldFile() {
    DialogAnswers dialogs;
    // A few hundred readings: the whole file fits the writer's buffer, so only its last flush fails.
    for (int i = 0; i < 355; ++i)
        m_presenter->recording()->addTemperature(20.0 + double(i % 100) / 7.0);
    const QString path = m_dir.filePath("keep.csv");
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old contents\r\n");
    }
    dialogs.answers = {path};
    QSignalSpy done(m_presenter.get(), &ControlPresenter::save_finished);
    {
        // Files may not grow past 4 KiB meanwhile: a full disk, for this process only.
        std::signal(SIGXFSZ, SIG_IGN);
        // With the signal ignored, a write past the limit fails with the system's "File too large"
        // error instead of ending the process; the message is checked for those words below.
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit full = old;
        // Only the soft limit is lowered. The hard limit stays, so the old value can be put back
        // without special rights.
        full.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &full);
        m_presenter->savePlot();
        // The result is kept and checked after the limit is restored. A QTRY macro would return on
        // a time-out and leave the limit on for all the tests that follow.
        const bool ended = QTest::qWaitFor([&] { return done.count() == 1; }, 10000);
        setrlimit(RLIMIT_FSIZE, &old);
        QVERIFY(ended);
    }
    const QString message = m_messages->last().at(0).toString();
    QVERIFY2(message.startsWith(QStringLiteral("Error saving data to %1: ").arg(path)), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("too large")), qPrintable(message));
    // Readings count as saved only when the file was really finished, so a failed save must leave
    // the count at 0.
    QCOMPARE(m_presenter->recording()->savedReadings(), 0);
    QFile old(path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old contents\r\n"));
    // Hidden files are listed too, so a temporary file left behind by the failed save would show
    // up next to keep.csv.
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("keep*")}, QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("keep.csv")});
}

// A modal progress dialog's setValue() runs the pending events, among them the end of the save; the
// dialog must outlive that call.
void TestControlPresenter::saveEndInsideProgressUpdate() {
    DialogAnswers dialogs;
    Recording *plot = m_presenter->recording();
    for (qint64 i = 0; i < ControlPresenter::SAVE_DIALOG_THRESHOLD; ++i)
        plot->addTemperature(20.0 + double(i % 100) / 7.0);
    const QString path = m_dir.filePath("long.csv");
    dialogs.answers = {path};
    QSignalSpy done(m_presenter.get(), &ControlPresenter::save_finished);
    m_presenter->savePlot();
    // A guarded pointer turns null when the dialog is deleted, so the loop below can notice this
    // without touching a dead object.
    QPointer<QProgressDialog> progress = m_view->findChild<QProgressDialog *>();
    QVERIFY(progress);
    // QProgressDialog handles pending events inside setValue() only when it is modal, so without
    // this the test would not reach the case it is for.
    QVERIFY(progress->isModal());
    QElapsedTimer waited;
    waited.start();
    // The values run from 1 to 998 and start again: step 0 gives 1, step 997 gives 998, step 998
    // gives 1 again.
    int step = 0;
    // The loop waits for nothing and runs no events itself, so the end of the save can arrive only
    // from within setValue().
    while (done.isEmpty() && waited.elapsed() < 60000) {
        // As the dialog's own timer does; a value between the ends, and never the same one twice.
        progress->setValue(1 + step++ % 998);
        QVERIFY2(progress, "the dialog was deleted inside its own setValue()");
    }
    QCOMPARE(done.count(), 1);
    QVERIFY(progress->isHidden());
    // At the end of the save the dialog is just hidden. It is deleted once control is back in the
    // event loop, which this wait provides.
    QTRY_VERIFY(!progress);
    QCOMPARE(m_messages->last().at(0).toString(), QStringLiteral("Data saved to %1").arg(path));
}

void TestControlPresenter::saveAndLoadSetpoints() {
    DialogAnswers dialogs;
    m_presenter->saveSetpoints();
    QCOMPARE(m_messages->last().at(0).toString(), QStringLiteral("No setpoints to save."));
    QVERIFY(dialogs.asked.isEmpty());

    const std::vector<TemperaturePlotView::Setpoint> program{{0.0, 25.0}, {120.0, 40.0}};
    m_presenter->plot_view()->loadSetpoints(program);
    const QString path = m_dir.filePath("program.json");
    dialogs.answers = {path};
    m_presenter->saveSetpoints();
    QCOMPARE(m_messages->last().at(0).toString(), QStringLiteral("Setpoints saved to %1").arg(path));

    // Different markers are put in place first, so that the final comparison shows what was read
    // from the file and not what was there before.
    m_presenter->plot_view()->loadSetpoints({{1.0, 1.0}});
    dialogs.answers = {path};
    m_presenter->loadSetpoints();
    QCOMPARE(m_messages->last().at(0).toString(), QStringLiteral("Setpoints loaded from %1").arg(path));
    QCOMPARE(m_presenter->plot_view()->getSetpoints(), program);
}

// A file that cannot be used must leave the present markers alone and say why.
void TestControlPresenter::loadRefusalsKeepMarkers() {
    DialogAnswers dialogs;
    const std::vector<TemperaturePlotView::Setpoint> program{{10.0, 30.0}};
    m_presenter->plot_view()->loadSetpoints(program);
    // In turn: a missing temperature, a temperature given as text, a number too large for a
    // double, and a file that is not JSON at all.
    const QList<QByteArray> contents{R"([{"time": 0}])", R"([{"time": 0, "temperature": "nan"}])",
                                     R"([{"time": 0, "temperature": 1e999}])", "not json"};
    for (const QByteArray &content : contents) {
        const QString path = m_dir.filePath("bad.json");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        // Closed before loading, so that the contents are out of the buffer and in the file when
        // the presenter reads it.
        file.close();
        dialogs.answers = {path};
        m_presenter->loadSetpoints();
        // The reason follows the path.
        const QString message = m_messages->last().at(0).toString();
        // The fixed words, with the colon and space after the path, make 31 characters. More than
        // 32 beyond the path therefore means that a reason of at least two characters follows.
        QVERIFY2(message.startsWith(QStringLiteral("Error loading setpoints from %1: ").arg(path)) &&
                     message.size() > path.size() + 32,
                 qPrintable(message));
        QCOMPARE(m_presenter->plot_view()->getSetpoints(), program);
    }
}

// Pausing always has to be answered with pause_signal. With no loop running it comes inside the
// call; with one running it comes once the loop has ended and given up the port. Neither counts as
// a disconnection.
void TestControlPresenter::pauseWithoutLoop() {
    QSignalSpy paused(m_presenter.get(), &ControlPresenter::pause_signal);
    m_presenter->pauseControlThread();
    QCOMPARE(paused.count(), 1);
    connectStage();
    waitForReadings();
    m_presenter->pauseControlThread();
    QTRY_COMPARE_WITH_TIMEOUT(paused.count(), 2, 10000);
    QTRY_COMPARE(openDescriptors(m_sim.portPath()), 0);
    QCOMPARE(m_disconnects->count(), 0);
}

void TestControlPresenter::rampProgramFromAFile() {
    DialogAnswers dialogs;
    connectStage();
    waitForReadings();
    const QString path = m_dir.filePath("ramp.json");
    // The file is closed when the lambda returns, so its contents are complete before the load. A
    // failed check inside leaves only the lambda.
    const auto write = [&path](const QByteArray &content) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    };
    // A bad member is named, and nothing is loaded.
    m_presenter->plot_view()->loadSetpoints({{10.0, 30.0}});
    // Points are counted from 1 in messages, so the first entry is reported as Point 1.
    write(R"([{"time": 0, "temperature": 30, "ramp": "yes"}, {"time": 2, "temperature": 32}])");
    dialogs.answers = {path};
    m_presenter->loadSetpoints();
    QCOMPARE(m_messages->last().at(0).toString(),
             QStringLiteral(
                 "Error loading setpoints from %1: Point 1: \"ramp\" must be true or false, not string.")
                 .arg(path));
    QCOMPARE(m_presenter->plot_view()->getSetpoints(),
             (std::vector<TemperaturePlotView::Setpoint>{{10.0, 30.0}}));

    // A ramp belongs to the point it starts from: the setpoint climbs from 30 to 32 during the 2.5
    // s until the next point.
    write(R"([{"time": 0, "temperature": 30, "ramp": true}, {"time": 2.5, "temperature": 32}])");
    dialogs.answers = {path};
    m_presenter->loadSetpoints();
    QVERIFY(m_presenter->plot_view()->getProgram().points[0].ramp);
    dialogs.answers = {"yes"};  // clear the plot
    auto *play = m_presenter->setpoint_controls_view()->play_pause_button;
    QTest::mouseClick(play, Qt::LeftButton);
    QVERIFY(play->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(!play->isChecked(), 10000);
    QCOMPARE(m_messages->last().at(0).toString(), QStringLiteral("Program finished."));
    QCOMPARE(m_presenter->graph_view()->program_table_view->status_label->text(),
             QStringLiteral("Program finished."));
    // Along the line, not only its ends.
    const QStringList written = m_sim.receivedCommands().filter(QStringLiteral("<setpoint 3"));
    QVERIFY2(
        written.size() >= 3 && written.first() == "<setpoint 30.0>" && written.last() == "<setpoint 32.0>",
        qPrintable(written.join(' ')));
    // The second value must still lie below 32, which shows a climb and not a jump.
    QVERIFY(written.at(1).startsWith("<setpoint 30.") || written.at(1).startsWith("<setpoint 31."));

    // A program that cannot play is refused with its reason.
    SetpointProgram held = m_presenter->plot_view()->getProgram();
    // Index 1 is the last of the two points, called Point 2 in the message. A hold there has
    // nothing to follow it, so the program is refused.
    held.points[1].hold = true;
    m_presenter->plot_view()->loadProgram(held);
    QTest::mouseClick(play, Qt::LeftButton);
    QVERIFY(!play->isChecked());
    QCOMPARE(m_messages->last().at(0).toString(),
             QStringLiteral("The program cannot run: Point 2: \"hold\" cannot be on the last point."));
}

// A file of plain steps out of time order plays in time order, as quorvane-run plays it: the last
// setpoint is that of the latest point, not of the file's last line.
void TestControlPresenter::unsortedStepsEndAtTheLatestPoint() {
    DialogAnswers dialogs;
    connectStage();
    waitForReadings();
    const QString path = m_dir.filePath("unsorted.json");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // In time order the points are 20, 25 and 30, all due within 17 ms. Played in the order of
        // the file, the program would end at 25.
        file.write(R"([{"time": 0.017, "temperature": 30}, {"time": 0, "temperature": 20},)"
                   R"( {"time": 0.008, "temperature": 25}])");
    }
    dialogs.answers = {path};
    m_presenter->loadSetpoints();
    dialogs.answers = {"yes"};  // clear the plot
    auto *play = m_presenter->setpoint_controls_view()->play_pause_button;
    QTest::mouseClick(play, Qt::LeftButton);
    QVERIFY(play->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(!play->isChecked(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(m_sim.state().setpoint, 30.0, 10000);
    // The setpoint is checked a second time after a pause, in case a late command for another
    // point still arrives.
    QTest::qWait(200);
    QCOMPARE(m_sim.state().setpoint, 30.0);
}

// This main function creates a QApplication, which the widgets need. The moc output is included
// below because the test class is declared in this source file and not in a header.
QTEST_MAIN(TestControlPresenter)
#include "tst_ControlPresenter.moc"
