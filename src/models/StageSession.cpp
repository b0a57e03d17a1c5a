/*
 * Runs one control loop at a time on a thread pool and passes that loop's signals on as its own.
 * start() retires the old loop and lines up a new one, _startPending() hands it to the pool once
 * no started loop is left, and _returned() frees a loop after its run and lets the next one go.
 * Signals reach the session through the loop's relay; m_current names the loop that takes
 * requests, while m_loops keeps retired loops alive until they return. Pool threads report back
 * through the mailbox, under its mutex.
 */
#include "models/StageSession.h"

#include "models/ControlSignals.h"
#include "models/hardware_models/PeltierStage.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <condition_variable>
#include <mutex>

// One loop of the session. The relay is the context of every connection from the loop's signal set:
// cutting it off drops both later signals and those already on their way.
struct StageSession::Loop {
    std::unique_ptr<ControlThread> thread;
    // A child of the session, living on the session's thread, so what the loop emits on its own
    // thread arrives there as queued calls.
    QObject *relay = nullptr;
    // Set before the run goes to the pool and never cleared: from then on the loop counts as
    // holding the port until _returned() removes it.
    bool started = false;
};

// A pool thread reports through this that a loop's run has returned; the destructor waits here for
// every run it started.
struct StageSession::Mailbox {
    std::mutex mutex;
    std::condition_variable idle;
    // Null once the destructor has begun. Pool threads read it under the mutex, so each either
    // posts to a session that still exists or posts nothing.
    StageSession *session = nullptr;
    int active = 0;
};

namespace {

// Re-emits a loop signal as the same signal of the session, through the loop's relay.
template <typename... Args>
void forward(ControlSignals *from, void (ControlSignals::*signal)(Args...), QObject *relay,
             StageSession *to) {
    // With the relay as context the lambda runs on the relay's thread, and _detach() can cut all
    // of a loop's connections by naming one object.
    QObject::connect(from, signal, relay, [to, signal](Args... args) { (to->*signal)(args...); });
}

}  // namespace

StageSession::StageSession(QThreadPool *pool, QObject *parent)
    : ControlSignals(parent), m_pool(pool), m_mailbox(std::make_shared<Mailbox>()) {
    m_mailbox->session = this;
}

StageSession::~StageSession() {
    // All loops are told to stop before the wait below, so they wind down side by side rather than
    // one after another.
    for (const auto &loop : m_loops) {
        _detach(*loop);
        loop->thread->setStop();
    }
    {
        std::unique_lock lock(m_mailbox->mutex);
        // Cleared under the lock, so a run that returns from here on posts no _returned(). The
        // wait releases the mutex, which the pool threads need to lower the count.
        m_mailbox->session = nullptr;
        m_mailbox->idle.wait(lock, [this] { return m_mailbox->active == 0; });
    }
    // Every run has returned by now, so no pool thread uses a ControlThread any more and the loops
    // can be destroyed.
    for (const auto &loop : m_loops)
        delete loop->relay;
    m_loops.clear();
}

// Gives null for a null thread as well, which lets callers pass m_current unchecked.
StageSession::Loop *StageSession::_find(ControlThread *thread) const {
    for (const auto &loop : m_loops) {
        if (loop->thread.get() == thread)
            return loop.get();
    }
    return nullptr;
}

// With loop A running, start() for B leaves B waiting until A returns. Another start() for C in
// the meantime drops B, which never ran, and C waits in its place.
void StageSession::start(std::shared_ptr<PeltierStage> device) {
    retire();
    // Loops that never started have nothing to finish.
    std::erase_if(m_loops, [](const std::unique_ptr<Loop> &loop) {
        if (loop->started)
            return false;
        loop->relay->deleteLater();
        return true;
    });
    auto loop = std::make_unique<Loop>();
    loop->thread = std::make_unique<ControlThread>(std::move(device));
    m_current = loop->thread.get();
    // Counts up from 1, so 0 stays free to mean that no loop takes requests.
    ++m_connectionId;
    _attach(*loop);
    m_loops.push_back(std::move(loop));
    _startPending();
}

void StageSession::retire() {
    for (const auto &loop : m_loops) {
        _detach(*loop);
        loop->thread->setStop();
    }
    // Cleared before _endProgram() emits, so a slot of program_finished already finds no running
    // loop.
    m_current = nullptr;
    _endProgram();
}

void StageSession::stop() {
    if (!m_current)
        return;
    Loop *loop = _find(m_current);
    if (loop && !loop->started) {
        // Never started: it ends here, as a started loop would at its `finished`.
        loop->relay->deleteLater();
        std::erase_if(m_loops, [loop](const std::unique_ptr<Loop> &entry) { return entry.get() == loop; });
        m_current = nullptr;
        _endProgram();
        emit finished();
        return;
    }
    // m_current stays set here: the loop is still the current one until its `finished`, an error
    // or its return arrives.
    m_current->setStop();
}

bool StageSession::isStartPending() const {
    const Loop *loop = _find(m_current);
    return loop && !loop->started;
}

void StageSession::_attach(Loop &loop) {
    ControlThread *thread = loop.thread.get();
    ControlSignals *from = thread->controlSignals();
    QObject *relay = loop.relay = new QObject(this);
    forward(from, &ControlSignals::temperature, relay, this);
    forward(from, &ControlSignals::fan_speed, relay, this);
    forward(from, &ControlSignals::status, relay, this);
    forward(from, &ControlSignals::fault, relay, this);
    forward(from, &ControlSignals::setpoint, relay, this);
    forward(from, &ControlSignals::margin, relay, this);
    forward(from, &ControlSignals::ramp_time, relay, this);
    forward(from, &ControlSignals::enabled, relay, this);
    forward(from, &ControlSignals::paused, relay, this);
    forward(from, &ControlSignals::program_progress, relay, this);
    forward(from, &ControlSignals::program_paused, relay, this);
    connect(from, &ControlSignals::setpoints_finished, relay, [this, thread] {
        // A finish the loop queued before a newer program started belongs to the old program.
        if (thread == m_current && thread->playStartTime())
            return;
        _endProgram();
        emit setpoints_finished();
    });
    connect(from, &ControlSignals::communication_error, relay, [this, thread](const ErrorRecord &record) {
        // The loop is given up before the error goes out, so a slot already finds isRunning()
        // false.
        _ended(thread);
        emit communication_error(record);
    });
    connect(from, &ControlSignals::connection_error, relay, [this, thread](const ErrorRecord &record) {
        _ended(thread);
        emit connection_error(record);
    });
    connect(from, &ControlSignals::finished, relay, [this, thread] {
        // After an error signal m_current is already null; _ended() then does nothing and
        // program_finished is not sent a second time.
        _ended(thread);
        if (Loop *loop = _find(thread))
            _detach(*loop);
        emit finished();
    });
}

void StageSession::_detach(Loop &loop) {
    if (!loop.relay)
        return;
    // After the disconnect nothing more is posted; what was posted before is dropped here.
    QObject::disconnect(loop.thread->controlSignals(), nullptr, loop.relay, nullptr);
    QCoreApplication::removePostedEvents(loop.relay, QEvent::MetaCall);
}

void StageSession::_ended(ControlThread *thread) {
    if (m_current != thread)
        return;
    m_current = nullptr;
    _endProgram();
}

void StageSession::_endProgram() {
    if (!m_playing)
        return;
    // Cleared before the signal: a slot that starts another program sets it to true again, and
    // that must not be overwritten.
    m_playing = false;
    emit program_finished();
}

void StageSession::_startPending() {
    // The new loop opens the port only once every retired one has closed it.
    for (const auto &loop : m_loops) {
        if (loop->started)
            return;
    }
    if (Loop *loop = _find(m_current))
        _run(*loop);
}

void StageSession::_run(Loop &loop) {
    loop.started = true;
    ControlThread *thread = loop.thread.get();
    std::shared_ptr<Mailbox> box = m_mailbox;
    {
        std::lock_guard lock(box->mutex);
        // Counted before the pool gets the run, so the destructor also waits for a run that no
        // pool thread has picked up yet.
        ++box->active;
    }
    // The raw thread pointer stays valid because a started loop is removed only in _returned() or
    // after the destructor's wait. The box is held by shared ownership, so its mutex outlives the
    // session while this function still has to unlock it.
    m_pool->start([thread, box] {
        thread->run();
        std::lock_guard lock(box->mutex);
        if (StageSession *session = box->session) {
            // Queued, because m_loops is touched only on the session's thread. Posting under the
            // lock keeps the destructor from finishing between the check and the post.
            QMetaObject::invokeMethod(
                session, [session, thread] { session->_returned(thread); }, Qt::QueuedConnection);
        }
        --box->active;
        box->idle.notify_all();
    });
}

void StageSession::_returned(ControlThread *thread) {
    if (m_current == thread) {
        // Ended without `finished`: paused, or the port never opened.
        m_current = nullptr;
        _endProgram();
    }
    std::erase_if(m_loops, [thread](const std::unique_ptr<Loop> &loop) {
        if (loop->thread.get() != thread)
            return false;
        // May be called while one of the relay's own deliveries is still on the stack.
        loop->relay->deleteLater();
        return true;
    });
    _startPending();
}

// Without a loop the value is dropped silently; a loop still waiting to start is given it too.
void StageSession::queueSetting(Setting setting, double value) {
    if (m_current)
        m_current->queueSetting(setting, value);
}

bool StageSession::isEnabled() {
    if (!m_current || isStartPending())
        return false;
    return m_current->isEnabled();
}

void StageSession::setFan(double percent) {
    if (!m_current)
        return;
    // The queued function holds its own reference to the device, since it runs after this call may
    // have returned.
    const std::shared_ptr<PeltierStage> device = m_current->device();
    m_current->queueFunction([device, percent](const QVariantList &) {
        device->fan_percent(percent);
        return QVariant();
    });
}

std::optional<QVariant> StageSession::_ask(ControlThread::Function function) {
    // A loop waiting for a retired one has not opened the port: it could not answer yet.
    if (!m_current || isStartPending())
        return std::nullopt;
    // An invalid QVariant counts as no answer, so a function passed here must return a valid one
    // when it succeeds.
    const std::optional<QVariant> result = m_current->queueFunction(std::move(function), {}, true);
    if (!result || !result->isValid())
        return std::nullopt;
    return result;
}

bool StageSession::switchOff() {
    // Null without a loop, but then _ask() returns before the function could run.
    const std::shared_ptr<PeltierStage> device = m_current ? m_current->device() : nullptr;
    return _ask([device](const QVariantList &) {
               device->enable(false);
               return QVariant(true);
           })
        .has_value();
}

std::optional<StageSession::Identity> StageSession::readIdentity() {
    const std::shared_ptr<PeltierStage> device = m_current ? m_current->device() : nullptr;
    const std::optional<QVariant> values = _ask([device](const QVariantList &) {
        // A braced list is evaluated left to right, so the product is read before the serial
        // number; the indexes below rely on that order.
        return QVariant(QVariantList{device->device(), device->serial_no()});
    });
    if (!values)
        return std::nullopt;
    const QVariantList list = values->toList();
    return Identity{list.value(0).toString(), list.value(1).toLongLong()};
}

std::optional<StageSession::Settings> StageSession::readSettings() {
    const std::shared_ptr<PeltierStage> device = m_current ? m_current->device() : nullptr;
    const std::optional<QVariant> values = _ask([device](const QVariantList &) {
        // One queued function makes all the reads, so no other request comes between them. The
        // order must match the indexes below and the fields of Settings.
        return QVariant(QVariantList{device->setpoint(), device->margin(), device->ramp_time(),
                                     device->fan_percent(), device->enable(), device->fault_status()});
    });
    if (!values)
        return std::nullopt;
    const QVariantList list = values->toList();
    return Settings{list.value(0).toDouble(), list.value(1).toDouble(), list.value(2).toDouble(),
                    list.value(3).toDouble(), list.value(4).toBool(),   list.value(5).toInt()};
}

void StageSession::pause() {
    if (m_current)
        m_current->setPause();
}

bool StageSession::playProgram(const std::vector<Setpoint> &program, double start_time) {
    if (!m_current)
        return false;
    m_current->playSetpoints(program, start_time);
    // Set before the signal, so slots already find isProgramPlaying() true. Replacing a playing
    // program sends program_started again with no program_finished in between.
    m_playing = true;
    emit program_started(SetpointProgram::fromSetpoints(program), 0.0);
    return true;
}

bool StageSession::playProgram(const SetpointProgram &program, double start_time,
                               const std::optional<ProgramPlayer::Resume> &resume) {
    if (!m_current)
        return false;
    m_current->playProgram(program, start_time, resume);
    m_playing = true;
    emit program_started(program, resume ? resume->position : 0.0);
    return true;
}

void StageSession::stopProgram() {
    // The end is announced below without waiting for the loop. A setpoints_finished that arrives
    // later finds m_playing false and sends no second program_finished.
    if (m_current)
        m_current->finishSetpoints();
    _endProgram();
}
