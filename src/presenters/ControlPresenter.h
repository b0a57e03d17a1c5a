#pragma once

#include "Foundation/ErrorRecord.h"
#include "HalvexDeviceFinder/HalvexDeviceDetails.h"
#include "models/RecordingExport.h"
#include "models/RecordingFeed.h"
#include "models/StageSession.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class CentralWidget;
class PeltierStage;
class QThreadPool;
class Recording;
class SaveProgressDialog;
class SetpointProgramDocument;
class TemperatureConsoleView;
class TemperatureGraphView;
class TemperaturePlotToolbar;
class TemperaturePlotView;
class TemperatureSetpointToolbar;

// Binds the console and the graph panel to the stage session: turns the user's actions into
// requests, routes the readings to the views, reports the session's errors, and starts data saves,
// program files and programs. Every question it asks runs the event loop, so state read before a
// question is read again after it.
//
// The pool runs the session's loops and the data saves; it must outlive the presenter, or
// stopTasks() must have been called before the pool is waited for and destroyed.
class ControlPresenter : public QObject {
    Q_OBJECT
  public:
    ControlPresenter(CentralWidget *view, QThreadPool *thread_pool, QObject *parent = nullptr);
    ~ControlPresenter() override;

    // Below this many readings a save is quick enough that no progress dialog is shown: bench_console
    // saves 400,000 readings in about 0.2 s and 800,000 in about 0.4 s on a busy two-core machine.
    static constexpr qint64 SAVE_DIALOG_THRESHOLD = 400000;

    CentralWidget *view() const { return m_view; }
    TemperatureConsoleView *console_view() const { return m_console_view; }
    TemperatureGraphView *graph_view() const { return m_graph_view; }
    TemperaturePlotView *plot_view() const { return m_plot_view; }
    TemperaturePlotToolbar *plot_controls_view() const { return m_plot_controls_view; }
    TemperatureSetpointToolbar *setpoint_controls_view() const { return m_setpoint_controls_view; }
    QThreadPool *thread_pool() const { return m_thread_pool; }
    StageSession *session() const { return m_session; }
    // The recording the plot shows and the journal keeps.
    Recording *recording() const { return m_recording; }
    // The program being edited, which the plot's markers and the program table show.
    SetpointProgramDocument *programDocument() const { return m_program; }
    // Takes the readings to the recording at the recording interval.
    RecordingFeed *recording_feed() const { return m_recording_feed; }
    const std::shared_ptr<PeltierStage> &device() const { return m_device; }
    // Where the next file dialog opens: the folder of the last path chosen in one.
    const QString &last_dir() const { return m_last_dir; }
    void setLastDir(const QString &dir) { m_last_dir = dir; }
    // Armed when the driver is switched on: the next fault report is then not acted on.
    bool skip_next_fault() const { return m_skip_next_fault; }

    void deviceChanged(const std::optional<HalvexDeviceDetails> &details);
    void disconnectDevice();
    bool isDeviceEnabled() { return m_session->isEnabled(); }
    void updateTheme(const QString &theme);
    void startControlThread();
    void pauseControlThread();
    // Disconnects, and cancels a data save and waits for its writer: for a window that is closing.
    void stopTasks();

    void setEnable(bool enable);
    void setSetpoint();
    void setMargin();
    void setRampTime();

    void savePlot();
    // Asks for a picture file and draws the plot into it.
    void exportPlotImage();
    void saveSetpoints();
    void loadSetpoints();
    void toggleSetpointProgram(bool play);
    // Plays `program` from where a recovered recording's program stood, on with that recording.
    void resumeProgram(const SetpointProgram &program, const ProgramPlayer::Resume &resume);
    // The plot shows `shown` for reading, titled `title`, while the recording goes on unseen; null
    // shows the recording again. Clearing, saving or a connection shows the recording first.
    void showRecording(Recording *shown, const QString &title = QString());
    bool isShowingOtherRecording() const;

    // Whether a stage connection takes requests.
    bool isConnected() const { return m_session->isRunning(); }
    bool isStartPending() const { return m_session->isStartPending(); }
    bool isProgramPlaying() const { return m_session->isProgramPlaying(); }
    // Whether a data save is still writing in the background.
    bool isSaving() const;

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
    // The plot went back from a recording shown for reading to the recording.
    void live_recording_signal();

  private:
    void _connectSignals();
    void _connectSession();
    void _updateFaultStatus(int fault);
    void _programPausedByFault(int fault);
    void _communicationError(const ErrorRecord &record);
    void _connectionError(const ErrorRecord &record);
    // The status text for a connection failure: why a port could not be opened, or that it was lost.
    static QString _connectionErrorMessage(const ErrorRecord &record);
    void _threadPaused() { emit pause_signal(); }
    void _threadStopped();
    void _setpointsFinished();
    void _refusePlay(const QString &message = QString());
    void _lockEditing(bool locked);
    void _resetIndicators();
    void _lostStage();
    // Before a connection the question says what keeping the data means.
    bool _clearPlot(bool connecting = false);
    void _saveImage(const QString &path);
    void _saveData(const QString &path);
    void _saveEnded(RecordingExport::Outcome outcome, const ErrorRecord &failure, const QString &path);

    CentralWidget *m_view;
    TemperatureConsoleView *m_console_view;
    TemperatureGraphView *m_graph_view;
    TemperaturePlotView *m_plot_view;
    TemperaturePlotToolbar *m_plot_controls_view;
    TemperatureSetpointToolbar *m_setpoint_controls_view;
    QThreadPool *m_thread_pool;
    StageSession *m_session;
    Recording *m_recording;
    SetpointProgramDocument *m_program;
    RecordingFeed *m_recording_feed;
    std::shared_ptr<PeltierStage> m_device;
    QString m_last_dir;
    bool m_skip_next_fault = false;
    std::optional<ProgramPlayer::Resume> m_resume;
    QPointer<SaveProgressDialog> m_saveDialog;
};
