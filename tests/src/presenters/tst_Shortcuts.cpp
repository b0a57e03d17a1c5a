// Every keyboard shortcut, pressed in the real window, reaches its action, and each action has a
// menu entry that shows its key.

#include "EventLoopAnswers.h"
#include "HalvexDeviceFinder/port_listing.h"
#include "HalvexWidgets/CheckableControlButton.h"
#include "MainWindow.h"
#include "StageSim/SimulatedStagePort.h"
#include "presenters/ControlPresenter.h"
#include "views/CentralWidget.h"
#include "views/ConnectionToolBarView.h"
#include "views/MenuBarView.h"
#include "views/StatusBarView.h"
#include "views/TemperaturePlotView.h"
#include "views/TemperatureSetpointToolbar.h"

#include <QApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QMenu>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Each data row gives an action, its menu, its keys and whether a stage is needed. The test builds
// a new window for the row, presses the keys there, and tells which action ran by what follows:
// the title of the question asked, the status bar message or the state of the play button. Window
// and stage are fields and not locals, so cleanup() can take them down in order even when a failed
// check has left the test early.
class TestShortcuts : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void keyReachesItsAction_data();
    void keyReachesItsAction();

  private:
    // Null in rows that need no stage. Declared before the window, so it also outlives the window
    // when the fixture is destroyed.
    std::unique_ptr<SimulatedStagePort> m_stage;
    std::unique_ptr<MainWindow> m_window;
};

void TestShortcuts::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    // Silences only the debug level of categories that start with "src."; their warnings still
    // show.
    QLoggingCategory::setFilterRules(QStringLiteral("src.*.debug=false"));
    // The listing is empty, so a search never finds a real port of the machine that runs the
    // tests.
    set_serial_port_source([] { return QList<SerialPortEntry>{}; });
}

void TestShortcuts::cleanupTestCase() {
    set_serial_port_source({});
}

void TestShortcuts::cleanup() {
    // The window is null if the row failed before building it. Otherwise the device is
    // disconnected first, then the pool's tasks run out, and only then may the window that owns
    // the pool go. The stage goes last, so nothing is still using its port.
    if (m_window) {
        m_window->control_presenter->disconnectDevice();
        m_window->thread_pool.waitForDone();
    }
    m_window.reset();
    m_stage.reset();
}

void TestShortcuts::keyReachesItsAction_data() {
    QTest::addColumn<QString>("action");  // the menu action's member name
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<bool>("connected");
    QTest::newRow("Ctrl+S saves the data") << "save_data"
                                           << "file" << QKeySequence("Ctrl+S") << false;
    QTest::newRow("Ctrl+E exports the plot image") << "export_image"
                                                   << "file" << QKeySequence("Ctrl+E") << false;
    QTest::newRow("Ctrl+O loads a program") << "load_program"
                                            << "program" << QKeySequence("Ctrl+O") << false;
    QTest::newRow("Ctrl+Shift+S saves the program") << "save_program"
                                                    << "program" << QKeySequence("Ctrl+Shift+S") << false;
    QTest::newRow("F5 searches") << "search"
                                 << "file" << QKeySequence("F5") << false;
    QTest::newRow("Ctrl+Space plays and stops") << "play_program"
                                                << "program" << QKeySequence("Ctrl+Space") << true;
}

void TestShortcuts::keyReachesItsAction() {
    QFETCH(QString, action);
    QFETCH(QString, menu);
    QFETCH(QKeySequence, keys);
    QFETCH(bool, connected);
    // Takes the exported image and is deleted with it when the row ends.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Nothing below asks for a connection: the window makes it while starting, so the stage must
    // exist before the window does.
    if (connected)
        m_stage = std::make_unique<SimulatedStagePort>();
    m_window = std::make_unique<MainWindow>();
    MainWindow *window = m_window.get();
    MenuBar *menus = window->menu_bar_view;
    ControlPresenter *presenter = window->control_presenter;
    if (connected)
        QTRY_VERIFY_WITH_TIMEOUT(presenter->isConnected(), 10000);
    // One reading and a two-point program, so that the save and export rows have something to work
    // on.
    presenter->plot_view()->updateTemperature(20.0);
    presenter->plot_view()->loadSetpoints({{0.0, 30.0}, {3600.0, 31.0}});
    window->showNormal();
    window->main_view->toggleGraphView(true);
    // Shortcuts are matched only in the active window, so no key is pressed before the window is
    // known to be active.
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));

    // A name not listed here ends at the play action. A misspelt "save_dat" with Ctrl+S would then
    // fail the next check, because that action carries Ctrl+Space.
    QAction *entry = action == "save_data"      ? menus->save_data_action
                     : action == "export_image" ? menus->export_image_action
                     : action == "load_program" ? menus->load_program_action
                     : action == "save_program" ? menus->save_program_action
                     : action == "search"       ? menus->search_action
                                                : menus->play_program_action;
    QCOMPARE(entry->shortcut(), keys);
    // Looks only at the menu's own entries, so an action moved to a submenu would fail here.
    QVERIFY((menu == "file" ? menus->file_menu : menus->program_menu)->actions().contains(entry));

    // Must be in place before the keys are pressed, since the question may come up while the key
    // press is still being handled.
    EventLoopAnswers dialogs;
    const QString image = dir.filePath("plot.png");
    if (action == "export_image")
        dialogs.answers = {image};
    if (action == "play_program")
        dialogs.answers = {"yes"};  // clear the plot before playing
    QTest::keySequence(window, keys);

    if (action == "save_data") {
        QCOMPARE(dialogs.asked, QStringList{"Save Plot Data"});
    } else if (action == "export_image") {
        QCOMPARE(dialogs.asked, QStringList{"Export Plot Image"});
        QVERIFY(QFile::exists(image));
        QCOMPARE(window->status_bar_view->currentMessage(),
                 QStringLiteral("Plot image saved to %1").arg(image));
    } else if (action == "load_program") {
        QCOMPARE(dialogs.asked, QStringList{"Load Setpoint Program"});
    } else if (action == "save_program") {
        QCOMPARE(dialogs.asked, QStringList{"Save Setpoint Program"});
    } else if (action == "search") {
        // Search asks nothing, so the message and the disabled action show that it began. Waiting
        // for the action to be enabled again lets the search end before cleanup().
        QCOMPARE(window->status_bar_view->currentMessage(), QStringLiteral("Searching for devices"));
        QVERIFY(!window->connection_tool_bar_view->search_action->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(window->connection_tool_bar_view->search_action->isEnabled(), 20000);
    } else {
        // The same keys must both start and stop the program: the first press asks about the old
        // data and leaves the button checked, the second unchecks it.
        CheckableControlButton *play = presenter->setpoint_controls_view()->play_pause_button;
        QCOMPARE(dialogs.asked, QStringList{"Clear Data"});
        QVERIFY(play->isChecked());
        // The question took the focus; the window has it back once it has closed.
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keySequence(window, keys);
        QTRY_VERIFY(!play->isChecked());
    }
}

QTEST_MAIN(TestShortcuts)
#include "tst_Shortcuts.moc"
