/*
 * Carries one command from start to exit code: it picks a port, runs a stage session on it, prints
 * results to standard output and messages to standard error. The run moves one way through the
 * phases Idle, Running, Stopping, Saving and Done, and most handlers check the phase before
 * acting. Endings go through _finish, which stops the session; the loop's finished signal then
 * leads to _afterLoop, which saves the recording or keeps its journal, and _end emits the code.
 * Session signals store the latest readings in members, which the print methods read.
 */
#include "StageRunner.h"

#include "Foundation/ErrorKinds.h"
#include "HalvexDeviceFinder/HalvexDeviceMap.h"
#include "HalvexDeviceFinder/device_search.h"
#include "HalvexFileFunctions/file_output.h"
#include "StageSim/SimulatedStagePort.h"
#include "models/ControlServer.h"
#include "models/Recording.h"
#include "models/RecordingFeed.h"
#include "models/RecordingJournalStore.h"
#include "models/SetpointProgramFile.h"
#include "models/StageSession.h"
#include "models/hardware_models/PeltierStage.h"
#include "models/hardware_models/SerialPortError.h"
#include "software_metadata.h"
#include "util/Defaults.h"
#include "util/LoggingFunctions.h"
#include "util/SteadyWallClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>

Q_LOGGING_CATEGORY(lcStageRunner, "src.tools.StageRunner")

namespace {

// A code without a text is shown by its number, so 7 gives "status 7" rather than nothing.
QString statusText(int status) {
    switch (status) {
        case 0:
            return QStringLiteral("disabled");
        case 1:
            return QStringLiteral("temperature reached");
        case 2:
            return QStringLiteral("heating");
        case 3:
            return QStringLiteral("cooling");
        default:
            return QStringLiteral("status %1").arg(status);
    }
}

// Zero is answered before the table is asked; a fault without an entry in the table is shown by
// its number.
QString faultText(int fault) {
    if (fault == 0)
        return QStringLiteral("none");
    return Defaults::FAULT_MESSAGES.value(fault, QStringLiteral("Fault %1!").arg(fault));
}

// The text counterpart of jsonNumber: NaN and infinity print as a dash, and number(21.456, 2)
// gives "21.46".
QString number(double value, int decimals) {
    return std::isfinite(value) ? QString::number(value, 'f', decimals) : QStringLiteral("-");
}

// JSON has no NaN; a value not yet read is null.
QJsonValue jsonNumber(double value) {
    return std::isfinite(value) ? QJsonValue(value) : QJsonValue();
}

// What `set` compares: the stage may keep a value rounded to its own resolution.
struct Setting {
    // The key in the JSON output; the label is the wording for error messages.
    const char *name;
    const char *label;
    const char *unit;
    // The largest difference, in the setting's own unit, that still counts as taken; the bound
    // itself is included.
    double tolerance;
};

constexpr Setting kSetpoint{"setpoint", "setpoint", "°C", 0.01};
constexpr Setting kMargin{"margin", "margin", "°C", 0.01};
// Half a unit lets a value rounded to the nearest whole number pass: a fan asked for 33.4 % and
// held at 33 % differs by 0.4 and is accepted.
constexpr Setting kRampTime{"ramp_time", "ramp time", "ms", 0.5};
constexpr Setting kFan{"fan", "fan speed", "%", 0.5};

}  // namespace

StageRunner::StageRunner(RunCommandLine options, QObject *parent)
    : QObject(parent), m_options(std::move(options)) {
    // The loop and a data save at most.
    m_pool.setMaxThreadCount(2);
    // Ticks once a second, but only from the first reading, which starts the timer, until _finish
    // stops it.
    m_progressTimer.setInterval(1000);
    connect(&m_progressTimer, &QTimer::timeout, this, &StageRunner::_printProgress);
    // Reaching the requested duration is a clean end; a failure while the run stops can still
    // replace its code.
    connect(&m_deadline, &RunDeadline::reached, this, [this] {
        _message(QStringLiteral("Recording finished."));
        _finish(RunCommandLine::EXIT_DONE);
    });
}

// Deleted by hand although they are children of this object: QObject deletes children only in its
// own destructor, after the members, and so after m_pool, which they still use.
StageRunner::~StageRunner() {
    // The recording's save and journal go before the session, the session's loops and the store's
    // tasks before the pool.
    delete m_control;
    delete m_recording;
    delete m_session;
    delete m_store;
    m_pool.waitForDone();
}

// Each refusal goes through _finish, so the caller gets `done` with a code in these cases too. The
// simulator has to exist before any search for stages, so that its port can be among those found.
void StageRunner::start() {
    log_message(lcStageRunner(), QStringLiteral("Starting %1").arg(QCoreApplication::arguments().join(' ')));
    // A program that cannot play is refused before any port is opened.
    if (m_options.command == RunCommandLine::Command::Play && !_loadProgram())
        return _finish(RunCommandLine::EXIT_USAGE);
    if (m_options.simulate && !_startSimulator())
        return _finish(RunCommandLine::EXIT_NO_STAGE);
    if (m_options.command == RunCommandLine::Command::List)
        return _list();
    if (!_choosePort())
        return _finish(RunCommandLine::EXIT_NO_STAGE);
    _startSession();
}

// Leaves the program in m_program for _onStarted to play. ProgramPointError is caught ahead of
// Error because its message is shown whole, while the others are first passed through
// failure_reason.
bool StageRunner::_loadProgram() {
    const QString &path = m_options.program;
    try {
        m_program = SetpointProgramFile::loadProgram(path);
    } catch (const ProgramPointError &error) {
        log_traceback(lcStageRunner(), ErrorRecord::fromCurrentException());
        _error(QStringLiteral("Error loading setpoints from %1: %2").arg(path, error.message()));
        return false;
    } catch (const Error &error) {
        log_traceback(lcStageRunner(), ErrorRecord::fromCurrentException());
        _error(
            QStringLiteral("Error loading setpoints from %1: %2").arg(path, failure_reason(error.message())));
        return false;
    }
    // A file can load without an error and still hold nothing to play, or a program that cannot
    // run, so both are checked separately from the load.
    if (m_program.empty()) {
        _error(QStringLiteral("No setpoints to run."));
        return false;
    }
    if (const QString problem = m_program.problem(); !problem.isEmpty()) {
        _error(QStringLiteral("The program cannot run: %1").arg(problem));
        return false;
    }
    return true;
}

// The simulated port is kept in a member: _choosePort asks for its path and prefers it to the
// other stages found.
bool StageRunner::_startSimulator() {
    try {
        m_simulator = std::make_unique<SimulatedStagePort>(m_options.faults);
    } catch (const Error &error) {
        log_traceback(lcStageRunner(), ErrorRecord::fromCurrentException());
        _error(error.message());
        return false;
    }
    _message(QStringLiteral("Simulated stage on %1").arg(m_simulator->portPath()));
    return true;
}

// With --port the name is taken without a search, so m_details stays unset and the stage itself is
// asked for its identity later. Otherwise the search decides: the simulator's port first, then a
// single stage found. None or several end the run with a reason.
bool StageRunner::_choosePort() {
    if (!m_options.port.isEmpty()) {
        m_port = m_options.port;
        // A name that is not there was mistyped, not unplugged: say so before trying to open it.
        const QString device = m_port.contains(QLatin1Char('/')) ? m_port : QStringLiteral("/dev/") + m_port;
        // The /dev/ prefix serves this check only: ttyACM0 is looked up as /dev/ttyACM0, while
        // m_port keeps the name as given. A name with a slash is taken as a path.
        if (!QFileInfo::exists(device)) {
            _error(QStringLiteral("There is no port %1; \"quorvane-run list\" shows the stages found.")
                       .arg(m_port));
            return false;
        }
        return true;
    }
    const HalvexDeviceMap found = find_peltier_stages();
    for (const QString &reason : found.unopenedPorts())
        _error(reason);
    // Tested before the stages are counted, so a real stage plugged in beside the simulator does
    // not make the choice ambiguous.
    if (m_simulator && found.contains(m_simulator->portPath())) {
        m_port = m_simulator->portPath();
        m_details = found.value(m_port);
        return true;
    }
    if (found.size() == 1) {
        m_port = found.keys().constFirst();
        m_details = found.value(m_port);
        return true;
    }
    if (found.isEmpty())
        _error(QStringLiteral("No stage found."));
    else
        _error(QStringLiteral("%1 stages found; choose one with --port: %2")
                   .arg(found.size())
                   .arg(found.keys().join(QStringLiteral(", "))));
    return false;
}

// Ports that could not be opened are named on standard error but do not change the exit code: one
// stage found and one port refused still ends with 0. Only an empty result gives EXIT_NO_STAGE.
void StageRunner::_list() {
    const HalvexDeviceMap found = find_peltier_stages();
    for (const QString &reason : found.unopenedPorts())
        _error(reason);
    for (const HalvexDeviceDetails &details : found.values()) {
        // The firmware may be unknown: JSON then carries an empty string, the text line a dash.
        const QString firmware = details.firmware() ? details.firmware()->toString() : QString();
        if (m_options.json) {
            _json({{QStringLiteral("port"), details.address()},
                   {QStringLiteral("product"), details.product_id()},
                   {QStringLiteral("serial"), details.serial_no()},
                   {QStringLiteral("firmware"), firmware}});
        } else {
            _print(QStringLiteral("%1\t%2\tserial %3\tfirmware %4\n")
                       .arg(details.address(), details.product_id())
                       .arg(details.serial_no())
                       .arg(firmware.isEmpty() ? QStringLiteral("-") : firmware)
                       .toLocal8Bit());
        }
    }
    if (found.isEmpty()) {
        _error(QStringLiteral("No stage found."));
        return _finish(RunCommandLine::EXIT_NO_STAGE);
    }
    _finish(RunCommandLine::EXIT_DONE);
}

// Connects everything before the session starts on the last line, so no early signal is missed.
// The lambdas name this object as their context, so Qt runs them in its thread and the members
// they set need no lock.
void StageRunner::_startSession() {
    m_session = new StageSession(&m_pool, this);
    connect(m_session, &StageSession::setpoint, this, [this](double value) {
        m_setpoint = value;
        // Proof that a stage is on the port; _onFailure uses it to tell a lost connection from a
        // port where nothing ever answered.
        m_answered = true;
    });
    connect(m_session, &StageSession::margin, this, [this](double value) { m_margin = value; });
    connect(m_session, &StageSession::ramp_time, this, [this](double value) { m_rampTime = value; });
    connect(m_session, &StageSession::enabled, this, [this](bool value) {
        m_enabled = value;
        // The last of the start reads: the loop takes requests from here.
        if (!m_started) {
            // Set before the call, so later reports of the driver's state only update m_enabled
            // and _onStarted runs once.
            m_started = true;
            _onStarted();
        }
    });
    connect(m_session, &StageSession::temperature, this, [this](double value) { m_temperature = value; });
    connect(m_session, &StageSession::fan_speed, this, [this](int value) { m_fanSpeed = value; });
    connect(m_session, &StageSession::status, this, [this](int value) { m_status = value; });
    // The fault is the reading that triggers _onReport, so what is printed there is whatever the
    // handlers for the other readings have stored by then.
    connect(m_session, &StageSession::fault, this, [this](int value) {
        m_fault = value;
        _onReport();
    });
    connect(m_session, &StageSession::program_progress, this,
            [this](const ProgramPlayer::Progress &progress) { m_progress = progress; });
    connect(m_session, &StageSession::program_finished, this, &StageRunner::_onProgramFinished);
    connect(m_session, &StageSession::communication_error, this,
            [this](const ErrorRecord &record) { _onFailure(record, false); });
    connect(m_session, &StageSession::connection_error, this,
            [this](const ErrorRecord &record) { _onFailure(record, true); });
    connect(m_session, &StageSession::finished, this, &StageRunner::_onLoopFinished);

    const bool records = m_options.command == RunCommandLine::Command::Record ||
                         m_options.command == RunCommandLine::Command::Play;
    // Only record and play get a recording; _finish, _afterLoop and _printProgress test the
    // pointer before they use it.
    if (records) {
        // The window's journal folder, so the recording shows in its File > Recordings.
        m_store = new RecordingJournalStore(QString(), &m_pool, this);
        // The window's recording, fed as the window feeds it, every reading.
        m_recording = new Recording(&m_pool, this);
        m_recording->setJournalStore(m_store);
        new RecordingFeed(m_session, m_recording, m_recording);
        if (m_details)
            m_recording->setStage(m_details->product_id(), m_details->serial_no());
        // The duration counts from the first reading, not from the connection: with 60 s asked and
        // the first reading handled 2 s after the start, the run ends at about 62 s. Later calls
        // find a larger size and return at once.
        connect(m_recording, &Recording::readingsAdded, this, [this] {
            if (m_recording->size() != 1)
                return;
            _printProgress();
            m_progressTimer.start();
            if (m_options.duration)
                m_deadline.start(*m_options.duration);
        });
        connect(m_recording, &Recording::saved, this, &StageRunner::_saved);
        connect(m_recording, &Recording::backupStatusChanged, this, [this](const QString &reason) {
            if (!reason.isEmpty())
                _error(QStringLiteral("Recording is not being backed up: %1").arg(reason));
        });
    }
    if (m_options.command != RunCommandLine::Command::List) {
        m_control = new ControlServer(m_session, this);
        // An enable asked for through the control socket excuses the next fault report, just as
        // the runner's own enable does.
        connect(m_control, &ControlServer::enableRequested, this, [this] { m_skipNextFault = true; });
    }
    // Set before the session starts, because _onStarted and _onReport ignore what reaches them in
    // any other phase.
    m_phase = Phase::Running;
    log_message(lcStageRunner(), QStringLiteral("Starting control thread on %1").arg(m_port));
    m_session->start(std::make_shared<PeltierStage>(m_port));
}

// Runs once, when the start reads are in. Set and play queue their work here; record needs at most
// the stage's identity, as its readings arrive through the feed.
void StageRunner::_onStarted() {
    if (m_phase != Phase::Running)
        return;
    _message(QStringLiteral("Connected to %1").arg(m_port));
    if (m_control)
        _startControlServer();
    switch (m_options.command) {
        case RunCommandLine::Command::Set:
            _writeSettings();
            return;
        case RunCommandLine::Command::Record:
            if (!m_details)
                _readIdentity();
            return;
        case RunCommandLine::Command::Play: {
            if (!m_details)
                _readIdentity();
            // Nothing may be requested for a run that is already stopping, so the phase is tested
            // again after the identity read.
            if (m_phase != Phase::Running)
                return;
            // As the window's play button: the driver goes on, and plot and program share time zero.
            m_skipNextFault = true;
            m_session->setEnable(true);
            // Read once and handed to both the recording and the player; two clock reads would set
            // the program's zero slightly apart from the plot's.
            const double start = SteadyWallClock::now();
            m_recording->startProgramAt(start);
            // A program the session does not accept ends the run as a lost stage.
            if (!m_session->playProgram(m_program, start))
                return _finish(RunCommandLine::EXIT_LOST);
            _message(QStringLiteral("Playing %1").arg(m_options.program));
            return;
        }
        // Status needs no request: the next fault report makes _onReport print the values and end
        // the run.
        case RunCommandLine::Command::Status:
        case RunCommandLine::Command::List:
            return;
    }
}

// Names the stage in the journal when it was given by --port rather than found. Asked before the
// first reading is handled here, so the journal starts with it.
void StageRunner::_readIdentity() {
    // No answer is not an error here: the recording just goes on without the stage's name.
    if (const std::optional<StageSession::Identity> identity = m_session->readIdentity())
        m_recording->setStage(identity->product_id, identity->serial_no);
}

// The control socket is an extra, so each failure in here lets the run go on. The server is then
// deleted and the pointer set to null, because _finish and the destructor use the pointer later.
void StageRunner::_startControlServer() {
    ControlServer::Stage stage;
    stage.port = m_port;
    if (m_details) {
        stage.product_id = m_details->product_id();
        stage.serial_no = m_details->serial_no();
    } else if (const std::optional<StageSession::Identity> identity = m_session->readIdentity()) {
        stage.product_id = identity->product_id;
        stage.serial_no = identity->serial_no;
    } else {
        // Without an identity no socket is offered, and no message is printed about it.
        delete m_control;
        m_control = nullptr;
        return;
    }
    const QString folder = ControlServer::socketFolder();
    if (folder.isEmpty()) {
        _message(QStringLiteral("XDG_RUNTIME_DIR is not set; running without the control socket."));
        delete m_control;
        m_control = nullptr;
        return;
    }
    if (m_control->listen(folder, stage)) {
        _message(QStringLiteral("Control socket: %1").arg(m_control->socketPath()));
        return;
    }
    _error(
        QStringLiteral("No control socket: %1; the run goes on without it.").arg(m_control->errorString()));
    delete m_control;
    m_control = nullptr;
}

// Only the options given are written; the stage keeps its other values. The read-back is then
// handed to _checkSettings, which judges it and ends the run.
void StageRunner::_writeSettings() {
    // Requests run in the order queued, one a pass: the read-back comes after every write.
    if (m_options.setpoint)
        m_session->setSetpoint(*m_options.setpoint);
    if (m_options.margin)
        m_session->setMargin(*m_options.margin);
    if (m_options.ramp_time)
        m_session->setRampTime(*m_options.ramp_time);
    if (m_options.fan)
        m_session->setFan(*m_options.fan);
    if (m_options.enable) {
        if (*m_options.enable)
            m_skipNextFault = true;
        m_session->setEnable(*m_options.enable);
    }
    // Absent when the loop failed meanwhile: its error signal ends the run.
    if (const std::optional<StageSession::Settings> settings = m_session->readSettings()) {
        // Queued so that signals already waiting are handled first. If a failure is among them, it
        // ends the run, and _checkSettings finds another phase and stays silent.
        QMetaObject::invokeMethod(
            this, [this, held = *settings] { _checkSettings(held); }, Qt::QueuedConnection);
    }
}

// Compares what the stage holds with what was asked, and ends the run. The values are printed
// before the refusals and also when something was refused, so the output shows what the stage
// holds in either case.
void StageRunner::_checkSettings(const StageSession::Settings &held) {
    if (m_phase != Phase::Running)
        return;
    const double setpoint = held.setpoint;
    const double margin = held.margin;
    const double rampTime = held.ramp_time;
    const double fan = held.fan_percent;
    const bool enabled = held.enabled;
    const int fault = held.fault;
    m_setpoint = setpoint;
    m_margin = margin;
    m_rampTime = rampTime;
    m_enabled = enabled;
    m_fault = fault;

    QStringList refused;
    const auto check = [&refused](const Setting &setting, const std::optional<double> &asked, double held) {
        // Written as a negated <= so that a NaN read back, for which the comparison is false,
        // counts as refused. Asked 25 and held 25.004, the difference 0.004 is within 0.01 and
        // passes; held 25.02 is refused. A setting that was not asked for is skipped.
        if (asked && !(std::abs(*asked - held) <= setting.tolerance))
            refused << QStringLiteral("The stage did not take the %1: asked %2 %3, holds %4 %3.")
                           .arg(QLatin1String(setting.label), QString::number(*asked),
                                QString::fromUtf8(setting.unit), QString::number(held));
    };
    check(kSetpoint, m_options.setpoint, setpoint);
    check(kMargin, m_options.margin, margin);
    check(kRampTime, m_options.ramp_time, rampTime);
    check(kFan, m_options.fan, fan);
    if (m_options.enable && *m_options.enable != enabled)
        refused << (*m_options.enable ? QStringLiteral("The stage did not switch the driver on.")
                                      : QStringLiteral("The stage did not switch the driver off."));

    // JSON is printed even with --quiet, which drops only the text form. "held" speaks for the
    // requested settings alone; a fault shows in its own field and in the exit code.
    if (m_options.json) {
        _json({{QLatin1String(kSetpoint.name), setpoint},
               {QLatin1String(kMargin.name), margin},
               {QLatin1String(kRampTime.name), rampTime},
               {QLatin1String(kFan.name), fan},
               {QStringLiteral("enabled"), enabled},
               {QStringLiteral("fault"), fault},
               {QStringLiteral("held"), refused.isEmpty()}});
    } else if (!m_options.quiet) {
        _print(QStringLiteral(
                   "Setpoint: %1 °C\nMargin: %2 °C\nRamp time: %3 ms\nFan: %4 %\nDriver: %5\nFault: %6\n")
                   .arg(number(setpoint, 2), number(margin, 2), number(rampTime, 0), number(fan, 0),
                        enabled ? QStringLiteral("enabled") : QStringLiteral("disabled"), faultText(fault))
                   .toLocal8Bit());
    }
    for (const QString &text : refused)
        _error(text);
    // A latched fault fails `set` as it fails `status`, even when every value was taken.
    if (fault != 0)
        _error(QStringLiteral("The stage reported a fault: %1").arg(faultText(fault)));
    // A refused value and a fault share one exit code; the messages tell them apart.
    _finish(refused.isEmpty() && fault == 0 ? RunCommandLine::EXIT_DONE : RunCommandLine::EXIT_FAULT);
}

// Runs at each fault reading. A fault ends record and play here, and gives status its exit code;
// for set, _checkSettings judges the fault it read back itself.
void StageRunner::_onReport() {
    m_reported = true;
    if (m_phase != Phase::Running)
        return;
    // Exactly one report after an enable is excused, whatever it says: if two reports in a row
    // carry a fault, the first is ignored and the second ends the recording.
    if (m_skipNextFault) {
        m_skipNextFault = false;
    } else if (m_fault != 0 && (m_options.command == RunCommandLine::Command::Record ||
                                m_options.command == RunCommandLine::Command::Play)) {
        // Printed ahead of the message, so the last progress line shows the readings at the fault
        // and not those of up to a second before.
        _printProgress();
        _error(QStringLiteral("The stage reported a fault: %1").arg(faultText(m_fault)));
        return _finish(RunCommandLine::EXIT_FAULT);
    }
    if (m_options.command == RunCommandLine::Command::Status) {
        _printStatus();
        _finish(m_fault != 0 ? RunCommandLine::EXIT_FAULT : RunCommandLine::EXIT_DONE);
    }
}

void StageRunner::_onProgramFinished() {
    if (m_phase != Phase::Running || m_options.command != RunCommandLine::Command::Play)
        return;
    // A program also ends with a failed loop, whose error signal follows and says how the run ended.
    if (!m_session->isRunning())
        return;
    _printProgress();
    _message(QStringLiteral("Program finished."));
    _finish(RunCommandLine::EXIT_DONE);
}

// Starts from the general text and EXIT_LOST, then narrows both when the port never answered or
// never opened. A failure while stopping still reaches _finish, where it can replace a clean code;
// once saving has begun it is only logged.
void StageRunner::_onFailure(const ErrorRecord &record, bool connection) {
    log_traceback(lcStageRunner(), record);
    if (m_phase == Phase::Saving || m_phase == Phase::Done)
        return;
    int code = RunCommandLine::EXIT_LOST;
    QString text = connection ? QStringLiteral("Connection to device lost.")
                              : QStringLiteral("Communication error with device.");
    // A port on which nothing ever answered holds no stage; nothing was lost.
    if (connection && !m_answered) {
        code = RunCommandLine::EXIT_NO_STAGE;
        text = QStringLiteral("No stage answers on %1.").arg(m_port);
    }
    // A port that never opened was not lost: the reason says what to do about it.
    if (connection && record.is<SerialPortError>()) {
        // Rethrown to get the typed error back and ask it for openFailure; the empty catch-all
        // keeps any other exception from leaving this slot.
        try {
            record.rethrow();
        } catch (const SerialPortError &error) {
            if (error.openFailure()) {
                code = RunCommandLine::EXIT_NO_STAGE;
                text = error.message();
                // Tells _finish that there is no loop end to wait for, and _disableAfterLoop not
                // to try a port that could not be opened.
                m_neverOpened = true;
            }
        } catch (...) {
        }
    }
    _error(text);
    // The underlying message adds detail to the general text; for a port that never opened, the
    // error's own message is already the text.
    if (!m_neverOpened && !m_options.quiet)
        _error(record.message());
    _finish(code);
}

// While stopping, this resumes the ending that _finish left waiting. While running, the loop ended
// without a reported failure, which counts as a lost stage. m_loopFinished is set first because
// _finish reads it to decide whether there is still something to wait for.
void StageRunner::_onLoopFinished() {
    log_message(lcStageRunner(), QStringLiteral("Control thread stopped"));
    m_loopFinished = true;
    if (m_phase == Phase::Stopping)
        _afterLoop();
    else if (m_phase == Phase::Running)
        _finish(RunCommandLine::EXIT_LOST);
}

// Idle is accepted too, for a signal that arrives before the session starts. A further signal
// while the run stops or saves is only logged, so it does not cut the save short.
void StageRunner::interrupt(int signalNumber) {
    log_message(lcStageRunner(), QStringLiteral("Received signal %1, stopping").arg(signalNumber));
    if (m_phase != Phase::Idle && m_phase != Phase::Running)
        return;
    const QString name = signalNumber == SIGHUP    ? QStringLiteral("SIGHUP")
                         : signalNumber == SIGTERM ? QStringLiteral("SIGTERM")
                         : signalNumber == SIGINT  ? QStringLiteral("SIGINT")
                                                   : QStringLiteral("signal %1").arg(signalNumber);
    _message(QStringLiteral("Interrupted by %1; stopping.").arg(name));
    _finish(RunCommandLine::EXIT_INTERRUPTED);
}

// Notes the exit code and, on the first call only, shuts the run down; later calls can at most
// change the code. With no loop left it goes straight on to _afterLoop. With a loop that failed
// but is still closing, or one just told to stop, it returns and the finished signal carries on.
void StageRunner::_finish(int code) {
    // The first reason to end wins, except that a clean end gives way to a failure that follows
    // it (the stage stalls while the run stops).
    if (!m_exitSet || (m_exit == RunCommandLine::EXIT_DONE && code != RunCommandLine::EXIT_DONE)) {
        // For example, 0 followed by 5 gives 5, while 130 followed by 5 stays 130 and 4 followed
        // by 0 stays 4.
        m_exit = code;
        m_exitSet = true;
    }
    if (m_phase != Phase::Idle && m_phase != Phase::Running)
        return;
    m_progressTimer.stop();
    m_deadline.stop();
    // Scripts may no longer change a run that stops.
    if (m_control)
        m_control->close();
    if (m_recording)
        m_recording->stop();
    // Set before the session is touched: a finished signal handled from here on has to find
    // Stopping, or _onLoopFinished would not continue in _afterLoop.
    m_phase = Phase::Stopping;
    if (!m_session || (!m_session->isRunning() && (m_loopFinished || m_neverOpened)))
        return _afterLoop();
    // Failed, still closing its port: its `finished` continues in _afterLoop.
    if (!m_session->isRunning())
        return;
    // The stage keeps its last setpoint; the program's clock just stops.
    if (m_session->isProgramPlaying())
        m_session->stopProgram();
    if (m_options.disable_at_end) {
        // Waited for: a write still queued when the loop stops would be dropped.
        if (m_session->switchOff()) {
            // Spares _disableAfterLoop a second exchange with the stage.
            m_driverOff = true;
            _message(QStringLiteral("Driver switched off."));
        }
    }
    // Its `finished` continues in _afterLoop, also when the loop failed meanwhile.
    if (m_session->isRunning())
        m_session->stop();
    else if (m_loopFinished)
        _afterLoop();
}

// May be called both from _finish and from _onLoopFinished; the phase check lets only the first
// call through.
void StageRunner::_afterLoop() {
    if (m_phase != Phase::Stopping)
        return;
    // Comes before the save, so the driver does not stay on while a long recording is written.
    _disableAfterLoop();
    // From here on _onFailure only logs, so a late stage error no longer affects the exit code.
    m_phase = Phase::Saving;
    if (m_recording && m_recording->hasData()) {
        // A save that has begun continues in _saved, which ends the run. Without --out, or when
        // the save does not start, the journal is what remains of the recording, and the run ends
        // below.
        if (!m_options.out.isEmpty() && m_recording->save(_dataPath()))
            return;
        // Path and failure are taken before the journal is closed, so they describe it as the run
        // left it.
        const QString journal = m_recording->journalPath();
        const QString failure = m_recording->journalFailure();
        m_recording->closeJournal();
        if (_journalHoldsEverything(journal, failure))
            _message(QStringLiteral("%1 readings kept in %2 (File > Recordings in the window).")
                         .arg(m_recording->size())
                         .arg(journal));
        else
            _setExit(RunCommandLine::EXIT_SAVE_FAILED);
    }
    _end();
}

// A second try, on a fresh PeltierStage, for when the session could not switch the driver off. It
// is skipped when the driver is already off or the port never opened. A failure is printed but
// leaves the exit code as it was.
void StageRunner::_disableAfterLoop() {
    if (!m_options.disable_at_end || m_driverOff || m_neverOpened || m_port.isEmpty() || !m_session)
        return;
    // The loop has closed the port; a new exchange starts on a cleared line.
    PeltierStage stage(m_port);
    try {
        stage.scoped([](PeltierStage &device) { device.enable(false); });
        m_driverOff = true;
        _message(QStringLiteral("Driver switched off."));
    } catch (const Error &error) {
        log_traceback(lcStageRunner(), ErrorRecord::fromCurrentException());
        _error(QStringLiteral("Could not switch the driver off: %1").arg(error.message()));
    }
}

// True means the journal is on disk and had no failure. Otherwise the reason is printed here, as a
// partial journal or as lost readings, and the caller only has to set the exit code.
bool StageRunner::_journalHoldsEverything(const QString &journal, const QString &failure) {
    if (failure.isEmpty() && !journal.isEmpty() && QFileInfo::exists(journal))
        return true;
    // QFileInfo reports size 0 for a missing file, so a journal that is gone counts as lost, like
    // an empty one.
    if (!journal.isEmpty() && QFileInfo(journal).size() > 0)
        _error(QStringLiteral("The journal %1 stopped early (%2): it does not hold every reading.")
                   .arg(journal, failure.isEmpty() ? QStringLiteral("it is gone") : failure));
    else
        _error(QStringLiteral("The %1 readings are lost: the journal could not be written (%2).")
                   .arg(m_recording->size())
                   .arg(failure.isEmpty() ? QStringLiteral("no journal") : failure));
    return false;
}

// For failures after the loop. Unlike in _finish, an interruption gives way as well: 130 becomes
// 1, while a stage failure such as 5 stays, being the earlier cause.
void StageRunner::_setExit(int code) {
    if (m_exit == RunCommandLine::EXIT_DONE || m_exit == RunCommandLine::EXIT_INTERRUPTED)
        m_exit = code;
}

// Ends the run whichever way the save went. The journal is closed in each case, and when the data
// file was not written it becomes the fallback that the messages point to.
void StageRunner::_saved(RecordingExport::Outcome outcome, const ErrorRecord &failure, const QString &path) {
    const QString journal = m_recording->journalPath();
    const QString journalFailure = m_recording->journalFailure();
    m_recording->closeJournal();
    if (outcome == RecordingExport::Outcome::Saved && m_options.data_to_stdout) {
        _copyToStdout(path);
    } else if (outcome == RecordingExport::Outcome::Saved) {
        _message(QStringLiteral("Data saved to %1").arg(path));
    } else {
        // Only a failed save has an error to log; a cancelled one is just named. Both then rely on
        // the journal and count as a failed save.
        if (outcome == RecordingExport::Outcome::Failed) {
            log_traceback(lcStageRunner(), failure);
            _error(
                QStringLiteral("Error saving data to %1: %2").arg(path, failure_reason(failure.message())));
        } else {
            _error(QStringLiteral("Saving data to %1 cancelled.").arg(path));
        }
        if (_journalHoldsEverything(journal, journalFailure))
            _error(
                QStringLiteral("The recording stays in %1 (File > Recordings in the window).").arg(journal));
        _setExit(RunCommandLine::EXIT_SAVE_FAILED);
    }
    _end();
}

// For standard output this names a temporary file. The process id in the name keeps two runs at
// the same time from writing to the same file.
QString StageRunner::_dataPath() const {
    if (!m_options.data_to_stdout)
        return m_options.out;
    // Written whole first, like any data file, and only then copied out: a failed save never sends
    // half a file down the pipe.
    const QString path = QDir::temp().filePath(QStringLiteral("%1 run %2.csv")
                                                   .arg(software_metadata::PRODUCT_NAME)
                                                   .arg(QCoreApplication::applicationPid()));
    // Clears a file left under this name by an earlier process that had the same id.
    QFile::remove(path);
    return path;
}

// Copies in chunks of 1 << 20 = 1048576 bytes, so a long recording is never held in memory whole;
// a file of 2.5 MiB takes three reads. The temporary file is deleted only after everything was
// written and flushed.
void StageRunner::_copyToStdout(const QString &path) {
    QFile file(path);
    QString problem;
    if (!file.open(QIODevice::ReadOnly)) {
        problem = file.errorString();
    } else {
        while (problem.isEmpty() && !file.atEnd()) {
            const QByteArray chunk = file.read(1 << 20);
            // An empty chunk alone proves nothing; only the file's error state tells a failed
            // read.
            if (chunk.isEmpty() && file.error() != QFileDevice::NoError)
                problem = file.errorString();
            // Cleared first because a short write need not set errno: an old value would name the
            // wrong cause, and a zero is replaced by EIO.
            errno = 0;
            if (problem.isEmpty() && std::fwrite(chunk.constData(), 1, std::size_t(chunk.size()), stdout) !=
                                         std::size_t(chunk.size()))
                problem = QString::fromLocal8Bit(std::strerror(errno != 0 ? errno : EIO));
        }
        errno = 0;
        // Buffered output may fail only when it is flushed, so without this check the file could
        // be deleted before its data had got out.
        if (problem.isEmpty() && std::fflush(stdout) != 0)
            problem = QString::fromLocal8Bit(std::strerror(errno != 0 ? errno : EIO));
        file.close();
    }
    if (problem.isEmpty()) {
        QFile::remove(path);
        _message(QStringLiteral("Data written to standard output."));
        return;
    }
    // The data file stands in for the one standard output should have been.
    _error(QStringLiteral("Cannot write the data to standard output: %1. They are kept in %2.")
               .arg(problem, path));
    _setExit(RunCommandLine::EXIT_SAVE_FAILED);
}

// Every ending arrives here last; the phase check keeps `done` from being emitted twice.
void StageRunner::_end() {
    if (m_phase == Phase::Done)
        return;
    m_phase = Phase::Done;
    // Lost output spoils only a clean run: 0 becomes 1, while any other code already names a more
    // important cause.
    if (m_outputFailed && m_exit == RunCommandLine::EXIT_DONE)
        m_exit = RunCommandLine::EXIT_SAVE_FAILED;
    log_message(lcStageRunner(), QStringLiteral("Finished with exit code %1").arg(m_exit));
    // Queued: the caller may not be running its event loop yet.
    QMetaObject::invokeMethod(
        this, [this] { emit done(m_exit); }, Qt::QueuedConnection);
}

// Prints what the session's signals have stored so far. As in _checkSettings, --quiet drops the
// text form but not the JSON.
void StageRunner::_printStatus() {
    if (m_options.json) {
        _json({{QStringLiteral("port"), m_port},
               {QStringLiteral("temperature"), jsonNumber(m_temperature)},
               {QStringLiteral("setpoint"), jsonNumber(m_setpoint)},
               {QStringLiteral("margin"), jsonNumber(m_margin)},
               {QStringLiteral("ramp_time"), jsonNumber(m_rampTime)},
               {QStringLiteral("fan_rpm"), m_fanSpeed},
               {QStringLiteral("enabled"), m_enabled},
               {QStringLiteral("status"), m_status},
               {QStringLiteral("fault"), m_fault}});
        return;
    }
    if (m_options.quiet)
        return;
    // The status is worth showing only while the driver is on.
    const QString driver =
        m_enabled ? QStringLiteral("enabled, %1").arg(statusText(m_status)) : QStringLiteral("disabled");
    // The arg call with several strings fills the places in one pass, so a percent sign inside a
    // port name or fault text is not taken for a placeholder.
    _print(QStringLiteral("Port: %1\nTemperature: %2 °C\nSetpoint: %3 °C\nMargin: %4 °C\nRamp time: %5 ms\n"
                          "Fan: %6 rpm\nDriver: %7\nFault: %8\n")
               .arg(m_port, number(m_temperature, 2), number(m_setpoint, 2), number(m_margin, 2),
                    number(m_rampTime, 0), QString::number(m_fanSpeed), driver, faultText(m_fault))
               .toLocal8Bit());
}

// Called by the timer, and directly at the first reading and when a fault or the program's end
// stops the run. Here --quiet silences the JSON lines too, unlike in _printStatus.
void StageRunner::_printProgress() {
    // Standard output carries the data file.
    if (m_options.quiet || m_options.data_to_stdout || !m_recording || !m_recording->startTime())
        return;
    const double elapsed = SteadyWallClock::now() - *m_recording->startTime();
    // m_progress stays empty until the player has first reported, so the earliest lines of a
    // played program may lack the program part.
    const bool playing = m_options.command == RunCommandLine::Command::Play && m_progress;
    if (m_options.json) {
        QJsonObject line{{QStringLiteral("time"), elapsed},
                         {QStringLiteral("temperature"), jsonNumber(m_temperature)},
                         {QStringLiteral("setpoint"), jsonNumber(m_setpoint)},
                         {QStringLiteral("status"), m_status},
                         {QStringLiteral("fault"), m_fault},
                         {QStringLiteral("readings"), qint64(m_recording->size())}};
        if (playing) {
            line.insert(QStringLiteral("program"),
                        QJsonObject{{QStringLiteral("point"), m_progress->point},
                                    {QStringLiteral("points"), int(m_program.points.size())},
                                    {QStringLiteral("cycle"), m_progress->cycle},
                                    {QStringLiteral("cycles"), m_progress->cycles},
                                    {QStringLiteral("elapsed"), m_progress->elapsed},
                                    {QStringLiteral("remaining"), m_progress->remaining},
                                    {QStringLiteral("waiting"), m_progress->waiting},
                                    {QStringLiteral("finished"), m_progress->finished}});
        }
        _json(line);
        return;
    }
    QString text =
        QStringLiteral("%1 s  %2 °C  setpoint %3 °C  %4")
            .arg(number(elapsed, 0), number(m_temperature, 2), number(m_setpoint, 2), statusText(m_status));
    // The text counts points from one, while the JSON passes the player's index on unchanged:
    // index 0 of 5 points reads "point 1 of 5".
    if (playing)
        text += QStringLiteral("  point %1 of %2, %3 s left")
                    .arg(m_progress->point + 1)
                    .arg(m_program.points.size())
                    .arg(number(m_progress->remaining, 0));
    _print((text + QLatin1Char('\n')).toLocal8Bit());
}

// Goes to standard error, which keeps standard output clear for data; --quiet silences it there
// but not in the log.
void StageRunner::_message(const QString &text) const {
    log_message(lcStageRunner(), text);
    if (!m_options.quiet)
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

// Unlike _message, this is shown even with --quiet, so a failing run still says why.
void StageRunner::_error(const QString &text) const {
    log_message(lcStageRunner(), text);
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

// The compact form holds no line breaks, so a script can read one object per line.
void StageRunner::_json(const QJsonObject &object) {
    _print(QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
}

// Flushes each time, so a reader on a pipe gets every line as it is made. After the first failure
// m_outputStopped drops all further output, so the error is reported once and not every second.
void StageRunner::_print(const QByteArray &text) {
    if (m_outputStopped)
        return;
    errno = 0;
    if (std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout) == std::size_t(text.size()) &&
        std::fflush(stdout) == 0)
        return;
    // Saved at once, since the calls that follow may change errno.
    const int error = errno;
    m_outputStopped = true;
    const bool recording = m_options.command == RunCommandLine::Command::Record ||
                           m_options.command == RunCommandLine::Command::Play;
    // A reader that left does not spoil a recording: m_outputFailed stays unset and the run can
    // still end with 0. For list, status and set the output is the result, so there a closed pipe
    // counts as a failure like any other write error.
    if (error == EPIPE && recording) {
        // Whoever read the progress has gone; the recording is what matters.
        _error(QStringLiteral("Standard output was closed; no more progress lines, the run goes on."));
        return;
    }
    m_outputFailed = true;
    _error(
        QStringLiteral("Cannot write to standard output: %1%2")
            .arg(error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : QStringLiteral("write failed"),
                 recording ? QStringLiteral("; no more progress lines, the run goes on.")
                           : QStringLiteral(".")));
}
