#pragma once

#include "Foundation/ErrorRecord.h"
#include "models/ControlRequests.h"
#include "models/ControlSignals.h"
#include "models/ControlThread.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class PeltierStage;
class QThreadPool;

// The connection to one stage at a time: owns the control loops, starts each on the given pool,
// and passes on only what the attached loop sends. A loop that is replaced or told to stop is
// retired: its late signals go nowhere, and the next loop opens the port only once every retired
// loop has returned (and so closed it).
//
// The session is the one door to the stage: its signals are the loop's own (ControlSignals), from
// the attached loop only, and every request goes through it; nobody outside holds a loop.
//
// Lives on the user-interface thread; every operation is called there. The pool must outlive the
// session's loops: the owner stops the session (or destroys it) before waiting for the pool.
class StageSession : public ControlSignals, public ControlRequests {
    Q_OBJECT
  public:
    using Setpoint = ControlThread::Setpoint;

    // Who the stage says it is.
    struct Identity {
        QString product_id;
        qint64 serial_no = 0;
    };
    // The stage's settings as read back in one request.
    struct Settings {
        double setpoint = 0.0;
        double margin = 0.0;
        double ramp_time = 0.0;
        double fan_percent = 0.0;
        bool enabled = false;
        int fault = 0;
    };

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
    // Tells connections apart: a new number for each start, 0 while no loop takes requests.
    quint64 connectionId() const { return m_current ? m_connectionId : 0; }
    // The attached loop's own signal set, emitted on the loop's thread: for measuring how long a
    // reading takes to arrive. Everything else listens to the session itself.
    ControlSignals *loopSignals() const { return m_current ? m_current->controlSignals() : nullptr; }

    // setEnable, setSetpoint, setMargin and setRampTime come from ControlRequests.
    void queueSetting(Setting setting, double value) override;
    // The fan speed in percent; queued like the setters.
    void setFan(double percent);
    // Asks the loop and waits (one exchange at most after the pass in progress); false with no loop.
    bool isEnabled();
    // Switches the driver off and waits until the stage has taken it; false when the loop could not.
    bool switchOff();
    // Blocking reads, queued behind every request before them: absent when the loop could not answer.
    std::optional<Identity> readIdentity();
    std::optional<Settings> readSettings();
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

    // The loop's signals are inherited. Besides: an error signal means the loop no longer takes
    // requests, and its `finished` follows except after a port that never opened; `finished` says
    // the attached loop has ended and closed the port.
  signals:
    // A program started playing at `position` of its own clock (0 unless resumed part-way).
    void program_started(const SetpointProgram &program, double position);
    // The playing program ran out of setpoints, was stopped, or ended with its loop.
    void program_finished();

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
    // Runs `function` on the loop and waits for its result; absent when it failed or no loop ran it.
    std::optional<QVariant> _ask(ControlThread::Function function);
    Loop *_find(ControlThread *thread) const;

    QThreadPool *m_pool;
    quint64 m_connectionId = 0;
    std::vector<std::unique_ptr<Loop>> m_loops;
    ControlThread *m_current = nullptr;
    bool m_playing = false;
    std::shared_ptr<Mailbox> m_mailbox;
};
