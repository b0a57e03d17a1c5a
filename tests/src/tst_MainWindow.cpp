// The composed main window against the simulated stage: what it keeps between runs, how it
// closes, and how it ends without asking.
#include "MainWindow.h"
#include "presenters/EventLoopAnswers.h"

#include "HalvexDeviceFinder/port_listing.h"
#include "HalvexDeviceFinder/usb_ids.h"
#include "HalvexWidgets/CheckableControlButton.h"
#include "HalvexWidgets/ColourTheme.h"
#include "HalvexWidgets/RGIconToggleButton.h"
#include "StageSim/StageSimulator.h"
#include "Startup.h"
#include "models/ControlThread.h"
#include "models/Recording.h"
#include "models/StageTestSupport.h"
#include "presenters/ConnectionToolBarPresenter.h"
#include "presenters/ControlPresenter.h"
#include "util/LogHandler.h"
#include "views/CentralWidget.h"
#include "views/ConnectionToolBarView.h"
#include "views/DialogRunner.h"
#include "views/MenuBarView.h"
#include "views/StatusBarView.h"
#include "views/TemperatureConsoleView.h"
#include "views/TemperatureGraphView.h"
#include "views/TemperaturePlotToolbar.h"
#include "views/TemperaturePlotView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <deque>
#include <memory>

using ReplyMode = StageSimulator::ReplyMode;

namespace {

// Ends in a slash, so GROUP + "theme" gives "src.MainWindow/theme", the key under which the window
// itself keeps its theme.
const QString GROUP = QStringLiteral("src.MainWindow/");

// The recording these tests make is not what they are about: its question at the close is
// answered Discard. Returns whether `dialog` was that question.
bool discardsTheRecording(QDialog &dialog) {
    // Only the start of the text is compared, because what follows the bracket varies with the
    // recording. Any dialog that is not a message box is left to the caller.
    auto *box = qobject_cast<QMessageBox *>(&dialog);
    if (!box || !box->text().startsWith(QLatin1String("The recording (")))
        return false;
    for (QAbstractButton *button : box->buttons()) {
        // The label is compared with its ampersand, since text() returns the mnemonic mark too.
        // The click finishes the box at once, so the caller can read its result() straight away.
        if (button->text() == QLatin1String("&Discard"))
            button->click();
    }
    return true;
}

// Answers the window's questions in order: "yes", "no", or "escape" (the box closed without a
// choice). An empty queue leaves the box open, to be dismissed by whoever closes it.
class DialogAnswers {
  public:
    // The runner captures this object, which is why it cannot be copied. The runner it replaces is
    // kept and put back by the destructor, so a test's answers end with its scope.
    DialogAnswers() {
        m_previous = DialogRunner::setRunner([this](QDialog &dialog) { return answer(dialog); });
    }
    ~DialogAnswers() { DialogRunner::setRunner(m_previous); }
    DialogAnswers(const DialogAnswers &) = delete;
    DialogAnswers &operator=(const DialogAnswers &) = delete;

    std::deque<QString> answers;
    // One "title|text" entry for each question, in order, such as "Close?|Device is still enabled,
    // close anyway?". The text is empty for a dialog that is not a message box. The question about
    // the recording is not entered.
    QStringList asked;
    // When set, it takes the place of the queued answers: it is called with the box open and has
    // to bring about its closing.
    std::function<void()> whileOpen;

  private:
    DialogRunner::Runner m_previous;

    int answer(QDialog &dialog) {
        // Handled before anything is noted, so a test can compare `asked` exactly without counting
        // this question.
        if (discardsTheRecording(dialog))
            return dialog.result();
        auto *box = qobject_cast<QMessageBox *>(&dialog);
        asked << dialog.windowTitle() + QLatin1Char('|') + (box ? box->text() : QString());
        if (whileOpen) {
            // Like a signal arriving while the box waits for the user.
            dialog.open();
            whileOpen();
            // Events keep running until the box is closed, for five seconds at most, so a callback
            // that fails to close it cannot hang the test.
            QDeadlineTimer deadline(5000);
            while (dialog.isVisible() && !deadline.hasExpired())
                QTest::qWait(10);
            return dialog.result();
        }
        // With nothing queued the reply is "escape", so an unexpected question is refused and
        // still shows up in `asked`.
        const QString reply = answers.empty() ? QStringLiteral("escape") : answers.front();
        if (!answers.empty())
            answers.pop_front();
        if (reply == QLatin1String("escape")) {
            // open() returns at once, unlike exec(), so the key can be sent to the box from here.
            dialog.open();
            QTest::keyClick(&dialog, Qt::Key_Escape);
            return dialog.result();
        }
        // Every reply other than "yes" and "escape" presses No. The click sets the result without
        // the box ever being shown.
        if (box)
            box->button(reply == QLatin1String("yes") ? QMessageBox::Yes : QMessageBox::No)->click();
        return dialog.result();
    }
};

// Lists the ports through `source` for as long as it lives, then only the virtual ones again.
class PortSource {
  public:
    explicit PortSource(SerialPortSource source) { set_serial_port_source(std::move(source)); }
    ~PortSource() {
        // Puts back the same empty listing that initTestCase() installs, not the source that was
        // there before, so these objects are not meant to be nested.
        set_serial_port_source([] { return QList<SerialPortEntry>{}; });
    }
    PortSource(const PortSource &) = delete;
    PortSource &operator=(const PortSource &) = delete;
};

// One shared pixel is enough. The available geometry leaves out space reserved by the desktop, so
// a window lying wholly under a panel does not count as on screen.
bool onAnyScreen(const QRect &rect) {
    for (const QScreen *screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().intersects(rect))
            return true;
    }
    return false;
}

}  // namespace

// Each test starts from empty settings and a running simulator listed as a virtual port. open()
// builds the window, which finds and connects the stage by itself; the test then works the views
// and checks the window, the stored settings and the commands the simulator received. Settings are
// the only link between one window and the next, so a test that restarts closes the window first.
// cleanup() destroys the window before the simulator, since the window's loop talks to it.
class TestMainWindow : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void firstStartMaximisedWithDetectedThemeAndStageConnected();
    void stateSurvivesRestart();
    void themeToggleReachesEveryView();
    void damagedValuesFallBack_data();
    void damagedValuesFallBack();
    void offScreenPositionIsCentred_data();
    void offScreenPositionIsCentred();
    void closeWithStageDisabledAsksNothing();
    void closeQuestionWithEnabledStage_data();
    void closeQuestionWithEnabledStage();
    void closeWaitsForSearchUnderBusyCursor();
    void closeWithoutQuestionLeavesStageEnabled_data();
    void closeWithoutQuestionLeavesStageEnabled();
    void communicationErrorShowsDialogAndDisconnects();
    void menuDrivesTheConnection();
    void pausedPlottingIsSaidInTheStatusBar();
    void debugLoggingSaidAtStartup_data();
    void debugLoggingSaidAtStartup();

  private:
    void open();
    void enableStage(MainWindow &window);
    void storeWindow(const QVariantMap &values);

    // Holds the settings file and the journals. As the first field it is destroyed last, after the
    // window that may still write there.
    QTemporaryDir m_settingsDir;
    std::unique_ptr<LogCapture> m_log;
    // One simulator for the whole run, started in init() and stopped in cleanup() around each
    // test.
    StageSimulator m_sim;
    std::unique_ptr<MainWindow> m_window;
};

void TestMainWindow::initTestCase() {
    QVERIFY(m_settingsDir.isValid());
    // The recordings' journals go here, not among the user's.
    qputenv("XDG_DATA_HOME", m_settingsDir.filePath(QStringLiteral("data")).toLocal8Bit());
    // A QSettings made without arguments finds its file through these two names and the path set
    // below. All of them must be set before the first one is made, or the tests would write to the
    // user's own settings.
    QCoreApplication::setOrganizationName(QStringLiteral("Halvex"));
    QCoreApplication::setApplicationName(QStringLiteral("Quorvane"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    QLoggingCategory::setFilterRules(QStringLiteral("src.*.debug=false"));
    m_log = std::make_unique<LogCapture>(false);
    // Only the simulated stage is listed, never this machine's ports.
    set_serial_port_source([] { return QList<SerialPortEntry>{}; });
}

void TestMainWindow::init() {
    // Without stored values the window behaves as on a first start, whatever the previous test
    // saved.
    QSettings settings;
    settings.clear();
    settings.sync();
    StageSimulator::Options options;
    options.responseLatencyMs = 0.5;
    QVERIFY2(m_sim.start(options), qPrintable(m_sim.errorString()));
    // Comes after start(), when the simulator has a port to name. The vendor and product ids are
    // taken from the application's own lists, so that its search recognises the port as a stage.
    add_virtual_serial_port({m_sim.portPath(), HALVEX_VIDS.first(), PELTIER_STAGE_PIDS.first()});
    m_log->mark();
    // The default for tests that install no answers: only the question about the recording is
    // answered, and every other dialog really runs and waits.
    DialogRunner::setRunner(
        [](QDialog &dialog) { return discardsTheRecording(dialog) ? dialog.result() : dialog.exec(); });
}

void TestMainWindow::cleanup() {
    // The window goes first, while the simulator still answers and the runner can still deal with
    // a question. Tests that have already removed the port themselves pass through here as well.
    m_window.reset();
    DialogRunner::setRunner({});
    remove_virtual_serial_port(m_sim.portPath());
    m_sim.stop();
}

void TestMainWindow::cleanupTestCase() {
    set_serial_port_source({});
    m_log.reset();
}

// The old window is destroyed before the new one is built, as assigning alone would have both
// alive for a moment, competing for the port. A failed wait here returns only from this helper and
// not from the test, which goes on with its next line. Without a stage there is nothing to wait
// for.
void TestMainWindow::open() {
    m_window.reset();
    m_window = std::make_unique<MainWindow>();
    // A stage found alone is connected by the start-up search; its first reading enables the console.
    if (m_window->control_presenter->isConnected())
        QTRY_VERIFY_WITH_TIMEOUT(m_window->control_presenter->console_view()->power_button->isEnabled(),
                                 10000);
}

void TestMainWindow::enableStage(MainWindow &window) {
    // The loop's first passes set the console from the stage; enabling comes after them.
    QTRY_VERIFY_WITH_TIMEOUT(window.control_presenter->recording()->size() >= 3, 10000);
    // The click is confirmed on both sides: the simulator must be enabled, and the window must
    // know it, because the close question depends on the window's view.
    window.control_presenter->console_view()->power_button->click();
    QTRY_VERIFY_WITH_TIMEOUT(m_sim.state().enabled, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(window.control_presenter->isDeviceEnabled(), 10000);
    // From here the list holds only what is sent after enabling, so a later "<enable 0>" can only
    // come from the action under test.
    m_sim.clearReceivedCommands();
}

// Call it before open(), since the window reads these values while it starts. Keys come without
// the group: "theme" is stored as "src.MainWindow/theme".
void TestMainWindow::storeWindow(const QVariantMap &values) {
    QSettings settings;
    for (auto it = values.begin(); it != values.end(); ++it)
        settings.setValue(GROUP + it.key(), it.value());
    settings.sync();
}

void TestMainWindow::firstStartMaximisedWithDetectedThemeAndStageConnected() {
    // Read before the window exists, because the window changes the application's palette when it
    // applies a theme.
    const QString detected = detectTheme(QApplication::palette());
    open();
    QVERIFY(m_window->isVisible());
    QVERIFY(m_window->isMaximized());
    QCOMPARE(m_window->theme, detected);
    QCOMPARE(m_window->status_bar_view->theme, detected);
    QVERIFY(m_window->windowTitle().startsWith(QStringLiteral("Halvex ")));
    QVERIFY(m_window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(m_window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!m_window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // The stage found alone is under control before anyone touches the window.
    QVERIFY(m_window->control_presenter->isConnected());
    QVERIFY(m_window->connection_tool_bar_view->connect_action->isChecked());
    // Searching is off for as long as a stage is connected.
    QVERIFY(!m_window->menu_bar_view->search_action->isEnabled());
    QVERIFY(m_window->statusBar() == m_window->status_bar_view);
    QVERIFY(m_window->menuBar() == m_window->menu_bar_view);
}

// Goes through three starts. The first changes theme, fan, size and position; the second must show
// them and turns the graph on from the console; the third must show the graph.
void TestMainWindow::stateSurvivesRestart() {
    QString theme;
    {
        open();
        // The opposite of the theme just detected. If dark was detected, light is stored, so the
        // second start cannot pass by merely detecting the theme again.
        theme = m_window->theme == QLatin1String("dark") ? QStringLiteral("light") : QStringLiteral("dark");
        m_window->menu_bar_view->theme_action->trigger();
        QCOMPARE(m_window->theme, theme);
        m_window->menu_bar_view->fan_checkbox->trigger();
        // Must come before the move, as a maximised window has no position of its own to keep.
        m_window->showNormal();
        m_window->move(60, 40);
        QVERIFY(m_window->close());
        // With the old window gone, whatever the next one shows can only come from the stored
        // settings.
        m_window.reset();
    }
    {
        QSettings settings;
        QCOMPARE(settings.value(GROUP + "maximised").toInt(), 0);
        QCOMPARE(settings.value(GROUP + "theme").toString(), theme);
    }
    open();
    QCOMPARE(m_window->theme, theme);
    QCOMPARE(m_window->status_bar_view->theme, theme);
    QVERIFY(!m_window->isMaximized());
    QCOMPARE(m_window->pos(), QPoint(60, 40));
    QVERIFY(m_window->menu_bar_view->fan_checkbox->isChecked());
    // Only the menu entry was triggered, so this also shows that the console button follows the
    // menu.
    QVERIFY(m_window->main_view->console_view->fan_toggle_button->isChecked());
    QVERIFY(!m_window->menu_bar_view->graph_checkbox->isChecked());
    QVERIFY(m_window->main_view->graph_view->isHidden());

    // The graph turned on from the console is kept too, and brings its panel back next time.
    m_window->main_view->console_view->graph_toggle_button->click();
    // And the other way round: the console button was clicked and the menu entry follows.
    QVERIFY(m_window->menu_bar_view->graph_checkbox->isChecked());
    QVERIFY(m_window->close());
    m_window.reset();
    open();
    QVERIFY(m_window->menu_bar_view->graph_checkbox->isChecked());
    QVERIFY(!m_window->main_view->graph_view->isHidden());
    QVERIFY(m_window->main_view->console_view->graph_toggle_button->isChecked());
}

void TestMainWindow::themeToggleReachesEveryView() {
    // Starting from a stored theme fixes the direction of the first toggle; the detected one would
    // depend on the desktop.
    storeWindow({{"theme", "dark"}});
    open();
    QCOMPARE(m_window->theme, QStringLiteral("dark"));
    // Kept to compare after two toggles: the way from dark to light and back must end at exactly
    // the same colour.
    const QColor darkWindow = QApplication::palette().color(QPalette::Window);
    m_window->toggleTheme();
    QCOMPARE(m_window->theme, QStringLiteral("light"));
    QCOMPARE(m_window->status_bar_view->theme, QStringLiteral("light"));
    QCOMPARE(detectTheme(QApplication::palette()), QStringLiteral("light"));
    m_window->toggleTheme();
    QCOMPARE(m_window->theme, QStringLiteral("dark"));
    QCOMPARE(m_window->status_bar_view->theme, QStringLiteral("dark"));
    QCOMPARE(QApplication::palette().color(QPalette::Window), darkWindow);
}

// Keys left out of a row take their defaults, so rows that do not store "maximised" expect a
// maximised window.
void TestMainWindow::damagedValuesFallBack_data() {
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<QString>("theme");  // empty: the detected one

    QTest::newRow("unknown theme") << QVariantMap{{"theme", "purple"}} << true << QString();
    QTest::newRow("theme not text") << QVariantMap{{"theme", QPoint(1, 2)}} << true << QString();
    // A bad value must not spoil a good one beside it: "often" falls back to maximised, while the
    // light theme is kept.
    QTest::newRow("maximised not a number")
        << QVariantMap{{"maximised", "often"}, {"theme", "light"}} << true << QStringLiteral("light");
    QTest::newRow("position and geometry not shapes")
        << QVariantMap{{"maximised", 0}, {"pos", "left"}, {"geometry", 17}, {"theme", "dark"}} << false
        << QStringLiteral("dark");
    // Here the type is right but the rectangle has no width or height, so a check of the type
    // alone would let it through.
    QTest::newRow("empty geometry") << QVariantMap{{"maximised", 0},
                                                   {"pos", QPoint(10, 10)},
                                                   {"geometry", QRect()}}
                                    << false << QString();
}

void TestMainWindow::damagedValuesFallBack() {
    QFETCH(QVariantMap, stored);
    QFETCH(bool, maximised);
    QFETCH(QString, theme);
    storeWindow(stored);
    // Has to be worked out before open(), which replaces the palette it is read from.
    const QString expectedTheme = theme.isEmpty() ? detectTheme(QApplication::palette()) : theme;
    open();
    QCOMPARE(m_window->theme, expectedTheme);
    QCOMPARE(m_window->isMaximized(), maximised);
    QVERIFY(m_window->size().isValid());
    QVERIFY2(onAnyScreen(m_window->geometry()),
             qPrintable(QStringLiteral("%1,%2").arg(m_window->x()).arg(m_window->y())));
    // The repaired values are what the next run reads.
    QVERIFY(m_window->close());
    QSettings settings;
    QCOMPARE(settings.value(GROUP + "theme").toString(), expectedTheme);
    // The type is compared and not the value: in the row that stored the text "left", a real point
    // must have taken its place.
    QCOMPARE(settings.value(GROUP + "pos").typeId(), QMetaType::QPoint);
}

void TestMainWindow::offScreenPositionIsCentred_data() {
    QTest::addColumn<QPoint>("stored");
    QTest::addColumn<bool>("kept");
    // Where the window goes when it is not centred: its frame just inside the screen.
    QTest::addColumn<QPoint>("placed");
    QTest::newRow("on screen") << QPoint(30, 20) << true << QPoint(30, 20);
    // With the stored size of 420 by 260 the window reaches from -100 to 319 across and from -50
    // to 209 down. On a screen that starts at 0,0 part of it is visible, so it is not centred but
    // only pushed in to the corner.
    QTest::newRow("partly on screen") << QPoint(-100, -50) << true << QPoint(0, 0);
    QTest::newRow("right of every screen") << QPoint(20000, 100) << false << QPoint();
    QTest::newRow("above and left of every screen") << QPoint(-20000, -20000) << false << QPoint();
    QTest::newRow("below every screen") << QPoint(100, 20000) << false << QPoint();
}

void TestMainWindow::offScreenPositionIsCentred() {
    QFETCH(QPoint, stored);
    QFETCH(bool, kept);
    QFETCH(QPoint, placed);
    // Both values are built from the same point, so they cannot disagree about where the window
    // was.
    storeWindow({{"maximised", 0}, {"pos", stored}, {"geometry", QRect(stored, QSize(420, 260))}});
    open();
    QVERIFY(!m_window->isMaximized());
    if (kept) {
        QCOMPARE(m_window->pos(), QGuiApplication::primaryScreen()->availableGeometry().topLeft() + placed);
        return;
    }
    // Only rows whose window lay outside every screen get this far; the window must now be wholly
    // inside the primary one.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect shown(m_window->pos(), m_window->size());
    const QString where = QStringLiteral("%1,%2 %3x%4 in %5,%6 %7x%8")
                              .arg(shown.x())
                              .arg(shown.y())
                              .arg(shown.width())
                              .arg(shown.height())
                              .arg(available.x())
                              .arg(available.y())
                              .arg(available.width())
                              .arg(available.height());
    QVERIFY2(available.contains(shown), qPrintable(where));
    // Centred within a pixel (odd differences round down).
    QVERIFY2(qAbs(shown.center().x() - available.center().x()) <= 1, qPrintable(where));
    QVERIFY2(qAbs(shown.center().y() - available.center().y()) <= 1, qPrintable(where));
}

void TestMainWindow::closeWithStageDisabledAsksNothing() {
    // Installed before open(), so that a question asked during the start would be noted as well.
    DialogAnswers dialogs;
    open();
    QVERIFY(!m_window->control_presenter->isDeviceEnabled());
    QVERIFY(m_window->close());
    QVERIFY(dialogs.asked.isEmpty());
    QVERIFY(!m_window->isVisible());
    // Checked without waiting: close() returns only when the pool is idle, and by then the port
    // must be released too.
    QCOMPARE(m_window->thread_pool.activeThreadCount(), 0);
    QCOMPARE(openDescriptors(m_sim.portPath()), 0);
    QVERIFY(QSettings().contains(GROUP + "theme"));
    const QString log = m_log->text();
    QVERIFY(log.indexOf(QStringLiteral("Writing configuration")) <
            log.indexOf(QStringLiteral("Configuration written")));
}

void TestMainWindow::closeQuestionWithEnabledStage_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closes");
    QTest::newRow("yes") << "yes" << true;
    QTest::newRow("no") << "no" << false;
    QTest::newRow("box closed without a choice") << "escape" << false;
}

void TestMainWindow::closeQuestionWithEnabledStage() {
    QFETCH(QString, answer);
    QFETCH(bool, closes);
    open();
    enableStage(*m_window);
    // Replaces the default runner only after the stage is enabled, so `asked` holds nothing but
    // what close() brings up.
    DialogAnswers dialogs;
    dialogs.answers.push_back(answer);
    // close() returns whether the window accepted it: true for "yes", false for "no" and for a box
    // left without a choice.
    QCOMPARE(m_window->close(), closes);
    QCOMPARE(dialogs.asked, QStringList{QStringLiteral("Close?|Device is still enabled, close anyway?")});
    QCOMPARE(m_window->isVisible(), !closes);
    if (!closes) {
        // Nothing was saved and the loop goes on talking to the stage.
        QVERIFY(!QSettings().contains(GROUP + "theme"));
        QVERIFY(m_window->control_presenter->isConnected());
        // More than five further commands are awaited, as one or two might have been under way
        // already when the close was refused.
        const qsizetype before = m_sim.receivedCommands().size();
        QTRY_VERIFY_WITH_TIMEOUT(m_sim.receivedCommands().size() > before + 5, 10000);
        QVERIFY(m_window->control_presenter->isDeviceEnabled());
        return;
    }
    // Ended without a word to the stage: it stays enabled at its setpoint.
    QVERIFY(!m_sim.receivedCommands().contains(QStringLiteral("<enable 0>")));
    QVERIFY(m_sim.state().enabled);
    QCOMPARE(m_window->thread_pool.activeThreadCount(), 0);
    QCOMPARE(openDescriptors(m_sim.portPath()), 0);
    QVERIFY(QSettings().contains(GROUP + "theme"));
}

void TestMainWindow::closeWaitsForSearchUnderBusyCursor() {
    // No stage this time: the menu's search is the task the close must wait for.
    remove_virtual_serial_port(m_sim.portPath());
    // The source runs on a pool thread while the test reads these, hence the atomics. They are
    // declared before slowSource, whose lambda refers to them, so they outlive it.
    std::atomic<bool> searching = false;
    std::atomic<bool> searched = false;
    // Stays at -1 if no override cursor was set during the search, which no cursor shape equals.
    std::atomic<int> cursorDuringWait = -1;
    open();
    // Installed after open(), so that only the search from the menu is slow and not the one made
    // at the start.
    PortSource slowSource([&] {
        searching = true;
        // Long enough for close() to have reached its wait when the cursor is read.
        QThread::msleep(400);
        // The window's thread sits in the wait and cannot change the cursor meanwhile.
        const QCursor *cursor = QGuiApplication::overrideCursor();
        cursorDuringWait = cursor ? int(cursor->shape()) : -1;
        searched = true;
        return QList<SerialPortEntry>{};
    });
    m_window->menu_bar_view->search_action->trigger();
    // Closing earlier could find the search not yet begun, and then there would be nothing to wait
    // for.
    QTRY_VERIFY_WITH_TIMEOUT(searching.load(), 10000);
    QVERIFY(m_window->close());
    // Already true when close() returns, which proves that it waited for the search to end.
    QVERIFY(searched.load());
    QCOMPARE(cursorDuringWait.load(), int(Qt::WaitCursor));
    // The busy cursor applies to the whole application, so it must be taken off again after the
    // wait.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void TestMainWindow::closeWithoutQuestionLeavesStageEnabled_data() {
    QTest::addColumn<bool>("duringQuestion");
    QTest::newRow("while running") << false;
    QTest::newRow("while the close question is open") << true;
}

void TestMainWindow::closeWithoutQuestionLeavesStageEnabled() {
    QFETCH(bool, duringQuestion);
    open();
    enableStage(*m_window);
    DialogAnswers dialogs;
    MainWindow *window = m_window.get();
    if (duringQuestion) {
        // Runs from inside the runner, while the outer close() below is still waiting for its
        // answer.
        dialogs.whileOpen = [window] { window->closeWithoutQuestion(); };
        // The second request settles the open question, so the outer close() succeeds although
        // nobody pressed Yes. One entry in `asked` shows that the question was not put again.
        QVERIFY(window->close());
        QCOMPARE(dialogs.asked.size(), 1);
    } else {
        window->closeWithoutQuestion();
        // Here the window may close a little after the call returns, so this is awaited; in the
        // other row close() has already returned.
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 10000);
        QVERIFY(dialogs.asked.isEmpty());
    }
    QVERIFY(!m_sim.receivedCommands().contains(QStringLiteral("<enable 0>")));
    QVERIFY(m_sim.state().enabled);
    QCOMPARE(window->thread_pool.activeThreadCount(), 0);
    QVERIFY(QSettings().contains(GROUP + "theme"));
}

void TestMainWindow::communicationErrorShowsDialogAndDisconnects() {
    open();
    QVERIFY(!m_window->menu_bar_view->search_action->isEnabled());
    // The stage stays on its port but its replies can no longer be read, which is a different
    // failure from an unplugged one.
    m_sim.setReplyMode(ReplyMode::Garbage);
    QMessageBox *box = nullptr;
    // The assignment is part of the awaited condition: the search is repeated until the box
    // exists, and `box` then points to it.
    QTRY_VERIFY_WITH_TIMEOUT((box = m_window->main_view->findChild<QMessageBox *>()) != nullptr, 10000);
    QCOMPARE(box->windowTitle(), QStringLiteral("Communication Error"));
    // The box may show before the connection is down, so the button is awaited. Once it is
    // released, searching must be possible again.
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->connection_tool_bar_view->connect_action->isChecked(), 10000);
    QVERIFY(m_window->menu_bar_view->search_action->isEnabled());
    QVERIFY(!m_window->control_presenter->isConnected());
    box->close();
}

// Readings that arrive while plotting is paused are dropped; the status bar says so for as long as
// it lasts, whatever messages come meanwhile.
void TestMainWindow::pausedPlottingIsSaidInTheStatusBar() {
    open();
    QLabel *label = m_window->status_bar_view->plotting_label;
    // isHidden() tells whether the label itself was hidden, whatever the state of the widgets
    // around it.
    QVERIFY(label->isHidden());
    QAbstractButton *plotting = m_window->main_view->graph_view->plot_controls_view->plotting_button;
    plotting->click();
    QVERIFY(!plotting->isChecked());
    QVERIFY(!label->isHidden());
    QCOMPARE(label->text(), QStringLiteral("Plotting paused: readings are not recorded."));
    // An ordinary message may replace other messages but must leave the notice about the pause in
    // place.
    m_window->status_bar_view->showMessage(QStringLiteral("Something else."));
    QVERIFY(!label->isHidden());
    plotting->click();
    QVERIFY(label->isHidden());
}

void TestMainWindow::menuDrivesTheConnection() {
    open();
    MenuBar *menu = m_window->menu_bar_view;
    ConnectionToolBar *toolBar = m_window->connection_tool_bar_view;
    QVERIFY(!menu->search_action->isEnabled());

    // An earlier case left the stage on: the disconnection asks first.
    EventLoopAnswers dialogs;
    dialogs.answers = {"yes"};
    menu->connect_action->trigger();
    // The button is released as soon as the question is answered, while the connection itself ends
    // later and is awaited below.
    QVERIFY(!toolBar->connect_action->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->control_presenter->isConnected(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(menu->search_action->isEnabled(), 10000);
    // The new search must find a port that nobody holds, so the old connection has to be closed
    // completely first.
    QTRY_COMPARE_WITH_TIMEOUT(openDescriptors(m_sim.portPath()), 0, 10000);

    // A search from the menu finds the stage alone again and connects to it.
    toolBar->address_box->clear();
    menu->search_action->trigger();
    QVERIFY(!menu->search_action->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(toolBar->address_box->count(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->control_presenter->isConnected(), 10000);
    QVERIFY(toolBar->connect_action->isChecked());
    // Off during the search and still off after it, now because a stage is connected.
    QVERIFY(!menu->search_action->isEnabled());
}

void TestMainWindow::debugLoggingSaidAtStartup_data() {
    QTest::addColumn<bool>("stored");
    QTest::newRow("debug logging stored on") << true;
    QTest::newRow("debug logging stored off") << false;
}

void TestMainWindow::debugLoggingSaidAtStartup() {
    QFETCH(bool, stored);
    // No stage: nothing connects afterwards to replace the notice.
    remove_virtual_serial_port(m_sim.portPath());
    QSettings settings;
    // This key lies outside the window's own group, so storeWindow() cannot write it.
    settings.setValue(QStringLiteral("src.presenters.MenuBarPresenter/debug_logging"), stored);
    settings.sync();
    open();
    // The level applies to the whole process. The guard switches it off again even when a check
    // below fails and leaves the function, so later tests do not run with debug output.
    const auto restoreLevel = qScopeGuard([] { LogHandler::setDebugEnabled(false); });
    QCOMPARE(LogHandler::isDebugEnabled(), stored);
    // Two truth values are compared, so one line serves both rows: with logging stored off, the
    // notice must not be there.
    QCOMPARE(m_window->status_bar_view->message() == QStringLiteral("Debug logging is on."), stored);
    QCOMPARE(m_window->status_bar_view->currentMessage() == QStringLiteral("Debug logging is on."), stored);
}

QTEST_MAIN(TestMainWindow)
#include "tst_MainWindow.moc"
