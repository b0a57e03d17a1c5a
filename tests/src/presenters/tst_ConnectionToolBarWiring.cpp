#include "HalvexDeviceFinder/port_listing.h"
#include "MainWindow.h"
#include "presenters/ConnectionToolBarPresenter.h"
#include "presenters/ControlPresenter.h"
#include "util/SimulatedStagePort.h"
#include "views/ConnectionToolBarView.h"

#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>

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
    QTRY_VERIFY_WITH_TIMEOUT(window.control_presenter->control_thread != nullptr, 5000);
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
    QVERIFY(window.statusBar()->currentMessage().isEmpty());
}

QTEST_MAIN(TestConnectionToolBarWiring)
#include "tst_ConnectionToolBarWiring.moc"
