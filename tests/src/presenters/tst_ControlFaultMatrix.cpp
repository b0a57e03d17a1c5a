// Every failure the simulated stage can show, idle and while a program plays, through the whole
// window: what the user is left with, that the recording up to the failure survives, and that the
// window keeps answering while the failure plays out.

#include "../models/StageTestSupport.h"
#include "DialogAnswers.h"
#include "HalvexDeviceFinder/port_listing.h"
#include "HalvexWidgets/BoundedDoubleSpinBox.h"
#include "HalvexWidgets/CheckableControlButton.h"
#include "HalvexWidgets/RGIconToggleButton.h"
#include "MainWindow.h"
#include "StageSim/SimulatedStagePort.h"
#include "StageSim/StageSimulator.h"
#include "models/Recording.h"
#include "presenters/ControlPresenter.h"
#include "views/CentralWidget.h"
#include "views/ConnectionToolBarView.h"
#include "views/TemperatureConsoleView.h"
#include "views/TemperaturePlotToolbar.h"
#include "views/TemperaturePlotView.h"
#include "views/TemperatureSetpointToolbar.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <memory>

using ReplyMode = StageSimulator::ReplyMode;

namespace {

enum class Fault { Reply, Silence, HangUp, Stall, CutLine, StageFault, PortGone };

// How the failure leaves the program.
enum class Outcome {
    CommunicationError,  // error dialog, connection ended
    ConnectionLost,      // "Connection to device lost.", connection ended
    CarriesOn,           // slow replies, nothing lost, still connected
    DriverOff,           // fault shown, power button off, still connected
};

// The longest the user-interface thread may go without serving a timer. Far above any wait the
// window itself does, far below the stage's 5 s read time-out, which is what a window blocked on
// the failing stage would show.
constexpr qint64 kResponsiveMs = 3000;

// Largest gap between the turns of a short timer, while it lives.
class EventLoopProbe {
  public:
    EventLoopProbe() {
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout,
                         [this] { m_longest = std::max(m_longest, m_clock.restart()); });
        m_timer.start(10);
    }
    qint64 longestGapMs() const { return std::max(m_longest, m_clock.elapsed()); }

  private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

}  // namespace

class TestControlFaultMatrix : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void faultEndsInItsState_data();
    void faultEndsInItsState();

  private:
    void connectAtStartup();
    void waitForMoreReadings(int more);

    std::unique_ptr<SimulatedStagePort> m_stage;
    std::unique_ptr<MainWindow> m_window;
};

void TestControlFaultMatrix::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    QLoggingCategory::setFilterRules(QStringLiteral("src.*.debug=false"));
    // Only the simulated stage is there to be found.
    set_serial_port_source([] { return QList<SerialPortEntry>{}; });
}

void TestControlFaultMatrix::cleanupTestCase() {
    set_serial_port_source({});
}

void TestControlFaultMatrix::cleanup() {
    if (m_window) {
        // The window waits for its pool as it goes, so the loop must have ended first.
        m_window->control_presenter->disconnectDevice();
        m_window->thread_pool.waitForDone();
    }
    m_window.reset();
    m_stage.reset();
}

void TestControlFaultMatrix::connectAtStartup() {
    m_stage = std::make_unique<SimulatedStagePort>();
    m_window = std::make_unique<MainWindow>();
    QVERIFY(m_window->connection_tool_bar_view->connect_action->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(m_window->control_presenter->isConnected(), 10000);
    waitForMoreReadings(5);
}

void TestControlFaultMatrix::waitForMoreReadings(int more) {
    const std::size_t target = m_window->control_presenter->recording()->size() + std::size_t(more);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->control_presenter->recording()->size() >= target, 15000);
}

void TestControlFaultMatrix::faultEndsInItsState_data() {
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("detail");  // the reply mode or the fault code
    QTest::addColumn<bool>("playing");
    QTest::addColumn<int>("outcome");
    struct Row {
        const char *name;
        Fault fault;
        int detail;
        Outcome outcome;
    };
    const Row rows[] = {
        {"garbage", Fault::Reply, int(ReplyMode::Garbage), Outcome::CommunicationError},
        {"invalid UTF-8", Fault::Reply, int(ReplyMode::InvalidUtf8), Outcome::CommunicationError},
        {"too few values", Fault::Reply, int(ReplyMode::TooFewValues), Outcome::CommunicationError},
        {"invalid command", Fault::Reply, int(ReplyMode::InvalidCommand), Outcome::CommunicationError},
        {"silence", Fault::Silence, 0, Outcome::ConnectionLost},
        {"hang-up", Fault::HangUp, 0, Outcome::ConnectionLost},
        {"stalled reader", Fault::Stall, 0, Outcome::ConnectionLost},
        // A line cut off by the read time-out is used as far as it arrived.
        {"cut line", Fault::CutLine, 0, Outcome::CarriesOn},
        {"driver fault", Fault::StageFault, 1, Outcome::DriverOff},
        {"fan fault", Fault::StageFault, 2, Outcome::DriverOff},
        {"sensor fault", Fault::StageFault, 3, Outcome::DriverOff},
        {"overtemperature", Fault::StageFault, 4, Outcome::DriverOff},
    };
    for (const Row &row : rows) {
        for (const bool playing : {false, true}) {
            QTest::addRow("%s, %s", row.name, playing ? "playing" : "idle")
                << int(row.fault) << row.detail << playing << int(row.outcome);
        }
    }
    // Only a running connection can play a program.
    QTest::newRow("port cannot be opened, idle")
        << int(Fault::PortGone) << 0 << false << int(Outcome::ConnectionLost);
}

void TestControlFaultMatrix::faultEndsInItsState() {
    QFETCH(int, fault);
    QFETCH(int, detail);
    QFETCH(bool, playing);
    QFETCH(int, outcome);
    DialogAnswers dialogs;
    connectAtStartup();
    StageSimulator &sim = m_stage->simulator();
    const QString port = m_stage->portPath();
    ControlPresenter *presenter = m_window->control_presenter;
    TemperatureConsoleView *console = presenter->console_view();
    TemperaturePlotView *plot = presenter->plot_view();
    TemperatureSetpointToolbar *setpoints = presenter->setpoint_controls_view();
    ConnectionToolBar *toolbar = m_window->connection_tool_bar_view;
    QSignalSpy messages(presenter, &ControlPresenter::message_signal);
    QSignalSpy commErrors(presenter, &ControlPresenter::comm_error_signal);
    QSignalSpy faults(presenter, &ControlPresenter::fault_signal);

    if (Fault(fault) == Fault::PortGone) {
        // The stage goes away while nobody is connected; the user then connects to it.
        toolbar->connect_action->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(toolbar->search_action->isEnabled(), 10000);
        sim.stop();
        QVERIFY(!QFile::exists(port));
    } else if (playing) {
        plot->loadSetpoints({{0.0, 30.0}, {3600.0, 35.0}});
        dialogs.answers = {"yes"};  // clear the plot
        QTest::mouseClick(setpoints->play_pause_button, Qt::LeftButton);
        QVERIFY(setpoints->play_pause_button->isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(sim.state().setpoint, 30.0, 10000);
    } else {
        QTest::mouseClick(console->power_button, Qt::LeftButton);
    }
    if (Fault(fault) != Fault::PortGone) {
        QTRY_VERIFY_WITH_TIMEOUT(sim.state().enabled, 10000);
        waitForMoreReadings(3);
    }
    QVERIFY(console->power_button->isChecked() || Fault(fault) == Fault::PortGone);

    const auto recorded = plot->getData();
    messages.clear();
    faults.clear();
    sim.clearReceivedCommands();
    const int repliesBefore = sim.receivedCount();
    EventLoopProbe probe;
    bool portReused = false;
    switch (Fault(fault)) {
        case Fault::Reply:
            sim.setReplyMode(ReplyMode(detail));
            break;
        case Fault::Silence:
            sim.setReplyMode(ReplyMode::Silent);
            break;
        case Fault::HangUp:
            sim.hangUp();
            break;
        case Fault::Stall:
            sim.setStalled(true);
            break;
        case Fault::CutLine:
            sim.setReplyMode(ReplyMode::NoLineFeed, 1);
            break;
        case Fault::StageFault:
            sim.latchFault(detail);
            break;
        case Fault::PortGone:
            // Parallel test processes may be handed the closed terminal's number at once.
            portReused = QFile::exists(port);
            toolbar->connect_action->trigger();
            break;
    }

    switch (Outcome(outcome)) {
        case Outcome::CommunicationError:
        case Outcome::ConnectionLost: {
            // The toolbar is back to idle once the loop has ended and closed the port.
            QTRY_VERIFY_WITH_TIMEOUT(
                !toolbar->connect_action->isChecked() && toolbar->search_action->isEnabled(), 20000);
            QTRY_VERIFY_WITH_TIMEOUT(!presenter->isConnected(), 10000);
            QCOMPARE(openDescriptors(port), 0);
            QVERIFY(!presenter->isStartPending());
            QCOMPARE(console->status(), 0);
            QCOMPARE(console->fault(), 0);
            QVERIFY(!faults.isEmpty());
            QCOMPARE(faults.last().at(0).toInt(), 0);
            QVERIFY(!console->power_button->isEnabled());
            QVERIFY(!console->setpoint_box->isEnabled());
            // A program that was playing has ended; editing is given back.
            QVERIFY(!setpoints->play_pause_button->isChecked());
            QVERIFY(!setpoints->play_pause_button->isEnabled());
            QVERIFY(setpoints->setpoint_button->isEnabled());
            QVERIFY(setpoints->load_setpoints_button->isEnabled());
            QVERIFY(presenter->plot_controls_view()->clear_button->isEnabled());
            auto *dialog = m_window->main_view->findChild<QMessageBox *>();
            QStringList shown;
            for (const QList<QVariant> &message : messages)
                shown << message.at(0).toString();
            if (Outcome(outcome) == Outcome::CommunicationError) {
                QCOMPARE(commErrors.count(), 1);
                QVERIFY2(shown.contains(QStringLiteral("Communication error with device.")),
                         qPrintable(shown.join('|')));
                QVERIFY(dialog);
                QCOMPARE(dialog->windowTitle(), QStringLiteral("Communication Error"));
                QVERIFY(dialog->isVisible());
                QVERIFY(!dialog->text().isEmpty());
            } else {
                QCOMPARE(commErrors.count(), 0);
                QVERIFY(!dialog);
                QVERIFY2(!shown.contains(QStringLiteral("Communication error with device.")),
                         qPrintable(shown.join('|')));
                const QString last = m_window->statusBar()->currentMessage();
                // A port that never opened says why instead.
                if (QByteArray(QTest::currentDataTag()).startsWith("port cannot be opened")) {
                    if (portReused || QFile::exists(port))
                        QSKIP("Another process was given the terminal's number: the port opened.");
                    QVERIFY2(last.endsWith(
                                 QStringLiteral(" is gone: it was unplugged. Plug it in and search again.")),
                             qPrintable(last));
                } else {
                    QCOMPARE(last, QStringLiteral("Connection to device lost."));
                }
            }
            break;
        }
        case Outcome::CarriesOn:
            // The cut reply costs one read time-out; the readings then come at their usual pace.
            QTRY_VERIFY_WITH_TIMEOUT(sim.receivedCount() > repliesBefore + 5, 20000);
            waitForMoreReadings(3);
            QVERIFY(presenter->isConnected());
            QVERIFY(toolbar->connect_action->isChecked());
            QVERIFY(messages.isEmpty());
            QCOMPARE(commErrors.count(), 0);
            QVERIFY(console->power_button->isChecked());
            QCOMPARE(setpoints->play_pause_button->isChecked(), playing);
            break;
        case Outcome::DriverOff:
            QTRY_VERIFY_WITH_TIMEOUT(!console->power_button->isChecked(), 10000);
            QCOMPARE(console->fault(), detail);
            QVERIFY(!faults.isEmpty());
            QCOMPARE(faults.last().at(0).toInt(), detail);
            // The stage switched its driver off itself; the program writes the switch-off too.
            QTRY_VERIFY_WITH_TIMEOUT(sim.receivedCommands().contains(QStringLiteral("<enable 0>")), 10000);
            QVERIFY(!sim.state().enabled);
            // Still connected and recording: the user sees the fault and the temperature drift.
            waitForMoreReadings(3);
            QVERIFY(presenter->isConnected());
            QVERIFY(toolbar->connect_action->isChecked());
            QVERIFY(console->power_button->isEnabled());
            QCOMPARE(commErrors.count(), 0);
            if (playing) {
                // The program is paused where it stood, and says so, until the user stops it.
                QCOMPARE(messages.count(), 1);
                QVERIFY2(messages.first().at(0).toString().startsWith(
                             QStringLiteral("Program paused by a fault (")),
                         qPrintable(messages.first().at(0).toString()));
                QVERIFY(presenter->isProgramPlaying());
            } else {
                QVERIFY(messages.isEmpty());
            }
            QCOMPARE(setpoints->play_pause_button->isChecked(), playing);
            break;
    }

    // Every reading from before the failure is still plotted, unchanged.
    const auto now = plot->getData();
    QVERIFY(now.first.size() >= recorded.first.size());
    QVERIFY(std::equal(recorded.first.begin(), recorded.first.end(), now.first.begin()));
    QVERIFY(std::equal(recorded.second.begin(), recorded.second.end(), now.second.begin()));
    QVERIFY2(probe.longestGapMs() < kResponsiveMs,
             qPrintable(
                 QStringLiteral("the window went %1 ms without serving a timer").arg(probe.longestGapMs())));
}

QTEST_MAIN(TestControlFaultMatrix)
#include "tst_ControlFaultMatrix.moc"
