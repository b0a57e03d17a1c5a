/*
 * Checks that the File menu, the connection toolbar and the console can be worked from the
 * keyboard alone. A small window joins the menu and toolbar presenters in both directions:
 * requests go from the menu to the toolbar, and the toolbar's state comes back to enable or
 * disable the menu entries. The tests type real mnemonics and Tab presses, then compare the
 * signals sent, the enabled entries and the widget in focus. No control loop runs here, so a test
 * reports the end of a connection itself.
 */
#include "HalvexDeviceFinder/port_listing.h"
#include "HalvexWidgets/BoundedDoubleSpinBox.h"
#include "HalvexWidgets/RGIconToggleButton.h"
#include "presenters/ConnectionToolBarPresenter.h"
#include "presenters/MenuBarPresenter.h"
#include "views/CentralWidget.h"
#include "views/ConnectionToolBarView.h"
#include "views/MenuBarView.h"
#include "views/TemperatureConsoleView.h"

#include <QApplication>
#include <QMainWindow>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

#include <atomic>

namespace {

// The menu and the connection toolbar in one window, joined the way the main window joins them.
struct Window {
    // Declared first and so destroyed last, after the toolbar presenter that was given a pointer
    // to it.
    QThreadPool pool;
    // Takes ownership of both views once they are added in the constructor. It is declared before
    // the presenters, so they are destroyed while their views still exist.
    QMainWindow window;
    MenuBar *menu_view = new MenuBar;
    MenuBarPresenter menu{menu_view};
    ConnectionToolBar *toolbar_view = new ConnectionToolBar;
    ConnectionToolBarPresenter toolbar{toolbar_view, &pool};

    Window() {
        window.setMenuBar(menu_view);
        window.addToolBar(toolbar_view);
        QObject::connect(&menu, &MenuBarPresenter::search_signal, &toolbar,
                         &ConnectionToolBarPresenter::findDevices);
        QObject::connect(&menu, &MenuBarPresenter::connect_signal, &toolbar,
                         &ConnectionToolBarPresenter::toggleConnection);
        // The menu does not work out for itself whether a search is possible; it follows the
        // toolbar's action, so the two cannot disagree.
        QObject::connect(toolbar_view->search_action, &QAction::enabledChanged, &menu,
                         &MenuBarPresenter::toolBarSearchEnabled);
        // Passing menu as the context object ends the connection together with the menu presenter.
        QObject::connect(&toolbar, &ConnectionToolBarPresenter::device_signal, &menu,
                         [this] { menu.deviceChanged(true); });
        QObject::connect(&toolbar, &ConnectionToolBarPresenter::disconnect_signal, &menu,
                         [this] { menu.deviceChanged(false); });
    }
    // Runs before the members are destroyed, so no search task is left in the pool when the
    // toolbar presenter goes.
    ~Window() { pool.waitForDone(); }

    // Mnemonics and Tab need an active window. The result is false if the window does not become
    // active in time, so callers have to check it.
    bool showActive() {
        window.resize(700, 300);
        window.show();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }

    // Alt+F, then the entry's mnemonic, as a user types it.
    void fileMenu(Qt::Key mnemonic) {
        // The first key goes to the window, which opens the menu; the second goes to the menu
        // itself, because a simulated key reaches just the widget it is sent to. Waiting for the
        // menu to close keeps the next call from meeting it still open.
        QTest::keyClick(&window, Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(menu_view->file_menu->isVisible());
        QTest::keyClick(menu_view->file_menu, mnemonic);
        QTRY_VERIFY(!menu_view->file_menu->isVisible());
    }
};

HalvexDeviceMap twoStages() {
    HalvexDeviceMap devices;
    devices.insert(QStringLiteral("/dev/ttyUSB0"),
                   HalvexDeviceDetails(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("HX-PS-100"), 21034));
    devices.insert(QStringLiteral("/dev/ttyUSB1"),
                   HalvexDeviceDetails(QStringLiteral("/dev/ttyUSB1"), QStringLiteral("HX-PS-100"), 21035));
    return devices;
}

}  // namespace

class TestKeyboardAccess : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        // An empty listing keeps ports of the machine that runs the tests out of the results.
        set_serial_port_source([] { return QList<SerialPortEntry>{}; });
    }
    void cleanupTestCase() { set_serial_port_source({}); }

    void menuConnectsAndDisconnectsThroughToolbar();
    void menuSearchFollowsToolbar();
    void tabVisitsToolbarThenConsole();
};

void TestKeyboardAccess::menuConnectsAndDisconnectsThroughToolbar() {
    Window w;
    QVERIFY(w.showActive());
    QSignalSpy devices(&w.toolbar, &ConnectionToolBarPresenter::device_signal);
    QSignalSpy disconnects(&w.toolbar, &ConnectionToolBarPresenter::disconnect_signal);
    w.toolbar.updateDeviceList(twoStages());
    // Choosing the second entry shows that the menu connects the selected stage and not simply the
    // first: the address compared below must be /dev/ttyUSB1.
    w.toolbar_view->address_box->setCurrentIndex(1);

    w.fileMenu(Qt::Key_C);
    QCOMPARE(devices.size(), 1);
    QCOMPARE(devices.at(0).at(0).value<HalvexDeviceDetails>().address(), QStringLiteral("/dev/ttyUSB1"));
    QVERIFY(w.toolbar_view->connect_action->isChecked());
    QVERIFY(!w.menu_view->search_action->isEnabled());
    // Connecting and disconnecting stay possible from the menu in every state.
    QVERIFY(w.menu_view->connect_action->isEnabled());

    // The same entry now disconnects, since it toggles the toolbar's connection.
    w.fileMenu(Qt::Key_C);
    QCOMPARE(disconnects.size(), 1);
    QVERIFY(!w.toolbar_view->connect_action->isChecked());
    // Until the loop has let go of the port, neither the toolbar nor the menu offers a search.
    QVERIFY(!w.toolbar_view->search_action->isEnabled());
    QVERIFY(!w.menu_view->search_action->isEnabled());

    // Plays the part of a control loop that has ended. Only this call gives the search back, and
    // it must not send either signal again, so both counts stay at 1.
    w.toolbar.deviceDisconnected();
    QVERIFY(w.toolbar_view->search_action->isEnabled());
    QVERIFY(w.menu_view->search_action->isEnabled());
    QCOMPARE(devices.size(), 1);
    QCOMPARE(disconnects.size(), 1);
}

void TestKeyboardAccess::menuSearchFollowsToolbar() {
    // The background search waits until released, so its running state can be looked at.
    std::atomic<bool> hold{true};
    // Starts with no permits, so acquire() blocks the search until release() is called.
    QSemaphore release;
    set_serial_port_source([&hold, &release] {
        if (hold)
            release.acquire();
        return QList<SerialPortEntry>{};
    });
    // The source above refers to local variables. This guard is declared after them and so runs
    // before they are destroyed, putting back a source that needs none of them.
    auto restore = qScopeGuard([&] {
        hold = false;
        release.release();
        set_serial_port_source([] { return QList<SerialPortEntry>{}; });
    });
    Window w;
    QVERIFY(w.showActive());
    QSignalSpy searches(&w.menu, &MenuBarPresenter::search_signal);

    w.fileMenu(Qt::Key_S);
    QCOMPARE(searches.size(), 1);
    QVERIFY(w.toolbar.search_worker);
    QVERIFY(!w.toolbar_view->search_action->isEnabled());
    QVERIFY(!w.menu_view->search_action->isEnabled());
    // A disabled entry is skipped: the mnemonic starts no second search.
    QTest::keyClick(&w.window, Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(w.menu_view->file_menu->isVisible());
    QTest::keyClick(w.menu_view->file_menu, Qt::Key_S);
    // The disabled entry leaves the menu open, so it has to be closed by hand.
    QTest::keyClick(w.menu_view->file_menu, Qt::Key_Escape);
    QTRY_VERIFY(!w.menu_view->file_menu->isVisible());
    QCOMPARE(searches.size(), 1);

    // One permit lets the one waiting search finish. Its worker pointer is cleared later, while
    // events are processed, hence the wait.
    release.release();
    QTRY_VERIFY(w.toolbar.search_worker == nullptr);
    QVERIFY(w.toolbar_view->search_action->isEnabled());
    QVERIFY(w.menu_view->search_action->isEnabled());
}

void TestKeyboardAccess::tabVisitsToolbarThenConsole() {
    Window w;
    auto *central = new CentralWidget;
    w.window.setCentralWidget(central);
    TemperatureConsoleView *console = central->console_view;
    // Disabled widgets are passed over by Tab, so the console controls have to be enabled for the
    // walk to reach them.
    central->enableControls(true);
    QVERIFY(w.showActive());

    // Focus lands on the button the toolbar made for the action, not on the action itself.
    auto *searchButton =
        qobject_cast<QToolButton *>(w.toolbar_view->widgetForAction(w.toolbar_view->search_action));
    auto *connectButton =
        qobject_cast<QToolButton *>(w.toolbar_view->widgetForAction(w.toolbar_view->connect_action));
    QVERIFY(searchButton && connectButton);
    struct Stop {
        QWidget *widget;
        QString name;
    };
    const QList<Stop> stops{{searchButton, "search"},
                            {w.toolbar_view->address_box, "address_box"},
                            {connectButton, "connect"},
                            {console->setpoint_box, "setpoint_box"},
                            {console->margin_box, "margin_box"},
                            {console->ramp_box, "ramp_box"},
                            {console->power_button, "power_button"},
                            {console->fan_toggle_button, "fan_toggle_button"},
                            {console->graph_toggle_button, "graph_toggle_button"}};
    // Names make a failed comparison readable: a widget outside the list appears under its class
    // name, and missing focus as "nothing".
    auto nameOf = [&stops](const QWidget *widget) {
        for (const Stop &stop : stops) {
            if (stop.widget == widget)
                return stop.name;
        }
        return widget ? QString::fromLatin1(widget->metaObject()->className()) : QStringLiteral("nothing");
    };

    searchButton->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), searchButton);
    QStringList visited{nameOf(QApplication::focusWidget())};
    QStringList expected;
    for (const Stop &stop : stops)
        expected << stop.name;
    // The walk comes round to where it began.
    expected << stops.first().name;
    // Nine stops and the return to the first make ten names, so Tab is pressed nine times. The
    // fixed number ends the walk even if the focus gets stuck.
    while (visited.size() < expected.size()) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << nameOf(QApplication::focusWidget());
    }
    QCOMPARE(visited, expected);
}

QTEST_MAIN(TestKeyboardAccess)
#include "tst_KeyboardAccess.moc"
