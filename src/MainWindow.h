#pragma once

#include "HalvexDeviceFinder/HalvexDeviceDetails.h"

#include <QMainWindow>
#include <QString>
#include <QThreadPool>

#include <optional>

class ConnectionToolBar;
class ConnectionToolBarPresenter;

// The program's one main window: owns the shared thread pool, restores and saves its own state,
// applies the theme. Shows itself during construction.
class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    QThreadPool thread_pool;
    ConnectionToolBar *connection_tool_bar_view;
    ConnectionToolBarPresenter *connection_presenter;
    QString theme = QStringLiteral("dark");
    QString title;

    void initUI();
    void setTheme();
    void toggleTheme();
    void deviceChanged(const HalvexDeviceDetails &record);
    void disconnectDevice();

  protected:
    void closeEvent(QCloseEvent *event) override;

  private:
    // Stands in for the control presenter's device until it owns the connection: only the end
    // of a connection that was made may reset the toolbar.
    std::optional<HalvexDeviceDetails> m_device;

    void _readConfig();
    void _writeConfig();
    void _connectSignals();
};
