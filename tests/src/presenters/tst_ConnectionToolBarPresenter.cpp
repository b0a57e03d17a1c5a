/*
 * These tests drive a ConnectionToolBarPresenter together with a real ConnectionToolBar, while a
 * replaceable serial port source decides what a search finds. A search runs either inside
 * findDevicesStartup(), which has finished when it returns, or through a worker on the fixture's
 * own thread pool, whose end is seen when search_worker becomes null again. Results are read from
 * two sides: the state of the view's actions and list, and the presenter's signals recorded by
 * spies. The port source is global, so each test must leave it reset, and the pool must be drained
 * before the presenter is destroyed.
 */
#include "Foundation/ErrorKinds.h"
#include "HalvexDeviceFinder/port_listing.h"
#include "HalvexDeviceFinder/usb_ids.h"
#include "HalvexWidgets/DefaultIcons.h"
#include "IconFont/IconFont.h"
#include "StageSim/StageSimulator.h"
#include "presenters/ConnectionToolBarPresenter.h"
#include "views/ConnectionToolBarView.h"

#include <QApplication>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QTranslator>

#include <atomic>
#include <memory>
#include <vector>

namespace {

// Simulated stages presented to discovery with the stage's USB ids, in creation order.
class SimulatedStages {
  public:
    // Serial numbers count up from 21000, so a count of 2 gives 21000 and 21001; entryText()
    // relies on the same rule. A count of 0 still installs a source, one that lists no ports.
    explicit SimulatedStages(int count) {
        for (int i = 0; i < count; ++i) {
            StageSimulator::Options options;
            options.serialNumber = 21000 + i;
            auto stage = std::make_unique<StageSimulator>();
            // A QVERIFY here would only return from the constructor and let the test go on with
            // too few stages, so a failed start ends the whole run.
            if (!stage->start(options))
                qFatal("cannot start a simulated stage");
            m_stages.push_back(std::move(stage));
        }
        QList<SerialPortEntry> ports;
        for (const auto &stage : m_stages)
            ports << SerialPortEntry{stage->portPath(), HALVEX_VIDS.first(), PELTIER_STAGE_PIDS.first()};
        // The list is captured by value because the source is called long after this constructor's
        // local variable has gone, possibly from a pool thread.
        set_serial_port_source([ports] { return ports; });
    }
    // The destructor's body runs before m_stages is destroyed, so the ports are withdrawn before
    // the simulators behind them go away.
    ~SimulatedStages() { set_serial_port_source({}); }

    QString address(int i) const { return m_stages.at(i)->portPath(); }
    // The label a stage is expected to have in the list: for i = 1 it starts with
    // "HX-PS-100-21001", followed by the port path in brackets. The path goes in last, so a
    // percent sign in it is not replaced.
    QString entryText(int i) const {
        return QStringLiteral("HX-PS-100-%1 (%2)").arg(21000 + i).arg(address(i));
    }

  private:
    std::vector<std::unique_ptr<StageSimulator>> m_stages;
};

// The first argument of each recorded emission as text, in the order of emission. It suits only
// signals that have at least one argument.
QStringList texts(const QSignalSpy &spy) {
    QStringList result;
    for (const auto &arguments : spy)
        result << arguments.at(0).toString();
    return result;
}

// Translates the presenter's texts from a table; everything else stays as written.
class TableTranslator : public QTranslator {
  public:
    explicit TableTranslator(QHash<QString, QString> table) : m_table(std::move(table)) {}
    // A QTranslator that has loaded no file reports itself as empty, and installTranslator()
    // returns false for an empty one. The table counts as content, so this has to say otherwise.
    bool isEmpty() const override { return false; }
    // A null string means "no translation here", which makes Qt fall back to the source text. Both
    // a foreign context and a text missing from the table end that way.
    QString translate(const char *context, const char *sourceText, const char *, int) const override {
        if (qstrcmp(context, "ConnectionToolBarPresenter") != 0)
            return {};
        return m_table.value(QString::fromUtf8(sourceText));
    }

  private:
    QHash<QString, QString> m_table;
};

// QIcon has no equality operator, so icons are compared by name. The colour is read from the
// application palette at each call, so the expected name matches only while the presenter's last
// updateTheme() saw the same palette.
QString iconName(const QString &glyph) {
    return IconFont::icon(glyph, qApp->palette().color(QPalette::ButtonText)).name();
}

}  // namespace

// Qt Test calls init() and cleanup() around each test function, and around each row of a
// data-driven one, so every case starts with a new view, presenter and set of spies.
class TestConnectionToolBarPresenter : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void startsIdle();
    void searchOutcome_data();
    void searchOutcome();
    void searchWhileOneRunsIsIgnored();
    void failedSearch_data();
    void failedSearch();
    void entryTextKeepsPercentSigns();
    void connectWithEmptyListSelectsNothing();
    void menuToggleConnectsAndDisconnects();
    void lostConnectionReturnsToIdle();
    void themeUpdateRecoloursGlyphs();
    void statusTextsAreTranslated();

  private:
    // The toolbar's state: search enabled, list enabled, connect checked.
    void verifyState(bool searchEnabled, bool listEnabled, bool connectChecked);
    void waitForSearchEnd();

    // A pool of its own lets cleanup() wait for just these searches. It is declared first and so
    // destroyed last, after the presenter that was given a pointer to it.
    QThreadPool m_pool;
    std::unique_ptr<ConnectionToolBar> m_view;
    std::unique_ptr<ConnectionToolBarPresenter> m_presenter;
    std::unique_ptr<QSignalSpy> m_messages, m_devices, m_disconnects, m_warnings;
};

// The view has to exist before the presenter that works on it. The spies are attached last, so
// they record only what the test itself causes.
void TestConnectionToolBarPresenter::init() {
    m_view = std::make_unique<ConnectionToolBar>();
    m_presenter = std::make_unique<ConnectionToolBarPresenter>(m_view.get(), &m_pool);
    m_presenter->updateTheme();
    m_messages = std::make_unique<QSignalSpy>(m_presenter.get(), &ConnectionToolBarPresenter::message_signal);
    m_devices = std::make_unique<QSignalSpy>(m_presenter.get(), &ConnectionToolBarPresenter::device_signal);
    m_disconnects =
        std::make_unique<QSignalSpy>(m_presenter.get(), &ConnectionToolBarPresenter::disconnect_signal);
    m_warnings = std::make_unique<QSignalSpy>(m_presenter.get(), &ConnectionToolBarPresenter::warning_signal);
}

void TestConnectionToolBarPresenter::cleanup() {
    // Waiting comes first: a worker still running could otherwise report to a presenter that has
    // been destroyed.
    m_pool.waitForDone();
    // Deliver what the pool's last worker queued before the presenter goes.
    QCoreApplication::processEvents();
    // Teardown runs in the reverse order of init(): the spies watch the presenter, and the
    // presenter was given a plain pointer to the view.
    m_messages.reset();
    m_devices.reset();
    m_disconnects.reset();
    m_warnings.reset();
    m_presenter.reset();
    m_view.reset();
    // Needed for the tests that install a source directly instead of through SimulatedStages; some
    // of those sources refer to the test's local variables.
    set_serial_port_source({});
}

// The plug glyph follows the checked state, not whether anything is enabled. A failing QCOMPARE
// returns only from this helper: the failure is recorded, but the calling test carries on.
void TestConnectionToolBarPresenter::verifyState(bool searchEnabled, bool listEnabled, bool connectChecked) {
    QCOMPARE(m_view->search_action->isEnabled(), searchEnabled);
    QCOMPARE(m_view->address_box->isEnabled(), listEnabled);
    QCOMPARE(m_view->connect_action->isChecked(), connectChecked);
    QCOMPARE(
        m_view->connect_action->icon().name(),
        iconName(connectChecked ? QStringLiteral("mdi6.power-plug-off") : QStringLiteral("mdi6.power-plug")));
}

// The QTRY macro keeps the event loop running while it waits, so that what the worker queued can
// reach the presenter; a plain blocking wait would hold it back. A time-out returns from this
// helper only.
void TestConnectionToolBarPresenter::waitForSearchEnd() {
    QTRY_VERIFY_WITH_TIMEOUT(m_presenter->search_worker == nullptr, 20000);
}

void TestConnectionToolBarPresenter::startsIdle() {
    QCOMPARE(m_view->search_action->text(), QStringLiteral("&Search for Halvex Peltier Stages"));
    QCOMPARE(m_view->search_action->statusTip(),
             QStringLiteral("Search for connected Halvex Peltier Stages."));
    QCOMPARE(m_view->connect_action->text(), QStringLiteral("&Connect to the selected device"));
    QCOMPARE(m_view->connect_action->statusTip(), QStringLiteral("Connect to the selected device."));
    QVERIFY(m_view->connect_action->isCheckable());
    // The tool tip is Qt's, made from the text.
    QCOMPARE(m_view->search_action->toolTip(), QStringLiteral("Search for Halvex Peltier Stages"));
    QCOMPARE(m_view->contextMenuPolicy(), Qt::PreventContextMenu);

    const QList<QAction *> actions = m_view->actions();
    QCOMPARE(actions.size(), 4);
    QCOMPARE(actions[0], m_view->search_action);
    // A widget in a toolbar is represented by an action Qt creates for it, so the list is
    // recognised through that action's widget.
    QCOMPARE(m_view->widgetForAction(actions[1]), m_view->address_box);
    QCOMPARE(actions[2], m_view->connect_action);
    QVERIFY(actions[3]->isSeparator());

    verifyState(true, true, false);
    QCOMPARE(m_view->address_box->count(), 0);
    QVERIFY(m_presenter->search_worker == nullptr);
}

// The counts 0, 1 and 2 cover the three outcomes: nothing to connect to, a single stage that is
// connected without asking, and a choice left to the user. Each is run for both kinds of search.
void TestConnectionToolBarPresenter::searchOutcome_data() {
    QTest::addColumn<bool>("startup");
    QTest::addColumn<int>("stages");

    QTest::newRow("search, none found") << false << 0;
    QTest::newRow("search, one found") << false << 1;
    QTest::newRow("search, two found") << false << 2;
    QTest::newRow("startup, none found") << true << 0;
    QTest::newRow("startup, one found") << true << 1;
    QTest::newRow("startup, two found") << true << 2;
}

void TestConnectionToolBarPresenter::searchOutcome() {
    QFETCH(bool, startup);
    QFETCH(int, stages);
    SimulatedStages simulated(stages);
    // A stale entry shows that each search starts from an empty list.
    m_view->address_box->addItem(QStringLiteral("stale"));

    if (startup) {
        // The startup search runs to its end within the call, so no worker may be left and the
        // results can be checked at once.
        m_presenter->findDevicesStartup();
        QVERIFY(m_presenter->search_worker == nullptr);
    } else {
        m_view->search_action->trigger();
        QVERIFY(m_presenter->search_worker != nullptr);
        // While the search runs, only the search action is locked; the list stays enabled.
        verifyState(false, true, false);
        waitForSearchEnd();
    }

    QStringList entries;
    for (int i = 0; i < m_view->address_box->count(); ++i)
        entries << m_view->address_box->itemText(i);
    QStringList expectedEntries;
    for (int i = 0; i < stages; ++i)
        expectedEntries << simulated.entryText(i);
    QCOMPARE(entries, expectedEntries);
    // A combo box without entries has the current index -1; otherwise the first stage found is
    // preselected.
    QCOMPARE(m_view->address_box->currentIndex(), stages > 0 ? 0 : -1);
    if (stages > 0)
        QCOMPARE(m_view->address_box->itemData(0).value<HalvexDeviceDetails>().address(),
                 simulated.address(0));

    // Only the background search announces itself; the startup search reports nothing but its
    // outcome.
    QStringList expectedMessages;
    if (!startup)
        expectedMessages << QStringLiteral("Searching for devices");
    if (stages == 1) {
        expectedMessages << QStringLiteral("Connecting to device at %1").arg(simulated.address(0));
        verifyState(false, false, true);
        QCOMPARE(m_devices->size(), 1);
        const auto record = m_devices->at(0).at(0).value<HalvexDeviceDetails>();
        QCOMPARE(record.address(), simulated.address(0));
        QCOMPARE(record.serial_no(), 21000);
        QCOMPARE(m_view->connect_action->text(), QStringLiteral("Disconnect from the selected device."));
    } else {
        // The search never ends on "Searching for devices": it says what it found.
        expectedMessages << (stages == 0 ? QStringLiteral(
                                               "No stage found. Check that it is plugged in and switched on.")
                                         : QStringLiteral("Found 2 stages. Choose one and connect."));
        // Startup leaves the search action as it was: enabled.
        verifyState(true, true, false);
        QCOMPARE(m_devices->size(), 0);
    }
    QCOMPARE(texts(*m_messages), expectedMessages);
    QCOMPARE(m_disconnects->size(), 0);
    QCOMPARE(m_warnings->size(), 0);
}

void TestConnectionToolBarPresenter::searchWhileOneRunsIsIgnored() {
    QSemaphore release;
    // Counted on a pool thread and read on the test's thread, hence atomic.
    std::atomic<int> listings{0};
    // Whatever happens below, no search may be left waiting on the semaphore.
    const auto unblock = qScopeGuard([this, &release] {
        // Ten permits are more than the two searches started here can use. The guard is declared
        // after the semaphore and the counter, so it runs before they are destroyed, and it waits
        // because the source holds references to both.
        release.release(10);
        m_pool.waitForDone();
    });
    // The listing blocks until the test hands out a permit, which keeps a search running for as
    // long as the test needs.
    set_serial_port_source([&release, &listings] {
        ++listings;
        release.acquire();
        return QList<SerialPortEntry>{};
    });

    m_presenter->findDevices();
    Worker *running = m_presenter->search_worker;
    QVERIFY(running != nullptr);
    m_presenter->findDevices();  // the menu's search
    QCOMPARE(m_presenter->search_worker, running);
    QCOMPARE(texts(*m_messages), QStringList({"Searching for devices"}));

    release.release();
    waitForSearchEnd();
    // One listing for two calls shows that the second request was dropped, not queued for later.
    QCOMPARE(listings.load(), 1);
    verifyState(true, true, false);

    // Once it has ended, a new search may start.
    m_view->search_action->trigger();
    QVERIFY(m_presenter->search_worker != nullptr);
    release.release();
    waitForSearchEnd();
    QCOMPARE(listings.load(), 2);
}

void TestConnectionToolBarPresenter::failedSearch_data() {
    QTest::addColumn<bool>("startup");
    QTest::newRow("background search") << false;
    QTest::newRow("startup search") << true;
}

// In the background case the exception is thrown while the worker runs and still has to arrive as
// a warning. No outcome message may follow, since "No stage found" would be untrue, and the
// toolbar must be usable again.
void TestConnectionToolBarPresenter::failedSearch() {
    QFETCH(bool, startup);
    set_serial_port_source([]() -> QList<SerialPortEntry> { throw RuntimeError("port listing failed"); });

    if (startup) {
        m_presenter->findDevicesStartup();
    } else {
        m_presenter->findDevices();
        waitForSearchEnd();
    }

    QCOMPARE(texts(*m_warnings), QStringList({"port listing failed"}));
    QCOMPARE(texts(*m_messages), startup ? QStringList() : QStringList({"Searching for devices"}));
    QCOMPARE(m_view->address_box->count(), 0);
    verifyState(true, true, false);
}

void TestConnectionToolBarPresenter::entryTextKeepsPercentSigns() {
    // Texts from the stage and the port name are shown as they are, never read as placeholders.
    HalvexDeviceMap devices;
    // Filling a pattern such as "%1-%2 (%3)" with chained arg() calls would go wrong here: after
    // "HX-PS%2" is inserted, the number 21034 would replace both "%2" and give "HX-PS21034-21034".
    devices.insert(QStringLiteral("/dev/ttyUSB0"),
                   HalvexDeviceDetails(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("HX-PS%2"), 21034));
    devices.insert(QStringLiteral("/dev/%1%3"),
                   HalvexDeviceDetails(QStringLiteral("/dev/%1%3"), QStringLiteral("HX-%1"), 7));
    m_presenter->updateDeviceList(devices);

    QCOMPARE(m_view->address_box->count(), 2);
    // The entries appear in the order of insertion; sorted by key, "/dev/%1%3" would come first.
    QCOMPARE(m_view->address_box->itemText(0), QStringLiteral("HX-PS%2-21034 (/dev/ttyUSB0)"));
    QCOMPARE(m_view->address_box->itemText(1), QStringLiteral("HX-%1-7 (/dev/%1%3)"));
}

// Triggering checks the action, but with no entry to connect to the presenter takes the way of a
// disconnection: it unchecks the action, emits disconnect_signal once and then says why. The
// toolbar is back to idle without a call to deviceDisconnected().
void TestConnectionToolBarPresenter::connectWithEmptyListSelectsNothing() {
    m_view->connect_action->trigger();

    verifyState(true, true, false);
    QCOMPARE(m_devices->size(), 0);
    QCOMPARE(m_disconnects->size(), 1);
    QCOMPARE(texts(*m_messages), QStringList({"Disconnecting from device", "No device selected."}));
    QCOMPARE(m_view->connect_action->text(), QStringLiteral("Connect to the selected device."));
}

void TestConnectionToolBarPresenter::menuToggleConnectsAndDisconnects() {
    // Two stages keep the startup search from connecting by itself, and choosing index 1 shows
    // that the selected entry is used, not the first.
    SimulatedStages simulated(2);
    m_presenter->findDevicesStartup();
    m_view->address_box->setCurrentIndex(1);

    m_presenter->toggleConnection();
    verifyState(false, false, true);
    QCOMPARE(m_devices->size(), 1);
    QCOMPARE(m_devices->at(0).at(0).value<HalvexDeviceDetails>().address(), simulated.address(1));
    QCOMPARE(m_messages->last().at(0).toString(),
             QStringLiteral("Connecting to device at %1").arg(simulated.address(1)));

    m_presenter->toggleConnection();
    // Disconnecting: locked until the control loop has ended.
    verifyState(false, false, false);
    QCOMPARE(m_disconnects->size(), 1);
    QCOMPARE(m_messages->last().at(0).toString(), QStringLiteral("Disconnecting from device"));
    QCOMPARE(m_view->connect_action->statusTip(), QStringLiteral("Connect to the selected device."));

    m_presenter->deviceDisconnected();
    verifyState(true, true, false);
    // The user's toggle has already emitted disconnect_signal, so the end of the control loop only
    // unlocks the toolbar and does not emit it again.
    QCOMPARE(m_disconnects->size(), 1);
    QCOMPARE(m_devices->size(), 1);
}

// Here the connection ends without the user asking. The action is still checked, so
// deviceDisconnected() itself has to emit disconnect_signal and the message, unlike after a
// toggle.
void TestConnectionToolBarPresenter::lostConnectionReturnsToIdle() {
    SimulatedStages simulated(1);
    m_presenter->findDevicesStartup();
    verifyState(false, false, true);
    // The startup search has already reported the connection, so only messages from this point on
    // are compared.
    const qsizetype messagesBefore = m_messages->size();

    m_presenter->deviceDisconnected();

    verifyState(true, true, false);
    QCOMPARE(m_disconnects->size(), 1);
    QCOMPARE(texts(*m_messages).mid(messagesBefore), QStringList({"Disconnecting from device"}));
    QCOMPARE(m_view->connect_action->text(), QStringLiteral("Connect to the selected device."));
}

void TestConnectionToolBarPresenter::themeUpdateRecoloursGlyphs() {
    const QPalette original = qApp->palette();
    QPalette red = original;
    red.setColor(QPalette::ButtonText, QColor("#FF0000"));
    qApp->setPalette(red);
    m_presenter->updateTheme();
    // Restored before the first comparison, because a failing QCOMPARE returns at once and would
    // leave the red palette to later tests. It also shows that the presenter keeps the colour it
    // read.
    qApp->setPalette(original);

    QCOMPARE(m_view->search_action->icon().name(),
             IconFont::icon(default_icons::SEARCH_ICON, QColor("#FF0000")).name());
    QCOMPARE(m_view->connect_action->icon().name(),
             IconFont::icon("mdi6.power-plug", QColor("#FF0000")).name());
    // A later change of state keeps the colour last read.
    m_view->connectTriggered(true);
    QCOMPARE(m_view->connect_action->icon().name(),
             IconFont::icon("mdi6.power-plug-off", QColor("#FF0000")).name());
}

void TestConnectionToolBarPresenter::statusTextsAreTranslated() {
    // The keys must equal the presenter's source texts exactly, placeholder included; a text that
    // differs would be shown untranslated.
    TableTranslator german({{"Searching for devices", "Suche nach Geräten"},
                            {"Connecting to device at %1", "Verbinde mit dem Gerät an %1"},
                            {"Disconnecting from device", "Trenne vom Gerät"},
                            {"No device selected.", "Kein Gerät ausgewählt."}});
    QVERIFY(QCoreApplication::installTranslator(&german));
    // Declared after the translator, so it is removed before it is destroyed, even when a
    // comparison fails and returns early.
    auto removeTranslator = qScopeGuard([&german] { QCoreApplication::removeTranslator(&german); });

    m_view->connect_action->trigger();
    QCOMPARE(texts(*m_messages), QStringList({"Trenne vom Gerät", "Kein Gerät ausgewählt."}));

    SimulatedStages simulated(1);
    // Drops the two messages of the attempt with an empty list, so the search is compared on its
    // own.
    m_messages->clear();
    m_presenter->findDevices();
    waitForSearchEnd();
    // The address goes into the translated text.
    QCOMPARE(texts(*m_messages),
             QStringList({"Suche nach Geräten", "Verbinde mit dem Gerät an " + simulated.address(0)}));
}

// The application object this creates is needed for the widgets, the palette and the event loop.
// The moc file is included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestConnectionToolBarPresenter)
#include "tst_ConnectionToolBarPresenter.moc"
