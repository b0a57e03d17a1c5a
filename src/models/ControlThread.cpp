/*
 * Talks to a stage from one worker thread: it connects, reads the settings once, then repeats
 * passes that each run at most one queued request, read a report and advance a playing program by
 * one step. Callers queue functions or change the program under a mutex; results come back as
 * signals or, for a caller that waits, through a Waiter. A program's setpoints go through the same
 * queue, so a later pass writes them, in order with other requests. ControlThread is a thin front
 * over the shared Loop, whose state outlives the front during a run. Stop flag and closed queue
 * are not reset, so a Loop serves one run.
 */
#include "models/ControlThread.h"

#include "Foundation/ErrorKinds.h"
#include "Foundation/NumberText.h"
#include "models/hardware_models/InvalidResponseError.h"
#include "models/hardware_models/PeltierStage.h"
#include "models/hardware_models/SerialPortError.h"
#include "util/LoggingFunctions.h"
#include "util/SteadyWallClock.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

Q_LOGGING_CATEGORY(lcControlThread, "src.models.ControlThread")

namespace {

// Text for the log. Lists are handled by recursion: a list of true and an invalid value becomes
// "(true, None)".
QString valueText(const QVariant &value) {
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QMetaType::Double:
        case QMetaType::Float:
            return number_text(value.toDouble());
        case QMetaType::QVariantList: {
            QStringList parts;
            for (const QVariant &item : value.toList())
                parts << valueText(item);
            return QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        // Integers and strings take this path; an invalid value prints as None instead of an empty
        // text.
        default:
            return value.isValid() ? value.toString() : QStringLiteral("None");
    }
}

QVariantList pairList(const std::pair<double, double> &pair) {
    return {pair.first, pair.second};
}

}  // namespace

// Everything the loop works on. run() holds a reference for the whole run, so a runnable deleted by a
// receiver on the loop's thread leaves the loop with valid state until it has ended.
class ControlThread::Loop {
  public:
    using Setting = ControlRequests::Setting;

    explicit Loop(std::shared_ptr<PeltierStage> device);
    ~Loop();

    void run();
    // The owner is going: stop, and wait unless called from the loop's own thread.
    void release();

    // An empty result has several causes the caller cannot tell apart: it did not wait, the queue
    // is closed, the function threw, or it returned an invalid value.
    std::optional<QVariant> queueFunction(Function function, const QVariantList &arguments, bool wait);
    // Queues the write of one setting; the value is the setting's own (0 or 1 for Enable).
    void queueWrite(Setting setting, double value);
    bool isEnabled();
    // Replaces a program that is already playing. Throws InvalidArgumentError for a program that
    // reports a problem.
    void playProgram(const SetpointProgram &program, double start_time,
                     const std::optional<ProgramPlayer::Resume> &resume);
    void setProgramPaused(bool paused);
    void iterateSetpoints();
    void finishSetpoints();
    // Looked at only between passes. It ends the run and closes the device, unlike
    // setProgramPaused, which halts just the program.
    void setPause() { m_pause = true; }
    void setStop();
    bool isStopSet() const { return m_stop.load(); }
    bool isPauseSet() const { return m_pause.load(); }
    std::vector<Setpoint> scheduledSetpoints() const;
    std::optional<double> playStartTime() const;
    std::optional<ProgramPlayer::Progress> programProgress() const;
    void setProgramClock(Clock clock);

    std::unique_ptr<ControlSignals> m_signals;
    std::shared_ptr<PeltierStage> m_device;

  private:
    struct Waiter;
    struct Request {
        Function function;
        QVariantList arguments;
        // Null when nobody waits for the result.
        std::shared_ptr<Waiter> waiter;
    };

    void runLoop();
    void pass();
    void _runNextFunction();
    void _writeSetting(Setting setting, double value);
    static QString settingName(Setting setting);
    std::optional<QVariant> _getDeviceAttribute(const QString &attribute);
    bool queueEmpty() const;
    bool scheduleEmpty() const;
    void finishExhaustedProgram();
    // A fault came with the pass's report: the playing program stops where it stands.
    void pauseProgramForFault(int fault);
    // Sorts the error being handled into connection and reply failures and emits its signal.
    void emitFailure();
    // Closes the queue for good and releases every caller still waiting.
    void endQueue();

    // Set from any thread and read without a lock; once true it stays true.
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_pause{false};

    // Guards the queue and m_queueEnded together. It is not held while a request runs, so a
    // request may queue another.
    mutable QMutex m_queueMutex;
    std::deque<Request> m_functionQueue;
    // Checked under the same lock that adds requests, so none can slip in after endQueue has
    // emptied the queue and leave its caller waiting.
    bool m_queueEnded = false;

    // Guards the player, the start time, the clock and the two progress marks. It is not
    // recursive: signals are emitted after it is released, so that a receiver called directly may
    // use the program methods.
    mutable QMutex m_scheduleMutex;
    std::optional<ProgramPlayer> m_player;
    // Its presence is what marks a program as playing. It can outlast m_player: setStop drops the
    // player but leaves this in place.
    std::optional<double> m_playStartTime;
    // Must count from the same origin as the start time given to playProgram, because the
    // program's position is the difference of the two.
    Clock m_programClock = &ControlThread::wallClockSeconds;
    // What the program's holds compare: the loop's latest reading and the margin the stage was
    // last given. Loop thread only.
    std::atomic<double> m_lastTemperature{std::numeric_limits<double>::quiet_NaN()};
    // Replaced by the stage's own margin in the first reads and again after each write made
    // through _writeSetting.
    std::atomic<double> m_margin{0.5};
    double m_lastProgressAt = 0.0;
    int m_lastProgressPoint = -2;
    // The driver was switched on in this pass: its report may still carry a fault latched before,
    // as the presenter's skip allows for. Loop thread only.
    bool m_skipFault = false;

    // Guards m_running and m_runThread, through which a departing owner learns whether there is a
    // run to wait for and whether it is itself on that thread.
    std::mutex m_runMutex;
    std::condition_variable m_runDone;
    bool m_running = false;
    std::thread::id m_runThread;
};

// One-shot release of a caller blocked in queueFunction.
struct ControlThread::Loop::Waiter {
    std::mutex mutex;
    std::condition_variable condition;
    bool released = false;
    std::optional<QVariant> result;

    // Only the first release counts; a later one is ignored and cannot change the result.
    void release(std::optional<QVariant> value) {
        {
            std::lock_guard lock(mutex);
            if (released)
                return;
            released = true;
            result = std::move(value);
        }
        condition.notify_all();
    }

    std::optional<QVariant> wait() {
        std::unique_lock lock(mutex);
        // The condition is tested before sleeping, so a release that came before the wait is not
        // lost and a spurious wake-up does not return early.
        condition.wait(lock, [this] { return released; });
        return result;
    }
};

ControlThread::ControlThread(std::shared_ptr<PeltierStage> device)
    : m_loop(std::make_shared<Loop>(std::move(device))) {
    // Whoever created the runnable deletes it; a thread pool must not do so after the run.
    setAutoDelete(false);
    // The device is read back from the loop because the parameter has been moved from by now.
    log_initialisation(lcControlThread(), QStringLiteral("ControlThread"),
                       {{QStringLiteral("device"),
                         m_loop->m_device ? m_loop->m_device->toString() : QStringLiteral("None")}});
}

// Blocks until the run in progress has ended, which can take as long as the current pass, unless
// called on the loop's own thread.
ControlThread::~ControlThread() {
    m_loop->release();
}

ControlThread::Loop::Loop(std::shared_ptr<PeltierStage> device)
    : m_signals(std::make_unique<ControlSignals>()), m_device(std::move(device)) {}

ControlThread::Loop::~Loop() {
    // The last reference may be dropped on the loop's thread (the runnable was deleted during the run);
    // the signal set belongs to its own thread and is deleted there.
    if (m_signals && m_signals->thread() != QThread::currentThread())
        m_signals.release()->deleteLater();
}

void ControlThread::Loop::release() {
    std::unique_lock lock(m_runMutex);
    if (!m_running)
        return;
    // Nobody could stop the loop once its owner is gone.
    m_stop = true;
    // On the loop's own thread a wait would never end, as run() could not get back to clear
    // m_running. Elsewhere the wait gives up m_runMutex, which run() needs to report its end.
    if (m_runThread != std::this_thread::get_id())
        m_runDone.wait(lock, [this] { return !m_running; });
}

double ControlThread::wallClockSeconds() {
    return SteadyWallClock::now();
}

void ControlThread::run() {
    // A receiver on this thread may delete the runnable while the loop emits; the loop keeps its state.
    const std::shared_ptr<Loop> loop = m_loop;
    loop->run();
}

// Brackets the run with m_running, so that release() can tell when the loop has left its state for
// good.
void ControlThread::Loop::run() {
    {
        std::lock_guard lock(m_runMutex);
        m_running = true;
        m_runThread = std::this_thread::get_id();
    }
    runLoop();
    // Last touch of the loop's state: a destructor waiting on it may now go on.
    std::lock_guard lock(m_runMutex);
    m_running = false;
    m_runDone.notify_all();
}

// How the run ends decides the signal: no device gives none, a failed connect only the error, a
// pause gives paused(), and a stop or a later failure gives finished(). On each of these ways out
// the queue is closed, so no caller stays blocked.
void ControlThread::Loop::runLoop() {
    log_function_start(lcControlThread(), QStringLiteral("run"));
    if (!m_device) {
        endQueue();
        return;
    }

    try {
        m_device->connect();
    } catch (...) {
        // Waiting callers are freed before the error is announced. emitFailure has to be called
        // inside the handler, since it reads the exception being handled.
        endQueue();
        emitFailure();
        return;
    }

    bool started = false;
    // If one of these reads fails, started stays false: the loop below is skipped, but the device
    // is still closed and finished() still sent.
    try {
        const double setpoint = m_device->setpoint();
        emit m_signals->setpoint(setpoint);
        const double margin = m_device->margin();
        // Kept for the program's holds, which are compared against this margin in
        // iterateSetpoints.
        m_margin = margin;
        emit m_signals->margin(margin);
        const double rampTime = m_device->ramp_time();
        emit m_signals->ramp_time(rampTime);
        const bool enabled = m_device->enable();
        emit m_signals->enabled(enabled);
        started = true;
    } catch (...) {
        emitFailure();
    }

    // Stop is tested before pause, so when both are set the run ends with finished() and not
    // paused().
    while (started && !m_stop) {
        if (m_pause) {
            // Close first, announce last: when a receiver hears paused(), the device has been
            // closed and the waiting callers released.
            m_device->close();
            endQueue();
            emit m_signals->paused();
            return;
        }
        try {
            pass();
        } catch (...) {
            emitFailure();
            // Failures are not retried. Setting the flag also makes isStopSet() true for a run
            // that ended by itself in a pass.
            m_stop = true;
            break;
        }
        // With nothing queued and no unfinished program, the loop rests 10 ms between reports.
        // Otherwise the next pass starts at once, so that requests and program steps are not held
        // up.
        if (queueEmpty() && scheduleEmpty())
            QThread::msleep(10);
    }

    m_device->close();
    endQueue();
    emit m_signals->finished();
}

// The request goes first, so the report that follows is read after it took effect. Only one is run
// per pass: three queued requests take three passes, with a report read after each.
void ControlThread::Loop::pass() {
    if (!queueEmpty())
        _runNextFunction();

    const PeltierStage::Report report = m_device->report();
    emit m_signals->temperature(report.temperature);
    emit m_signals->fan_speed(report.fan_speed);
    emit m_signals->status(report.status);
    emit m_signals->fault(report.fault);
    // Stored before the program is stepped, so its holds judge this pass's reading and not the
    // previous one.
    m_lastTemperature = report.temperature;
    // The exchange stands first so that the flag is cleared in every pass, even with no fault. A
    // fault in the report right after a switch-on is passed over; if the next report still has it,
    // the program is paused.
    if (!std::exchange(m_skipFault, false) && report.fault != 0)
        pauseProgramForFault(report.fault);

    bool playing = false;
    bool remaining = false;
    {
        // Both answers are taken under one lock, which is released before the calls below because
        // they lock the same mutex again.
        QMutexLocker lock(&m_scheduleMutex);
        playing = m_playStartTime.has_value();
        remaining = m_player && !m_player->finished();
    }
    // A start time without an unfinished player means the program has run out or was stopped. A
    // program finished by the step in one pass is therefore announced as finished in the next.
    if (playing) {
        if (remaining)
            iterateSetpoints();
        else
            finishExhaustedProgram();
    }
}

// Call only from inside a catch block: the bare throw below rethrows the current exception, and
// with none the process would terminate.
void ControlThread::Loop::emitFailure() {
    const ErrorRecord record = ErrorRecord::fromCurrentException();
    try {
        throw;
    } catch (const SerialPortError &) {
        emit m_signals->connection_error(record);
    } catch (const ConnectionError &) {
        emit m_signals->connection_error(record);
    } catch (const InvalidResponseError &) {
        emit m_signals->communication_error(record);
    } catch (const ValueError &) {
        emit m_signals->communication_error(record);
    } catch (...) {
        // Not a failure of the stage's kinds: still end the loop cleanly and let the receiver
        // show the report.
        emit m_signals->communication_error(record);
    }
}

// Requests still queued are dropped without being run. They are moved out first, so that callers
// are released without the queue's lock held.
void ControlThread::Loop::endQueue() {
    std::deque<Request> dropped;
    {
        QMutexLocker lock(&m_queueMutex);
        m_queueEnded = true;
        dropped.swap(m_functionQueue);
    }
    for (Request &request : dropped) {
        if (request.waiter)
            request.waiter->release(std::nullopt);
    }
}

bool ControlThread::Loop::queueEmpty() const {
    QMutexLocker lock(&m_queueMutex);
    return m_functionQueue.empty();
}

bool ControlThread::Loop::scheduleEmpty() const {
    QMutexLocker lock(&m_scheduleMutex);
    // A finished player counts as empty, although it stays in place until finishExhaustedProgram
    // removes it.
    return !m_player || m_player->finished();
}

// With wait set, this blocks without a time limit until the loop runs the request or closes the
// queue. Never wait from the loop's own thread: it is the one that runs the queue.
std::optional<QVariant> ControlThread::Loop::queueFunction(Function function, const QVariantList &arguments,
                                                           bool wait) {
    // The request and the blocked caller share the waiter, so it lives until both are done with
    // it.
    std::shared_ptr<Waiter> waiter = wait ? std::make_shared<Waiter>() : nullptr;
    {
        QMutexLocker lock(&m_queueMutex);
        if (m_queueEnded)
            return std::nullopt;
        m_functionQueue.push_back(Request{std::move(function), arguments, waiter});
    }
    if (!waiter)
        return std::nullopt;
    return waiter->wait();
}

void ControlThread::Loop::_runNextFunction() {
    // Moved out of the queue so that the function, which may take a while on the device, runs with
    // the lock released.
    Request request;
    {
        QMutexLocker lock(&m_queueMutex);
        if (m_functionQueue.empty())
            return;
        request = std::move(m_functionQueue.front());
        m_functionQueue.pop_front();
    }
    if (!request.waiter) {
        request.function(request.arguments);
        return;
    }
    // A failure must free the waiting caller as well as end the run: the caller gets an empty
    // result, and the exception goes on to runLoop, which reports it.
    try {
        const QVariant result = request.function(request.arguments);
        request.waiter->release(result.isValid() ? std::optional<QVariant>(result) : std::nullopt);
    } catch (...) {
        request.waiter->release(std::nullopt);
        throw;
    }
}

QString ControlThread::Loop::settingName(Setting setting) {
    switch (setting) {
        case Setting::Enable:
            return QStringLiteral("enable");
        case Setting::Setpoint:
            return QStringLiteral("setpoint");
        case Setting::Margin:
            return QStringLiteral("margin");
        case Setting::RampTime:
            return QStringLiteral("ramp_time");
    }
    return {};
}

// Runs on the loop's thread, from a request made by queueWrite. The value is a double for every
// setting; for Enable anything but 0 means on.
void ControlThread::Loop::_writeSetting(Setting setting, double value) {
    const QString text = setting == Setting::Enable ? valueText(value != 0.0) : number_text(value);
    log_function_start(
        lcControlThread(), QStringLiteral("_setDeviceAttribute"),
        {{QStringLiteral("attribute"), settingName(setting)}, {QStringLiteral("value"), text}});
    if (!m_device)
        return;
    PeltierStage &stage = *m_device;
    switch (setting) {
        case Setting::Enable:
            stage.enable(value != 0.0);
            // Set only once the write has gone through, and cleared again by a switch-off. The
            // report of this same pass uses it up.
            m_skipFault = value != 0.0;
            break;
        case Setting::Setpoint:
            stage.setpoint(value);
            break;
        case Setting::Margin:
            stage.margin(value);
            // Follows the write, so if the stage refuses with an exception the holds keep the
            // margin it had before.
            m_margin = value;
            break;
        case Setting::RampTime:
            stage.ramp_time(value);
            break;
    }
}

// Does not wait, so a failing write is not seen by the caller; it ends the run and comes out as an
// error signal. Capturing the loop itself is enough, since the queue is its own member.
void ControlThread::Loop::queueWrite(Setting setting, double value) {
    queueFunction(
        [this, setting, value](const QVariantList &) {
            _writeSetting(setting, value);
            return QVariant();
        },
        {}, false);
}

// Reads one value by name, on the loop's thread. Without an argument the stage's accessors read;
// with one, as in _writeSetting, they write.
std::optional<QVariant> ControlThread::Loop::_getDeviceAttribute(const QString &attribute) {
    log_function_start(lcControlThread(), QStringLiteral("_getDeviceAttribute"),
                       {{QStringLiteral("attribute"), attribute}});
    if (!m_device)
        return std::nullopt;
    PeltierStage &stage = *m_device;
    if (attribute == QLatin1String("report")) {
        const PeltierStage::Report r = stage.report();
        // The order is fixed: temperature, fan speed, status, fault.
        return QVariantList{r.temperature, r.fan_speed, r.status, r.fault};
    }
    if (attribute == QLatin1String("setpoint"))
        return stage.setpoint();
    if (attribute == QLatin1String("margin"))
        return stage.margin();
    if (attribute == QLatin1String("ramp_time"))
        return stage.ramp_time();
    if (attribute == QLatin1String("enable"))
        return stage.enable();
    if (attribute == QLatin1String("temp"))
        return stage.temp();
    if (attribute == QLatin1String("status"))
        return stage.status();
    if (attribute == QLatin1String("fault"))
        return stage.fault();
    if (attribute == QLatin1String("fault_status"))
        return stage.fault_status();
    if (attribute == QLatin1String("driver_fault"))
        return stage.driver_fault();
    if (attribute == QLatin1String("fan_rpm"))
        return stage.fan_rpm();
    if (attribute == QLatin1String("fan_percent"))
        return stage.fan_percent();
    if (attribute == QLatin1String("fan_start"))
        return stage.fan_start();
    if (attribute == QLatin1String("sweep_parameters"))
        return pairList(stage.sweep_parameters());
    if (attribute == QLatin1String("sweep_enable"))
        return stage.sweep_enable();
    if (attribute == QLatin1String("device"))
        return stage.device();
    if (attribute == QLatin1String("serial_no"))
        return stage.serial_no();
    if (attribute == QLatin1String("firmware"))
        return stage.firmware().toString();
    if (attribute == QLatin1String("factory"))
        return stage.factory();
    // An unknown name is an error and not an empty result, so a misspelt one cannot pass for a
    // missing value.
    throw InvalidArgumentError(QStringLiteral("PeltierStage has no readable attribute '%1'").arg(attribute));
}

void ControlThread::queueSetting(Setting setting, double value) {
    m_loop->queueWrite(setting, value);
}

bool ControlThread::isEnabled() {
    log_function_start(lcControlThread(), QStringLiteral("isEnabled"));
    return m_loop->isEnabled();
}

// Asks the stage itself and blocks until a pass has done the read. False also covers a closed
// queue and a read that failed.
bool ControlThread::Loop::isEnabled() {
    const std::optional<QVariant> result = queueFunction(
        [this](const QVariantList &) {
            return _getDeviceAttribute(QStringLiteral("enable")).value_or(QVariant());
        },
        {}, true);
    return result.has_value() && result->toBool();
}

void ControlThread::Loop::playProgram(const SetpointProgram &program, double start_time,
                                      const std::optional<ProgramPlayer::Resume> &resume) {
    // Checked before the lock and before anything is changed, so a refused program leaves the one
    // that is playing untouched.
    if (const QString problem = program.problem(); !problem.isEmpty())
        throw InvalidArgumentError(problem);
    QMutexLocker lock(&m_scheduleMutex);
    m_player.emplace(program);
    // The player starts at the given position and waiting state instead of at the beginning.
    if (resume)
        m_player->seek(resume->position, resume->waiting);
    // Together with the infinite time below, this makes the first step report progress at once:
    // elapsed minus negative infinity is always at least 1.
    m_lastProgressPoint = -2;
    m_lastProgressAt = -std::numeric_limits<double>::infinity();
    m_playStartTime = start_time;
}

// Without a program this does nothing; the pause is kept in the player, so a program started later
// does not inherit it.
void ControlThread::Loop::setProgramPaused(bool paused) {
    QMutexLocker lock(&m_scheduleMutex);
    if (m_player)
        m_player->setPaused(paused);
}

// One program step. What it yields is collected under the lock, then queued and signalled once the
// lock is released.
void ControlThread::Loop::iterateSetpoints() {
    std::optional<double> taken;
    std::optional<ProgramPlayer::Progress> progress;
    std::optional<SetpointProgram::End> end;
    double endSetpoint = 0.0;
    {
        // Look and take under one lock, so a stop cannot end the program in between.
        QMutexLocker lock(&m_scheduleMutex);
        if (!m_playStartTime || !m_player || m_player->finished())
            return;
        // With a start time of 100 and a clock at 130, the program is stepped to 30 seconds.
        const double elapsed = m_programClock() - *m_playStartTime;
        // Passed on at every step, because a margin written while the program plays must count for
        // its holds from then on.
        m_player->setMargin(m_margin);
        taken = m_player->step(elapsed, m_lastTemperature);
        // Told when a point is taken and about once a second, not on every pass.
        const int point = m_player->currentPoint();
        // If a point was reported at 10.0 s, a step at 10.4 s on the same point says nothing, and
        // one at 11.0 s reports again.
        if (point != m_lastProgressPoint || m_player->finished() || elapsed - m_lastProgressAt >= 1.0) {
            m_lastProgressPoint = point;
            m_lastProgressAt = elapsed;
            progress = m_player->progress();
        }
        // Only this step can finish the player: once finished it is not stepped again.
        if (m_player->finished()) {
            end = m_player->endAction();
            endSetpoint = m_player->endSetpoint();
        }
    }
    // The signal goes out when the write is queued; the stage gets the value in a later pass.
    if (taken) {
        log_function_start(lcControlThread(), QStringLiteral("setSetpoint"),
                           {{QStringLiteral("setpoint"), valueText(*taken)}});
        queueWrite(Setting::Setpoint, *taken);
        emit m_signals->setpoint(*taken);
    }
    // The program's end action follows its last point's write in the queue.
    if (end == SetpointProgram::End::GoToSetpoint) {
        log_function_start(lcControlThread(), QStringLiteral("setSetpoint"),
                           {{QStringLiteral("setpoint"), valueText(endSetpoint)}});
        queueWrite(Setting::Setpoint, endSetpoint);
        emit m_signals->setpoint(endSetpoint);
    } else if (end == SetpointProgram::End::SwitchOff) {
        log_function_start(lcControlThread(), QStringLiteral("setEnable"),
                           {{QStringLiteral("enable"), valueText(false)}});
        // Queued like other requests, so the switch-off cannot overtake the last setpoint written
        // just above.
        queueWrite(Setting::Enable, 0.0);
        emit m_signals->enabled(false);
    }
    if (progress)
        emit m_signals->program_progress(*progress);
}

// Does nothing when no program is running or it is already paused, so a fault that stays through
// many reports is announced once. If the program is resumed while the fault remains, the next
// report pauses it again.
void ControlThread::Loop::pauseProgramForFault(int fault) {
    ProgramPlayer::Progress progress;
    {
        QMutexLocker lock(&m_scheduleMutex);
        if (!m_playStartTime || !m_player || m_player->finished() || m_player->isPaused())
            return;
        m_player->setPaused(true);
        // Taken after the pause and under the same lock, so the progress sent below belongs to the
        // paused program.
        progress = m_player->progress();
    }
    log_message(lcControlThread(), QStringLiteral("Program paused: the stage reported fault %1").arg(fault));
    emit m_signals->program_paused(fault);
    emit m_signals->program_progress(progress);
}

// Ends the program at once and signals even if none was playing. Writes it has already queued
// still go to the stage.
void ControlThread::Loop::finishSetpoints() {
    {
        QMutexLocker lock(&m_scheduleMutex);
        m_player.reset();
        m_playStartTime.reset();
    }
    emit m_signals->setpoints_finished();
}

void ControlThread::Loop::finishExhaustedProgram() {
    {
        // A program handed over since the pass looked must not be cut short.
        QMutexLocker lock(&m_scheduleMutex);
        // Also passes when there is a start time but no player, which is how the pass in progress
        // closes a program that setStop has cut off.
        if (!m_playStartTime || (m_player && !m_player->finished()))
            return;
        m_player.reset();
        m_playStartTime.reset();
    }
    emit m_signals->setpoints_finished();
}

void ControlThread::setPause() {
    log_function_start(lcControlThread(), QStringLiteral("setPause"));
    m_loop->setPause();
}

void ControlThread::setStop() {
    log_function_start(lcControlThread(), QStringLiteral("setStop"));
    m_loop->setStop();
}

// Does not interrupt a request or report under way; the loop ends when it next tests the flag.
void ControlThread::Loop::setStop() {
    {
        QMutexLocker lock(&m_scheduleMutex);
        // Nothing more is taken; the start time stays, so the pass in progress may still finish.
        m_player.reset();
    }
    // Last: once the loop sees the flag it may end, and a receiver of its end may free this loop.
    m_stop = true;
}

std::vector<ControlThread::Setpoint> ControlThread::Loop::scheduledSetpoints() const {
    QMutexLocker lock(&m_scheduleMutex);
    return m_player ? m_player->remainingSetpoints() : std::vector<Setpoint>{};
}

// May still hold a value just after setStop, when scheduledSetpoints() is already empty.
std::optional<double> ControlThread::Loop::playStartTime() const {
    QMutexLocker lock(&m_scheduleMutex);
    return m_playStartTime;
}

std::optional<ProgramPlayer::Progress> ControlThread::Loop::programProgress() const {
    QMutexLocker lock(&m_scheduleMutex);
    if (!m_player)
        return std::nullopt;
    return m_player->progress();
}

// The clock is called with the schedule lock held, so it must not call back into the program
// methods.
void ControlThread::Loop::setProgramClock(Clock clock) {
    QMutexLocker lock(&m_scheduleMutex);
    m_programClock = std::move(clock);
}

// ---- the runnable's face: forwards to the loop ----

ControlSignals *ControlThread::controlSignals() const {
    // The loop keeps ownership; the pointer must not be deleted by the caller or kept longer than
    // the runnable.
    return m_loop->m_signals.get();
}

std::shared_ptr<PeltierStage> ControlThread::device() const {
    // The same object the loop is using. During a run, reach it through queueFunction so that two
    // threads do not talk to the stage at once.
    return m_loop->m_device;
}

std::optional<QVariant> ControlThread::queueFunction(Function function, const QVariantList &arguments,
                                                     bool wait) {
    return m_loop->queueFunction(std::move(function), arguments, wait);
}

// A plain list of setpoints becomes a program from its beginning and passes the same check, so it
// can be refused with InvalidArgumentError too.
void ControlThread::playSetpoints(const std::vector<Setpoint> &setpoints, double start_time) {
    m_loop->playProgram(SetpointProgram::fromSetpoints(setpoints), start_time, std::nullopt);
}

void ControlThread::playProgram(const SetpointProgram &program, double start_time,
                                const std::optional<ProgramPlayer::Resume> &resume) {
    m_loop->playProgram(program, start_time, resume);
}

void ControlThread::setProgramPaused(bool paused) {
    m_loop->setProgramPaused(paused);
}

std::optional<ProgramPlayer::Progress> ControlThread::programProgress() const {
    return m_loop->programProgress();
}

void ControlThread::setProgramClock(Clock clock) {
    m_loop->setProgramClock(std::move(clock));
}

// Steps on the calling thread. The writes it queues reach the stage only when a running loop takes
// them up.
void ControlThread::iterateSetpoints() {
    m_loop->iterateSetpoints();
}

void ControlThread::finishSetpoints() {
    m_loop->finishSetpoints();
}

// True after a requested stop and also after a pass that failed, but not when connecting or the
// first reads failed.
bool ControlThread::isStopSet() const {
    return m_loop->isStopSet();
}

bool ControlThread::isPauseSet() const {
    return m_loop->isPauseSet();
}

std::vector<ControlThread::Setpoint> ControlThread::scheduledSetpoints() const {
    return m_loop->scheduledSetpoints();
}

std::optional<double> ControlThread::playStartTime() const {
    return m_loop->playStartTime();
}
