#pragma once

#include "Foundation/ErrorRecord.h"
#include "HalvexDeviceFinder/HalvexDeviceDetails.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class CentralWidget;
class ControlThread;
class PeltierStage;
class QThreadPool;
class TemperatureConsoleView;
class TemperatureGraphView;
class TemperaturePlotToolbar;
class TemperaturePlotView;
class TemperatureSetpointToolbar;

// Binds the console and the graph panel to the control loop of the connected stage: turns the
// user's actions into requests to the loop, routes its readings to the views, handles its errors,
// saves plot data, saves and loads setpoint programs, and plays them.
class ControlPresenter : public QObject {
    Q_OBJECT
  public:
    ControlPresenter(CentralWidget *view, QThreadPool *thread_pool, QObject *parent = nullptr);
    // Stops every loop still running and waits for it.
    ~ControlPresenter() override;

    // Below this many readings a save is quick enough that no progress dialog is shown: bench_console
    // saves 400,000 readings in about 0.2 s and 800,000 in about 0.4 s on a busy two-core machine.
    static constexpr qint64 SAVE_DIALOG_THRESHOLD = 400000;

    CentralWidget *view;
    TemperatureConsoleView *console_view;
    TemperatureGraphView *graph_view;
    TemperaturePlotView *plot_view;
    TemperaturePlotToolbar *plot_controls_view;
    TemperatureSetpointToolbar *setpoint_controls_view;
    QThreadPool *thread_pool;
    std::shared_ptr<PeltierStage> device;
    // The current loop; owned by the presenter until its run has returned.
    ControlThread *control_thread = nullptr;
    QString last_dir;
    bool _skip_next_fault = false;

    void deviceChanged(const std::optional<HalvexDeviceDetails> &details);
    void disconnectDevice();
    bool isDeviceEnabled();
    void updateTheme(const QString &theme);
    void startControlThread();
    void pauseControlThread();

    void setEnable(bool enable);
    void setSetpoint();
    void setMargin();
    void setRampTime();

    void savePlot();
    void saveSetpoints();
    void loadSetpoints();
    void toggleSetpointProgram(bool play);

    // Whether a data save is still writing in the background.
    bool isSaving() const { return m_saving; }
    // Whether the current loop is waiting for a retired one to finish before it starts.
    bool isStartPending() const;

  signals:
    void fan_toggle_signal(bool checked);
    void graph_toggle_signal(bool checked);
    void pause_signal();
    void disconnect_signal();
    void comm_error_signal(const ErrorRecord &record);
    void message_signal(const QString &text);
    void fault_signal(int fault);
    // A data save has ended, saved or not (for callers that wait on it).
    void save_finished();
    // The first `readings` readings of the recording are now in a data file.
    void data_saved_signal(qint64 readings);

  private:
    struct Loop;

    void _connectSignals();
    void _connectLoop(Loop &loop);
    void _plottingButtonsToggled(bool checked);
    void _updateFaultStatus(int fault);
    void _communicationError(const ErrorRecord &record);
    void _connectionError(const ErrorRecord &record);
    // The status text for a connection failure: why a port could not be opened, or that it was lost.
    static QString _connectionErrorMessage(const ErrorRecord &record);
    void _threadPaused();
    void _threadStopped();
    void _setpointsFinished();
    void _resetIndicators();
    void _dropLoop(ControlThread *loop);
    void _startLoop(Loop &loop);
    void _loopReturned(ControlThread *loop);
    void _startPendingLoop();
    Loop *_find(ControlThread *loop);
    bool _clearPlot();
    void _saveImage(const QString &path);
    void _saveData(const QString &path);

    std::vector<std::unique_ptr<Loop>> m_loops;
    // Lets a pool thread tell this presenter that a loop's run has returned, unless it is gone.
    struct Mailbox;
    std::shared_ptr<Mailbox> m_mailbox;
    struct SaveJob;
    std::shared_ptr<SaveJob> m_save;
    bool m_saving = false;
};
