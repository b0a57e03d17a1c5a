#pragma once

#include "Foundation/ErrorRecord.h"
#include "models/ControlThread.h"

#include <QObject>

#include <memory>
#include <vector>

class PeltierStage;
class QThreadPool;

// The connection to one stage at a time: owns the control loops, starts each on the given pool,
// and passes on only what the attached loop sends. A loop that is replaced or told to stop is
// retired: its late signals go nowhere, and the next loop opens the port only once every retired
// loop has returned (and so closed it).
//
// Lives on the user-interface thread; every operation is called there. The pool must outlive the
// session's loops: the owner stops the session (or destroys it) before waiting for the pool.
class StageSession : public QObject {
    Q_OBJECT
  public:
    using Setpoint = ControlThread::Setpoint;

    explicit StageSession(QThreadPool *pool, QObject *parent = nullptr);
    // Stops every loop and waits until each run has returned.
    ~StageSession() override;

    // Retires the attached loop, then starts a new one on `device`.
    void start(std::shared_ptr<PeltierStage> device);
    // Cuts the attached loop off and tells it to stop; nothing it sends arrives any more.
    void retire();
    // Tells the current loop to stop after its pass; its `finished` still arrives. A loop that has
    // not started yet ends here, with `finished`.
    void stop();

    // Whether a loop takes requests: started or about to, and neither failed nor finished.
    bool isRunning() const { return m_current != nullptr; }
    // Whether the current loop is waiting for a retired one to return before it starts.
    bool isStartPending() const;
    // Whether any loop's run has not yet returned.
    bool hasActiveLoops() const { return !m_loops.empty(); }
    ControlThread *currentLoop() const { return m_current; }

    void setEnable(bool enable);
    void setSetpoint(double setpoint);
    void setMargin(double margin);
    void setRampTime(double ramp_time);
    // Asks the loop and waits (one exchange at most after the pass in progress); false with no loop.
    bool isEnabled();
    void pause();

    // Plays a program timed from `start_time` (SteadyWallClock seconds). False, and nothing
    // played, when no loop is running.
    bool playProgram(const std::vector<Setpoint> &program, double start_time);
    // The same for a program with ramps, holds and cycles; it must have no problem(). With `resume`
    // it goes on part-way (start_time then lies that far back) without sending the points passed.
    bool playProgram(const SetpointProgram &program, double start_time,
                     const std::optional<ProgramPlayer::Resume> &resume = std::nullopt);
    // Ends the playing program; `program_finished` follows at once.
    void stopProgram();
    bool isProgramPlaying() const { return m_playing; }

  signals:
    void temperature(double value);
    void fan_speed(int value);
    void status(int value);
    void fault(int value);
    void setpoint(double value);
    void margin(double value);
    void ramp_time(double value);
    void enabled(bool value);
    void paused();
    // A program started playing at `position` of its own clock (0 unless resumed part-way).
    void program_started(const SetpointProgram &program, double position);
    // The playing program ran out of setpoints, was stopped, or ended with its loop.
    void program_finished();
    // Where the playing program stands, after each pass of the loop.
    void program_progress(const ProgramPlayer::Progress &progress);
    // The loop failed; it no longer takes requests. Its `finished` follows, except after a port
    // that never opened.
    void communication_error(const ErrorRecord &record);
    void connection_error(const ErrorRecord &record);
    // The attached loop has ended and closed the port.
    void finished();

  private:
    struct Loop;
    struct Mailbox;

    void _attach(Loop &loop);
    void _detach(Loop &loop);
    void _startPending();
    void _run(Loop &loop);
    void _returned(ControlThread *thread);
    void _ended(ControlThread *thread);
    void _endProgram();
    Loop *_find(ControlThread *thread) const;

    QThreadPool *m_pool;
    std::vector<std::unique_ptr<Loop>> m_loops;
    ControlThread *m_current = nullptr;
    bool m_playing = false;
    std::shared_ptr<Mailbox> m_mailbox;
};
