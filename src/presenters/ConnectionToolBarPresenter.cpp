/*
 * Turns toolbar actions into device searches and connection requests. A search, run in the pool or
 * directly at start-up, hands its result to updateDeviceList(), which fills the address box; a
 * lone result checks the connect action, whose toggled signal runs connectToDevice(), where
 * device_signal and disconnect_signal are emitted. The action's checked state is thus the shared
 * state, and code that changes it re-enters the presenter before setChecked() returns.
 * searchFinished() has to follow a background search, since it clears search_worker.
 */
#include "presenters/ConnectionToolBarPresenter.h"

#include "HalvexDeviceFinder/device_search.h"
#include "util/LoggingFunctions.h"
#include "util/Worker.h"
#include "views/ConnectionToolBarView.h"

#include <QLoggingCategory>

#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcConnectionToolBarPresenter, "src.presenters.ConnectionToolBarPresenter")

QString entryText(const HalvexDeviceDetails &details) {
    // One substitution pass: a product id or address that holds "%2" must stay as it is.
    return QStringLiteral("%1-%2 (%3)")
        .arg(details.product_id(), QString::number(details.serial_no()), details.address());
}

}  // namespace

ConnectionToolBarPresenter::ConnectionToolBarPresenter(ConnectionToolBar *view, QThreadPool *thread_pool,
                                                       QObject *parent)
    : QObject(parent), view(view), thread_pool(thread_pool) {
    qRegisterMetaType<ErrorRecord>();
    connect(view->search_action, &QAction::triggered, this, &ConnectionToolBarPresenter::findDevices);
    connect(view->connect_action, &QAction::toggled, this, &ConnectionToolBarPresenter::connectToDevice);
    connect(view->search_action, &QAction::enabledChanged, this,
            &ConnectionToolBarPresenter::search_enabled_signal);
}

bool ConnectionToolBarPresenter::isConnected() const {
    return view->connect_action->isChecked();
}

void ConnectionToolBarPresenter::updateTheme() {
    view->updateTheme();
}

void ConnectionToolBarPresenter::findDevices() {
    if (search_worker)
        return;
    search_worker = new Worker([](WorkerSignals *) { return find_peltier_stages(); });
    WorkerSignals *signalSet = search_worker->workerSignals();
    // The handlers are attached before start(): a worker already running could send its signals
    // unheard, and a missed finished would leave search_worker set and block later searches.
    connect(signalSet, &WorkerSignals::result, this,
            [this](const QVariant &value) { updateDeviceList(value.value<HalvexDeviceMap>()); });
    connect(signalSet, &WorkerSignals::error, this, &ConnectionToolBarPresenter::searchError);
    connect(signalSet, &WorkerSignals::finished, this, &ConnectionToolBarPresenter::searchFinished);

    log_message(lcConnectionToolBarPresenter(), QStringLiteral("Searching for devices"));
    emit message_signal(tr("Searching for devices"));
    view->address_box->clear();
    view->search_action->setEnabled(false);
    thread_pool->start(search_worker);
}

void ConnectionToolBarPresenter::findDevicesStartup() {
    log_message(lcConnectionToolBarPresenter(), QStringLiteral("Searching for devices at startup"));
    view->address_box->clear();
    HalvexDeviceMap devices;
    try {
        devices = find_peltier_stages();
    } catch (...) {
        // Treated like a failed background search: the window must still come up.
        searchError(ErrorRecord::fromCurrentException());
        return;
    }
    updateDeviceList(devices);
}

void ConnectionToolBarPresenter::updateDeviceList(const HalvexDeviceMap &devices) {
    log_message(lcConnectionToolBarPresenter(), QStringLiteral("Found devices: ") + devices.toString());
    // Each entry carries the whole details object as its data, which connectToDevice() reads back;
    // the text is for display alone.
    for (const auto &[address, details] : devices)
        view->address_box->addItem(entryText(details), QVariant::fromValue(details));
    if (devices.isEmpty()) {
        // A port that could not be opened says why: that is what the user can do something about.
        QStringList sentences{tr("No stage found. Check that it is plugged in and switched on.")};
        sentences << devices.unopenedPorts();
        emit message_signal(sentences.join(QLatin1Char(' ')));
    } else if (devices.size() > 1) {
        emit message_signal(tr("Found %1 stages. Choose one and connect.").arg(devices.size()));
    }
    // Adding to an emptied combo box makes the first entry current, so connectToDevice(), run from
    // inside this call, finds the lone device selected. The entries must therefore be in place
    // first.
    if (devices.size() == 1)
        view->connect_action->setChecked(true);
}

void ConnectionToolBarPresenter::searchError(const ErrorRecord &record) {
    log_traceback(lcConnectionToolBarPresenter(), record);
    emit warning_signal(record.message());
}

void ConnectionToolBarPresenter::searchFinished() {
    // If a lone result has checked the action, the search stays unavailable; after no result,
    // several or an error it is offered again.
    if (!view->connect_action->isChecked())
        view->search_action->setEnabled(true);
    search_worker = nullptr;
}

void ConnectionToolBarPresenter::toggleConnection() {
    view->connect_action->toggle();
}

void ConnectionToolBarPresenter::connectToDevice(bool connect) {
    if (m_settingAction)
        return;
    // The question runs an event loop: a connection that ended meanwhile is not brought back.
    if (!connect && confirm_disconnect && !confirm_disconnect() && !view->address_box->isEnabled()) {
        // The connection stays: the action shows it again without a new connection request.
        m_settingAction = true;
        view->connect_action->setChecked(true);
        m_settingAction = false;
        return;
    }
    if (!connect) {
        emit message_signal(tr("Disconnecting from device"));
        emit disconnect_signal();
        return;
    }
    const QVariant data = view->address_box->currentData();
    if (!data.canConvert<HalvexDeviceDetails>()) {
        // Unchecking runs the disconnect branch, harmless with nothing connected.
        view->connect_action->setChecked(false);
        // Sent after the unchecking, whose nested call emits its own disconnecting message; the
        // other order would leave that one standing last.
        emit message_signal(tr("No device selected."));
        return;
    }
    const auto details = data.value<HalvexDeviceDetails>();
    // The view changes before the request goes out, so a connection that fails while device_signal
    // is still being handled can set it back through deviceDisconnected() without being
    // overwritten here.
    view->deviceConnected(true);
    emit message_signal(tr("Connecting to device at %1").arg(details.address()));
    emit device_signal(details);
}

void ConnectionToolBarPresenter::deviceDisconnected() {
    // The connection has ended by itself: nothing left to ask about.
    const std::function<bool()> confirm = std::exchange(confirm_disconnect, nullptr);
    // With confirm_disconnect emptied, an unchecking of the action caused here runs straight
    // through the disconnect branch of connectToDevice(). The callback is put back afterwards for
    // the next disconnection by the user.
    view->deviceConnected(false);
    confirm_disconnect = confirm;
}
