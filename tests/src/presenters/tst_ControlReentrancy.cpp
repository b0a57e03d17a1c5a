/*
 * Drives a ControlPresenter against a simulated stage into moments when its state changes under
 * it: a question waiting for its answer, an old loop still closing, a save still writing. init()
 * builds a fresh view, presenter and signal spies around the shared simulator, and the tests queue
 * replies in a NestedDialogAnswerer before they press a button or call the presenter. They then
 * compare the presenter's state with the commands the simulator received or the file on disk. The
 * presenter's background work runs on m_pool, so cleanup() has to stop the tasks and drain the
 * pool before it destroys anything.
 */
#include "HalvexWidgets/AutoSizeControlButton.h"
#include "HalvexWidgets/CheckableControlButton.h"
#include "HalvexWidgets/RGIconToggleButton.h"
#include "NestedDialogAnswerer.h"
#include "StageSim/StageSimulator.h"
#include "models/Recording.h"
#include "models/SetpointProgramFile.h"
#include "presenters/ControlPresenter.h"
#include "views/CentralWidget.h"
#include "views/NoScrollSpinBox.h"
#include "views/SetpointMarker.h"
#include "views/TemperatureConsoleView.h"
#include "views/TemperatureGraphView.h"
#include "views/TemperaturePlotToolbar.h"
#include "views/TemperaturePlotView.h"
#include "views/TemperatureSetpointToolbar.h"

#include <QFile>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <memory>
#include <vector>

// What happens while a question is open: the presenter must read its state again once the
// question's own event loop has returned.
class TestControlReentrancy : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void stageFailsWhileClearQuestionIsOpen_data();
    void stageFailsWhileClearQuestionIsOpen();
    void typedValueWithoutEnterIsWhatPlaysAndSaves_data();
    void typedValueWithoutEnterIsWhatPlaysAndSaves();
    void quickReconnectStaysConnected();
    void stopTasksReleasesALongSave();
    void playDuringALongSaveSaysWhy();

  private:
    void connectStage(StageSimulator &sim);
    void waitForReadings(std::size_t count = 3);
    // A recording long enough that a save of it lasts.
    void fillRecording(std::size_t count);

    // Shared by all tests of the class and handed to each presenter, so a job left running here
    // would reach into the next test.
    QThreadPool m_pool;
    StageSimulator m_sim;
    // Declared ahead of the presenter, which holds a raw pointer to it: members are destroyed in
    // reverse order, so the presenter goes first.
    std::unique_ptr<CentralWidget> m_view;
    std::unique_ptr<ControlPresenter> m_presenter;
    std::unique_ptr<QSignalSpy> m_messages;
    std::unique_ptr<QSignalSpy> m_disconnects;
    // One folder for the whole run, so a file written by one test is still there for the next.
    QTemporaryDir m_dir;
};

void TestControlReentrancy::initTestCase() {
    QLoggingCategory::setFilterRules(QStringLiteral("src.*.debug=false"));
    // Needs room for jobs that overlap, such as an old loop that is closing while the new one
    // already reads, or a save beside a running loop.
    m_pool.setMaxThreadCount(6);
}

void TestControlReentrancy::init() {
    StageSimulator::Options options;
    options.responseLatencyMs = 0.5;
    options.seed = 11;
    QVERIFY2(m_sim.start(options), qPrintable(m_sim.errorString()));
    m_view = std::make_unique<CentralWidget>();
    m_view->resize(1100, 800);
    m_view->show();
    // Keys are typed into boxes of this window and markers must show in it, so it has to be on
    // screen first.
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    m_presenter = std::make_unique<ControlPresenter>(m_view.get(), &m_pool);
    m_messages = std::make_unique<QSignalSpy>(m_presenter.get(), &ControlPresenter::message_signal);
    m_disconnects = std::make_unique<QSignalSpy>(m_presenter.get(), &ControlPresenter::disconnect_signal);
}

void TestControlReentrancy::cleanup() {
    // The order matters: the tasks are told to stop, the pool is drained while the presenter still
    // exists, then the spies go before the object they watch and the presenter before its view.
    // The simulator stops last, so a closing loop still has a port to talk to.
    m_presenter->stopTasks();
    QVERIFY(m_pool.waitForDone(20000));
    m_messages.reset();
    m_disconnects.reset();
    m_presenter.reset();
    m_view.reset();
    m_sim.stop();
}

void TestControlReentrancy::connectStage(StageSimulator &sim) {
    m_presenter->deviceChanged(HalvexDeviceDetails(sim.portPath(), "HX-PS-100", 21034));
}

void TestControlReentrancy::waitForReadings(std::size_t count) {
    // Counts from the readings present at the call: with 7 in the recording and a count of 3 it
    // waits for 10.
    const std::size_t before = m_presenter->recording()->size();
    QTRY_VERIFY_WITH_TIMEOUT(m_presenter->recording()->size() >= before + count, 10000);
}

// Replaces the recording with evenly spaced samples whose temperatures cycle from 25.00 to 25.99.
// Sample 250, for example, gets time 2.5 and temperature 25.5.
void TestControlReentrancy::fillRecording(std::size_t count) {
    std::vector<double> elapsed(count), temperatures(count);
    std::vector<std::int32_t> statuses(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        elapsed[i] = double(i) * 0.01;
        temperatures[i] = 25.0 + double(i % 100) * 0.01;
    }
    Recording *recording = m_presenter->recording();
    recording->clear();
    recording->startProgramAt(0.0);
    recording->appendStored(elapsed, temperatures, statuses);
}

void TestControlReentrancy::stageFailsWhileClearQuestionIsOpen_data() {
    QTest::addColumn<bool>("hangUp");
    QTest::newRow("garbage reply") << false;
    QTest::newRow("hang-up") << true;
}

// The loop fails while "Clear Data" is open; answering Yes must play nothing and leave the
// editing controls usable.
void TestControlReentrancy::stageFailsWhileClearQuestionIsOpen() {
    QFETCH(bool, hangUp);
    connectStage(m_sim);
    waitForReadings();
    m_presenter->plot_view()->loadSetpoints({{0.0, 33.0}, {3600.0, 34.0}});
    NestedDialogAnswerer answerer;
    // The reply is "yes"; the first function breaks the stage once the question is open, the
    // second is the condition to reach before the reply is given.
    answerer.answers.push_back({QStringLiteral("yes"),
                                [this, hangUp] {
                                    if (hangUp)
                                        m_sim.hangUp();
                                    else
                                        m_sim.setReplyMode(StageSimulator::ReplyMode::Garbage);
                                },
                                [this] { return !m_presenter->isConnected(); }});
    TemperatureSetpointToolbar *setpoints = m_presenter->setpoint_controls_view();
    // The question runs its own event loop inside this call, so the checks below see the state
    // after the answer.
    setpoints->play_pause_button->setChecked(true);

    QCOMPARE(answerer.asked, QStringList{QStringLiteral("Clear Data")});
    // Proves that the connection was already lost when Yes was given; otherwise the checks below
    // could pass without the case being tested.
    QCOMPARE(answerer.conditionsMet, QList<bool>{true});
    QVERIFY(!m_presenter->isProgramPlaying());
    QVERIFY(!setpoints->play_pause_button->isChecked());
    QVERIFY(setpoints->setpoint_button->isEnabled());
    QVERIFY(setpoints->load_setpoints_button->isEnabled());
    QVERIFY(setpoints->clear_setpoints_button->isEnabled());
    QVERIFY(m_presenter->plot_controls_view()->clear_button->isEnabled());
    // 33.0 is the first setpoint of the program, so this command would be the first sign of a
    // program that started.
    QVERIFY(!m_sim.receivedCommands().contains(QStringLiteral("<setpoint 33.0>")));
    QCOMPARE(m_presenter->plot_view()->getSetpoints().size(), std::size_t(2));
}

void TestControlReentrancy::typedValueWithoutEnterIsWhatPlaysAndSaves_data() {
    QTest::addColumn<bool>("play");
    QTest::newRow("play") << true;
    QTest::newRow("save") << false;
}

// A value typed into a marker's box without Enter is the one the box shows: it is what the stage
// gets and what the file holds.
void TestControlReentrancy::typedValueWithoutEnterIsWhatPlaysAndSaves() {
    QFETCH(bool, play);
    connectStage(m_sim);
    waitForReadings();
    TemperaturePlotView *plot = m_presenter->plot_view();
    plot->loadSetpoints({{0.0, 30.0}});
    m_presenter->setpoint_controls_view()->setpoint_button->setChecked(true);
    SetpointMarker *marker = plot->setpointMarkers().front();
    // The marker's box may not exist at once, so it must be built and shown before the line edit
    // can be looked up.
    QTRY_VERIFY(marker->widgetsBuilt() && marker->widgetsShown());
    NoScrollSpinBox *box = marker->temperatureBox();
    auto *edit = box->findChild<QLineEdit *>();
    QVERIFY(edit);
    // Selecting the text first makes the typed value replace the old one instead of being added to
    // it.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("42.5"));
    // Confirms the starting point: the box shows 42.5 while the program still holds 30.0.
    QCOMPARE(plot->getSetpoints().front().second, 30.0);

    NestedDialogAnswerer answerer;
    if (play) {
        // The question takes the focus, as a real one does.
        answerer.answers.push_back({QStringLiteral("yes"), [box] { box->clearFocus(); }, {}});
        m_presenter->setpoint_controls_view()->play_pause_button->setChecked(true);
        QVERIFY(m_presenter->isProgramPlaying());
        QTRY_COMPARE_WITH_TIMEOUT(m_sim.state().setpoint, 42.5, 10000);
        // The right final value is not enough: the old one must not have been sent first and
        // corrected afterwards.
        QVERIFY(!m_sim.receivedCommands().contains(QStringLiteral("<setpoint 30.0>")));
    } else {
        const QString path = m_dir.filePath(QStringLiteral("program.json"));
        // No step clears the focus here, unlike in the play case, so saving itself has to take
        // over the typed value.
        answerer.answers.push_back({path, {}, {}});
        m_presenter->saveSetpoints();
        const SetpointProgramFile::Program saved = SetpointProgramFile::load(path);
        QCOMPARE(saved.size(), std::size_t(1));
        QCOMPARE(saved.front().second, 42.5);
    }
    QCOMPARE(plot->getSetpoints().front().second, 42.5);
}

// Connecting again while the old loop is still closing: its late end and a failure during the
// clear question must not drop the new stage or announce a disconnection.
void TestControlReentrancy::quickReconnectStaysConnected() {
    StageSimulator second;
    StageSimulator::Options options;
    options.responseLatencyMs = 0.5;
    QVERIFY2(second.start(options), qPrintable(second.errorString()));
    connectStage(m_sim);
    waitForReadings();
    // Slow replies keep the old loop busy: after the 30 ms pause it can still be waiting up to 200
    // ms for its answer when the disconnection comes.
    m_sim.setResponseLatencyMs(200);
    QTest::qWait(30);

    QSignalSpy commErrors(m_presenter.get(), &ControlPresenter::comm_error_signal);
    m_presenter->disconnectDevice();
    // Drops what the wanted disconnection itself announced, so the zero counts below speak for the
    // reconnection alone.
    m_disconnects->clear();
    m_messages->clear();
    NestedDialogAnswerer answerer;
    // While the question is open the old stage sends garbage and the old loop ends.
    answerer.answers.push_back({QStringLiteral("yes"),
                                [this] { m_sim.setReplyMode(StageSimulator::ReplyMode::Garbage); },
                                [this] { return !m_presenter->session()->hasActiveLoops(); }});
    connectStage(second);
    QCOMPARE(answerer.asked, QStringList{QStringLiteral("Clear Data")});
    QCOMPARE(answerer.conditionsMet, QList<bool>{true});

    QVERIFY(m_presenter->isConnected());
    QVERIFY(m_presenter->device() != nullptr);
    // Fresh readings show that the new loop is alive, and the wait gives late signals of the old
    // loop time to arrive before the counts are checked.
    waitForReadings();
    QCOMPARE(m_disconnects->count(), 0);
    QCOMPARE(commErrors.count(), 0);
    QCOMPARE(m_messages->count(), 0);
    QVERIFY(m_presenter->console_view()->power_button->isEnabled());
    // The second simulator is local and gone before cleanup() runs, so the loop that uses it has
    // to end here.
    m_presenter->stopTasks();
    QVERIFY(m_pool.waitForDone(20000));
    second.stop();
}

// A window that closes during a long save cancels it and waits for its writer; the old file stays.
void TestControlReentrancy::stopTasksReleasesALongSave() {
    fillRecording(3'000'000);
    const QString path = m_dir.filePath(QStringLiteral("data.csv"));
    {
        // The known content tells a cancelled save from one that touched the target; the inner
        // scope closes the file before the save starts.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old\n");
    }
    NestedDialogAnswerer answerer;
    answerer.answers.push_back({path, {}, {}});
    QSignalSpy saved(m_presenter.get(), &ControlPresenter::save_finished);
    m_presenter->savePlot();
    QVERIFY(m_presenter->isSaving());
    // Gives the writer time to get under way, so that a running save is cancelled and not one
    // still waiting to start.
    QTest::qWait(20);
    // No event loop runs from here on, as in a closing window.
    m_presenter->stopTasks();
    // Has to hold as soon as stopTasks() returns, since no queued signal can be delivered any more
    // to reset the state.
    QVERIFY(!m_presenter->isSaving());
    QVERIFY(m_pool.waitForDone(5000));
    // A cancelled save still reports its end, and does so exactly once.
    QCOMPARE(saved.count(), 1);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("old\n"));
}

// Pressing play during a save must be refused with a reason. The save is left running at the end,
// and the stopTasks() call in cleanup() cancels it.
void TestControlReentrancy::playDuringALongSaveSaysWhy() {
    connectStage(m_sim);
    waitForReadings();
    fillRecording(3'000'000);
    m_presenter->plot_view()->loadSetpoints({{0.0, 33.0}});
    NestedDialogAnswerer answerer;
    answerer.answers.push_back({m_dir.filePath(QStringLiteral("data.csv")), {}, {}});
    m_presenter->savePlot();
    QVERIFY(m_presenter->isSaving());
    // Drops messages from connecting and from starting the save, so the one counted below belongs
    // to the refused play.
    m_messages->clear();
    m_presenter->setpoint_controls_view()->play_pause_button->setChecked(true);
    QVERIFY(!m_presenter->setpoint_controls_view()->play_pause_button->isChecked());
    QVERIFY(!m_presenter->isProgramPlaying());
    // The one question is the file name for the save: play was refused before it could ask about
    // clearing the data.
    QCOMPARE(answerer.asked.size(), 1);
    QCOMPARE(m_messages->count(), 1);
    QCOMPARE(m_messages->first().first().toString(), QStringLiteral("Wait for the data save to finish."));
}

QTEST_MAIN(TestControlReentrancy)
#include "tst_ControlReentrancy.moc"
