#pragma once

#include "Foundation/ErrorRecord.h"
#include "HalvexDeviceFinder/HalvexDeviceDetails.h"
#include "RunCommandLine.h"
#include "models/ProgramPlayer.h"
#include "models/RecordingExport.h"
#include "models/SetpointProgram.h"

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <cmath>
#include <memory>
#include <optional>

class QJsonObject;
class RecordingJournalStore;
class SimulatedStagePort;
class StageRecording;
class StageSession;

// Carries out one quorvane-run command on the window's engine: a StageSession runs the control
// loop, a StageRecording keeps the journal and saves the data file. Lives on the main thread;
// `done` says how the run ended.
class StageRunner : public QObject {
    Q_OBJECT
  public:
    explicit StageRunner(RunCommandLine options, QObject *parent = nullptr);
    // Stops the loop and waits until it has closed the port.
    ~StageRunner() override;

    // Starts the command; `done` follows, possibly at once.
    void start();
    // SIGINT or SIGTERM: ends the command cleanly with the interrupted exit code.
    void interrupt(int signalNumber);

    const QString &port() const { return m_port; }

  signals:
    void done(int exit_code);

  private:
    enum class Phase { Idle, Running, Stopping, Saving, Done };

    bool _loadProgram();
    bool _startSimulator();
    // The port to open: --port, or the single stage found.
    bool _choosePort();
    void _list();
    void _startSession();
    void _onStarted();
    void _onReport();
    void _onProgramFinished();
    void _onFailure(const ErrorRecord &record, bool connection);
    void _onLoopFinished();
    void _readIdentity();
    void _writeSettings();
    void _checkSettings(const QVariantList &values);
    void _printStatus();
    void _printProgress();
    // Ends the command with `code` (the first reason to end wins): stops recording, switches the
    // driver off when asked, stops the loop, saves, and then reports `done`.
    void _finish(int code);
    void _afterLoop();
    void _saved(RecordingExport::Outcome outcome, const ErrorRecord &failure, const QString &path);
    void _end();

    void _message(const QString &text) const;
    void _error(const QString &text) const;
    void _json(const QJsonObject &object) const;

    RunCommandLine m_options;
    Phase m_phase = Phase::Idle;
    int m_exit = RunCommandLine::EXIT_DONE;
    bool m_exitSet = false;

    SetpointProgram m_program;
    std::unique_ptr<SimulatedStagePort> m_simulator;
    QString m_port;
    std::optional<HalvexDeviceDetails> m_details;

    QThreadPool m_pool;
    StageSession *m_session = nullptr;
    RecordingJournalStore *m_store = nullptr;
    StageRecording *m_recording = nullptr;
    QTimer m_progressTimer;
    QTimer m_durationTimer;

    // The stage as last read.
    double m_temperature = std::nan("");
    double m_setpoint = std::nan("");
    double m_margin = std::nan("");
    double m_rampTime = std::nan("");
    int m_fanSpeed = 0;
    int m_status = 0;
    int m_fault = 0;
    bool m_enabled = false;
    bool m_started = false;
    bool m_reported = false;
    // A report of the pass that queued an enable may still show the fault it clears, as in the window.
    bool m_skipNextFault = false;
    std::optional<ProgramPlayer::Progress> m_progress;
};
