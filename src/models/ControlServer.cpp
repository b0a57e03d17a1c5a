/*
 * Serves one stage to local programs over a socket that carries one JSON object per line. Bytes go
 * from _accept to _read, which cuts lines, to _handle, which parses them, and to _answer, which
 * picks the reply for _send. The session's signals keep the latest values in members, so `read`
 * answers from memory, while `set` writes through the session and reads the settings back. A
 * `wait` is answered later, by a temperature, its timer, or the end of the stage or the run. One
 * client at a time holds control; m_controller names it by its socket.
 */
#include "ControlServer.h"

#include "models/ControlRequests.h"
#include "models/SetpointProgram.h"
#include "models/StageSession.h"
#include "software_metadata.h"
#include "util/LoggingFunctions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcControlServer, "src.models.ControlServer")

namespace {

// JSON has no NaN; a value not yet read is null.
QJsonValue jsonNumber(double value) {
    return std::isfinite(value) ? QJsonValue(value) : QJsonValue();
}

// getpwuid returns storage that a later call may overwrite, so the name is copied out at once. A
// uid without an account entry is shown as its number.
QString userName(uint uid) {
    if (const passwd *entry = ::getpwuid(uid))
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(uid);
}

// The object is never empty, which matters to _handle: it takes an empty answer to mean that the
// reply comes later.
QJsonObject failure(const QString &text) {
    return {{QStringLiteral("error"), text}};
}

// One writable setting of `set`: its name in the protocol, its limits and how closely the stage
// keeps it (it may round to its own resolution).
struct SettingRule {
    // The key a `set` request uses; label and unit appear in the error texts.
    const char *name;
    const char *label;
    const char *unit;
    double minimum;
    double maximum;
    // The largest difference between the value asked and the value read back that still counts as
    // taken, in the setting's own unit.
    double tolerance;
};

// _set uses the addresses of these four objects as map keys, so a setting must be referred to by
// its one object and not by a copy.
constexpr SettingRule kSetpoint{
    "setpoint", "setpoint", "°C", SetpointProgram::MIN_TEMPERATURE, SetpointProgram::MAX_TEMPERATURE, 0.01};
constexpr SettingRule kMargin{"margin", "margin", "°C", 0.0, ControlRequests::MAX_MARGIN, 0.01};
constexpr SettingRule kRampTime{"ramp_time", "ramp time", "ms", 0.0, ControlRequests::MAX_RAMP_TIME, 0.5};
constexpr SettingRule kFan{"fan", "fan speed", "%", 0.0, ControlRequests::MAX_FAN, 0.5};

}  // namespace

// One connection, owned by m_clients under its socket. The socket itself is not owned here; _drop
// schedules its deletion.
struct ControlServer::Client {
    QLocalSocket *socket = nullptr;
    // Bytes received but not yet handled; between reads it holds the beginning of an unfinished
    // line.
    QByteArray buffer;
    // Stays -1 when the peer's credentials cannot be read; who() then says "unknown peer".
    qint64 pid = -1;
    uint uid = uint(-1);
    // Set while a `wait` is unanswered. It is also the test that keeps a client to one wait at a
    // time.
    std::optional<Wait> wait;
    // Closed for not reading its answers; its drop is queued, nothing more is sent.
    bool closing = false;

    QString who() const {
        return pid >= 0 ? QStringLiteral("pid %1, user %2").arg(pid).arg(userName(uid))
                        : QStringLiteral("unknown peer");
    }
};

ControlServer::ControlServer(StageSession *session, QObject *parent) : QObject(parent), m_session(session) {
    connect(m_session, &StageSession::temperature, this, [this](double value) {
        m_temperature = value;
        m_lastReading.start();
        _checkWaits();
    });
    // A new setpoint does not check the waits by itself; the next temperature is judged against
    // it.
    connect(m_session, &StageSession::setpoint, this, [this](double value) { m_setpoint = value; });
    connect(m_session, &StageSession::margin, this, [this](double value) { m_margin = value; });
    connect(m_session, &StageSession::ramp_time, this, [this](double value) { m_rampTime = value; });
    connect(m_session, &StageSession::fan_speed, this, [this](int value) { m_fanSpeed = value; });
    connect(m_session, &StageSession::status, this, [this](int value) { m_status = value; });
    connect(m_session, &StageSession::fault, this, [this](int value) { m_fault = value; });
    connect(m_session, &StageSession::enabled, this, [this](bool value) { m_enabled = value; });
    // Several of the three signals below may report the same ending. The first one answers and
    // clears the waits, so a later one finds nothing left to answer. Dropping a client from _send
    // is queued, so the map keeps its entries during this walk.
    const auto ended = [this] {
        for (auto &[socket, client] : m_clients) {
            if (client->wait)
                _endWait(*client, failure(QStringLiteral("The stage is no longer connected.")));
        }
    };
    connect(m_session, &StageSession::finished, this, ended);
    connect(m_session, &StageSession::communication_error, this, ended);
    connect(m_session, &StageSession::connection_error, this, ended);
}

ControlServer::~ControlServer() {
    close();
}

// Returns an empty string when XDG_RUNTIME_DIR is unset or empty, so the caller has to test for
// that before listening.
QString ControlServer::socketFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return {};
    return QDir(QString::fromLocal8Bit(runtime)).filePath(QStringLiteral("quorvane"));
}

// Makes the folder if needed and returns why it cannot be used, or an empty string when it can. A
// folder that already exists goes through the same checks as a new one.
QString ControlServer::folderProblem(const QString &folder) {
    const QByteArray path = QFile::encodeName(folder);
    // Makes the last folder of the path only; a missing parent is reported as an error. EEXIST is
    // no failure here, because the checks below decide about what is already there.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return QStringLiteral("cannot make the folder %1: %2")
            .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    // lstat: a link could lead anywhere, also into someone else's folder.
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0)
        return QStringLiteral("cannot read the folder %1: %2")
            .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("%1 is not a folder").arg(folder);
    // The owner can change the mode at any time, so a fitting mode on another user's folder would
    // prove nothing.
    if (info.st_uid != ::geteuid())
        return QStringLiteral("the folder %1 belongs to %2, not to %3")
            .arg(folder, userName(info.st_uid), userName(::geteuid()));
    // Any right for group or others refuses the folder: 0750 & 077 leaves 050 and is reported as
    // mode 750, while 0700 & 077 leaves 0.
    if ((info.st_mode & 077) != 0)
        return QStringLiteral("the folder %1 is open to others (mode %2; it must be 700)")
            .arg(folder)
            .arg(info.st_mode & 0777, 3, 8, QLatin1Char('0'));
    return {};
}

// Starts serving the given stage, ending any earlier serving first. On false the reason is in
// m_error and no server is left behind.
bool ControlServer::listen(const QString &folder, const Stage &stage) {
    close();
    m_error.clear();
    m_stage = stage;
    if (const QString problem = folderProblem(folder); !problem.isEmpty()) {
        m_error = problem;
        return false;
    }
    // The serial number names the socket file, so each stage has its own and the probe below
    // concerns this stage alone.
    const QString path = QDir(folder).filePath(QStringLiteral("%1.sock").arg(m_stage.serial_no));
    if (QFileInfo::exists(path)) {
        // A socket someone answers on belongs to a run that serves this stage; one nobody answers
        // on was left by a run that was killed.
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(1000)) {
            probe.abort();
            m_error = QStringLiteral("another program serves this stage on %1").arg(path);
            return false;
        }
        // Listening fails on a path that exists, so the leftover file has to go first; this is
        // reached only after the probe got no connection.
        QLocalServer::removeServer(path);
    }
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(MAX_CLIENTS);
    // The folder keeps others out until the socket is 0600.
    if (!m_server->listen(path)) {
        // The error text belongs to the server, so it is taken before the server is deleted.
        m_error = QStringLiteral("cannot listen on %1: %2").arg(path, m_server->errorString());
        delete m_server;
        m_server = nullptr;
        return false;
    }
    ::chmod(QFile::encodeName(path).constData(), 0600);
    // Kept for close(), which removes this file and names it in the log.
    m_path = path;
    connect(m_server, &QLocalServer::newConnection, this, &ControlServer::_accept);
    log_message(lcControlServer(), QStringLiteral("Control socket listening on %1").arg(path));
    return true;
}

// Answers open waits, drops the clients and then removes the server. The clients go first because
// their sockets are children of the server and would be deleted with it. Calling it while nothing
// is open does nothing, so listen() and the destructor call it without a test.
void ControlServer::close() {
    // _drop erases the entry from the map, so taking the first one each time ends the loop without
    // an iterator that could become invalid.
    while (!m_clients.empty()) {
        Client &client = *m_clients.begin()->second;
        // The answer has to be written before _drop, which flushes the socket and then aborts it.
        if (client.wait)
            _endWait(client, failure(QStringLiteral("The run is ending.")));
        _drop(client.socket, QStringLiteral("the socket closes"));
    }
    if (m_server) {
        m_server->close();
        delete m_server;
        m_server = nullptr;
        QFile::remove(m_path);
        log_message(lcControlServer(), QStringLiteral("Control socket %1 closed").arg(m_path));
    }
    m_path.clear();
}

bool ControlServer::isListening() const {
    return m_server && m_server->isListening();
}

void ControlServer::_accept() {
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (int(m_clients.size()) >= MAX_CLIENTS) {
            // A refused connection gets its answer but never enters m_clients, so its requests are
            // not read and it cannot take control.
            socket->write(
                QJsonDocument(
                    failure(QStringLiteral("Too many connections (%1); try again later.").arg(MAX_CLIENTS)))
                    .toJson(QJsonDocument::Compact) +
                '\n');
            socket->disconnectFromServer();
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // If the disconnection finished before the connect above, its signal has already
            // passed and would not delete the socket.
            if (socket->state() == QLocalSocket::UnconnectedState)
                socket->deleteLater();
            continue;
        }
        auto client = std::make_unique<Client>();
        client->socket = socket;
        // The kernel supplies these, not the client's own messages. They serve the log and the
        // text that names the holder of control; no request is allowed or refused by them.
        ucred credentials{};
        socklen_t size = sizeof credentials;
        if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) ==
            0) {
            client->pid = credentials.pid;
            client->uid = credentials.uid;
        }
        log_message(lcControlServer(), QStringLiteral("Control client connected: %1").arg(client->who()));
        // The entry must exist before a read is handled, since _read finds the client by its
        // socket. The log line above comes first because the pointer is moved away here.
        m_clients.emplace(socket, std::move(client));
        // The handlers capture the socket as a key, not the Client, which may be gone by the time
        // they run.
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { _read(socket); });
        connect(socket, &QLocalSocket::disconnected, this,
                [this, socket] { _drop(socket, QStringLiteral("disconnected")); });
        // Lines that arrived with the connection.
        if (socket->bytesAvailable() > 0)
            QMetaObject::invokeMethod(
                this, [this, socket] { _read(socket); }, Qt::QueuedConnection);
    }
}

// Returns null once the client has been dropped. The pointer is merely compared as a key, so a
// queued call may pass a socket that no longer exists.
ControlServer::Client *ControlServer::_find(QLocalSocket *socket) {
    const auto found = m_clients.find(socket);
    return found == m_clients.end() ? nullptr : found->second.get();
}

// Collects bytes and handles each complete line in the order received. A line may arrive in pieces
// or together with others.
void ControlServer::_read(QLocalSocket *socket) {
    // Each pass may drop the client; look it up again.
    while (Client *client = _find(socket)) {
        if (client->closing)
            return;
        // Reading at most MAX_LINE bytes a pass bounds the buffer: a pass leaves at most MAX_LINE
        // bytes behind or drops the client, so the next one holds at most twice that.
        const QByteArray chunk = socket->read(MAX_LINE);
        if (chunk.isEmpty())
            return;
        client->buffer += chunk;
        qsizetype end = 0;
        // The index of the newline is the length of the line, so a line of exactly MAX_LINE bytes
        // is still handled and one byte more is not.
        while ((end = client->buffer.indexOf('\n')) >= 0 && end <= MAX_LINE) {
            const QByteArray line = client->buffer.left(end);
            client->buffer.remove(0, end + 1);
            _handle(*client, line);
            client = _find(socket);
            if (!client)
                return;
        }
        // Here end is -1 or beyond MAX_LINE. An unfinished line of up to MAX_LINE bytes stays in
        // the buffer and waits for the rest.
        if (client->buffer.size() > MAX_LINE && (end < 0 || end > MAX_LINE)) {
            _send(*client, failure(QStringLiteral("Line longer than %1 bytes; closing.").arg(MAX_LINE)));
            _drop(socket, QStringLiteral("line too long"));
            return;
        }
    }
}

// Parses one line and sends its answer. Blank lines are skipped without one. Errors found before
// the request's name is known carry neither `request` nor `id`.
void ControlServer::_handle(Client &client, const QByteArray &line) {
    if (line.trimmed().isEmpty())
        return;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError)
        return _send(
            client,
            failure(QStringLiteral("Not JSON: %1 at byte %2.").arg(error.errorString()).arg(error.offset)));
    if (!document.isObject())
        return _send(client, failure(QStringLiteral("A request is a JSON object.")));
    const QJsonObject message = document.object();
    const QJsonValue request = message.value(QStringLiteral("request"));
    if (!request.isString())
        return _send(client, failure(QStringLiteral("A request names itself: {\"request\": NAME, ...}.")));
    QJsonObject answer = _answer(client, request.toString(), message);
    // A `wait` answers when it ends.
    if (answer.isEmpty())
        return;
    // Both fields are echoed so that the client can match answers to requests: the answer to a
    // `wait` may come after those to requests sent later. The id may be any JSON value and goes
    // back unchanged.
    answer.insert(QStringLiteral("request"), request);
    if (message.contains(QStringLiteral("id")))
        answer.insert(QStringLiteral("id"), message.value(QStringLiteral("id")));
    _send(client, answer);
}

// Picks the reply by the request's name. Only `set` needs control; `hello`, `read` and `wait` are
// open to every client.
QJsonObject ControlServer::_answer(Client &client, const QString &request, const QJsonObject &message) {
    // False while nobody holds control, since m_controller is then null and a client's socket is
    // not.
    const bool holds = m_controller == client.socket;
    if (request == QLatin1String("hello"))
        return _hello();
    if (request == QLatin1String("read"))
        return _state(client);
    if (request == QLatin1String("acquire")) {
        if (m_controller && !holds)
            return failure(QStringLiteral("Another client holds control (%1).").arg(_holder()));
        // The holder may acquire again; it gets the same answer, without a second log line.
        if (!holds)
            log_message(lcControlServer(), QStringLiteral("Control taken by %1").arg(client.who()));
        m_controller = client.socket;
        return {{QStringLiteral("control"), true}};
    }
    if (request == QLatin1String("release")) {
        if (!holds)
            return failure(QStringLiteral("This client does not hold control."));
        m_controller = nullptr;
        log_message(lcControlServer(), QStringLiteral("Control released by %1").arg(client.who()));
        return {{QStringLiteral("control"), false}};
    }
    if (request == QLatin1String("set")) {
        if (!holds)
            return failure(m_controller ? QStringLiteral("Another client holds control (%1).").arg(_holder())
                                        : QStringLiteral("Take control first: {\"request\": \"acquire\"}."));
        return _set(client, message);
    }
    if (request == QLatin1String("wait"))
        return _wait(client, message);
    return failure(QStringLiteral("Unknown request \"%1\"; the requests are hello, read, acquire, release, "
                                  "set and wait.")
                       .arg(request.left(100)));
}

QJsonObject ControlServer::_hello() const {
    return {{QStringLiteral("protocol"), PROTOCOL_VERSION},
            {QStringLiteral("software"), software_metadata::SOFTWARE_NAME},
            {QStringLiteral("version"), QLatin1String(software_metadata::VERSION_TEXT)},
            {QStringLiteral("stage"), QJsonObject{{QStringLiteral("product"), m_stage.product_id},
                                                  {QStringLiteral("serial"), m_stage.serial_no},
                                                  {QStringLiteral("port"), m_stage.port}}}};
}

// Reports the last values signalled or read back, without asking the stage. `age` is the time
// since the last temperature in seconds, 2500 ms giving 2.5, and null before the first.
// `controlled` tells whether anyone holds control, `control` whether this client does.
QJsonObject ControlServer::_state(const Client &client) const {
    return {{QStringLiteral("temperature"), jsonNumber(m_temperature)},
            {QStringLiteral("age"),
             m_lastReading.isValid() ? QJsonValue(m_lastReading.elapsed() / 1000.0) : QJsonValue()},
            {QStringLiteral("setpoint"), jsonNumber(m_setpoint)},
            {QStringLiteral("margin"), jsonNumber(m_margin)},
            {QStringLiteral("ramp_time"), jsonNumber(m_rampTime)},
            {QStringLiteral("fan_rpm"), m_fanSpeed},
            {QStringLiteral("enabled"), m_enabled},
            {QStringLiteral("status"), m_status},
            {QStringLiteral("fault"), m_fault},
            {QStringLiteral("connected"), m_session->isRunning()},
            {QStringLiteral("controlled"), m_controller != nullptr},
            {QStringLiteral("control"), m_controller == client.socket}};
}

// Works in three steps: check every field, hand the values to the session, then read the settings
// back and compare them with what was asked.
QJsonObject ControlServer::_set(Client &client, const QJsonObject &message) {
    if (!m_session->isRunning())
        return failure(QStringLiteral("The stage is not connected."));
    // Everything is checked before anything is sent: a request with one bad value changes nothing.
    std::map<const SettingRule *, double> asked;
    // Kept apart from the numbers because it has no limits or tolerance; the optional tells "not
    // asked" from "switch off".
    std::optional<bool> enable;
    for (auto field = message.begin(); field != message.end(); ++field) {
        const QString key = field.key();
        if (key == QLatin1String("request") || key == QLatin1String("id"))
            continue;
        if (key == QLatin1String("enable")) {
            if (!field.value().isBool())
                return failure(QStringLiteral("\"enable\" is true or false."));
            enable = field.value().toBool();
            continue;
        }
        const SettingRule *rule = nullptr;
        for (const SettingRule *candidate : {&kSetpoint, &kMargin, &kRampTime, &kFan}) {
            if (key == QLatin1String(candidate->name))
                rule = candidate;
        }
        // An unknown name refuses the whole request, so a misspelt setting is reported while the
        // others stay unsent.
        if (!rule)
            return failure(
                QStringLiteral("Unknown setting \"%1\"; set takes setpoint, margin, ramp_time, fan "
                               "and enable.")
                    .arg(key.left(100)));
        if (!field.value().isDouble())
            return failure(QStringLiteral("\"%1\" is a number.").arg(key));
        const double value = field.value().toDouble();
        // Both limits are allowed: a fan speed of 100 passes and 100.5 is refused. The negated
        // form also refuses a value that compares false with everything.
        if (!(value >= rule->minimum && value <= rule->maximum))
            return failure(QStringLiteral("The %1 must lie within %2 to %3 %4; asked %5.")
                               .arg(QLatin1String(rule->label), QString::number(rule->minimum),
                                    QString::number(rule->maximum), QString::fromUtf8(rule->unit),
                                    QString::number(value)));
        asked[rule] = value;
    }
    // As the console's setpoint box, locked while a program plays: the program owns the setpoint.
    if (asked.count(&kSetpoint) && m_session->isProgramPlaying())
        return failure(QStringLiteral("A program is playing; its setpoints are the stage's until it ends."));
    if (asked.empty() && !enable)
        return failure(
            QStringLiteral("set needs at least one of setpoint, margin, ramp_time, fan and enable."));

    log_message(
        lcControlServer(),
        QStringLiteral("Settings from %1: %2")
            .arg(client.who(), QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact))));
    // In the runner's order: the values first, the driver last.
    if (asked.count(&kSetpoint))
        m_session->setSetpoint(asked[&kSetpoint]);
    if (asked.count(&kMargin))
        m_session->setMargin(asked[&kMargin]);
    if (asked.count(&kRampTime))
        m_session->setRampTime(asked[&kRampTime]);
    if (asked.count(&kFan))
        m_session->setFan(asked[&kFan]);
    if (enable) {
        // Emitted for switching on, not for switching off, and before the write, so a directly
        // connected receiver runs before the session gets the request.
        if (*enable)
            emit enableRequested();
        m_session->setEnable(*enable);
    }
    // Queued behind the writes, so it reads what they left.
    const std::optional<StageSession::Settings> held = m_session->readSettings();
    // The writes have been handed over by now, so this failure does not mean that nothing changed.
    // The remembered values stay as they were.
    if (!held)
        return failure(QStringLiteral("The stage did not answer."));
    // Stored at once, so that a `read` or `wait` that follows uses the new settings without
    // waiting for the session's signals. The fan's percentage has no member; m_fanSpeed is the
    // speed reported as `fan_rpm`.
    m_setpoint = held->setpoint;
    m_margin = held->margin;
    m_rampTime = held->ramp_time;
    m_enabled = held->enabled;
    m_fault = held->fault;
    // Has an entry for each of the four rules, so the lookup with at() below cannot miss.
    const std::map<const SettingRule *, double> holds{{&kSetpoint, held->setpoint},
                                                      {&kMargin, held->margin},
                                                      {&kRampTime, held->ramp_time},
                                                      {&kFan, held->fan_percent}};
    QJsonArray refused;
    for (const auto &[rule, value] : asked) {
        const double kept = holds.at(rule);
        // With the setpoint's tolerance of 0.01, asking 25 and holding 24.995 passes, while
        // holding 24.9 is refused. A value read back as NaN is refused too, because the comparison
        // is negated.
        if (!(std::abs(value - kept) <= rule->tolerance))
            refused.append(QStringLiteral("The stage did not take the %1: asked %2 %3, holds %4 %3.")
                               .arg(QLatin1String(rule->label), QString::number(value),
                                    QString::fromUtf8(rule->unit), QString::number(kept)));
    }
    if (enable && *enable != held->enabled)
        refused.append(*enable ? QStringLiteral("The stage did not switch the driver on.")
                               : QStringLiteral("The stage did not switch the driver off."));
    // The values are those the stage holds, also when some were refused; `held` is true when
    // everything asked was taken.
    QJsonObject answer{
        {QStringLiteral("setpoint"), held->setpoint},   {QStringLiteral("margin"), held->margin},
        {QStringLiteral("ramp_time"), held->ramp_time}, {QStringLiteral("fan"), held->fan_percent},
        {QStringLiteral("enabled"), held->enabled},     {QStringLiteral("fault"), held->fault},
        {QStringLiteral("held"), refused.isEmpty()}};
    // Carries the first refusal alone; a client finds further ones by comparing the values. The
    // driver's refusal is added last, so it shows here when all the numbers were taken.
    if (!refused.isEmpty())
        answer.insert(QStringLiteral("error"), refused.at(0).toString());
    return answer;
}

// Registers a wait and returns an empty object, which tells _handle to send nothing; _endWait
// sends the answer. A refused request returns its error at once and leaves no wait behind.
QJsonObject ControlServer::_wait(Client &client, const QJsonObject &message) {
    if (client.wait)
        return failure(QStringLiteral("This client already waits; one wait at a time."));
    if (!m_session->isRunning())
        return failure(QStringLiteral("The stage is not connected."));
    // Reads one optional number, for the band in °C as well as for the times. A missing or null
    // field gives the fallback; a wrong type or a value out of range gives nullopt.
    const auto seconds = [&message](const char *name, double fallback, double minimum,
                                    double maximum) -> std::optional<double> {
        const QJsonValue value = message.value(QLatin1String(name));
        if (value.isUndefined() || value.isNull())
            return fallback;
        if (!value.isDouble() || !(value.toDouble() >= minimum && value.toDouble() <= maximum))
            return std::nullopt;
        return value.toDouble();
    };
    for (auto field = message.begin(); field != message.end(); ++field) {
        const QString key = field.key();
        if (key != QLatin1String("request") && key != QLatin1String("id") && key != QLatin1String("band") &&
            key != QLatin1String("hold") && key != QLatin1String("timeout"))
            return failure(QStringLiteral("Unknown field \"%1\"; wait takes band, hold and timeout.")
                               .arg(key.left(100)));
    }
    // The default is the stage's margin if it is known and above 0, otherwise 0.5: a margin of 0.2
    // gives 0.2, and a margin of 0 gives 0.5. The helper lets 0 through, so the test below refuses
    // it.
    const std::optional<double> band =
        seconds("band", std::isfinite(m_margin) && m_margin > 0 ? m_margin : 0.5, 0.0, 100.0);
    if (!band || *band <= 0.0)
        return failure(QStringLiteral("\"band\" is a number of °C above 0 and up to 100."));
    const std::optional<double> hold = seconds("hold", 0.0, 0.0, MAX_WAIT);
    if (!hold)
        return failure(QStringLiteral("\"hold\" is a number of seconds, 0 up to a year."));
    // Without a timeout, or with null, the wait still ends after MAX_WAIT.
    const std::optional<double> timeout = seconds("timeout", MAX_WAIT, 0.0, MAX_WAIT);
    if (!timeout)
        return failure(QStringLiteral("\"timeout\" is a number of seconds, 0 up to a year, or null."));

    // Created once all fields have passed, since its presence blocks another wait. The reference
    // is valid until _checkWaits below, which may already end the wait.
    Wait &wait = client.wait.emplace();
    wait.id = message.value(QStringLiteral("id"));
    wait.band = *band;
    wait.hold = *hold;
    wait.started.start();
    wait.timeout = new QTimer(this);
    wait.timeout->setSingleShot(true);
    // A timer holds at most 24.8 days; a longer wait is checked again when it fires.
    wait.timeout->setInterval(int(std::min(*timeout * 1000.0, 2.0e9)));
    QLocalSocket *socket = client.socket;
    const double limit = *timeout;
    connect(wait.timeout, &QTimer::timeout, this, [this, socket, limit] {
        // The client may have gone or its wait may have been answered before the timer fires, so
        // both are looked up again.
        Client *waiting = _find(socket);
        if (!waiting || !waiting->wait)
            return;
        const double waited = waiting->wait->started.elapsed() / 1000.0;
        // For 30 days, 2592000 s, the first interval is cut to 2000000 s; when it fires, 592000 s
        // remain and the timer is set again. The added millisecond counts a timer that fires
        // slightly early as done.
        if (waited + 0.001 < limit) {
            waiting->wait->timeout->setInterval(int(std::min((limit - waited) * 1000.0, 2.0e9)));
            waiting->wait->timeout->start();
            return;
        }
        QJsonObject answer = failure(QStringLiteral("Timed out after %1 s: %2 °C, setpoint %3 °C.")
                                         .arg(QString::number(limit), QString::number(m_temperature, 'f', 2),
                                              QString::number(m_setpoint)));
        answer.insert(QStringLiteral("reached"), false);
        _endWait(*waiting, answer);
    });
    wait.timeout->start();
    // Lets a stage that is already within the band answer at once when hold is 0; otherwise the
    // hold starts counting now rather than at the next temperature.
    _checkWaits();
    return {};
}

// Runs on each temperature and when a wait begins. The hold is therefore noticed at the first
// check after it is over: with a hold of 10 s and readings 9.8 s and 10.3 s after entering the
// band, the answer goes out at 10.3 s.
void ControlServer::_checkWaits() {
    std::vector<Client *> done;
    for (auto &[socket, client] : m_clients) {
        if (!client->wait)
            continue;
        Wait &wait = *client->wait;
        // A temperature or setpoint not yet known counts as outside. The edge is inside: with a
        // setpoint of 20 and a band of 0.5, 20.5 counts and 20.6 does not.
        const bool inside = std::isfinite(m_temperature) && std::isfinite(m_setpoint) &&
                            std::abs(m_temperature - m_setpoint) <= wait.band;
        if (!inside) {
            // The hold must be unbroken, so one reading outside starts it over.
            wait.since.invalidate();
            continue;
        }
        if (!wait.since.isValid())
            wait.since.start();
        if (wait.since.elapsed() / 1000.0 >= wait.hold)
            done.push_back(client.get());
    }
    for (Client *client : done)
        _endWait(*client, {{QStringLiteral("reached"), true}});
}

// Every answer to a registered wait goes through here, whether it was reached, timed out or was
// cut short. It adds `request` and `id` itself because _handle has long returned.
void ControlServer::_endWait(Client &client, const QJsonObject &answer) {
    if (!client.wait)
        return;
    // Copied before the reset, which destroys the original, because the id and the start time are
    // still needed for the answer.
    Wait wait = *client.wait;
    client.wait.reset();
    // This may be running inside the timer's own timeout signal, so the timer must not be deleted
    // on the spot.
    wait.timeout->deleteLater();
    QJsonObject full = answer;
    full.insert(QStringLiteral("request"), QStringLiteral("wait"));
    if (!wait.id.isUndefined())
        full.insert(QStringLiteral("id"), wait.id);
    full.insert(QStringLiteral("waited"), wait.started.elapsed() / 1000.0);
    full.insert(QStringLiteral("temperature"), jsonNumber(m_temperature));
    full.insert(QStringLiteral("setpoint"), jsonNumber(m_setpoint));
    _send(client, full);
}

void ControlServer::_send(Client &client, const QJsonObject &answer) {
    QLocalSocket *socket = client.socket;
    if (client.closing)
        return;
    // Tested before writing, so the queue may pass MAX_QUEUED by one answer. The answer that finds
    // it too long is discarded.
    if (socket->bytesToWrite() > MAX_QUEUED) {
        // Dropped later: the caller may be going through the clients.
        client.closing = true;
        QMetaObject::invokeMethod(
            this, [this, socket] { _drop(socket, QStringLiteral("it does not read its answers")); },
            Qt::QueuedConnection);
        return;
    }
    // Compact JSON contains no raw newline, so the one added here marks the end of the answer.
    socket->write(QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n');
}

// Removes a client and everything tied to it: its control, its wait's timer and its socket. An
// open wait gets no answer here; close() sends that beforehand.
void ControlServer::_drop(QLocalSocket *socket, const QString &why) {
    const auto found = m_clients.find(socket);
    // A queued drop may come after the client has already gone by another way; the second call
    // then does nothing.
    if (found == m_clients.end())
        return;
    // Moved out of the map so that the client outlives its entry; the log lines, the wait and the
    // closing flag are still used below.
    std::unique_ptr<Client> client = std::move(found->second);
    m_clients.erase(found);
    log_message(lcControlServer(), QStringLiteral("Control client %1 closed: %2").arg(client->who(), why));
    if (m_controller == socket) {
        m_controller = nullptr;
        log_message(lcControlServer(), QStringLiteral("Control released by %1").arg(client->who()));
    }
    if (client->wait)
        client->wait->timeout->deleteLater();
    // Aborting makes the socket report its disconnection, which would call _drop again from within
    // this call.
    socket->disconnect(this);
    // A client that stopped reading would hold a graceful close open for ever: what the socket
    // takes now is all it gets.
    if (!client->closing)
        socket->flush();
    socket->abort();
    // The call may come from one of this socket's own signals, so the deletion waits for the event
    // loop.
    socket->deleteLater();
}

// Describes the client in control for error texts; empty when nobody holds it.
QString ControlServer::_holder() const {
    const auto found = m_clients.find(m_controller);
    return found == m_clients.end() ? QString() : found->second->who();
}
