#pragma once

#include "HalvexDeviceFinder/HalvexDeviceDetails.h"

#include <QMainWindow>
#include <QString>
#include <QThreadPool>

class CentralWidget;
class ConnectionToolBar;
class ConnectionToolBarPresenter;
class ControlPresenter;
class ErrorRecord;
class RecordingJournalPresenter;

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
    CentralWidget *main_view;
    ControlPresenter *control_presenter;
    RecordingJournalPresenter *journal_presenter = nullptr;
    QString theme = QStringLiteral("dark");
    QString title;

    void initUI();
    void setTheme();
    void toggleTheme();
    void deviceChanged(const HalvexDeviceDetails &record);
    void disconnectDevice();
    void commError(const ErrorRecord &record);

  protected:
    void closeEvent(QCloseEvent *event) override;

  private:
    void _readConfig();
    void _writeConfig();
    void _connectSignals();
    void _connectJournal();
};
