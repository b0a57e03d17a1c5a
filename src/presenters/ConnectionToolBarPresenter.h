#pragma once

#include "Foundation/ErrorRecord.h"
#include "HalvexDeviceFinder/HalvexDeviceDetails.h"
#include "HalvexDeviceFinder/HalvexDeviceMap.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>

class ConnectionToolBar;
class Worker;

// Searches for stages (in the background, or once on the calling thread at start-up), fills the
// toolbar's list, connects at once when exactly one stage is found, and turns the connect
// action's state into connection requests.
class ConnectionToolBarPresenter : public QObject {
    Q_OBJECT
  public:
    ConnectionToolBarPresenter(ConnectionToolBar *view, QThreadPool *thread_pool, QObject *parent = nullptr);

    ConnectionToolBar *view;
    QThreadPool *thread_pool;
    // The running background search, or null. Only tested against null: the pool owns the
    // worker and deletes it after its run.
    Worker *search_worker = nullptr;
    // Asked before the user's own disconnection goes ahead; false keeps the connection. Not asked
    // when the connection has ended by itself.
    std::function<bool()> confirm_disconnect;

    // Whether the connect action stands for a connection (asked for or made).
    bool isConnected() const;

  signals:
    void device_signal(const HalvexDeviceDetails &details);
    void disconnect_signal();
    void message_signal(const QString &text);
    void warning_signal(const QString &text);
    // The toolbar's search became available or unavailable (a search running, or a connection).
    void search_enabled_signal(bool enabled);

  public slots:
    void updateTheme();
    void findDevices();
    // Blocks the calling thread until the search is over.
    void findDevicesStartup();
    void updateDeviceList(const HalvexDeviceMap &devices);
    void searchError(const ErrorRecord &record);
    void searchFinished();
    void toggleConnection();
    void connectToDevice(bool connect);
    // The control loop has ended, on request or because the connection was lost.
    void deviceDisconnected();

  private:
    // Set while the toolbar itself changes the connect action, so the change asks nothing and
    // requests nothing.
    bool m_settingAction = false;
};
