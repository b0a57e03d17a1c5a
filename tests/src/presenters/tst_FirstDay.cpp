// What a new user meets through the whole window and the simulated stage: a clamped setting is
// said, a fault and a lost connection stand out, failures say why, the plot comes back to the
// live reading, disconnecting from a stage that is on asks first, and every toolbar button fits.

#include "DialogAnswers.h"
#include "EventLoopAnswers.h"
#include "HalvexDeviceFinder/port_listing.h"
#include "HalvexDeviceFinder/port_opening.h"
#include "HalvexWidgets/AutoSizeControlButton.h"
#include "HalvexWidgets/BoundedDoubleSpinBox.h"
#include "HalvexWidgets/CheckableControlButton.h"
#include "HalvexWidgets/OutputLCD.h"
#include "HalvexWidgets/RGIconToggleButton.h"
#include "MainWindow.h"
#include "PlotKit/ViewBox.h"
#include "StageSim/SimulatedStagePort.h"
#include "StageSim/StageSimulator.h"
#include "models/Recording.h"
#include "presenters/ConnectionToolBarPresenter.h"
#include "presenters/ControlPresenter.h"
#include "views/CentralWidget.h"
#include "views/ConnectionToolBarView.h"
#include "views/StatusBarView.h"
#include "views/TemperatureConsoleView.h"
#include "views/TemperatureGraphView.h"
#include "views/TemperaturePlotToolbar.h"
#include "views/TemperaturePlotView.h"
#include "views/TemperatureSetpointToolbar.h"

#include "HalvexPlotWidgets/SingleYPlot.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <cerrno>
#include <memory>

// Each test builds its own MainWindow, most of them through startWindow(), then acts on its
// widgets or changes the simulated stage behind its back. The outcome is read from the status bar,
// the widgets and the simulator's state. Questions are answered by a local EventLoopAnswers, which
// is gone again when cleanup() runs.
class TestFirstDay : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void clampedSettingIsSaid_data();
    void clampedSettingIsSaid();
    void faultBannerUntilCleared();
    void readOutGreyedAfterHangUp();
    void communicationErrorInUsersWords();
    void noStageFound_data();
    void noStageFound();
    void connectedMessage();
    void fileFailuresSayWhy_data();
    void fileFailuresSayWhy();
    void statusTipDoesNotHideMessage();
    void plotFollowsAgain_data();
    void plotFollowsAgain();
    void disconnectWhileOn_data();
    void disconnectWhileOn();
    void toolbarButtonsFit_data();
    void toolbarButtonsFit();

  private:
    void startWindow(bool withStage);
    void waitForMoreReadings(int more);
    QString statusText() const { return m_window->status_bar_view->currentMessage(); }

    // Declared before the window, so the window and its connection are destroyed while the port
    // still exists; cleanup() keeps the same order.
    std::unique_ptr<SimulatedStagePort> m_stage;
    std::unique_ptr<MainWindow> m_window;
};

void TestFirstDay::initTestCase() {
    // Points the standard paths at Qt's test locations, so the run neither reads nor changes the
    // user's own settings there.
    QStandardPaths::setTestModeEnabled(true);
    QLoggingCategory::setFilterRules(QStringLiteral("src.*.debug=false"));
    // Only the simulated stage is there to be found.
    set_serial_port_source([] { return QList<SerialPortEntry>{}; });
}

void TestFirstDay::cleanupTestCase() {
    // The port source is set for the whole process, so the empty list installed in initTestCase()
    // is taken out again here.
    set_serial_port_source({});
}

void TestFirstDay::cleanup() {
    // Comes first and without a condition: noStageFound() may have installed a system that refuses
    // each port, and it must not stay if that test ended early.
    set_port_open_system({});
    if (m_window) {
        // Goes straight to the presenter, since the toolbar's action asks a question while the
        // stage is on. The window is missing if a test failed before building it.
        m_window->control_presenter->disconnectDevice();
        // Waits without a time limit, because the pool belongs to the window and its jobs must be
        // over before the window goes.
        m_window->thread_pool.waitForDone();
    }
    m_window.reset();
    m_stage.reset();
}

// The simulated port must exist before the window, because the window looks for a stage while it
// is being constructed. Without a stage the method returns with a window that is not connected.
void TestFirstDay::startWindow(bool withStage) {
    if (withStage)
        m_stage = std::make_unique<SimulatedStagePort>();
    m_window = std::make_unique<MainWindow>();
    if (!withStage)
        return;
    // No event loop has run since the constructor, so the search and the start of the connection
    // must both have happened inside it.
    QVERIFY(m_window->connection_tool_bar_view->connect_action->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(m_window->control_presenter->isConnected(), 10000);
    // After a few readings the controls show live values, and tests can rely on a recording that
    // is not empty.
    waitForMoreReadings(3);
}

void TestFirstDay::waitForMoreReadings(int more) {
    const Recording *recording = m_window->control_presenter->recording();
    // The target is relative: with 12 readings recorded and 3 more asked for, it waits until there
    // are 15.
    const std::size_t target = recording->size() + std::size_t(more);
    QTRY_VERIFY_WITH_TIMEOUT(recording->size() >= target, 15000);
}

void TestFirstDay::clampedSettingIsSaid_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("message");  // empty: no clamp to announce
    QTest::newRow("setpoint far above")
        << "setpoint"
        << "99999" << 110.0 << "Setpoint limited to 110.0 °C, the stage's maximum.";
    QTest::newRow("setpoint below") << "setpoint"
                                    << "-50" << -20.0 << "Setpoint limited to -20.0 °C, the stage's minimum.";
    QTest::newRow("margin above") << "margin"
                                  << "9" << 5.0 << "Margin limited to 5.0 °C, the stage's maximum.";
    QTest::newRow("ramp time above") << "ramp"
                                     << "20000" << 10000.0
                                     << "Ramp time limited to 10000 ms, the stage's maximum.";
    // 31.5 lies between the limits of -20.0 and 110.0, so the value is taken as typed and nothing
    // is announced.
    QTest::newRow("setpoint in range") << "setpoint"
                                       << "31.5" << 31.5 << QString();
    // 2500.7 becomes 2501 because the box holds whole milliseconds; the value changes, but no
    // limit was hit, so no message may appear.
    QTest::newRow("ramp time rounded, not clamped") << "ramp"
                                                    << "2500.7" << 2501.0 << QString();
}

// Types a value as a user would and checks three places in turn: the box, the status bar and the
// simulated stage.
void TestFirstDay::clampedSettingIsSaid() {
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(double, value);
    QFETCH(QString, message);
    startWindow(true);
    TemperatureConsoleView *console = m_window->main_view->console_view;
    BoundedDoubleSpinBox *input = box == "setpoint" ? console->setpoint_box
                                  : box == "margin" ? console->margin_box
                                                    : console->ramp_box;
    StageSimulator &sim = m_stage->simulator();
    // A known text makes silence testable: in the cases without a clamp it must still be there
    // afterwards.
    m_window->status_bar_view->showMessage(QStringLiteral("before"));

    input->selectAll();
    QTest::keyClicks(input, typed);
    // Return commits the typed text. The box and the message are checked without a wait, so both
    // must be settled within this key press.
    QTest::keyClick(input, Qt::Key_Return);

    QCOMPARE(input->value(), value);
    QCOMPARE(statusText(), message.isEmpty() ? QStringLiteral("before") : message);
    // The stage gets the value the box shows.
    const auto sent = [&] {
        const StageSimulator::State state = sim.state();
        return box == "setpoint" ? state.setpoint : box == "margin" ? state.margin : state.rampTime;
    };
    // The setting reaches the stage through the running loop, so the lambda is called again, with
    // a fresh copy of the state, until the value matches.
    QTRY_COMPARE_WITH_TIMEOUT(sent(), value, 10000);
}

// Follows one fault from start to end: the stage is on, the fault switches it off, a new attempt
// is explained and refused, and clearing the fault brings the normal display back.
void TestFirstDay::faultBannerUntilCleared() {
    EventLoopAnswers dialogs;
    startWindow(true);
    StageSimulator &sim = m_stage->simulator();
    TemperatureConsoleView *console = m_window->main_view->console_view;
    QVERIFY(console->fault_banner->isHidden());
    QTest::mouseClick(console->power_button, Qt::LeftButton);
    // The fault has to hit a stage that is really running, or the button springing back below
    // would prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(sim.state().enabled, 10000);

    // The simulator keeps reporting this fault until latchFault(0); the window learns of it
    // through its readings, hence the waits.
    sim.latchFault(2);
    QTRY_VERIFY_WITH_TIMEOUT(!console->fault_banner->isHidden(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!console->power_button->isChecked(), 10000);
    const QString banner = console->fault_banner->text();
    // The banner names the fault first and then says what to check.
    QVERIFY2(banner.startsWith(QStringLiteral("Fan fault!")), qPrintable(banner));
    QVERIFY2(banner.contains(QStringLiteral("fan turns freely")), qPrintable(banner));
    QCOMPARE(console->power_button->toolTip(),
             QStringLiteral("The stage keeps its driver off until the fault is cleared."));

    // Pressing the power again says why it goes back off.
    QTest::mouseClick(console->power_button, Qt::LeftButton);
    // Read without a wait: the reason must appear with the click itself, before the button goes
    // back off.
    QVERIFY2(statusText().startsWith(QStringLiteral("The stage will not switch on while it reports a fault "
                                                    "(Fan fault!).")),
             qPrintable(statusText()));
    QTRY_VERIFY_WITH_TIMEOUT(!console->power_button->isChecked(), 10000);
    QVERIFY(!console->fault_banner->isHidden());

    // The banner stays as long as the fault does, and goes with it.
    waitForMoreReadings(3);
    QVERIFY(!console->fault_banner->isHidden());
    sim.latchFault(0);
    QTRY_VERIFY_WITH_TIMEOUT(console->fault_banner->isHidden(), 10000);
    // The tooltip that explained the fault has to give way to the usual one, or the button would
    // go on warning about a fault that is over.
    QCOMPARE(console->power_button->toolTip(), QStringLiteral("Start temperature control."));
}

void TestFirstDay::readOutGreyedAfterHangUp() {
    startWindow(true);
    TemperatureConsoleView *console = m_window->main_view->console_view;
    // Establishes that the display was enabled while connected, so the check below shows a change.
    QVERIFY(console->temperature_lcd->isEnabled());
    m_stage->simulator().hangUp();
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->control_presenter->isConnected(), 20000);
    // Checked without a further wait, so the read-outs must already be greyed when the presenter
    // reports the connection as lost.
    QVERIFY(!console->temperature_lcd->isEnabled());
    QVERIFY(!console->fan_rpm_lcd->isEnabled());
}

void TestFirstDay::communicationErrorInUsersWords() {
    startWindow(true);
    // The stage goes on answering, but with replies that cannot be parsed, which is a different
    // failure from a lost port.
    m_stage->simulator().setReplyMode(StageSimulator::ReplyMode::TooFewValues);
    QMessageBox *dialog = nullptr;
    // The assignment inside the condition keeps the pointer once the box turns up. The test gets
    // control back while the box is open, so the box must not be run with a blocking exec().
    QTRY_VERIFY_WITH_TIMEOUT((dialog = m_window->main_view->findChild<QMessageBox *>()) != nullptr, 20000);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Communication Error"));
    QVERIFY2(
        dialog->text().startsWith(QStringLiteral("The stage sent a reply the program could not understand")),
        qPrintable(dialog->text()));
    // The parser's own words are kept for the details.
    QVERIFY2(dialog->detailedText().contains(QStringLiteral("values")), qPrintable(dialog->detailedText()));
    // "values" comes from the parser's wording, so finding it here would mean that the technical
    // text had leaked into the main message.
    QVERIFY(!dialog->text().contains(QStringLiteral("values")));
}

void TestFirstDay::noStageFound_data() {
    QTest::addColumn<bool>("listed");  // a stage is listed, but its port refuses this user
    QTest::newRow("nothing attached") << false;
    QTest::newRow("port without access") << true;
}

// Checks the message after the search at start-up and again after one started from the toolbar. In
// the second case the refused port must be named as well.
void TestFirstDay::noStageFound() {
    QFETCH(bool, listed);
    QString reason;
    if (listed) {
        m_stage = std::make_unique<SimulatedStagePort>();
        // Tests run as root, whom the system never refuses: it answers as for a user without access.
        PortOpenSystem system;
        // Each attempt to open a port fails with a permission error, whatever the rights of the
        // account that runs the tests.
        system.open = [](QSerialPort &) {
            return PortOpenSystem::Attempt{QSerialPort::PermissionError, QStringLiteral("Permission denied")};
        };
        // Answers the separate question of why access fails, in agreement with the failed open
        // above.
        system.accessError = [](const QString &) { return EACCES; };
        set_port_open_system(system);
        // Starts with a space because it is appended to the general sentence. With nothing
        // attached it stays empty and the general sentence stands alone.
        reason = QStringLiteral(" No access to the serial port %1.").arg(m_stage->portPath());
    }
    m_window = std::make_unique<MainWindow>();
    const QString expected = QStringLiteral("No stage found. Check that it is plugged in and switched on.");
    // No event loop has run yet, so the first search must have ended and reported within the
    // constructor. Only the start is compared, as more advice may follow.
    QVERIFY2(statusText().startsWith(expected + reason), qPrintable(statusText()));

    // A search started by the user ends the same way, not on "Searching for devices".
    ConnectionToolBar *toolbar = m_window->connection_tool_bar_view;
    toolbar->search_action->trigger();
    QCOMPARE(statusText(), QStringLiteral("Searching for devices"));
    // The search action is disabled during a search, so its return marks the end and the final
    // message can be read.
    QTRY_VERIFY_WITH_TIMEOUT(toolbar->search_action->isEnabled(), 20000);
    QVERIFY2(statusText().startsWith(expected + reason), qPrintable(statusText()));
    // A port that cannot be opened must not be offered as a choice.
    QCOMPARE(toolbar->address_box->count(), 0);
}

void TestFirstDay::connectedMessage() {
    startWindow(true);
    const QString expected = QStringLiteral("Connected to HX-PS-100 21034 at %1.").arg(m_stage->portPath());
    // The message may come a little after the presenter counts as connected, so it is waited for.
    QTRY_COMPARE_WITH_TIMEOUT(statusText(), expected, 10000);
}

void TestFirstDay::fileFailuresSayWhy_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("name");  // in a fresh folder; "{file}" stands for a plain file there
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("delimiter");  // of a data file that was written
    QTest::newRow("tsv is tab-delimited") << "data"
                                          << "run.tsv"
                                          << "Data saved to {path}"
                                          << "\t";
    // The extension has to be matched without regard to case: ".CSV" must give commas just as
    // ".csv" does.
    QTest::newRow("capital CSV is comma-delimited") << "data"
                                                    << "RUN.CSV"
                                                    << "Data saved to {path}"
                                                    << ",";
    QTest::newRow("unknown extension") << "data"
                                       << "run.dat"
                                       << "Error saving data to {path}: Invalid file type: .dat."
                                       << "";
    // A message ending in ": " stands for one whose reason comes from the system: the test demands
    // that some text follows but does not fix its wording.
    QTest::newRow("data into a missing folder") << "data"
                                                << "nowhere/run.csv"
                                                << "Error saving data to {path}: "
                                                << "";
    // The path treats a plain file as a folder, so the target cannot be created, even by an
    // account with full rights.
    QTest::newRow("data under a plain file") << "data"
                                             << "{file}/run.csv"
                                             << "Error saving data to {path}: "
                                             << "";
    QTest::newRow("program under a plain file") << "save program"
                                                << "{file}/program.json"
                                                << "Error saving setpoints to {path}: "
                                                << "";
    QTest::newRow("broken program") << "load program"
                                    << "broken.json"
                                    << "Error loading setpoints from {path}: "
                                    << "";
}

// Runs one save or load through its toolbar button, with the path given by the queued answer, and
// compares the status bar with the expected text. Where a data file was written, its header line
// is checked too.
void TestFirstDay::fileFailuresSayWhy() {
    QFETCH(QString, action);
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(QString, delimiter);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        // Both files are closed at the end of this scope, so the broken text is on disk before the
        // window tries to load it.
        QFile plain(dir.filePath("file"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        QFile broken(dir.filePath("broken.json"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // The JSON stops where the temperature should follow, so parsing has to fail.
        broken.write("[{\"time\": 0.0, \"temperature\": ");
    }
    // "{file}/run.csv" turns into "file/run.csv", where "file" is the plain file made above.
    const QString relative = QString(name).replace("{file}", "file");
    const QString path = dir.filePath(relative);
    // The file dialog may spell the folder through a link; the message is checked around it.
    const QString head = message.section(QStringLiteral("{path}"), 0, 0);
    // For "run.dat" the head is "Error saving data to " and the tail is "/run.dat: Invalid file
    // type: .dat.", which leaves the spelling of the folder in between unchecked.
    const QString tail = QLatin1Char('/') + relative + message.section(QStringLiteral("{path}"), 1);

    startWindow(false);
    ControlPresenter *presenter = m_window->control_presenter;
    // Without a stage no readings arrive, so two are put in by hand to give the save something to
    // write. The two setpoints serve the program cases.
    presenter->plot_view()->updateTemperature(20.0);
    presenter->plot_view()->updateTemperature(21.0);
    presenter->plot_view()->loadSetpoints({{0.0, 30.0}, {60.0, 35.0}});
    m_window->main_view->toggleGraphView(true);
    EventLoopAnswers dialogs;
    dialogs.answers = {path};
    QSignalSpy saved(presenter, &ControlPresenter::save_finished);
    if (action == "data") {
        presenter->plot_controls_view()->save_button->click();
        // Data is written in the background, so its end has to be awaited. Programs are saved and
        // loaded within the click itself, and their branches need no wait.
        QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 10000);
    } else if (action == "save program") {
        presenter->setpoint_controls_view()->save_setpoints_button->click();
    } else {
        presenter->setpoint_controls_view()->load_setpoints_button->click();
    }
    QCOMPARE(dialogs.asked.size(), 1);
    const QString shown = statusText();
    QVERIFY2(shown.startsWith(head) && shown.contains(tail), qPrintable(shown));
    // A failure names its reason after the path.
    if (tail.endsWith(QLatin1String(": ")))
        QVERIFY2(!shown.endsWith(tail), qPrintable(shown));
    if (!delimiter.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // For a csv file the line is "Time (s),Temperature (°C)"; trimming takes off the line
        // ending, which may differ between platforms.
        QCOMPARE(file.readLine().trimmed(),
                 (QStringList{"Time (s)", "Temperature (°C)"}.join(delimiter)).toUtf8());
    }
    // A failed load must leave the existing program of two setpoints as it was.
    if (action == "load program")
        QCOMPARE(presenter->plot_view()->getSetpoints().size(), std::size_t(2));
}

void TestFirstDay::statusTipDoesNotHideMessage() {
    startWindow(false);
    StatusBar *bar = m_window->status_bar_view;
    bar->showMessage(QStringLiteral("Error saving data to /x.dat: Invalid file type: .dat."));
    // The pointer comes to rest on the save button again once its dialog has closed.
    QStatusTipEvent tip(QStringLiteral("Save data displayed in the plots to file."));
    // By default QMainWindow shows a status tip in its status bar, which would replace the error
    // before the user has read it.
    QCoreApplication::sendEvent(m_window.get(), &tip);
    QCOMPARE(bar->currentMessage(), QStringLiteral("Error saving data to /x.dat: Invalid file type: .dat."));
    // An empty tip is what Qt sends when the pointer leaves a widget; by default it would blank
    // the bar. The braces keep this line from being read as a function declaration.
    QStatusTipEvent gone{QString()};
    QCoreApplication::sendEvent(m_window.get(), &gone);
    QCOMPARE(bar->currentMessage(), QStringLiteral("Error saving data to /x.dat: Invalid file type: .dat."));
}

// Each row names one way by which a view the user has moved must return to following the live
// reading.
void TestFirstDay::plotFollowsAgain_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("View All") << "view all";
    QTest::newRow("double-click") << "double-click";
    QTest::newRow("follow button") << "button";
    QTest::newRow("new recording") << "clear";
    QTest::newRow("play") << "play";
}

// Turns following off with the mouse wheel, makes sure that new readings do not turn it back on,
// then uses the way named by the row. The plot and the follow button have to agree at each stage.
void TestFirstDay::plotFollowsAgain() {
    QFETCH(QString, how);
    EventLoopAnswers dialogs;
    startWindow(true);
    m_window->showNormal();
    m_window->main_view->toggleGraphView(true);
    ControlPresenter *presenter = m_window->control_presenter;
    TemperaturePlotView *plot = presenter->plot_view();
    CheckableControlButton *follow = presenter->plot_controls_view()->follow_button;
    // The wheel position is worked out from the plot's layout, which is only meaningful once the
    // plot is shown.
    QTRY_VERIFY(plot->isVisible());
    QVERIFY(plot->isFollowing());
    QVERIFY(follow->isChecked());

    // One turn of the wheel over the data area.
    QWidget *viewport = plot->plot->viewport();
    // The centre of the view box is given in scene coordinates, while the events below need a
    // point in the viewport.
    const QPoint centre = plot->plot->mapFromScene(plot->plot->viewBox()->sceneRectangle().center());
    // An angle of 120 is one notch of an ordinary wheel, since Qt counts in eighths of a degree
    // and a notch is 15 degrees.
    QWheelEvent wheel(centre, viewport->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &wheel);
    QVERIFY(!plot->isFollowing());
    QVERIFY(!follow->isChecked());
    waitForMoreReadings(2);
    // Readings that arrive must not pull the view back while the user is looking elsewhere.
    QVERIFY(!plot->isFollowing());

    if (how == "view all") {
        QAction *viewAll = nullptr;
        // The menu entry is found by its visible text, so renaming it would fail the check below.
        for (QAction *action : plot->plot->viewBox()->menu()->actions()) {
            if (action->text() == QStringLiteral("View All"))
                viewAll = action;
        }
        QVERIFY(viewAll);
        viewAll->trigger();
    } else if (how == "double-click") {
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, centre);
    } else if (how == "button") {
        QTest::mouseClick(follow, Qt::LeftButton);
    } else if (how == "clear") {
        // Clearing the recording asks first; the reply is queued before the click because the
        // question opens inside it.
        dialogs.answers = {"yes"};
        QTest::mouseClick(presenter->plot_controls_view()->clear_button, Qt::LeftButton);
        QCOMPARE(dialogs.asked.size(), 1);
    } else {
        // The program lasts 3600 seconds, far longer than the test, so it cannot end by itself
        // before the checks.
        plot->loadSetpoints({{0.0, 30.0}, {3600.0, 31.0}});
        dialogs.answers = {"yes"};
        QTest::mouseClick(presenter->setpoint_controls_view()->play_pause_button, Qt::LeftButton);
        QCOMPARE(dialogs.asked.size(), 1);
        QVERIFY(presenter->setpoint_controls_view()->play_pause_button->isChecked());
    }
    QVERIFY(plot->isFollowing());
    QVERIFY(follow->isChecked());
    // The newest reading stays in sight as readings keep coming.
    waitForMoreReadings(3);
    // The view may put off updating its range, so pending changes are applied before the range is
    // read.
    plot->plot->viewBox()->flushPendingUpdates();
    const auto data = plot->getData();
    const PlotKit::ViewRange range = plot->plot->viewBox()->viewRange();
    // The last time value is the newest reading; it has to lie within the visible time range,
    // edges included.
    QVERIFY2(data.first.back() <= range.xMax && data.first.back() >= range.xMin,
             qPrintable(
                 QStringLiteral("%1 outside %2..%3").arg(data.first.back()).arg(range.xMin).arg(range.xMax)));
}

void TestFirstDay::disconnectWhileOn_data() {
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("answer");
    QTest::newRow("on, No keeps the connection") << true << "no";
    QTest::newRow("on, Yes leaves it running") << true << "yes";
    QTest::newRow("off, no question") << false << "";
}

// Triggers the disconnection with the stage on or off. When it is on, one question must come up:
// No has to leave the connection untouched, and Yes has to end it without switching the stage off.
void TestFirstDay::disconnectWhileOn() {
    QFETCH(bool, on);
    QFETCH(QString, answer);
    EventLoopAnswers dialogs;
    startWindow(true);
    StageSimulator &sim = m_stage->simulator();
    ControlPresenter *presenter = m_window->control_presenter;
    ConnectionToolBar *toolbar = m_window->connection_tool_bar_view;
    if (on) {
        QTest::mouseClick(m_window->main_view->console_view->power_button, Qt::LeftButton);
        // The question depends on the stage being on, so the simulator must have taken the command
        // before the disconnection is tried.
        QTRY_VERIFY_WITH_TIMEOUT(sim.state().enabled, 10000);
    }
    // Limits the check at the end to commands sent from the disconnection onwards.
    sim.clearReceivedCommands();
    QSignalSpy requests(m_window->connection_presenter, &ConnectionToolBarPresenter::device_signal);
    // Readings keep arriving while the question is open.
    std::size_t whileOpen = 0;
    // Samples the recording while the question is open, to compare it with the size taken just
    // before.
    dialogs.whileOpen = [&] { whileOpen = presenter->recording()->size(); };
    dialogs.answers = {answer};
    const std::size_t before = presenter->recording()->size();
    toolbar->connect_action->trigger();

    if (!on) {
        // With the stage off the queued answer is not needed, as no question may appear.
        QVERIFY(dialogs.asked.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!presenter->isConnected(), 10000);
        return;
    }
    QCOMPARE(dialogs.texts,
             QStringList{QStringLiteral("The stage is still on. Disconnect and leave it running?")});
    // Equal sizes are fine, as the question can open before the next reading arrives. If the
    // sample had not been taken it would still be 0, below the readings that startWindow() waited
    // for.
    QVERIFY(whileOpen >= before);
    if (answer == "no") {
        // Triggering the action has already unchecked it, so answering No must set it back to
        // checked, and without starting a second connection.
        QVERIFY(toolbar->connect_action->isChecked());
        QVERIFY(!toolbar->search_action->isEnabled());
        QVERIFY(presenter->isConnected());
        QCOMPARE(requests.count(), 0);  // the same connection, not a new one
        // More readings prove that the old loop still runs, which the state of the buttons alone
        // would not show.
        waitForMoreReadings(3);
        QVERIFY(m_window->main_view->console_view->power_button->isChecked());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!presenter->isConnected(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(toolbar->search_action->isEnabled(), 10000);
        QVERIFY(!toolbar->connect_action->isChecked());
    }
    // Either way the stage stays on: no disable command is sent.
    QVERIFY(sim.state().enabled);
    QVERIFY(!sim.receivedCommands().contains(QStringLiteral("<enable 0>")));
}

void TestFirstDay::toolbarButtonsFit_data() {
    QTest::addColumn<QString>("theme");
    QTest::newRow("dark") << "dark";
    QTest::newRow("light") << "light";
}

// Lays out the window in the given theme and checks that each toolbar shows all of its buttons in
// full, then that the plot uses the height that is left.
void TestFirstDay::toolbarButtonsFit() {
    QFETCH(QString, theme);
    startWindow(false);
    m_window->theme = theme;
    // Setting the theme member does not restyle anything by itself; this call applies it, and the
    // layout is measured afterwards.
    m_window->setTheme();
    m_window->showNormal();
    m_window->main_view->toggleGraphView(true);
    QTRY_VERIFY(m_window->main_view->graph_view->isVisible());
    TemperatureGraphView *graph = m_window->main_view->graph_view;
    // The bars have different classes, so the casts give the list one common type.
    for (QToolBar *bar : {static_cast<QToolBar *>(graph->plot_controls_view),
                          static_cast<QToolBar *>(graph->setpoint_controls_view),
                          static_cast<QToolBar *>(m_window->connection_tool_bar_view)}) {
        // This is the object name Qt gives to the arrow button of a QToolBar, which becomes
        // visible when some actions do not fit.
        auto *extension = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
        QVERIFY(extension);
        // The layout may need a few turns of the event loop to settle, so the arrow is given time
        // to disappear.
        QTRY_VERIFY2(!extension->isVisible(), qPrintable(bar->metaObject()->className()));
        for (QAction *action : bar->actions()) {
            if (action->isSeparator())
                continue;
            QWidget *widget = bar->widgetForAction(action);
            QVERIFY2(widget && widget->isVisible(), qPrintable(action->text()));
            // A widget's geometry is relative to its parent, here the bar, so it can be compared
            // with the bar's own rectangle. A button cut off at the edge fails as well as a
            // missing one.
            QVERIFY2(bar->rect().contains(widget->geometry()), qPrintable(action->text()));
        }
    }
    QVERIFY(graph->setpoint_controls_view->play_pause_button->isVisible());

    // The window's height below the console goes to the plot, with no blank band under it.
    const QWidget *central = m_window->main_view;
    // With a central height of 800 the graph must end below 790, which leaves room for a margin
    // but not for an empty band.
    QTRY_VERIFY2(
        central->height() - graph->geometry().bottom() < 10,
        qPrintable(QStringLiteral("%1 below %2").arg(central->height()).arg(graph->geometry().bottom())));
    // The plot may give up less than 30 pixels of the graph view's height: in a view of 500 it
    // must be taller than 470.
    QVERIFY(graph->plot_view->height() > graph->height() - 30);
}

QTEST_MAIN(TestFirstDay)
#include "tst_FirstDay.moc"
