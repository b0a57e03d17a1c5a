// quorvane-run, run as a separate process against simulated stages: its own (--simulate) or one
// this test holds, whose state shows what the runner did to the stage.

#include "RunCommandLine.h"
#include "RunDeadline.h"
#include "StageSim/StageSimulator.h"
#include "TestTools.h"
#include "models/RecordingJournalFile.h"
#include "models/RecordingJournalStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <csignal>

#include <sys/resource.h>

namespace {

// What run() collects from one finished runner. The exit code stays -1 when the process was killed
// after its timeout or crashed, so it can never match a code that a test expects from the runner.
struct Result {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    // The JSON objects found in out, in order. Plain text leaves this empty, so the tests check
    // its size before they index it.
    QList<QJsonObject> lines;
};

// Pieces that are not a JSON object are left out without a word, so the size of the result counts
// objects, not lines. A test that cares about other text on standard output has to look at the raw
// bytes.
QList<QJsonObject> jsonLines(const QByteArray &out) {
    QList<QJsonObject> lines;
    for (const QByteArray &line : out.split('\n')) {
        // Output that ends with a line feed gives one empty piece after the split.
        if (line.trimmed().isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (error.error == QJsonParseError::NoError && document.isObject())
            lines << document.object();
    }
    return lines;
}

// Waits while letting this thread's events run, for the simulators' fault timers.
bool waitFor(QProcess &process, int timeoutMs) {
    // Each round handles pending events for at most 20 ms and then sleeps up to 20 ms on the
    // process, so the loop neither spins nor starves the simulators. One waitForFinished() over
    // the whole timeout would block this thread's events until the end. On false the process still
    // runs, and the caller has to deal with it.
    QElapsedTimer timer;
    timer.start();
    while (process.state() != QProcess::NotRunning && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        process.waitForFinished(20);
    }
    // Asks the state again instead of the clock, so a process that ended in the very last slice
    // counts as finished.
    return process.state() == QProcess::NotRunning;
}

// An unreadable file gives a marker text rather than an empty array, so a failed check that prints
// the content shows that the file was not there.
QByteArray readAllOf(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Returns the lines without their line endings, the heading first. A file that cannot be opened
// gives no rows, and one that is empty or cut off gives a single marker row, so either fails the
// minimum row counts the callers check.
QStringList csvRows(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = file.readAll();
    // A complete file ends with its last line's line feed.
    if (!all.endsWith('\n'))
        return {QStringLiteral("<no final line feed>")};
    // The data files end their lines as the window's do, with CR LF.
    QStringList rows = QString::fromUtf8(all).split(QLatin1Char('\n'));
    // The split leaves an empty piece behind the final line feed: "a\r\nb\r\n" becomes "a\r",
    // "b\r" and "", and the last one is no row.
    rows.removeLast();
    for (QString &row : rows) {
        // A row without a carriage return passes unchanged, so this function does not prove the
        // line endings. dataToStandardOutput() checks them on the raw bytes.
        if (row.endsWith(QLatin1Char('\r')))
            row.chop(1);
    }
    return rows;
}

}  // namespace

// Most tests start the real runner through start() or run() and judge it by its exit code, its two
// output streams and the files it leaves. Where a test holds its own StageSimulator, the simulator
// lives in this process, so the test must keep the event loop running while the runner talks to
// it.
class TestQuorvaneRun : public QObject {
    Q_OBJECT

  private slots:
    void init();

    void durations_data();
    void durations();
    void deadlineBeyondOneTimerStep();
    void refusesBadCommandLines_data();
    void refusesBadCommandLines();
    void helpListsExitCodes_data();
    void helpListsExitCodes();

    void listsTheSimulatedStage();
    void noStage_data();
    void noStage();
    void portThatNeverAnswers();
    void statusReadsOnce();
    void statusOfAFaultedStage();
    void setWritesAndReadsBack();
    void setFailsWhenTheStageRefuses_data();
    void setFailsWhenTheStageRefuses();
    void outputThatCannotBeWritten();
    void recordsLikeTheWindow();
    void recordingWithoutDataFileIsOffered();
    void unwritableJournalWithoutDataFileIsALoss();
    void fullDiskKeepsTheOldFile();
    void dataToStandardOutput_data();
    void dataToStandardOutput();
    void stageFaultsEndTheRun_data();
    void stageFaultsEndTheRun();
    void playsAProgram();
    void unsortedStepsEndAtTheLatestPoint();
    void sigtermDuringPlayLeavesACompleteFile_data();
    void sigtermDuringPlayLeavesACompleteFile();
    void closedOutputLeavesTheRunGoing();
    void badReplyStillSwitchesTheDriverOff();
    void stallWhileStoppingIsALoss();
    void eachRunHasItsOwnLog();
    void badProgramSendsNothing_data();
    void badProgramSendsNothing();
    void secondRunOnAPortNamesTheHolder();
    void pythonExample();

  private:
    // `fileSizeLimit` above zero: the runner's files may not grow past so many bytes, the way a
    // full disk stops them.
    // `through` given: runs the shell command line `through`, in which "$@" stands for the runner
    // and its arguments.
    QProcess *start(const QStringList &arguments, qint64 fileSizeLimit = 0, const QString &through = {});
    Result run(const QStringList &arguments, int timeoutMs = 30000, qint64 fileSizeLimit = 0);
    // The place the runner derives from the XDG_DATA_HOME that start() sets. The tests open it
    // with the same store class the window uses, so this path has to match the runner's own folder
    // names.
    QString journalFolder() const { return m_data.path() + QStringLiteral("/Halvex/Quorvane/journal"); }

    // Stands in for the user's data, temporary and runtime folders at once. It lasts for the whole
    // test object, so logs of earlier runs remain in it and are told apart by process ID; only the
    // journal folder is emptied between tests.
    QTemporaryDir m_data;
    // Holds the program and data files. It is not emptied between tests, so a test whose --out
    // file may be left from an earlier row removes it first; without --overwrite the runner
    // refuses an existing file.
    QTemporaryDir m_files;
    // Owns each process that start() made. The unique_ptr keeps the raw pointers handed out valid
    // when the vector grows. Being the last member, it is destroyed first, and a QProcess
    // destroyed while running kills its process, so that happens before the temporary folders are
    // removed.
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

// Qt Test calls this before each test function and before each data row, so the journals a test
// counts come from its own runs.
void TestQuorvaneRun::init() {
    QVERIFY(m_data.isValid());
    QVERIFY(m_files.isValid());
    // Removes a plain file of that name, which unwritableJournalWithoutDataFileIsALoss() puts
    // there. On a folder this call fails without effect, and the next line does the work.
    QFile::remove(journalFolder());
    QDir(journalFolder()).removeRecursively();
}

// Returns at once, without waiting for the process to start or end. The pointer belongs to
// m_processes, so callers must not delete it.
QProcess *TestQuorvaneRun::start(const QStringList &arguments, qint64 fileSizeLimit, const QString &through) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_data.path());
    // No display: the runner must not need one.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // A platform set in the developer's shell, such as offscreen, would let even a program that
    // needs a display start.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // The run logs go here, beside the journal.
    environment.insert(QStringLiteral("TMPDIR"), m_data.path());
    // And the control sockets: each simulated stage has the same serial number, so runs of other
    // tests must not find this one's socket.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_data.path());
    process->setProcessEnvironment(environment);
    if (fileSizeLimit > 0) {
        // Runs in the child between fork and exec, so the limit binds the runner and not this
        // test. Past the limit the kernel sends SIGXFSZ, which ends a process by default; ignored,
        // which exec preserves, it lets the write fail with "File too large" instead, an error the
        // runner can report.
        process->setChildProcessModifier([fileSizeLimit] {
            ::signal(SIGXFSZ, SIG_IGN);
            // The present limits are read first so that the hard limit goes back unchanged and
            // only the soft one is lowered.
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = rlim_t(fileSizeLimit);
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    // With bash -c, the first word after the command line becomes $0, here "bash", and the
    // runner's path and arguments become $1 onwards. That is what makes a quoted "$@" run the
    // runner with each argument intact, spaces included.
    if (through.isEmpty())
        process->start(QStringLiteral(QUORVANE_RUN), arguments);
    else
        process->start(
            QStringLiteral("bash"),
            QStringList{QStringLiteral("-c"), through, QStringLiteral("bash"), QStringLiteral(QUORVANE_RUN)} +
                arguments);
    m_processes.push_back(std::move(process));
    return m_processes.back().get();
}

// Starts the runner and waits for its end, with events running. On a timeout it kills the process
// and returns the default exit code -1, with the command line in err in place of the runner's own
// text.
Result TestQuorvaneRun::run(const QStringList &arguments, int timeoutMs, qint64 fileSizeLimit) {
    QProcess *process = start(arguments, fileSizeLimit);
    Result result;
    if (!waitFor(*process, timeoutMs)) {
        process->kill();
        // Collects the killed process, so that it is gone before the next test clears the journal
        // folder.
        process->waitForFinished();
        result.err = "did not finish: " + arguments.join(' ').toUtf8();
        return result;
    }
    // After a crash QProcess has no valid exit code to give, so a crash is turned into -1 as well.
    result.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    result.out = process->readAllStandardOutput();
    result.err = process->readAllStandardError();
    result.lines = jsonLines(result.out);
    return result;
}

// The rows pin both ends of the accepted range as well as the units. Thirty days are 2,592,000,000
// ms, more than the 2,147,483,647 an int holds, so a value that passes here still has to be split
// into steps, which deadlineBeyondOneTimerStep() tests.
void TestQuorvaneRun::durations_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("seconds");  // negative: refused
    QTest::newRow("seconds") << "90s" << 90.0;
    QTest::newRow("minutes") << "20m" << 1200.0;
    QTest::newRow("hours") << "2h" << 7200.0;
    // 1.5 × 3600 s = 5400 s: the fraction applies to the unit and is not cut off before the
    // multiplication.
    QTest::newRow("fraction") << "1.5h" << 5400.0;
    QTest::newRow("plain number") << "45" << 45.0;
    QTest::newRow("zero") << "0s" << -1.0;
    QTest::newRow("negative") << "-5m" << -1.0;
    QTest::newRow("unknown unit") << "3d" << -1.0;
    QTest::newRow("unit only") << "h" << -1.0;
    QTest::newRow("empty") << "" << -1.0;
    // Up to a year, as a program; beyond what a timer holds (24.8 days) too.
    QTest::newRow("thirty days") << "720h" << 2592000.0;
    // 365 days × 24 h = 8760 h, or 31,536,000 s. This is accepted while one hour more is refused,
    // so the limit itself is included.
    QTest::newRow("a year") << "8760h" << 31536000.0;
    QTest::newRow("over a year") << "8761h" << -1.0;
    QTest::newRow("31 years in seconds") << "1e9s" << -1.0;
    // 1e308 is still a finite double, but times 3600 it is infinite, so a check on the number
    // alone, before the unit is applied, would miss it.
    QTest::newRow("overflows to infinity") << "1e308h" << -1.0;
    // Greater than zero, though far too small to be a time, so a test for a positive number alone
    // would let it through.
    QTest::newRow("denormal") << "1e-320s" << -1.0;
    QTest::newRow("under a second") << "0.5s" << -1.0;
}

// 0.25 s is 250 ms, more than twelve steps of 20 ms, so the deadline has to restart its timer many
// times and still report only once.
void TestQuorvaneRun::deadlineBeyondOneTimerStep() {
    // Steps of 20 ms stand for the runner's steps of an hour: the deadline waits out all of them.
    RunDeadline deadline(20);
    QSignalSpy reached(&deadline, &RunDeadline::reached);
    QElapsedTimer clock;
    clock.start();
    deadline.start(0.25);
    QTRY_COMPARE_WITH_TIMEOUT(reached.count(), 1, 5000);
    // A deadline that fired after its first step would show about 20 ms here. The bound is 240 and
    // not 250 because timers may fire slightly early.
    QVERIFY2(clock.elapsed() >= 240, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!deadline.isActive());
    // Three more step lengths, enough for a timer that was left running to report a second time.
    QTest::qWait(60);
    QCOMPARE(reached.count(), 1);
}

void TestQuorvaneRun::durations() {
    QFETCH(QString, text);
    QFETCH(double, seconds);
    const std::optional<double> parsed = RunCommandLine::parseDuration(text);
    if (seconds < 0) {
        QVERIFY(!parsed);
    } else {
        // QVERIFY leaves the function when it fails, so the value is not read from an empty
        // optional.
        QVERIFY(parsed);
        QCOMPARE(*parsed, seconds);
    }
}

// Many rows leave out --simulate on purpose. With no stage attached, a command line that slipped
// through would go on to the search and end with exit code 3, as in noStage(), so code 2 shows
// that the refusal came first.
void TestQuorvaneRun::refusesBadCommandLines_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no command") << QStringList{"--simulate"} << "No command";
    QTest::newRow("unknown command") << QStringList{"fly"} << "Unknown command";
    QTest::newRow("unknown option") << QStringList{"status", "--colour"} << "Unknown option";
    QTest::newRow("play without file") << QStringList{"play"} << "play needs a program file";
    QTest::newRow("extra argument") << QStringList{"status", "now"} << "Unexpected argument";
    QTest::newRow("option of another command")
        << QStringList{"status", "--duration", "5s"} << "only with record";
    QTest::newRow("bad duration") << QStringList{"record", "--duration", "5x"} << "--duration";
    QTest::newRow("fault without simulate") << QStringList{"status", "--fault", "2"} << "needs --simulate";
    // With --simulate given, the code's range is the only reason left to refuse; without it, the
    // row above would apply.
    QTest::newRow("fault code out of range")
        << QStringList{"status", "--simulate", "--fault", "9"} << "--fault";
    QTest::newRow("setpoint out of range") << QStringList{"set", "--setpoint", "200"} << "--setpoint";
    QTest::newRow("enable and disable") << QStringList{"set", "--enable", "--disable"} << "together";
    QTest::newRow("set without values") << QStringList{"set"} << "at least one";
    QTest::newRow("data file of unknown kind")
        << QStringList{"record", "--out", "run.xlsx"} << ".csv or .txt";
    QTest::newRow("data file in missing folder")
        << QStringList{"record", "--out", "/no/such/folder/run.csv"} << "Cannot write";
    // Refused before the port opens, not after the whole recording; {dir} holds exists.csv.
    QTest::newRow("empty data file name") << QStringList{"record", "--out", ""} << "--out needs a file name.";
    // The message repeats the path as it was typed, here with the final slash. The next row
    // expects it without one.
    QTest::newRow("data file names a folder")
        << QStringList{"record", "--out", "{dir}/"} << "not the folder {dir}/";
    QTest::newRow("data file is an existing folder")
        << QStringList{"record", "--out", "{dir}"} << "not the folder {dir}";
    QTest::newRow("data file exists")
        << QStringList{"record", "--out", "{dir}/exists.csv"} << "exists; give --overwrite";
    // Only exists.csv is on the disk, so the runner must complete the name before it looks for the
    // file. The message has to be about --out, although p.json is no more than a name here.
    QTest::newRow("data file exists, no extension given")
        << QStringList{"play", "p.json", "--out", "{dir}/exists"} << "exists; give --overwrite";
    QTest::newRow("overwrite without data file") << QStringList{"record", "--overwrite"} << "only with --out";
    // A single dash sends the data file to standard output, where --json writes its progress
    // lines; the two would mix.
    QTest::newRow("data and progress both on standard output")
        << QStringList{"record", "--out", "-", "--json"} << "both write to standard output";
}

// Creates the empty exists.csv that some rows refer to, then puts the real folder in place of
// {dir} in both the arguments and the expected text, since some messages quote the path.
void TestQuorvaneRun::refusesBadCommandLines() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    QFile exists(m_files.filePath(QStringLiteral("exists.csv")));
    QVERIFY(exists.open(QIODevice::WriteOnly));
    exists.close();
    arguments.replaceInStrings(QStringLiteral("{dir}"), m_files.path());
    reason.replace(QStringLiteral("{dir}"), m_files.path());
    const Result result = run(arguments);
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(reason.toUtf8()), result.err.constData());
    // The reason goes to standard error alone, so a script that reads standard output gets nothing
    // it could take for data.
    QVERIFY(result.out.isEmpty());
}

void TestQuorvaneRun::helpListsExitCodes_data() {
    QTest::addColumn<QString>("option");
    QTest::newRow("-h") << "-h";
    QTest::newRow("--help") << "--help";
    // Listed by the help itself.
    QTest::newRow("--help-all") << "--help-all";
}

void TestQuorvaneRun::helpListsExitCodes() {
    QFETCH(QString, option);
    const Result result = run({option});
    QCOMPARE(result.exitCode, 0);
    // The line feed and the spaces around each code tie it to the start of a line in the list; a
    // digit elsewhere in the help text does not match, nor does 20 for 2.
    for (const char *code : {"\n  0 ", "\n  2 ", "\n  3 ", "\n  4 ", "\n  5 ", "\n  130 "})
        QVERIFY2(result.out.contains(code), code);
}

// The same stage is listed once as text and once as JSON. The port is compared only by its
// beginning, because the system picks the number of the pseudo-terminal at each run.
void TestQuorvaneRun::listsTheSimulatedStage() {
    Result result = run({QStringLiteral("list"), QStringLiteral("--simulate")});
    QCOMPARE(result.exitCode, 0);
    const QList<QByteArray> rows = result.out.trimmed().split('\n');
    // Trimming takes off the final line feed, which would otherwise count as a second, empty row.
    QCOMPARE(rows.size(), 1);
    QVERIFY2(rows[0].startsWith("/dev/pts/") && rows[0].contains("HX-PS-100") && rows[0].contains("21034"),
             rows[0].constData());

    // Options may come before the command.
    result = run({QStringLiteral("--json"), QStringLiteral("--simulate"), QStringLiteral("list")});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.lines.size(), 1);
    const QJsonObject stage = result.lines[0];
    QVERIFY(stage.value("port").toString().startsWith(QLatin1String("/dev/pts/")));
    QCOMPARE(stage.value("product").toString(), QStringLiteral("HX-PS-100"));
    QCOMPARE(stage.value("serial").toInteger(), 21034);
    QCOMPARE(stage.value("firmware").toString(), QStringLiteral("2.3.1"));
}

void TestQuorvaneRun::noStage_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // The test machines have no stage attached.
    QTest::newRow("none found") << QStringList{"status"} << "No stage found.";
    QTest::newRow("list finds none") << QStringList{"list"} << "No stage found.";
    // Mistyped, not unplugged.
    QTest::newRow("no such port") << QStringList{"record", "--port", "/dev/quorvane-no-such-port"}
                                  << "There is no port /dev/quorvane-no-such-port; \"quorvane-run list\"";
    // The short name must appear in the message as it was typed, without /dev/ put in front.
    QTest::newRow("no such port, short name") << QStringList{"status", "--port", "quorvane-no-such-port"}
                                              << "There is no port quorvane-no-such-port;";
}

// Exit code 3 means that no stage could be reached. portThatNeverAnswers() and
// secondRunOnAPortNamesTheHolder() expect it for a silent port and for one that is already held.
void TestQuorvaneRun::noStage() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Result result = run(arguments);
    QCOMPARE(result.exitCode, 3);
    QVERIFY2(result.err.contains(message.toUtf8()), result.err.constData());
    QVERIFY(result.out.isEmpty());
}

// The simulator belongs to the test here, so the values the runner prints can be compared with the
// state they were read from.
void TestQuorvaneRun::statusReadsOnce() {
    StageSimulator sim;
    QVERIFY(sim.start());
    sim.setTemperature(31.25);
    const Result result =
        run({QStringLiteral("status"), QStringLiteral("--port"), sim.portPath(), QStringLiteral("--json")});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.lines.size(), 1);
    const QJsonObject status = result.lines[0];
    QCOMPARE(status.value("port").toString(), sim.portPath());
    // The measured temperature gets a tolerance, while the setpoint and the margin below have to
    // come back as the simulator holds them.
    QVERIFY(qAbs(status.value("temperature").toDouble() - 31.25) < 0.2);
    QCOMPARE(status.value("setpoint").toDouble(), sim.state().setpoint);
    QCOMPARE(status.value("margin").toDouble(), sim.state().margin);
    QCOMPARE(status.value("enabled").toBool(), false);
    QCOMPARE(status.value("fault").toInt(), 0);
    for (const char *key : {"ramp_time", "fan_rpm", "status"})
        QVERIFY2(status.contains(QLatin1String(key)), key);
    // Reading changes nothing on the stage.
    for (const QString &command : sim.receivedCommands())
        QVERIFY2(command.contains(QLatin1Char('?')), qPrintable(command));
}

// A standing fault does not keep the status from being printed: its text appears on standard
// output and only the exit code turns to 4. For set the fault goes to standard error, as
// setFailsWhenTheStageRefuses() expects.
void TestQuorvaneRun::statusOfAFaultedStage() {
    const Result result = run({QStringLiteral("--simulate"), QStringLiteral("--fault"), QStringLiteral("3"),
                               QStringLiteral("status")});
    QCOMPARE(result.exitCode, 4);
    QVERIFY2(result.out.contains("Sensor fault!"), result.out.constData());
}

void TestQuorvaneRun::setWritesAndReadsBack() {
    StageSimulator sim;
    QVERIFY(sim.start());
    const Result result =
        run({QStringLiteral("set"), QStringLiteral("--setpoint"), QStringLiteral("31.5"),
             QStringLiteral("--margin"), QStringLiteral("0.3"), QStringLiteral("--ramp-time"),
             QStringLiteral("1500"), QStringLiteral("--fan"), QStringLiteral("60"),
             QStringLiteral("--enable"), QStringLiteral("--port"), sim.portPath(), QStringLiteral("--json")});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.lines.size(), 1);
    // This is the runner's own verdict on the values. The checks on the simulator's state below
    // make sure that it rests on values that really arrived.
    QCOMPARE(result.lines[0].value("held").toBool(), true);
    const StageSimulator::State state = sim.state();
    QCOMPARE(state.setpoint, 31.5);
    QCOMPARE(state.margin, 0.3);
    QCOMPARE(state.rampTime, 1500.0);
    QVERIFY(state.enabled);
    // The fan value is checked by the command that was sent, not by the state. The text must match
    // exactly, so 60 has to go out with one decimal, as 60.0.
    QVERIFY(sim.receivedCommands().contains(QStringLiteral("<fanpercent 60.0>")));
}

void TestQuorvaneRun::setFailsWhenTheStageRefuses_data() {
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("refusal");  // empty: every value held
    // A latched fault keeps the driver off.
    QTest::newRow("enable") << QStringList{"--enable"} << "did not switch the driver on";
    // The setpoint is taken, but the fault stands as it does for status.
    QTest::newRow("setpoint") << QStringList{"--setpoint", "30"} << QString();
}

// Both rows end with exit code 4 and name the fault. Only --enable adds a refusal, so a setpoint
// that was taken is not reported as refused although the run fails.
void TestQuorvaneRun::setFailsWhenTheStageRefuses() {
    QFETCH(QStringList, values);
    QFETCH(QString, refusal);
    const Result result = run(QStringList{QStringLiteral("set"), QStringLiteral("--simulate"),
                                          QStringLiteral("--fault"), QStringLiteral("2")} +
                              values);
    QCOMPARE(result.exitCode, 4);
    if (!refusal.isEmpty())
        QVERIFY2(result.err.contains(refusal.toUtf8()), result.err.constData());
    QVERIFY2(result.err.contains("The stage reported a fault: Fan fault!"), result.err.constData());
}

// Each write to /dev/full fails with "No space left on device". The redirection needs a shell, so
// this uses start() with a command line of its own; bash hands on the runner's exit code.
void TestQuorvaneRun::outputThatCannotBeWritten() {
    QProcess *process =
        start({QStringLiteral("status"), QStringLiteral("--simulate"), QStringLiteral("--json")}, 0,
              QStringLiteral("\"$@\" >/dev/full"));
    QVERIFY(waitFor(*process, 30000));
    const QByteArray err = process->readAllStandardError();
    QCOMPARE(process->exitCode(), 1);
    QVERIFY2(err.contains("Cannot write to standard output: No space left on device"), err.constData());
}

// The port exists and opens, but no reply ever comes. The exit code is that of a missing port, so
// the message has to tell the two apart.
void TestQuorvaneRun::portThatNeverAnswers() {
    StageSimulator sim;
    QVERIFY(sim.start());
    sim.setReplyMode(StageSimulator::ReplyMode::Silent);
    const Result result = run({QStringLiteral("status"), QStringLiteral("--port"), sim.portPath()});
    QCOMPARE(result.exitCode, 3);
    QVERIFY2(result.err.contains(QStringLiteral("No stage answers on %1.").arg(sim.portPath()).toUtf8()),
             result.err.constData());
}

void TestQuorvaneRun::recordsLikeTheWindow() {
    const QString out = m_files.filePath(QStringLiteral("run.csv"));
    const Result result =
        run({QStringLiteral("record"), QStringLiteral("--duration"), QStringLiteral("2s"),
             QStringLiteral("--out"), out, QStringLiteral("--simulate"), QStringLiteral("--json")});
    QCOMPARE(result.exitCode, 0);
    // Progress once a second from the first reading: at 0, 1 and 2 s at most.
    QVERIFY2(result.lines.size() >= 2 && result.lines.size() <= 3, result.out.constData());
    for (const QJsonObject &line : result.lines) {
        for (const char *key : {"time", "temperature", "setpoint", "status", "fault"})
            QVERIFY2(line.contains(QLatin1String(key)), key);
    }
    // The count was checked above, so index 1 exists. Lines come one second apart, and asking for
    // more than 0.5 s allows for some jitter.
    QVERIFY(result.lines[1].value("time").toDouble() > result.lines[0].value("time").toDouble() + 0.5);

    const QStringList rows = csvRows(out);
    // Some 150 readings in 4 s, as fullDiskKeepsTheOldFile() counts on, make about 75 in 2 s. The
    // low bound leaves room for a slow machine.
    QVERIFY2(rows.size() > 20, qPrintable(rows.join('\n')));
    QCOMPARE(rows[0], QStringLiteral("Time (s),Temperature (°C)"));
    // Times count from the first reading and not from the start of the process, so the first row
    // is exactly zero.
    QCOMPARE(rows[1].section(',', 0, 0).toDouble(), 0.0);
    QVERIFY(rows.last().section(',', 0, 0).toDouble() < 2.5);

    // The journal sits where the window looks, saved, with every reading of the file.
    QThreadPool pool;
    // The pool is declared before the store, so it is destroyed after the store that was given a
    // pointer to it.
    RecordingJournalStore store(journalFolder(), &pool);
    const std::vector<RecordingJournalStore::Summary> journals = store.summaries();
    QCOMPARE(journals.size(), std::size_t(1));
    // One row of the file is the heading, so a file of 76 rows must match a journal of 75
    // readings.
    QCOMPARE(journals[0].readings, qint64(rows.size() - 1));
    QVERIFY(journals[0].saved);
    QCOMPARE(journals[0].product_id, QStringLiteral("HX-PS-100"));
    QCOMPARE(journals[0].serial_no, 21034);
}

// Without --out the journal is the only copy of the readings, so the run must leave it in a state
// in which the window offers it for recovery.
void TestQuorvaneRun::recordingWithoutDataFileIsOffered() {
    const Result result = run({QStringLiteral("record"), QStringLiteral("--duration"), QStringLiteral("1s"),
                               QStringLiteral("--simulate"), QStringLiteral("--quiet")});
    QCOMPARE(result.exitCode, 0);
    const QDir folder(journalFolder());
    const QStringList journals = folder.entryList({QStringLiteral("*.qvjournal")}, QDir::Files);
    QCOMPARE(journals.size(), 1);
    // The window's start-up scan offers it, as a recording it did not save itself.
    const RecordingJournalStore::ScanResult scan = RecordingJournalStore::scan(
        folder.path(), {folder.filePath(journals[0])}, RecordingJournalStore::MAX_AGE_SECONDS,
        RecordingJournalStore::MAX_TOTAL_BYTES);
    QCOMPARE(scan.candidates.size(), std::size_t(1));
    QCOMPARE(scan.candidates[0].path, folder.filePath(journals[0]));
    // One second gives fewer than 40 readings at the usual pace; more than ten shows that the
    // journal holds the recording and not just its beginning.
    QVERIFY(scan.candidates[0].readings > 10);
}

// With neither a data file nor a journal nothing of the recording remains, so the run has to fail
// even though the stage answered to the end.
void TestQuorvaneRun::unwritableJournalWithoutDataFileIsALoss() {
    // A file where the journal folder belongs: no journal can be made.
    QVERIFY(QDir().mkpath(QFileInfo(journalFolder()).path()));
    QFile blocker(journalFolder());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const Result result = run({QStringLiteral("record"), QStringLiteral("--duration"), QStringLiteral("1s"),
                               QStringLiteral("--simulate"), QStringLiteral("--quiet")});
    // Removed before the checks, because a failing check leaves the function at once and the file
    // would stay behind.
    QFile::remove(journalFolder());
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains("readings are lost: the journal could not be written"),
             result.err.constData());
    // The runner must not point to a kept journal in the same output in which it reports the loss.
    QVERIFY2(!result.err.contains("readings kept in"), result.err.constData());
}

// A failed save has to leave the file it was to replace as it was, so the runner may not empty the
// old one before the new one is complete.
void TestQuorvaneRun::fullDiskKeepsTheOldFile() {
    const QString out = m_files.filePath(QStringLiteral("keep.csv"));
    {
        // The inner block closes the file, which writes out its buffer, before the runner starts.
        QFile old(out);
        QVERIFY(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("old contents\r\n");
    }
    // Some 150 readings: more than the 2 KiB the "disk" holds, less than the writer's buffer.
    const Result result =
        run({QStringLiteral("record"), QStringLiteral("--simulate"), QStringLiteral("--duration"),
             QStringLiteral("4s"), QStringLiteral("--out"), out, QStringLiteral("--overwrite")},
            30000, 2048);
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.err.contains(QStringLiteral("Error saving data to %1: ").arg(out).toUtf8()),
             result.err.constData());
    QVERIFY2(result.err.contains("too large"), result.err.constData());
    QVERIFY2(!result.err.contains("Data saved"), result.err.constData());
    QFile old(out);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old contents\r\n"));
    // Lists whatever begins with the old file's name, so a half-written file left beside it under
    // a longer name would show up here.
    QCOMPARE(QDir(m_files.path()).entryList({QStringLiteral("keep*")}, QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("keep.csv")});
    // The journal is not marked saved: the window still offers what it holds.
    QThreadPool pool;
    // The journal is written under the same 2048-byte limit, so only its saved mark is checked and
    // not how many readings it holds.
    RecordingJournalStore store(journalFolder(), &pool);
    for (const RecordingJournalStore::Summary &journal : store.summaries())
        QVERIFY(!journal.saved);
}

void TestQuorvaneRun::dataToStandardOutput_data() {
    QTest::addColumn<bool>("fullOutput");
    QTest::newRow("read") << false;
    // The data cannot go out: they stay in a file, and the run says where.
    QTest::newRow("full") << true;
}

// The two rows share the command and differ in where standard output leads: to a pipe that this
// test reads, or to /dev/full.
void TestQuorvaneRun::dataToStandardOutput() {
    QFETCH(bool, fullOutput);
    QProcess *process =
        start({QStringLiteral("record"), QStringLiteral("--simulate"), QStringLiteral("--duration"),
               QStringLiteral("2s"), QStringLiteral("--out"), QStringLiteral("-")},
              0, fullOutput ? QStringLiteral("\"$@\" >/dev/full") : QString());
    QVERIFY(waitFor(*process, 30000));
    const QByteArray out = process->readAllStandardOutput();
    const QByteArray err = process->readAllStandardError();
    const QString kept =
        m_data.filePath(QStringLiteral("Halvex Quorvane run %1.csv").arg(process->processId()));
    if (fullOutput) {
        QCOMPARE(process->exitCode(), 1);
        // The path is taken from the message itself, which proves that a user who follows the
        // message finds the file.
        const QRegularExpressionMatch where =
            QRegularExpression(
                QStringLiteral("Cannot write the data to standard output: No space left on device\\. "
                               "They are kept in (.+\\.csv)\\."))
                .match(QString::fromUtf8(err));
        QVERIFY2(where.hasMatch(), err.constData());
        // The file belongs in the runner's temporary folder, which start() points at m_data.
        QCOMPARE(QFileInfo(where.captured(1)).absolutePath(), QFileInfo(m_data.path()).absoluteFilePath());
        QVERIFY(csvRows(where.captured(1)).size() > 20);
        return;
    }
    QVERIFY2(process->exitCode() == 0, err.constData());
    // Only the data file: the progress lines stay off standard output.
    const QList<QByteArray> lines = out.split('\n');
    // Splitting at the line feed leaves the carriage return on each line. The degree sign is two
    // bytes in UTF-8, and the literal is broken after them because the letter C would otherwise be
    // read as another hexadecimal digit of the escape.
    QCOMPARE(lines.first(), QByteArray("Time (s),Temperature (\xC2\xB0"
                                       "C)\r"));
    QVERIFY2(lines.size() > 20, out.constData());
    // Leaves out the heading and the empty piece behind the last line feed: of four pieces, mid(1,
    // 2) takes the two in the middle.
    for (const QByteArray &line : lines.mid(1, lines.size() - 2))
        QVERIFY2(line.count(',') == 1 && line.endsWith('\r'), line.constData());
    QVERIFY(out.endsWith("\r\n"));
    QVERIFY(!QFile::exists(kept));
}

void TestQuorvaneRun::stageFaultsEndTheRun_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // Each fault runs once under each command, which makes six rows, since record and play must
    // end the same way. A fault the stage reports gives exit code 4, a broken conversation with it
    // gives 5.
    for (const QString &command : {QStringLiteral("record"), QStringLiteral("play")}) {
        const QByteArray prefix = command.toUtf8() + ", ";
        QTest::newRow(prefix + "fault")
            << command << QStringList{"--fault", "4", "--fault-after", "2"} << 4 << "Overtemperature fault!";
        QTest::newRow(prefix + "garbage")
            << command << QStringList{"--reply", "garbage", "--reply-after", "2"} << 5
            << "Communication error with device.";
        QTest::newRow(prefix + "hang-up")
            << command << QStringList{"--hang-up-after", "2"} << 5 << "Connection to device lost.";
    }
}

void TestQuorvaneRun::stageFaultsEndTheRun() {
    QFETCH(QString, command);
    QFETCH(QStringList, faults);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    const QString out = m_files.filePath(QStringLiteral("fault.csv"));
    // The row before left this file, and without --overwrite the runner would refuse to start,
    // with exit code 2.
    QFile::remove(out);
    QStringList arguments{command};
    if (command == QLatin1String("play")) {
        const QString program = m_files.filePath(QStringLiteral("faulted.json"));
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The program would last 60 s, and record gets no --duration at all, so it is the fault at
        // 2 s that ends either run within the 30 s run() waits. The file is closed at the end of
        // this block, before the runner reads it.
        file.write(R"([{"time": 0, "temperature": 30}, {"time": 60, "temperature": 35}])");
        arguments << program;
    }
    const Result result = run(
        arguments +
        QStringList{QStringLiteral("--out"), out, QStringLiteral("--simulate"), QStringLiteral("--quiet")} +
        faults);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.err.contains(message.toUtf8()), result.err.constData());
    // What was recorded before is saved all the same. The faults count from the simulator's start,
    // which comes before the search and the connection.
    const QStringList rows = csvRows(out);
    QVERIFY2(rows.size() >= 2, qPrintable(rows.join('\n')));
    QCOMPARE(rows[0], QStringLiteral("Time (s),Temperature (°C)"));
    QVERIFY(rows.last().section(',', 0, 0).toDouble() < 2.5);
}

// Plays a short program to its end on a simulator held by the test, so that the state in which the
// stage is left can be seen after the runner has gone.
void TestQuorvaneRun::playsAProgram() {
    StageSimulator sim;
    QVERIFY(sim.start());
    const QString program = m_files.filePath(QStringLiteral("program.json"));
    QFile file(program);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"([{"time": 0, "temperature": 30}, {"time": 1.5, "temperature": 35.5}])");
    // Closing writes out the buffer; the runner, being another process, could otherwise find the
    // file empty.
    file.close();
    const QString out = m_files.filePath(QStringLiteral("play.csv"));
    const Result result = run({QStringLiteral("play"), program, QStringLiteral("--out"), out,
                               QStringLiteral("--port"), sim.portPath(), QStringLiteral("--json")});
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.lines.size() >= 2, result.out.constData());
    const QJsonObject last = result.lines.last();
    QVERIFY2(last.contains(QLatin1String("program")), result.out.constData());
    QCOMPARE(last.value("program").toObject().value("points").toInt(), 2);
    // The index counts from zero, so the last of two points is 1. Messages for people count from
    // one, as in badProgramSendsNothing_data().
    QCOMPARE(last.value("program").toObject().value("point").toInt(), 1);
    // The stage is left as the program left it: on, at its last setpoint.
    QCOMPARE(sim.state().setpoint, 35.5);
    QVERIFY(sim.state().enabled);
    QVERIFY(csvRows(out).size() > 10);
    // The journal names the stage given by --port.
    QThreadPool pool;
    RecordingJournalStore store(journalFolder(), &pool);
    QCOMPARE(store.summaries().size(), std::size_t(1));
    QCOMPARE(store.summaries()[0].product_id, QStringLiteral("HX-PS-100"));
}

// As the window plays it: a file of plain steps out of time order plays in time order and ends at
// the latest point's setpoint.
void TestQuorvaneRun::unsortedStepsEndAtTheLatestPoint() {
    StageSimulator sim;
    QVERIFY(sim.start());
    const QString program = m_files.filePath(QStringLiteral("unsorted.json"));
    QFile file(program);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // In file order the last point is 25, in time order it is 30 at 0.017. The final setpoint of
    // 30 checked below therefore shows that the points were sorted before they were played.
    file.write(R"([{"time": 0.017, "temperature": 30}, {"time": 0, "temperature": 20},)"
               R"( {"time": 0.008, "temperature": 25}])");
    file.close();
    const Result result = run({QStringLiteral("play"), program, QStringLiteral("--port"), sim.portPath(),
                               QStringLiteral("--quiet")});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(sim.state().setpoint, 30.0);
}

void TestQuorvaneRun::sigtermDuringPlayLeavesACompleteFile_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("disableAtEnd");
    QTest::newRow("SIGTERM, stage left as it is") << int(SIGTERM) << false;
    QTest::newRow("SIGTERM, --disable-at-end") << int(SIGTERM) << true;
    // What a dropped SSH session sends.
    QTest::newRow("SIGHUP, stage left as it is") << int(SIGHUP) << false;
    QTest::newRow("SIGHUP, --disable-at-end") << int(SIGHUP) << true;
}

// The signal arrives in the middle of a program, and the run still has to save its data, mark the
// journal and release the port before it ends.
void TestQuorvaneRun::sigtermDuringPlayLeavesACompleteFile() {
    QFETCH(int, signalNumber);
    QFETCH(bool, disableAtEnd);
    StageSimulator sim;
    QVERIFY(sim.start());
    const QString program = m_files.filePath(QStringLiteral("long.json"));
    QFile file(program);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The second point lies at 600, far beyond the timeouts here, so the run can only end through
    // the signal, and 40 is still the setpoint afterwards.
    file.write(R"([{"time": 0, "temperature": 40}, {"time": 600, "temperature": 20}])");
    file.close();
    const QString out = m_files.filePath(QStringLiteral("interrupted.csv"));
    QFile::remove(out);
    QStringList arguments{QStringLiteral("play"),   program,        QStringLiteral("--out"), out,
                          QStringLiteral("--port"), sim.portPath(), QStringLiteral("--json")};
    if (disableAtEnd)
        arguments << QStringLiteral("--disable-at-end");
    QProcess *process = start(arguments);
    QByteArray out1;
    // Reading takes the bytes out of the process's buffer, so each try adds to what came before.
    // Two complete lines show that the program is under way. The macro also runs the event loop
    // between tries, which the simulator needs.
    QTRY_VERIFY_WITH_TIMEOUT((out1 += process->readAllStandardOutput()).count('\n') >= 2, 15000);
    ::kill(pid_t(process->processId()), signalNumber);
    QVERIFY(waitFor(*process, 15000));
    // A signal that was not handled would end the process abnormally. The exit code is 130 for
    // both signals, not the 143 or 129 a shell would report for a process killed by SIGTERM or
    // SIGHUP.
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), 130);
    const QByteArray err = process->readAllStandardError();
    QVERIFY2(err.contains(signalNumber == SIGHUP ? "Interrupted by SIGHUP; stopping."
                                                 : "Interrupted by SIGTERM; stopping."),
             err.constData());
    QVERIFY2(err.contains(disableAtEnd ? "Driver switched off." : "Data saved to"), err.constData());

    const QStringList rows = csvRows(out);
    QVERIFY2(rows.size() > 10, qPrintable(rows.join('\n')));
    QCOMPARE(rows[0], QStringLiteral("Time (s),Temperature (°C)"));
    for (const QString &row : rows.mid(1)) {
        // A row that was cut off while being written would lack its comma or hold something that
        // is not a number.
        bool timeOk = false, temperatureOk = false;
        row.section(',', 0, 0).toDouble(&timeOk);
        row.section(',', 1, 1).toDouble(&temperatureOk);
        QVERIFY2(timeOk && temperatureOk && row.count(',') == 1, qPrintable(row));
    }
    QThreadPool pool;
    RecordingJournalStore store(journalFolder(), &pool);
    QCOMPARE(store.summaries().size(), std::size_t(1));
    QCOMPARE(store.summaries()[0].readings, qint64(rows.size() - 1));
    QVERIFY(store.summaries()[0].saved);
    // The port was closed: another program can open it.
    QCOMPARE(sim.state().setpoint, 40.0);
    // The signal alone does not switch the driver off; only --disable-at-end does.
    QCOMPARE(sim.state().enabled, !disableAtEnd);
    const Result after = run({QStringLiteral("status"), QStringLiteral("--port"), sim.portPath()});
    QCOMPARE(after.exitCode, 0);
}

void TestQuorvaneRun::closedOutputLeavesTheRunGoing() {
    StageSimulator sim;
    QVERIFY(sim.start());
    const QString program = m_files.filePath(QStringLiteral("short.json"));
    QFile file(program);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The program goes on until 3, so further progress lines fall due after the reader has gone,
    // and the runner does meet the closed pipe.
    file.write(R"([{"time": 0, "temperature": 30}, {"time": 3, "temperature": 32}])");
    file.close();
    const QString out = m_files.filePath(QStringLiteral("unread.csv"));
    QFile::remove(out);
    // The reader goes after the first line; the exit code is the runner's.
    QProcess *process =
        start({QStringLiteral("play"), program, QStringLiteral("--out"), out, QStringLiteral("--port"),
               sim.portPath(), QStringLiteral("--json"), QStringLiteral("--disable-at-end")},
              0, QStringLiteral("set -o pipefail; \"$@\" | head -1"));
    QVERIFY(waitFor(*process, 30000));
    QCOMPARE(process->readAllStandardOutput().count('\n'), 1);
    const QByteArray err = process->readAllStandardError();
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    // With pipefail the pipeline takes the runner's exit code, as head itself ends with 0. A
    // runner killed by SIGPIPE would show up here as 141.
    QVERIFY2(process->exitCode() == 0, err.constData());
    QVERIFY2(err.contains("Standard output was closed; no more progress lines, the run goes on."),
             err.constData());
    QVERIFY2(err.contains("Program finished."), err.constData());
    // 32 is the setpoint of the second point, so the program went on to its end after the output
    // was closed.
    QCOMPARE(sim.state().setpoint, 32.0);
    QVERIFY(!sim.state().enabled);
    QVERIFY(csvRows(out).size() > 10);
}

// A communication error ends the run early, but --disable-at-end still applies. Left on, the
// driver would go on holding 45 with no program in charge.
void TestQuorvaneRun::badReplyStillSwitchesTheDriverOff() {
    StageSimulator sim;
    QVERIFY(sim.start());
    const QString program = m_files.filePath(QStringLiteral("hot.json"));
    QFile file(program);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(R"([{"time": 0, "temperature": 45}, {"time": 600, "temperature": 50}])");
    file.close();
    const QString out = m_files.filePath(QStringLiteral("garbled.csv"));
    QFile::remove(out);
    QProcess *process =
        start({QStringLiteral("play"), program, QStringLiteral("--out"), out, QStringLiteral("--port"),
               sim.portPath(), QStringLiteral("--json"), QStringLiteral("--disable-at-end")});
    QByteArray lines;
    QTRY_VERIFY_WITH_TIMEOUT((lines += process->readAllStandardOutput()).count('\n') >= 2, 15000);
    // The driver must be seen on at this point, or finding it off at the end would prove nothing.
    QVERIFY(sim.state().enabled);
    // One garbled reply ends the loop; the port still answers afterwards.
    sim.setReplyMode(StageSimulator::ReplyMode::Garbage, 1);
    QVERIFY(waitFor(*process, 30000));
    const QByteArray err = process->readAllStandardError();
    // Switching the driver off afterwards succeeds, yet the exit code still tells of the
    // communication error that ended the run.
    QCOMPARE(process->exitCode(), 5);
    QVERIFY2(err.contains("Communication error with device."), err.constData());
    QVERIFY2(err.contains("Driver switched off."), err.constData());
    QVERIFY(!sim.state().enabled);
    // The command must have arrived as well, so the driver is off because the runner asked for it
    // and not for some other reason.
    QVERIFY(sim.receivedCommands().contains(QStringLiteral("<enable 0>")));
    QVERIFY(csvRows(out).size() > 10);
}

// Reaching the end of --duration does not make the run a success when the stage has stopped
// answering by then: the pending reply never comes, and the run reports a lost connection.
void TestQuorvaneRun::stallWhileStoppingIsALoss() {
    const QString out = m_files.filePath(QStringLiteral("stalled.csv"));
    QFile::remove(out);
    // The stage stops answering 2 s after its start; the recording ends a little later, while the
    // loop still waits for a reply.
    const Result result =
        run({QStringLiteral("record"), QStringLiteral("--simulate"), QStringLiteral("--stall-after"),
             QStringLiteral("2"), QStringLiteral("--duration"), QStringLiteral("3s"), QStringLiteral("--out"),
             out, QStringLiteral("--quiet")});
    QCOMPARE(result.exitCode, 5);
    QVERIFY2(result.err.contains("Connection to device lost."), result.err.constData());
    // The 2 s include the time for starting and connecting, so no more than the heading and one
    // reading is asked for.
    QVERIFY(csvRows(out).size() >= 2);
}

void TestQuorvaneRun::eachRunHasItsOwnLog() {
    QProcess *record = start({QStringLiteral("record"), QStringLiteral("--simulate"),
                              QStringLiteral("--duration"), QStringLiteral("20s"), QStringLiteral("--json")});
    // The first progress line shows that the runner is up, so its log must exist by now. Twenty
    // seconds of recording leave time for the status run beside it.
    QTRY_VERIFY_WITH_TIMEOUT(record->canReadLine(), 15000);
    const QString recordLog =
        m_data.filePath(QStringLiteral("Halvex Quorvane run %1.log").arg(record->processId()));
    QVERIFY2(QFile::exists(recordLog), qPrintable(recordLog));
    // A status beside it keeps a log of its own and leaves the record's alone.
    QProcess *status = start({QStringLiteral("status"), QStringLiteral("--simulate")});
    // Has to be taken while the process runs, since QProcess gives 0 once it has ended, and the
    // name of the log depends on it.
    const qint64 statusPid = status->processId();
    QVERIFY(waitFor(*status, 30000));
    QCOMPARE(status->exitCode(), 0);
    // Sends SIGTERM, which the runner answers with exit code 130. The log is read only after the
    // process has ended, because the line looked for below is its last word.
    record->terminate();
    QVERIFY(waitFor(*record, 15000));
    const QByteArray recordText = readAllOf(recordLog);
    QVERIFY2(recordText.contains("Starting") && recordText.contains("record"), recordText.constData());
    QVERIFY2(recordText.contains("Finished with exit code 130"), recordText.constData());
    const QByteArray statusText =
        readAllOf(m_data.filePath(QStringLiteral("Halvex Quorvane run %1.log").arg(statusPid)));
    QVERIFY2(statusText.contains("Finished with exit code 0"), statusText.constData());
    // The command word, not a folder of the build that happens to hold it.
    QVERIFY(!statusText.contains(" record "));
}

void TestQuorvaneRun::badProgramSendsNothing_data() {
    QTest::addColumn<QByteArray>("content");  // empty: no file
    QTest::addColumn<QString>("message");
    QTest::newRow("missing file") << QByteArray() << "Error loading setpoints from";
    QTest::newRow("not JSON") << QByteArray("[{\"time\": 0,") << "Error loading setpoints from";
    QTest::newRow("no temperature") << QByteArray(R"([{"time": 0}])") << "Error loading setpoints from";
    QTest::newRow("empty program") << QByteArray("[]") << "No setpoints to run.";
    // 500 belongs to the second entry, and the message counts points from one. The first point is
    // valid, so the whole program has to be checked before any of it is played.
    QTest::newRow("temperature out of range")
        << QByteArray(R"([{"time": 0, "temperature": 30}, {"time": 10, "temperature": 500}])")
        << "Point 2: \"temperature\" must be a number from -20 to 110 °C.";
    QTest::newRow("ramp on the last point")
        << QByteArray(R"([{"time": 0, "temperature": 30}, {"time": 10, "temperature": 40, "ramp": true}])")
        << "Error loading setpoints from";
}

void TestQuorvaneRun::badProgramSendsNothing() {
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    StageSimulator sim;
    QVERIFY(sim.start());
    const QString program = m_files.filePath(QStringLiteral("bad.json"));
    // An earlier row leaves its file behind, and the row without content needs the file to be
    // missing.
    QFile::remove(program);
    if (!content.isEmpty()) {
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const Result result = run({QStringLiteral("play"), program, QStringLiteral("--port"), sim.portPath()});
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(message.toUtf8()), result.err.constData());
    // Not even a question may have gone out, so the program has to be read and checked before the
    // runner talks to the port.
    QCOMPARE(sim.bytesReceived(), 0);
    // A refused program must leave no journal either, or the window would offer an empty
    // recording. The folder itself may exist or not.
    QVERIFY(!QDir(journalFolder()).exists() || QDir(journalFolder()).isEmpty());
}

// The first runner brings its own simulated stage and holds the port for up to 20 s; the second
// one has to say which process is in the way.
void TestQuorvaneRun::secondRunOnAPortNamesTheHolder() {
    QProcess *first = start({QStringLiteral("record"), QStringLiteral("--simulate"),
                             QStringLiteral("--duration"), QStringLiteral("20s"), QStringLiteral("--json")});
    // The first progress line comes once the port is open and read.
    QTRY_VERIFY_WITH_TIMEOUT(first->canReadLine(), 15000);
    // With --simulate the runner makes the port itself, so the test learns its path from what the
    // runner writes to standard error.
    const QString err = QString::fromUtf8(first->readAllStandardError());
    const QRegularExpressionMatch port = QRegularExpression(QStringLiteral("/dev/pts/\\d+")).match(err);
    QVERIFY2(port.hasMatch(), qPrintable(err));

    const Result second = run({QStringLiteral("status"), QStringLiteral("--port"), port.captured()});
    QCOMPARE(second.exitCode, 3);
    // The first process is still running here, so its ID is still known to QProcess and can be
    // compared.
    QVERIFY2(second.err.contains(QStringLiteral("process %1").arg(first->processId()).toUtf8()),
             second.err.constData());
    QVERIFY2(second.err.contains("quorvane-run"), second.err.constData());

    // Ends the recording without waiting out its 20 s; 130 shows that it stopped in good order.
    first->terminate();
    QVERIFY(waitFor(*first, 15000));
    QCOMPARE(first->exitCode(), 130);
}

void TestQuorvaneRun::pythonExample() {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        QUORVANE_SKIP_MISSING_TOOL("python3 is not installed");
    const QString program = m_files.filePath(QStringLiteral("example.json"));
    QFile file(program);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"([{"time": 0, "temperature": 28}, {"time": 2, "temperature": 30}])");
    file.close();
    const QString out = m_files.filePath(QStringLiteral("example.csv"));
    // start() launches only the runner, so the script gets a process and an environment of its
    // own. The data folder is redirected here too, which keeps the journal of this run out of the
    // user's real one.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_data.path());
    process.setProcessEnvironment(environment);
    // The script takes the path of the runner under test by --runner, so no installed copy is
    // needed. The remaining arguments name a simulated stage, the data file and the program.
    process.start(python, {QStringLiteral(QUORVANE_SOURCE_DIR "/examples/run_program.py"),
                           QStringLiteral("--runner"), QStringLiteral(QUORVANE_RUN),
                           QStringLiteral("--simulate"), QStringLiteral("--out"), out, program});
    QVERIFY(waitFor(process, 30000));
    const QByteArray output = process.readAllStandardOutput();
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    // It read the progress lines: one summary line per second and the end.
    QVERIFY2(output.contains("point 2 of 2"), output.constData());
    QVERIFY2(output.contains("finished"), output.constData());
    QVERIFY(csvRows(out).size() > 10);
}

// Creates an application object without a GUI, so the tests need no display either but still have
// the event loop that waitFor() and the simulators depend on.
QTEST_GUILESS_MAIN(TestQuorvaneRun)
#include "tst_quorvane_run.moc"
