#include "HalvexDeviceFinder/port_listing.h"
#include "MainWindow.h"
#include "StageSim/SimulatedStagePort.h"
#include "presenters/ConnectionToolBarPresenter.h"
#include "presenters/ControlPresenter.h"
#include "views/ConnectionToolBarView.h"
#include "views/MenuBarView.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>

#include <atomic>

// The toolbar as the main window wires it: with a simulated stage as the only port, the window
// comes up connected to it, and the toolbar's signals reach the status bar and the window.
class TestConnectionToolBarWiring : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        set_serial_port_source([] { return QList<SerialPortEntry>{}; });
    }
    void cleanupTestCase() { set_serial_port_source({}); }

    void stageFoundAloneAtStartupIsConnected();
    void noStageLeavesTheToolbarIdle();
    void connectWithEmptyListDuringSearchKeepsSearchLocked();
};

void TestConnectionToolBarWiring::stageFoundAloneAtStartupIsConnected() {
    SimulatedStagePort simulated;
    MainWindow window;

    ConnectionToolBar *toolbar = window.connection_tool_bar_view;
    QVERIFY(toolbar->connect_action->isChecked());
    QVERIFY(!toolbar->search_action->isEnabled());
    QVERIFY(!toolbar->address_box->isEnabled());
    QCOMPARE(window.statusBar()->currentMessage(),
             QStringLiteral("Connecting to device at %1").arg(simulated.portPath()));
    QCOMPARE(window.toolBarArea(toolbar), Qt::TopToolBarArea);

    // Giving up the connection comes back to the toolbar once the control loop has closed the port.
    QTRY_VERIFY_WITH_TIMEOUT(window.control_presenter->isConnected(), 5000);
    toolbar->connect_action->trigger();
    QVERIFY(!toolbar->connect_action->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(toolbar->search_action->isEnabled(), 10000);
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("Disconnecting from device"));
}

void TestConnectionToolBarWiring::noStageLeavesTheToolbarIdle() {
    MainWindow window;
    ConnectionToolBar *toolbar = window.connection_tool_bar_view;
    QVERIFY(!toolbar->connect_action->isChecked());
    QVERIFY(toolbar->search_action->isEnabled());
    QCOMPARE(toolbar->address_box->count(), 0);
    QCOMPARE(window.statusBar()->currentMessage(),
             QStringLiteral("No stage found. Check that it is plugged in and switched on."));
}

void TestConnectionToolBarWiring::connectWithEmptyListDuringSearchKeepsSearchLocked() {
    // The port listing of the background search waits until released; the start-up one does not.
    std::atomic<bool> holdSearch{false};
    QSemaphore release;
    set_serial_port_source([&holdSearch, &release] {
        if (holdSearch)
            release.acquire();
        return QList<SerialPortEntry>{};
    });
    auto restore = qScopeGuard([] { set_serial_port_source([] { return QList<SerialPortEntry>{}; }); });
    MainWindow window;
    // Lets a search still held go before the window waits for its pool.
    auto unblock = qScopeGuard([&] {
        holdSearch = false;
        release.release();
    });
    ConnectionToolBar *toolbar = window.connection_tool_bar_view;
    QAction *menuSearch = window.menu_bar_view->search_action;
    QVERIFY(menuSearch->isEnabled());
    holdSearch = true;
    toolbar->search_action->trigger();
    QVERIFY(!toolbar->search_action->isEnabled());
    // The menu offers no second search while the toolbar's runs.
    QVERIFY(!menuSearch->isEnabled());

    toolbar->connect_action->trigger();
    QCOMPARE(window.statusBar()->currentMessage(), QStringLiteral("No device selected."));
    QVERIFY(!toolbar->connect_action->isChecked());
    // Nothing was connected, so nothing was disconnected: the search still runs and keeps it locked.
    QVERIFY(!toolbar->search_action->isEnabled());
    QVERIFY(window.connection_presenter->search_worker);

    release.release();
    QTRY_VERIFY(window.connection_presenter->search_worker == nullptr);
    QVERIFY(toolbar->search_action->isEnabled());
    QVERIFY(menuSearch->isEnabled());
}

QTEST_MAIN(TestConnectionToolBarWiring)
#include "tst_ConnectionToolBarWiring.moc"
