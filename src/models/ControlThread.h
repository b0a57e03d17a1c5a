#pragma once

#include "models/ControlRequests.h"
#include "models/ControlSignals.h"
#include "models/ProgramPlayer.h"
#include "models/SetpointProgram.h"

#include <QRunnable>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class PeltierStage;

// The background loop that owns a connected stage: it opens the port, reports the stage's
// settings, then pass after pass runs at most one queued request, polls the report and feeds the
// stage the setpoints of a playing program. Everything it learns leaves through controlSignals().
//
// Runs once on a thread pool; automatic deletion is off, so the owner keeps it until it has seen
// `finished` or an error signal. Request operations may be called from any thread.
class ControlThread : public QRunnable, public ControlRequests {
  public:
    // (seconds after the program's start, temperature in degrees Celsius)
    using Setpoint = std::pair<double, double>;
    // A queued request: called on the loop's thread with the queued arguments. A null result
    // counts as absent.
    using Function = std::function<QVariant(const QVariantList &)>;

    explicit ControlThread(std::shared_ptr<PeltierStage> device);
    // Deleting from another thread stops a run in progress and waits for it, so the loop never outlives
    // what it uses. Deleting from the loop's own thread (a direct receiver of one of its signals) also
    // stops it, without waiting: the loop ends its pass on state it keeps alive itself.
    ~ControlThread() override;

    // The runnable's signal set, living on the constructing thread. It stays valid until the loop
    // has ended, even when the runnable is deleted first.
    ControlSignals *controlSignals() const;
    std::shared_ptr<PeltierStage> device() const;

    void run() override;

    // Appends a request. Without `wait` returns absent at once; with `wait` blocks until the loop
    // has run it and returns its result, or absent when the request failed or the loop ended.
    std::optional<QVariant> queueFunction(Function function, const QVariantList &arguments = {},
                                          bool wait = false);

    // setEnable, setSetpoint, setMargin and setRampTime come from ControlRequests.
    void queueSetting(Setting setting, double value) override;
    // Asks the loop for the stage's enable state and waits; false when the loop cannot answer.
    bool isEnabled();

    // Plays a program: a copy of the list, in the given order, timed from start_time (wall-clock
    // seconds since the epoch).
    void playSetpoints(const std::vector<Setpoint> &setpoints, double start_time);
    // Plays a program with ramps, holds and cycles, timed like playSetpoints. Holds wait for the
    // stage's reading to come within the margin the stage was last given. The program must have no
    // problem(); one that has is refused with InvalidArgumentError.
    void playProgram(const SetpointProgram &program, double start_time,
                     const std::optional<ProgramPlayer::Resume> &resume = std::nullopt);
    // Stops the program's clock and its writes, and lets them go on; the stage keeps its setpoint.
    void setProgramPaused(bool paused);
    // Takes the next setpoint once its time has come (at most one per call), or the next value of a
    // ramp.
    void iterateSetpoints();
    // Empties the schedule, clears the start time and emits setpoints_finished.
    void finishSetpoints();
    void setPause();
    void setStop();

    bool isStopSet() const;
    bool isPauseSet() const;
    // The points still to be taken, at their planned times.
    std::vector<Setpoint> scheduledSetpoints() const;
    std::optional<double> playStartTime() const;
    // Where the playing program stands; absent while none plays.
    std::optional<ProgramPlayer::Progress> programProgress() const;

    // The clock programs are timed on, in the seconds of wallClockSeconds(); a benchmark replaces
    // it to play a program faster alongside a simulated stage. Set it before playing.
    using Clock = std::function<double()>;
    void setProgramClock(Clock clock);

    // The loop's clock: SteadyWallClock::now().
    static double wallClockSeconds();

  private:
    class Loop;

    // Shared with a running run(), which holds it until the loop has ended.
    std::shared_ptr<Loop> m_loop;
};
