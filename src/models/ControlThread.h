#pragma once

#include "models/ControlSignals.h"

#include <QMutex>
#include <QRunnable>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

class PeltierStage;

// The background loop that owns a connected stage: it opens the port, reports the stage's
// settings, then pass after pass runs at most one queued request, polls the report and feeds the
// stage the setpoints of a playing program. Everything it learns leaves through controlSignals().
//
// Runs once on a thread pool; automatic deletion is off, so the owner keeps it until it has seen
// `finished` or an error signal. Request operations may be called from any thread.
class ControlThread : public QRunnable {
  public:
    // (seconds after the program's start, temperature in degrees Celsius)
    using Setpoint = std::pair<double, double>;
    // A queued request: called on the loop's thread with the queued arguments. A null result
    // counts as absent.
    using Function = std::function<QVariant(const QVariantList &)>;

    explicit ControlThread(std::shared_ptr<PeltierStage> device);
    // Waits for a run in progress to end (after asking it to stop), so the loop never outlives
    // its signal set.
    ~ControlThread() override;

    // The runnable's signal set, owned by it and living on the constructing thread.
    ControlSignals *controlSignals() const { return m_signals.get(); }
    std::shared_ptr<PeltierStage> device() const { return m_device; }

    void run() override;

    // Appends a request. Without `wait` returns absent at once; with `wait` blocks until the loop
    // has run it and returns its result, or absent when the request failed or the loop ended.
    std::optional<QVariant> queueFunction(Function function, const QVariantList &arguments = {},
                                          bool wait = false);
    void _runNextFunction();
    // Named write and read operations of the stage; nothing happens (absent) without a device.
    void _setDeviceAttribute(const QString &attribute, const QVariant &value);
    std::optional<QVariant> _getDeviceAttribute(const QString &attribute);

    void setEnable(bool enable);
    void setSetpoint(double setpoint);
    void setMargin(double margin);
    void setRampTime(double ramp_time);
    // Asks the loop for the stage's enable state and waits; false when the loop cannot answer.
    bool isEnabled();

    // Plays a program: a copy of the list, in the given order, timed from start_time (wall-clock
    // seconds since the epoch).
    void playSetpoints(const std::vector<Setpoint> &setpoints, double start_time);
    // Takes the first scheduled setpoint once its time has come (at most one per call).
    void iterateSetpoints();
    // Empties the schedule, clears the start time and emits setpoints_finished.
    void finishSetpoints();
    void setPause();
    void setStop();

    bool isStopSet() const { return m_stop.load(); }
    bool isPauseSet() const { return m_pause.load(); }
    std::vector<Setpoint> scheduledSetpoints() const;
    std::optional<double> playStartTime() const;

    static double wallClockSeconds();

  private:
    struct Waiter;
    struct Request {
        Function function;
        QVariantList arguments;
        std::shared_ptr<Waiter> waiter;
    };

    void runLoop();
    void pass();
    bool queueEmpty() const;
    bool scheduleEmpty() const;
    void finishExhaustedProgram();
    // Sorts the error being handled into connection and reply failures and emits its signal.
    void emitFailure();
    // Closes the queue for good and releases every caller still waiting.
    void endQueue();

    std::unique_ptr<ControlSignals> m_signals;
    std::shared_ptr<PeltierStage> m_device;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_pause{false};

    mutable QMutex m_queueMutex;
    std::deque<Request> m_functionQueue;
    bool m_queueEnded = false;

    mutable QMutex m_scheduleMutex;
    std::deque<Setpoint> m_scheduledSetpoints;
    std::optional<double> m_playStartTime;

    std::mutex m_runMutex;
    std::condition_variable m_runDone;
    bool m_running = false;
    std::thread::id m_runThread;
};
