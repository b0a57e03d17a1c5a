#pragma once

#include "Foundation/ErrorRecord.h"
#include "HalvexDeviceFinder/HalvexDeviceDetails.h"
#include "RunCommandLine.h"
#include "RunDeadline.h"
#include "models/ProgramPlayer.h"
#include "models/RecordingExport.h"
#include "models/SetpointProgram.h"
#include "models/StageSession.h"

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <cmath>
#include <memory>
#include <optional>

class ControlServer;
class QJsonObject;
class Recording;
class RecordingJournalStore;
class SimulatedStagePort;

// Carries out one quorvane-run command on the window's engine: a StageSession runs the control
// loop, a Recording keeps the journal and saves the data file. Lives on the main thread;
// `done` says how the run ended.
class StageRunner : public QObject {
    Q_OBJECT
  public:
    explicit StageRunner(RunCommandLine options, QObject *parent = nullptr);
    // Stops the loop and waits until it has closed the port.
    ~StageRunner() override;

    // Starts the command; `done` follows, possibly at once.
    void start();
    // SIGINT, SIGTERM or SIGHUP: ends the command cleanly with the interrupted exit code.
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
    // Serves the control socket for scripts, when the runtime folder allows one; the run goes on
    // without it otherwise.
    void _startControlServer();
    void _writeSettings();
    void _checkSettings(const StageSession::Settings &held);
    void _printStatus();
    void _printProgress();
    // Ends the command with `code` (the first reason to end wins): stops recording, switches the
    // driver off when asked, stops the loop, saves, and then reports `done`.
    void _finish(int code);
    void _afterLoop();
    // --disable-at-end once the loop has ended without switching the driver off: one exchange on
    // the port, opened again, when it still answers.
    void _disableAfterLoop();
    void _saved(RecordingExport::Outcome outcome, const ErrorRecord &failure, const QString &path);
    void _end();
    // Whether the closed journal at `journal` holds the whole recording; says what is lost when not.
    bool _journalHoldsEverything(const QString &journal, const QString &failure);
    // A failure of the save or the journal overrides a clean or interrupted end.
    void _setExit(int code);
    // Where the save writes: --out, or for --out - a file in the temporary folder that is then
    // copied to standard output.
    QString _dataPath() const;
    void _copyToStdout(const QString &path);

    void _message(const QString &text) const;
    void _error(const QString &text) const;
    void _json(const QJsonObject &object);
    // Writes to standard output. A failed write stops the output for the rest of the run and says
    // so once; only a record or play run that lost its reader ends as it would have without it.
    void _print(const QByteArray &text);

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
    Recording *m_recording = nullptr;
    ControlServer *m_control = nullptr;
    QTimer m_progressTimer;
    RunDeadline m_deadline;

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
    // The stage answered at least one of the start reads.
    bool m_answered = false;
    // The loop's port never opened, so there is nothing to switch off.
    bool m_neverOpened = false;
    bool m_loopFinished = false;
    bool m_driverOff = false;
    bool m_outputStopped = false;
    bool m_outputFailed = false;
    bool m_reported = false;
    // A report of the pass that queued an enable may still show the fault it clears, as in the window.
    bool m_skipNextFault = false;
    std::optional<ProgramPlayer::Progress> m_progress;
};
