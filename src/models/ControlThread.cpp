#include "models/ControlThread.h"

#include "Foundation/ErrorKinds.h"
#include "Foundation/NumberText.h"
#include "models/hardware_models/InvalidResponseError.h"
#include "models/hardware_models/PeltierStage.h"
#include "models/hardware_models/SerialPortError.h"
#include "util/LoggingFunctions.h"

#include <QLoggingCategory>
#include <QMutexLocker>
#include <QThread>

#include <chrono>

Q_LOGGING_CATEGORY(lcControlThread, "src.models.ControlThread")

namespace {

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
        default:
            return value.isValid() ? value.toString() : QStringLiteral("None");
    }
}

QVariantList pairList(const std::pair<double, double> &pair) {
    return {pair.first, pair.second};
}

}  // namespace

// One-shot release of a caller blocked in queueFunction.
struct ControlThread::Waiter {
    std::mutex mutex;
    std::condition_variable condition;
    bool released = false;
    std::optional<QVariant> result;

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
        condition.wait(lock, [this] { return released; });
        return result;
    }
};

ControlThread::ControlThread(std::shared_ptr<PeltierStage> device)
    : m_signals(std::make_unique<ControlSignals>()), m_device(std::move(device)) {
    setAutoDelete(false);
    log_initialisation(
        lcControlThread(), QStringLiteral("ControlThread"),
        {{QStringLiteral("device"), m_device ? m_device->toString() : QStringLiteral("None")}});
}

ControlThread::~ControlThread() {
    std::unique_lock lock(m_runMutex);
    // Deleted from the loop's own thread (a direct receiver of its last signal): nothing to wait for.
    if (m_running && m_runThread != std::this_thread::get_id()) {
        m_stop = true;
        m_runDone.wait(lock, [this] { return !m_running; });
    }
}

double ControlThread::wallClockSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void ControlThread::run() {
    {
        std::lock_guard lock(m_runMutex);
        m_running = true;
        m_runThread = std::this_thread::get_id();
    }
    runLoop();
    // Last touch of this object on the loop's thread: a destructor waiting on it may now go on.
    std::lock_guard lock(m_runMutex);
    m_running = false;
    m_runDone.notify_all();
}

void ControlThread::runLoop() {
    log_function_start(lcControlThread(), QStringLiteral("run"));
    if (!m_device) {
        endQueue();
        return;
    }

    try {
        m_device->connect();
    } catch (...) {
        endQueue();
        emitFailure();
        return;
    }

    bool started = false;
    try {
        const double setpoint = m_device->setpoint();
        emit m_signals->setpoint(setpoint);
        const double margin = m_device->margin();
        emit m_signals->margin(margin);
        const double rampTime = m_device->ramp_time();
        emit m_signals->ramp_time(rampTime);
        const bool enabled = m_device->enable();
        emit m_signals->enabled(enabled);
        started = true;
    } catch (...) {
        emitFailure();
    }

    while (started && !m_stop) {
        if (m_pause) {
            m_device->close();
            endQueue();
            emit m_signals->paused();
            return;
        }
        try {
            pass();
        } catch (...) {
            emitFailure();
            m_stop = true;
            break;
        }
        if (queueEmpty() && scheduleEmpty())
            QThread::msleep(10);
    }

    m_device->close();
    endQueue();
    emit m_signals->finished();
}

void ControlThread::pass() {
    if (!queueEmpty())
        _runNextFunction();

    const PeltierStage::Report report = m_device->report();
    emit m_signals->temperature(report.temperature);
    emit m_signals->fan_speed(report.fan_speed);
    emit m_signals->status(report.status);
    emit m_signals->fault(report.fault);

    bool playing = false;
    bool remaining = false;
    {
        QMutexLocker lock(&m_scheduleMutex);
        playing = m_playStartTime.has_value();
        remaining = !m_scheduledSetpoints.empty();
    }
    if (playing) {
        if (remaining)
            iterateSetpoints();
        else
            finishExhaustedProgram();
    }
}

void ControlThread::emitFailure() {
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

void ControlThread::endQueue() {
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

bool ControlThread::queueEmpty() const {
    QMutexLocker lock(&m_queueMutex);
    return m_functionQueue.empty();
}

bool ControlThread::scheduleEmpty() const {
    QMutexLocker lock(&m_scheduleMutex);
    return m_scheduledSetpoints.empty();
}

std::optional<QVariant> ControlThread::queueFunction(Function function, const QVariantList &arguments,
                                                     bool wait) {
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

void ControlThread::_runNextFunction() {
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
    try {
        const QVariant result = request.function(request.arguments);
        request.waiter->release(result.isValid() ? std::optional<QVariant>(result) : std::nullopt);
    } catch (...) {
        request.waiter->release(std::nullopt);
        throw;
    }
}

void ControlThread::_setDeviceAttribute(const QString &attribute, const QVariant &value) {
    log_function_start(
        lcControlThread(), QStringLiteral("_setDeviceAttribute"),
        {{QStringLiteral("attribute"), attribute}, {QStringLiteral("value"), valueText(value)}});
    if (!m_device)
        return;
    PeltierStage &stage = *m_device;
    if (attribute == QLatin1String("enable"))
        stage.enable(value.toBool());
    else if (attribute == QLatin1String("setpoint"))
        stage.setpoint(value.toDouble());
    else if (attribute == QLatin1String("margin"))
        stage.margin(value.toDouble());
    else if (attribute == QLatin1String("ramp_time"))
        stage.ramp_time(value.toDouble());
    else if (attribute == QLatin1String("fan_percent"))
        stage.fan_percent(value.toDouble());
    else if (attribute == QLatin1String("fan_start"))
        stage.fan_start(value.toDouble());
    else if (attribute == QLatin1String("sweep_enable"))
        stage.sweep_enable(value.toBool());
    else if (attribute == QLatin1String("factory"))
        stage.factory(value.toBool());
    else if (attribute == QLatin1String("serial_no"))
        stage.serial_no(value.toString());
    else if (attribute == QLatin1String("sweep_parameters") && value.toList().size() == 2)
        stage.sweep_parameters(value.toList().at(0).toDouble(), value.toList().at(1).toDouble());
    else
        throw InvalidArgumentError(
            QStringLiteral("PeltierStage has no writable attribute '%1'").arg(attribute));
}

std::optional<QVariant> ControlThread::_getDeviceAttribute(const QString &attribute) {
    log_function_start(lcControlThread(), QStringLiteral("_getDeviceAttribute"),
                       {{QStringLiteral("attribute"), attribute}});
    if (!m_device)
        return std::nullopt;
    PeltierStage &stage = *m_device;
    if (attribute == QLatin1String("report")) {
        const PeltierStage::Report r = stage.report();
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
    throw InvalidArgumentError(QStringLiteral("PeltierStage has no readable attribute '%1'").arg(attribute));
}

void ControlThread::setEnable(bool enable) {
    log_function_start(lcControlThread(), QStringLiteral("setEnable"),
                       {{QStringLiteral("enable"), valueText(enable)}});
    queueFunction(
        [this](const QVariantList &args) {
            _setDeviceAttribute(QStringLiteral("enable"), args.at(0));
            return QVariant();
        },
        {enable});
}

void ControlThread::setSetpoint(double setpoint) {
    log_function_start(lcControlThread(), QStringLiteral("setSetpoint"),
                       {{QStringLiteral("setpoint"), valueText(setpoint)}});
    queueFunction(
        [this](const QVariantList &args) {
            _setDeviceAttribute(QStringLiteral("setpoint"), args.at(0));
            return QVariant();
        },
        {setpoint});
}

void ControlThread::setMargin(double margin) {
    log_function_start(lcControlThread(), QStringLiteral("setMargin"),
                       {{QStringLiteral("margin"), valueText(margin)}});
    queueFunction(
        [this](const QVariantList &args) {
            _setDeviceAttribute(QStringLiteral("margin"), args.at(0));
            return QVariant();
        },
        {margin});
}

void ControlThread::setRampTime(double ramp_time) {
    log_function_start(lcControlThread(), QStringLiteral("setRampTime"),
                       {{QStringLiteral("ramp_time"), valueText(ramp_time)}});
    queueFunction(
        [this](const QVariantList &args) {
            _setDeviceAttribute(QStringLiteral("ramp_time"), args.at(0));
            return QVariant();
        },
        {ramp_time});
}

bool ControlThread::isEnabled() {
    log_function_start(lcControlThread(), QStringLiteral("isEnabled"));
    const std::optional<QVariant> result = queueFunction(
        [this](const QVariantList &) {
            return _getDeviceAttribute(QStringLiteral("enable")).value_or(QVariant());
        },
        {}, true);
    return result.has_value() && result->toBool();
}

void ControlThread::playSetpoints(const std::vector<Setpoint> &setpoints, double start_time) {
    QMutexLocker lock(&m_scheduleMutex);
    m_scheduledSetpoints.assign(setpoints.begin(), setpoints.end());
    m_playStartTime = start_time;
}

void ControlThread::iterateSetpoints() {
    std::optional<double> taken;
    {
        // Test, compare and remove under one lock, so a stop cannot empty the list in between.
        QMutexLocker lock(&m_scheduleMutex);
        if (!m_playStartTime || m_scheduledSetpoints.empty())
            return;
        const double elapsed = wallClockSeconds() - *m_playStartTime;
        if (elapsed >= m_scheduledSetpoints.front().first) {
            taken = m_scheduledSetpoints.front().second;
            m_scheduledSetpoints.pop_front();
        }
    }
    if (!taken)
        return;
    setSetpoint(*taken);
    emit m_signals->setpoint(*taken);
}

void ControlThread::finishSetpoints() {
    {
        QMutexLocker lock(&m_scheduleMutex);
        m_scheduledSetpoints.clear();
        m_playStartTime.reset();
    }
    emit m_signals->setpoints_finished();
}

void ControlThread::finishExhaustedProgram() {
    {
        // A program handed over since the pass looked must not be cut short.
        QMutexLocker lock(&m_scheduleMutex);
        if (!m_playStartTime || !m_scheduledSetpoints.empty())
            return;
        m_playStartTime.reset();
    }
    emit m_signals->setpoints_finished();
}

void ControlThread::setPause() {
    log_function_start(lcControlThread(), QStringLiteral("setPause"));
    m_pause = true;
}

void ControlThread::setStop() {
    log_function_start(lcControlThread(), QStringLiteral("setStop"));
    m_stop = true;
    QMutexLocker lock(&m_scheduleMutex);
    m_scheduledSetpoints.clear();
}

std::vector<ControlThread::Setpoint> ControlThread::scheduledSetpoints() const {
    QMutexLocker lock(&m_scheduleMutex);
    return {m_scheduledSetpoints.begin(), m_scheduledSetpoints.end()};
}

std::optional<double> ControlThread::playStartTime() const {
    QMutexLocker lock(&m_scheduleMutex);
    return m_playStartTime;
}
