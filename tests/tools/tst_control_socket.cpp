// The control socket of a real quorvane-run on its simulated stage, driven as a script would: over
// the socket itself, in a runtime folder of the test's own.

#include "TestTools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// One client on the socket, answered line by line.
class Client {
  public:
    // Only starts the connection; connected() has to be asked before anything is sent.
    explicit Client(const QString &path) { m_socket.connectToServer(path); }
    bool connected() { return m_socket.waitForConnected(5000); }

    // The line feed ends a request, so `line` must not hold one itself. flush() hands the bytes
    // over at once, as no event loop may run before the next blocking call.
    void send(const QByteArray &line) {
        m_socket.write(line + '\n');
        m_socket.flush();
    }
    // The next answer; empty when none came in `timeoutMs` or the socket closed.
    QJsonObject next(int timeoutMs = 10000) {
        QElapsedTimer timer;
        timer.start();
        while (!m_socket.canReadLine() && timer.elapsed() < timeoutMs) {
            // A closed socket ends the wait only when nothing is left to read, so an answer sent
            // just before the server hung up is still returned. The row with the overlong line
            // needs this.
            if (m_socket.state() != QLocalSocket::ConnectedState && m_socket.bytesAvailable() == 0)
                return {};
            // Short slices, so that the state of the socket and the time limit are looked at again
            // every 50 ms.
            m_socket.waitForReadyRead(50);
        }
        if (!m_socket.canReadLine())
            return {};
        // Text that is not a JSON object also comes out as an empty object, so the caller's check
        // on a field fails instead of this method.
        return QJsonDocument::fromJson(m_socket.readLine()).object();
    }
    // Answers are taken in the order they come and are not matched to their request. A send()
    // whose answer was not read with next() would make this return the older one.
    QJsonObject ask(const QJsonObject &request, int timeoutMs = 10000) {
        send(QJsonDocument(request).toJson(QJsonDocument::Compact));
        return next(timeoutMs);
    }
    // Whether the server closed this connection within `timeoutMs`.
    bool closed(int timeoutMs = 5000) {
        QElapsedTimer timer;
        timer.start();
        while (m_socket.state() == QLocalSocket::ConnectedState && timer.elapsed() < timeoutMs)
            m_socket.waitForDisconnected(50);
        return m_socket.state() != QLocalSocket::ConnectedState;
    }

  private:
    QLocalSocket m_socket;
};

QJsonObject request(const char *name, QJsonObject fields = {}) {
    // Inserted last, so the name wins over a "request" among the fields.
    fields.insert(QStringLiteral("request"), QLatin1String(name));
    return fields;
}

int modeOf(const QString &path) {
    struct stat info {};
    // lstat() looks at a link itself and not at its target. Only the permission bits are kept, so
    // the result compares directly with 0600 or 0700; -1 means that nothing is there.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// A plain socket that the test writes to and never reads from.
int rawConnect(const QString &path) {
    // The caller owns the descriptor that is returned and closes it; -1 means the server was not
    // reached.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// Each test starts its own quorvane-run with startRunner(), waits in waitForSocket() until it has
// a reading, talks to it through one or more clients and ends it with stopRunner(). The folders
// outlive the single test, so init() clears the socket folder; cleanup() kills a runner that a
// failed check left behind.
class TestControlSocket : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void setAndWaitReachTheBand();
    void secondClientReadsButCannotSet();
    void refusedFolders_data();
    void refusedFolders();
    void withoutRuntimeFolder();
    void badInputs_data();
    void badInputs();
    void clientThatStopsReadingIsClosed();
    void tooManyConnections();
    void setpointIsTheProgramsWhileItPlays();
    void pythonClient();

  private:
    // Starts `record --simulate` for `seconds`.
    // Or plays `program` instead, when given.
    QProcess *startRunner(int seconds = 60, const QString &program = {});
    // Until the socket is served and has a reading to give.
    bool waitForSocket(int timeoutMs = 15000);
    // Ends the runner and says whether it ended as a clean recording does.
    void stopRunner(bool expectRunning = true);
    // The runner makes this folder itself inside XDG_RUNTIME_DIR. refusedFolders() puts something
    // unfit in its place beforehand.
    QString folder() const { return m_runtime.path() + QStringLiteral("/quorvane"); }
    // The file is named after the serial number of the simulated stage, the same 21034 that
    // "hello" reports.
    QString socketPath() const { return folder() + QStringLiteral("/21034.sock"); }

    // Serves as XDG_RUNTIME_DIR, which keeps the test away from the sockets of a real session.
    QTemporaryDir m_runtime;
    // Takes the recordings and temporary files, and the program that one test plays.
    QTemporaryDir m_data;
    std::unique_ptr<QProcess> m_runner;
};

void TestControlSocket::init() {
    QVERIFY(m_runtime.isValid());
    QVERIFY(m_data.isValid());
    // The place may hold a folder, a plain file or a link, depending on the test before. The first
    // call clears a folder, the second takes a file or a link.
    QDir(folder()).removeRecursively();
    QFile::remove(folder());
}

void TestControlSocket::cleanup() {
    // stopRunner() has normally ended the process by now. A failed check leaves its test early,
    // and then the runner would go on for up to its full minute.
    if (m_runner && m_runner->state() != QProcess::NotRunning) {
        m_runner->kill();
        m_runner->waitForFinished();
    }
    m_runner.reset();
}

QProcess *TestControlSocket::startRunner(int seconds, const QString &program) {
    m_runner = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Replaces the user's own folders in the child's environment only; the test process keeps its
    // own.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_data.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    environment.insert(QStringLiteral("TMPDIR"), m_data.path());
    // Without these the runner has to manage with no display, as it would on a headless machine.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    m_runner->setProcessEnvironment(environment);
    const QStringList common{QStringLiteral("--simulate"), QStringLiteral("--quiet")};
    // `seconds` counts only for a recording: 2 becomes "--duration 2s". A program runs for its own
    // length.
    if (program.isEmpty())
        m_runner->start(QStringLiteral(QUORVANE_RUN),
                        QStringList{QStringLiteral("record"), QStringLiteral("--duration"),
                                    QStringLiteral("%1s").arg(seconds)} +
                            common);
    else
        m_runner->start(QStringLiteral(QUORVANE_RUN), QStringList{QStringLiteral("play"), program} + common);
    return m_runner.get();
}

bool TestControlSocket::waitForSocket(int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo::exists(socketPath()) && timer.elapsed() < timeoutMs) {
        // A runner that ended early will never make the socket, so the test fails now and not
        // after 15 seconds.
        if (m_runner->state() == QProcess::NotRunning)
            return false;
        // qWait() runs the event loop, which QProcess needs to notice that the child has ended.
        QTest::qWait(50);
    }
    if (!QFileInfo::exists(socketPath()))
        return false;
    // The socket is served from the connection on; the first reading follows.
    Client client(socketPath());
    if (!client.connected())
        return false;
    while (timer.elapsed() < timeoutMs) {
        // Until the first reading arrives the temperature is not a number. Tests that compute a
        // target from it depend on this wait.
        if (client.ask(request("read")).value("temperature").isDouble())
            return true;
        QTest::qWait(50);
    }
    return false;
}

// Belongs at the end of a test: a failed check in here marks the test as failed but returns only
// from this method, so the caller's next lines would still run.
void TestControlSocket::stopRunner(bool expectRunning) {
    QCOMPARE(m_runner->state() != QProcess::NotRunning, expectRunning);
    // Sends SIGTERM, which a process can catch to finish its files; kill() in cleanup() cannot be
    // caught.
    m_runner->terminate();
    QVERIFY(m_runner->waitForFinished(30000));
    // SIGTERM ends a recording cleanly, with the interrupted exit code; a crash would not.
    QCOMPARE(m_runner->exitStatus(), QProcess::NormalExit);
    // 130 is the shell's usual number for an interrupted program, 128 + 2. The runner gives it for
    // SIGTERM too.
    QVERIFY2(m_runner->exitCode() == 130, m_runner->readAllStandardError().constData());
    // The socket goes with the run.
    QVERIFY(!QFileInfo::exists(socketPath()));
}

void TestControlSocket::setAndWaitReachTheBand() {
    startRunner();
    QVERIFY(waitForSocket());
    // Only the user gets in: the socket 0600 in a folder 0700.
    QCOMPARE(modeOf(socketPath()), 0600);
    QCOMPARE(modeOf(folder()), 0700);

    Client client(socketPath());
    QVERIFY(client.connected());
    const QJsonObject hello = client.ask(request("hello"));
    QCOMPARE(hello.value("protocol").toInt(), 1);
    QCOMPARE(hello.value("stage").toObject().value("serial").toInteger(), 21034);
    QCOMPARE(hello.value("stage").toObject().value("product").toString(), QStringLiteral("HX-PS-100"));
    QVERIFY(!hello.value("version").toString().isEmpty());

    const QJsonObject before = client.ask(request("read"));
    // The settings the stage reported at connection are known from the start.
    QVERIFY2(before.value("margin").isDouble(), qPrintable(QJsonDocument(before).toJson()));
    const double start = before.value("temperature").toDouble();
    QVERIFY(start > 10.0 && start < 40.0);

    QCOMPARE(client.ask(request("acquire")).value("control").toBool(), true);
    // Relative to the reading, so the way is two degrees wherever the stage starts: from 22 it
    // goes to 24.
    const double target = start + 2.0;
    const QJsonObject set =
        client.ask(request("set", {{"setpoint", target}, {"margin", 0.3}, {"enable", true}, {"id", 7}}));
    QVERIFY2(!set.contains("error"), qPrintable(QJsonDocument(set).toJson()));
    // Answered with what the stage then holds.
    QCOMPARE(set.value("setpoint").toDouble(), target);
    QCOMPARE(set.value("margin").toDouble(), 0.3);
    QCOMPARE(set.value("enabled").toBool(), true);
    QCOMPARE(set.value("held").toBool(), true);
    // The id is the client's own and comes back unchanged, so that answers can be told apart.
    QCOMPARE(set.value("id").toInt(), 7);

    // The client waits 70 s, longer than the 60 it grants the server, so a time-out arrives as the
    // server's answer and not as an empty object.
    const QJsonObject waited =
        client.ask(request("wait", {{"band", 0.3}, {"hold", 1.0}, {"timeout", 60}}), 70000);
    QVERIFY2(waited.value("reached").toBool(), qPrintable(QJsonDocument(waited).toJson()));
    // The temperature must stay in the band for the whole hold of one second, so the wait cannot
    // have been shorter.
    QVERIFY(waited.value("waited").toDouble() >= 1.0);
    const QJsonObject after = client.ask(request("read"));
    // Wider than the band of 0.3, as the stage may drift a little between the end of the wait and
    // this reading.
    QVERIFY(std::abs(after.value("temperature").toDouble() - target) <= 0.5);
    QCOMPARE(after.value("setpoint").toDouble(), target);

    // A band nobody reaches in time is a time-out, as an error.
    client.ask(request("set", {{"setpoint", target + 20.0}}));
    // Twenty degrees away with half a second to get there: the band cannot be reached in time.
    const QJsonObject timedOut = client.ask(request("wait", {{"band", 0.1}, {"timeout", 0.5}}));
    QVERIFY(timedOut.value("error").toString().contains("Timed out"));
    // The default of true makes a missing field fail, so the answer must say false itself.
    QCOMPARE(timedOut.value("reached").toBool(true), false);
    stopRunner();
}

void TestControlSocket::secondClientReadsButCannotSet() {
    startRunner();
    QVERIFY(waitForSocket());
    Client first(socketPath());
    Client second(socketPath());
    QVERIFY(first.connected());
    QVERIFY(second.connected());
    QVERIFY(first.ask(request("acquire")).value("control").toBool());

    const QJsonObject refused = second.ask(request("acquire"));
    // The refusal names the process that holds control, so that a user can find it.
    QVERIFY2(refused.value("error").toString().contains("Another client holds control (pid"),
             qPrintable(QJsonDocument(refused).toJson()));
    const QJsonObject notSet = second.ask(request("set", {{"setpoint", 40.0}}));
    QVERIFY(notSet.value("error").toString().contains("Another client holds control"));
    const QJsonObject read = second.ask(request("read"));
    QVERIFY(read.value("temperature").isDouble());
    // "controlled" says that some client holds control, "control" that this one does. For the
    // second client they differ.
    QCOMPARE(read.value("controlled").toBool(), true);
    QCOMPARE(read.value("control").toBool(), false);
    // Nothing of the refused request reached the stage.
    QVERIFY(read.value("setpoint").toDouble() != 40.0);
    QVERIFY(second.ask(request("release")).value("error").toString().contains("does not hold"));

    // Released, or gone: the other may take control.
    QCOMPARE(first.ask(request("release")).value("control").toBool(true), false);
    QVERIFY(second.ask(request("acquire")).value("control").toBool());
    Client third(socketPath());
    QVERIFY(third.connected());
    // Control has moved from the first client to the second, so the third is refused until the
    // second lets go.
    QVERIFY(third.ask(request("acquire")).contains("error"));
    second.send("{\"request\": \"release\"}");
    // The answer is awaited before the third client asks. The two sockets have no order between
    // them, and without this the acquire could overtake the release.
    QVERIFY(second.next().contains("control"));
    QVERIFY(third.ask(request("acquire")).value("control").toBool());
    stopRunner();
}

void TestControlSocket::refusedFolders_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    // A kind made of digits is an octal mode for the folder; "file" and "link" put something else
    // in its place. The message is the part of the error that tells the cases apart.
    QTest::newRow("world-readable") << "0755"
                                    << "open to others (mode 755";
    QTest::newRow("group-writable") << "0770"
                                    << "open to others (mode 770";
    QTest::newRow("a file in its place") << "file"
                                         << "is not a folder";
    QTest::newRow("a link to a folder") << "link"
                                        << "is not a folder";
}

void TestControlSocket::refusedFolders() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    if (kind == QLatin1String("file")) {
        QFile file(folder());
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (kind == QLatin1String("link")) {
        const QString target = m_runtime.path() + QStringLiteral("/elsewhere");
        QVERIFY(QDir().mkpath(target));
        // The target itself has the right mode, so the link is the only reason left for a refusal.
        QVERIFY(::chmod(QFile::encodeName(target).constData(), 0700) == 0);
        QVERIFY(QFile::link(target, folder()));
    } else if (kind == QLatin1String("other")) {
        // Only the superuser can give a folder away.
        if (::geteuid() != 0)
            QSKIP("needs to run as root to make a folder of another user");
        QVERIFY(QDir().mkpath(folder()));
        QVERIFY(::chmod(QFile::encodeName(folder()).constData(), 0700) == 0);
        QVERIFY(::chown(QFile::encodeName(folder()).constData(), 65534, 65534) == 0);
    } else {
        QVERIFY(QDir().mkpath(folder()));
        // "0755" is read in base 8. chmod() sets the mode exactly, whereas a folder made by
        // mkpath() depends on the umask.
        QVERIFY(::chmod(QFile::encodeName(folder()).constData(), mode_t(kind.toInt(nullptr, 8))) == 0);
    }
    // Two seconds of recording, so the runner ends by itself and its exit code is that of a
    // complete run, 0, and not the 130 of stopRunner().
    QProcess *runner = startRunner(2);
    QVERIFY(runner->waitForFinished(30000));
    const QByteArray err = runner->readAllStandardError();
    QVERIFY2(err.contains("No control socket:") && err.contains(message.toUtf8()), err.constData());
    QVERIFY(err.contains("the run goes on without it"));
    // The recording itself is unharmed.
    QCOMPARE(runner->exitCode(), 0);
    // Also looks through a link, so no socket may have been made in the folder behind it.
    QVERIFY(!QFileInfo::exists(socketPath()));
}

void TestControlSocket::withoutRuntimeFolder() {
    // Not started by startRunner(), which would set the very variable this test leaves out. The
    // process is therefore not in m_runner and cleanup() does not see it.
    auto runner = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_data.path());
    environment.insert(QStringLiteral("TMPDIR"), m_data.path());
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    runner->setProcessEnvironment(environment);
    runner->start(QStringLiteral(QUORVANE_RUN), {QStringLiteral("record"), QStringLiteral("--simulate"),
                                                 QStringLiteral("--duration"), QStringLiteral("1s")});
    QVERIFY(runner->waitForFinished(30000));
    const QByteArray err = runner->readAllStandardError();
    QVERIFY2(err.contains("XDG_RUNTIME_DIR is not set; running without the control socket."),
             err.constData());
    QCOMPARE(runner->exitCode(), 0);
}

void TestControlSocket::badInputs_data() {
    // Rows with true first take control, so the refusal concerns the value and not the missing
    // control. Rows that send "wait" do without, as waiting changes nothing on the stage.
    QTest::addColumn<bool>("control");  // acquired before the line is sent
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("closes");

    QTest::newRow("malformed JSON") << false << QByteArray("{\"request\": \"read\"") << "Not JSON" << false;
    // The length is given because the zero byte would otherwise end the text after two of its four
    // bytes.
    QTest::newRow("binary") << false << QByteArray("\xff\xfe\x00\x01", 4) << "Not JSON" << false;
    QTest::newRow("an array") << false << QByteArray("[1, 2]") << "is a JSON object" << false;
    QTest::newRow("no request") << false << QByteArray("{\"setpoint\": 30}") << "names itself" << false;
    QTest::newRow("request not a text") << false << QByteArray("{\"request\": 5}") << "names itself" << false;
    QTest::newRow("unknown request") << false << QByteArray("{\"request\": \"explode\"}") << "Unknown request"
                                     << false;
    QTest::newRow("set without control")
        << false << QByteArray("{\"request\": \"set\", \"setpoint\": 30}") << "Take control first" << false;
    // 110.5 and -21 lie just outside the range, so a limit that was off by a degree would show.
    QTest::newRow("setpoint too high") << true << QByteArray("{\"request\": \"set\", \"setpoint\": 110.5}")
                                       << "The setpoint must lie within -20 to 110" << false;
    QTest::newRow("setpoint too low") << true << QByteArray("{\"request\": \"set\", \"setpoint\": -21}")
                                      << "The setpoint must lie within -20 to 110" << false;
    QTest::newRow("margin too wide") << true << QByteArray("{\"request\": \"set\", \"margin\": 6}")
                                     << "The margin must lie within 0 to 5" << false;
    QTest::newRow("negative ramp time") << true << QByteArray("{\"request\": \"set\", \"ramp_time\": -1}")
                                        << "The ramp time must lie within 0 to 10000" << false;
    QTest::newRow("fan over 100") << true << QByteArray("{\"request\": \"set\", \"fan\": 101}")
                                  << "The fan speed must lie within 0 to 100" << false;
    QTest::newRow("setpoint as text")
        << true << QByteArray("{\"request\": \"set\", \"setpoint\": \"30\"}") << "is a number" << false;
    QTest::newRow("enable as number")
        << true << QByteArray("{\"request\": \"set\", \"enable\": 1}") << "true or false" << false;
    // A misspelt setting must not pass as a request that did nothing.
    QTest::newRow("misspelt setting") << true << QByteArray("{\"request\": \"set\", \"setpiont\": 30}")
                                      << "Unknown setting \"setpiont\"" << false;
    // One bad value refuses the whole request; the good one beside it is not sent either.
    QTest::newRow("one good, one bad")
        << true << QByteArray("{\"request\": \"set\", \"setpoint\": 30, \"fan\": 300}")
        << "The fan speed must lie" << false;
    QTest::newRow("nothing to set") << true << QByteArray("{\"request\": \"set\"}") << "needs at least one"
                                    << false;
    QTest::newRow("negative timeout") << false << QByteArray("{\"request\": \"wait\", \"timeout\": -1}")
                                      << "\"timeout\" is a number" << false;
    QTest::newRow("zero band") << false << QByteArray("{\"request\": \"wait\", \"band\": 0}") << "\"band\""
                               << false;
    // The padding alone is 70 * 1024 = 71680 bytes, over the limit of 65536. The JSON is valid, so
    // only its length can be refused, and this is the one row after which the connection ends.
    QTest::newRow("line over 64 KiB")
        << false
        << QByteArray("{\"request\": \"read\", \"pad\": \"") + QByteArray(70 * 1024, 'x') + QByteArray("\"}")
        << "Line longer than 65536 bytes" << true;
}

void TestControlSocket::badInputs() {
    QFETCH(bool, control);
    QFETCH(QByteArray, line);
    QFETCH(QString, error);
    QFETCH(bool, closes);

    startRunner();
    QVERIFY(waitForSocket());
    Client client(socketPath());
    QVERIFY(client.connected());
    // Read before the bad line is sent, to compare with afterwards.
    const double setpoint = client.ask(request("read")).value("setpoint").toDouble();
    if (control)
        QVERIFY(client.ask(request("acquire")).value("control").toBool());
    // Sent as raw bytes, because ask() could only produce well-formed JSON.
    client.send(line);
    const QJsonObject answer = client.next();
    QVERIFY2(answer.value("error").toString().contains(error), qPrintable(QJsonDocument(answer).toJson()));
    if (closes) {
        QVERIFY(client.closed());
    } else {
        // The connection goes on, and nothing reached the stage.
        const QJsonObject read = client.ask(request("read"));
        QCOMPARE(read.value("request").toString(), QStringLiteral("read"));
        QVERIFY(!read.contains("error"));
        // Rows that try a setpoint, among them the one with a good setpoint beside a bad fan
        // speed, would show here if any part had been sent.
        QCOMPARE(read.value("setpoint").toDouble(), setpoint);
    }
    // The run goes on for everyone.
    Client other(socketPath());
    QVERIFY(other.connected());
    QVERIFY(other.ask(request("read")).value("connected").toBool());
    stopRunner();
}

void TestControlSocket::clientThatStopsReadingIsClosed() {
    startRunner();
    QVERIFY(waitForSocket());
    const int fd = rawConnect(socketPath());
    QVERIFY(fd >= 0);
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    // Far more answers than the queue and the socket's buffers hold, never read.
    const QByteArray batch = QByteArray("{\"request\": \"read\"}\n").repeated(1000);
    bool hungUp = false;
    QElapsedTimer timer;
    timer.start();
    qint64 sent = 0;
    while (!hungUp && timer.elapsed() < 30000) {
        // MSG_NOSIGNAL turns a write to a closed socket into an error; the SIGPIPE it replaces
        // would end the test process. EAGAIN only says that the buffers are full, which is
        // expected while the server still holds on.
        const ssize_t written = ::send(fd, batch.constData(), std::size_t(batch.size()), MSG_NOSIGNAL);
        if (written > 0)
            sent += written;
        else if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            hungUp = true;
        // Paces the loop when the socket is full. POLLHUP and POLLERR are reported without being
        // asked for, so a hang-up is seen even when no write fails.
        pollfd poll{fd, POLLOUT, 0};
        ::poll(&poll, 1, 20);
        if (poll.revents & (POLLHUP | POLLERR))
            hungUp = true;
    }
    ::close(fd);
    // The descriptor is closed before this check, so a failure does not leak it.
    QVERIFY2(hungUp, qPrintable(QStringLiteral("still connected after %1 bytes").arg(sent)));
    Client other(socketPath());
    QVERIFY(other.connected());
    QVERIFY(other.ask(request("read")).value("temperature").isDouble());
    stopRunner();
}

void TestControlSocket::tooManyConnections() {
    startRunner();
    QVERIFY(waitForSocket());
    std::vector<int> sockets;
    // Far more than the 64 the server admits, so the last of them is refused for certain.
    for (int i = 0; i < 200; ++i) {
        const int fd = rawConnect(socketPath());
        if (fd >= 0)
            sockets.push_back(fd);
    }
    // With 64 or fewer the limit would not have been reached and the check below would prove
    // nothing.
    QVERIFY(sockets.size() > 64);
    // The last ones are told and closed; those let in are served.
    QTest::qWait(500);
    QByteArray told;
    char buffer[512];
    // The newest connection is the one looked at, as the earliest 64 took the places. poll() comes
    // first and waits up to 5 s for the notice.
    pollfd poll{sockets.back(), POLLIN, 0};
    ::poll(&poll, 1, 5000);
    const ssize_t got = ::recv(sockets.back(), buffer, sizeof buffer, 0);
    if (got > 0)
        told = QByteArray(buffer, int(got));
    QVERIFY2(told.contains("Too many connections (64)"), told.constData());
    for (const int fd : sockets)
        ::close(fd);
    // Once they have gone, a client gets in again.
    QTest::qWait(300);
    Client client(socketPath());
    QVERIFY(client.connected());
    QVERIFY(client.ask(request("read")).value("temperature").isDouble());
    stopRunner();
}

void TestControlSocket::setpointIsTheProgramsWhileItPlays() {
    const QString program = m_data.filePath(QStringLiteral("program.json"));
    QFile file(program);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"([{"time": 0, "temperature": 26}, {"time": 120, "temperature": 27}])");
    // Closed before the start, so that the runner finds the complete program on disk.
    file.close();
    // The 0 has no effect, as a program is given.
    startRunner(0, program);
    QVERIFY(waitForSocket());
    Client client(socketPath());
    QVERIFY(client.connected());
    QVERIFY(client.ask(request("acquire")).value("control").toBool());
    // The fan speed alone would be allowed, as the request further down shows, but the setpoint
    // beside it gets the whole request refused.
    const QJsonObject refused = client.ask(request("set", {{"setpoint", 40.0}, {"fan", 80.0}}));
    QVERIFY2(refused.value("error").toString().contains("A program is playing"),
             qPrintable(QJsonDocument(refused).toJson()));
    // 26 is the program's first temperature, so the 40 was not taken over.
    QCOMPARE(client.ask(request("read")).value("setpoint").toDouble(), 26.0);
    // What the program leaves alone may still change.
    const QJsonObject fan = client.ask(request("set", {{"fan", 80.0}}));
    QVERIFY2(fan.value("held").toBool(), qPrintable(QJsonDocument(fan).toJson()));
    QCOMPARE(fan.value("fan").toDouble(), 80.0);
    stopRunner();
}

void TestControlSocket::pythonClient() {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        QUORVANE_SKIP_MISSING_TOOL("python3 is not installed");
    startRunner();
    // The script asks for a temperature right away, so there must be a reading before it starts.
    QVERIFY(waitForSocket());
    // The module as a script imports it: from the examples folder, nothing else on its path.
    const QString script = QStringLiteral(R"(
import sys
sys.path.insert(0, sys.argv[1])
import quorvane_client
stage = quorvane_client.Stage.connect_local()
print("hello", stage.hello()["stage"]["serial"])
start = stage.read()["temperature"]
try:
    stage.set(30.0)
except quorvane_client.StageError as error:
    print("refused:", error)
stage.acquire()
held = stage.set(start + 1.5, enable=True, timeout=60, band=0.4, hold=0.5)
print("held", held["setpoint"])
print("reached", abs(stage.read()["temperature"] - (start + 1.5)) <= 0.5)
stage.close()
)");
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The module gets no path to the socket; this variable is how connect_local() can find the
    // test's folder and not the user's own.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    process.setProcessEnvironment(environment);
    // With -c, sys.argv[0] is "-c" itself, so the examples folder arrives as sys.argv[1], where
    // the script looks for it.
    process.start(python, {QStringLiteral("-c"), script, QStringLiteral(QUORVANE_SOURCE_DIR "/examples")});
    // Longer than the 60 seconds the script allows for reaching the setpoint, so a slow stage ends
    // in the script's own error.
    QVERIFY(process.waitForFinished(90000));
    const QByteArray out = process.readAllStandardOutput();
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    QVERIFY2(out.contains("hello 21034"), out.constData());
    // The script's first set() comes before acquire(), so the server's refusal has to reach Python
    // as a StageError.
    QVERIFY2(out.contains("refused: Take control first"), out.constData());
    QVERIFY2(out.contains("reached True"), out.constData());
    stopRunner();
}

QTEST_GUILESS_MAIN(TestControlSocket)
#include "tst_control_socket.moc"
