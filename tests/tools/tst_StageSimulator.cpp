// The simulated stage, spoken to through a plain serial port on its pseudo-terminal.

#include "StageSim/StageSimulator.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>
#include <QStringDecoder>
#include <QTest>

#include <csignal>

using ReplyMode = StageSimulator::ReplyMode;

namespace {

// Sends one command and collects what comes back until a line feed or the time runs out.
QByteArray exchange(QSerialPort &port, const QByteArray &command, int timeoutMs = 1000) {
    // Replies carry no tag that ties them to a command, so one exchange must end before the next
    // begins; bytes left over from an earlier reply would count as the start of this one.
    port.write(command);
    port.waitForBytesWritten(1000);
    QByteArray reply;
    QElapsedTimer timer;
    timer.start();
    while (!reply.contains('\n') && timer.elapsed() < timeoutMs) {
        // Bytes already buffered are taken first, since waitForReadyRead() reports only new ones.
        // The wait is kept at 1 ms or more: the clock may pass the limit between the loop's check
        // and this line, and a remainder of -1 would mean to Qt a wait without end.
        if (port.bytesAvailable() > 0 ||
            port.waitForReadyRead(int(qMax<qint64>(1, timeoutMs - timer.elapsed()))))
            reply += port.readAll();
    }
    // After a time-out this is whatever came so far: nothing from a silent stage, or a reply that
    // lacks its line feed. spoiledReplies() relies on both.
    return reply;
}

}  // namespace

// Works on the simulator from two sides: commands go through a serial port with exchange(), while
// direct calls such as setTimeScale(), latchFault() and state() set up or read what the line does
// not carry. exchange() blocks without running the event loop, so the simulator has to answer
// without help from the test's thread.
class TestStageSimulator : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls init() and cleanup() around each test and each row of a data table, so a
    // setpoint or fault left by one row never reaches the next.
    void init();
    void cleanup();

    void answersEveryCommand_data();
    void answersEveryCommand();
    void identityAtDiscoverySettings();
    void heatsAndCoolsAtLimitedRates();
    void rampTimeSlowsChangeOfDirection();
    void latchedFaultSwitchesDriverOff();
    void spoiledReplies_data();
    void spoiledReplies();
    void spoilsOnlyAsManyRepliesAsAsked();
    void keepsOnlyTheLatestCommands();
    void hangUpClosesThePort();
    void lineTiming();
    void commandLineTool();
    void commandLineToolRefusesImpossibleOptions_data();
    void commandLineToolRefusesImpossibleOptions();

  private:
    // False when the terminal is gone or stays busy for more than a second; the port then remains
    // closed.
    bool open(QSerialPort &port, qint32 baud = 115200);
    // Already running with default options, apart from the seed, when a test begins. A test that
    // needs other options stops it and starts it again.
    StageSimulator m_sim;
};

void TestStageSimulator::init() {
    StageSimulator::Options options;
    // A fixed seed, so that whatever is drawn from it comes out the same in each run. Should the
    // start fail, Qt Test skips the test function, which is why the tests take a running simulator
    // for granted.
    options.seed = 3;
    QVERIFY2(m_sim.start(options), qPrintable(m_sim.errorString()));
}

void TestStageSimulator::cleanup() {
    m_sim.stop();
}

bool TestStageSimulator::open(QSerialPort &port, qint32 baud) {
    // Name and baud rate are set while the port is closed; open() then applies them.
    port.setPortName(m_sim.portPath());
    port.setBaudRate(baud);
    // A test in another process may for a moment still hold the lock of an earlier terminal of
    // the same number.
    QElapsedTimer waited;
    waited.start();
    while (!port.open(QIODevice::ReadWrite)) {
        // A missing path ends the wait at once: a lock passes with time, but a terminal that has
        // gone does not come back.
        if (waited.elapsed() > 1000 || !QFile::exists(m_sim.portPath()))
            return false;
        QTest::qWait(20);
    }
    return true;
}

void TestStageSimulator::answersEveryCommand_data() {
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("pattern");

    // Stands in for each capital N in the patterns below, so no pattern may hold an N meant
    // literally. "temp N, N" thus accepts both "22.0, 30.5" and "-3, 7".
    const QString number = QStringLiteral("-?\\d+(\\.\\d+)?");
    struct Row {
        const char *command;
        QString pattern;
    };
    // Rows that set a value check the echo in the stage's own number format: 37.5 comes back as
    // 37.50, and 1e-05 is accepted as a number but shown as 0.00. The last four rows share one
    // answer, be it an unknown word, a value for a query-only word, text for a number or a query
    // without its question mark.
    const QList<Row> rows = {
        {"<report?>", "report N \\d+ [0-3] [0-4]"},
        {"<setpoint?>", "setpoint 25\\.00"},
        {"<setpoint 37.5>", "setpoint 37\\.50"},
        {"<margin?>", "margin 0\\.50"},
        {"<margin 1e-05>", "margin 0\\.00"},
        {"<ramptime?>", "ramptime 2000\\.0"},
        {"<ramptime 1500.0>", "ramptime 1500\\.0"},
        {"<enable?>", "enable 0"},
        {"<enable 1>", "enable 1"},
        {"<temp?>", "temp N, N"},
        {"<status?>", "status [0-3]"},
        {"<fault?>", "fault 0"},
        {"<faultstatus?>", "faultstatus 0"},
        {"<driverfault?>", "driverfault 0x[0-9A-F]{2}"},
        {"<clearfault>", "clearfault"},
        {"<fanrpm?>", "fanrpm \\d+"},
        {"<fanpercent?>", "fanpercent N"},
        {"<fanpercent 40.0>", "fanpercent 40\\.0"},
        {"<fanstart?>", "fanstart N"},
        {"<fanstart 15.0>", "fanstart 15\\.0"},
        {"<sweepparams?>", "sweepparams N N"},
        {"<sweepparams 50.0 600.0>", "sweepparams 50\\.00 600\\.0"},
        {"<sweepenable?>", "sweepenable 0"},
        {"<sweepenable 1>", "sweepenable 1"},
        {"<device?>", "device HX-PS-100"},
        {"<serial?>", "serial 21034"},
        {"<serial 21099>", "serial 21099"},
        {"<firmware?>", "firmware 2\\.3\\.1"},
        {"<factory?>", "factory 0"},
        {"<factory 1>", "factory 1"},
        {"<reg? 16>", "reg 0x10 0x[0-9A-F]+"},
        {"<nosuchword?>", "Invalid command"},
        {"<report 1>", "Invalid command"},
        {"<setpoint abc>", "Invalid command"},
        {"<temp>", "Invalid command"},
    };
    for (const Row &row : rows) {
        QString pattern = row.pattern;
        pattern.replace(QLatin1Char('N'), number);
        // The anchors and the brackets hold the whole reply to the pattern, down to its carriage
        // return and line feed, so extra text around a right value fails the row.
        QTest::newRow(row.command) << QByteArray(row.command) << QStringLiteral("^<%1>\r\n$").arg(pattern);
    }
}

void TestStageSimulator::answersEveryCommand() {
    QFETCH(QByteArray, command);
    QFETCH(QString, pattern);

    QSerialPort port;
    QVERIFY(open(port));
    const QByteArray reply = exchange(port, command);
    QVERIFY2(QRegularExpression(pattern).match(QString::fromUtf8(reply)).hasMatch(), reply.constData());
    // The log holds the command as sent, brackets included, and refused commands are logged like
    // the others.
    QCOMPARE(m_sim.receivedCommands(), QStringList{QString::fromUtf8(command)});
}

// A stage simulated for days keeps a bounded log of what it was sent.
void TestStageSimulator::keepsOnlyTheLatestCommands() {
    // init() has started the simulator with its usual limit; it must stop before it can start with
    // a limit of 10.
    m_sim.stop();
    StageSimulator::Options options;
    options.keptCommands = 10;
    QVERIFY2(m_sim.start(options), qPrintable(m_sim.errorString()));
    QSerialPort port;
    QVERIFY(open(port));
    for (int i = 0; i < 25; ++i)
        exchange(port, QStringLiteral("<setpoint %1.0>").arg(i).toUtf8());
    const QStringList kept = m_sim.receivedCommands();
    // The limit is an upper bound. The lower one of 5 lets the log drop several old commands at a
    // time, but not empty itself.
    QVERIFY2(kept.size() <= 10 && kept.size() >= 5, qPrintable(kept.join(QLatin1Char(' '))));
    QCOMPARE(kept.last(), QStringLiteral("<setpoint 24.0>"));
    // The count follows the kept log, at most 10 here, and not the 25 commands sent.
    QCOMPARE(m_sim.receivedCount(), int(kept.size()));
}

void TestStageSimulator::identityAtDiscoverySettings() {
    // Discovery opens the port with the serial library's defaults (9600 baud).
    QSerialPort port;
    QVERIFY(open(port, 9600));
    QCOMPARE(exchange(port, "<device?>"), QByteArray("<device HX-PS-100>\r\n"));
    QCOMPARE(exchange(port, "<serial?>"), QByteArray("<serial 21034>\r\n"));
    QCOMPARE(exchange(port, "<firmware?>"), QByteArray("<firmware 2.3.1>\r\n"));
    // Junk before a command and a line ending after it are ignored.
    QCOMPARE(exchange(port, "\r\nxx<device?>\r\n"), QByteArray("<device HX-PS-100>\r\n"));
}

void TestStageSimulator::heatsAndCoolsAtLimitedRates() {
    // Twenty model seconds pass in each real one, so the 18 degrees from 22 to 40 take about a
    // real second instead of twenty.
    const double scale = 20.0;
    m_sim.setTimeScale(scale);
    QSerialPort port;
    QVERIFY(open(port));
    QCOMPARE(m_sim.state().status, 0);  // disabled
    QVERIFY(qAbs(m_sim.state().temperature - 22.0) < 0.01);
    exchange(port, "<setpoint 40.0>");
    // Sent before the stage is enabled, so that the driver already ramps at this setting when
    // heating starts.
    exchange(port, "<ramptime 500.0>");

    QElapsedTimer timer;
    timer.start();
    exchange(port, "<enable 1>");
    QCOMPARE(m_sim.state().status, 2);  // heating
    double highest = 0;
    int fanWhileHeating = 0;
    // The limit of 20 real seconds is 400 model seconds, far beyond the 80 allowed below; it only
    // keeps a stage that never settles from hanging the test.
    while (m_sim.state().status != 1 && timer.elapsed() < 20000) {
        const StageSimulator::State s = m_sim.state();
        highest = qMax(highest, s.temperature);
        // The peak is kept because the fan slows again near the setpoint; the check after settling
        // compares against it.
        fanWhileHeating = qMax(fanWhileHeating, s.fanRpm);
        QTest::qWait(10);
    }
    QCOMPARE(m_sim.state().status, 1);  // within the margin
    // Real time turned into model time: 1.5 s on the clock are 30 model seconds. The bounds of 15
    // and 80 therefore mean 0.75 to 4 s of real waiting.
    const double heatingSeconds = double(timer.elapsed()) / 1000.0 * scale;
    // 18 degrees at no more than about a degree per second, and not much slower.
    QVERIFY2(heatingSeconds > 15.0 && heatingSeconds < 80.0, qPrintable(QString::number(heatingSeconds)));
    QVERIFY(fanWhileHeating > 3000);  // the fan follows the driver power

    // Settles without a wild overshoot.
    timer.restart();
    // Half a real second is ten model seconds, and `highest` goes on from the heating phase, so an
    // overshoot in either phase counts.
    while (timer.elapsed() < 500) {
        highest = qMax(highest, m_sim.state().temperature);
        QTest::qWait(10);
    }
    QVERIFY2(highest < 41.0, qPrintable(QString::number(highest)));
    QVERIFY(qAbs(m_sim.state().temperature - 40.0) < 0.5);
    QVERIFY(m_sim.state().fanRpm < fanWhileHeating);

    // Cooling is slower than heating: at most 0.6 degrees per second, plus the loss to ambient.
    const double before = m_sim.state().temperature;
    exchange(port, "<setpoint 10.0>");
    timer.restart();
    QTest::qWait(300);
    const double cooled = before - m_sim.state().temperature;
    // Divides by the time really passed rather than by the 300 ms asked for, as qWait() may take
    // longer. Six model seconds at the highest rate cool the stage by 4.8 degrees, so it is still
    // far from 10 and at full cooling.
    const double coolingRate = cooled / (double(timer.elapsed()) / 1000.0 * scale);
    QCOMPARE(m_sim.state().status, 3);
    // The loss is 0.01 per second for each degree above ambient: 0.18 at 40 with ambient at 22.
    // With 0.02 of tolerance the upper bound is 0.80.
    QVERIFY2(coolingRate > 0.2 && coolingRate <= 0.6 + 0.01 * 18.0 + 0.02,
             qPrintable(QString::number(coolingRate)));

    exchange(port, "<enable 0>");
    QCOMPARE(m_sim.state().status, 0);
    // The fan needs time to run down once the driver is off, hence a wait instead of a single
    // look.
    QTRY_VERIFY_WITH_TIMEOUT(m_sim.state().fanRpm < 100, 5000);
}

void TestStageSimulator::rampTimeSlowsChangeOfDirection() {
    m_sim.setTimeScale(10.0);
    QSerialPort port;
    QVERIFY(open(port));
    // Short at first, so that the driver reaches full heating quickly; the long ramp is set only
    // when there is something to reverse.
    exchange(port, "<ramptime 100.0>");
    exchange(port, "<setpoint 60.0>");
    exchange(port, "<enable 1>");
    QTRY_VERIFY_WITH_TIMEOUT(m_sim.state().drive > 0.99, 5000);

    // A long ramp: a model second after the reversal the driver still heats.
    exchange(port, "<ramptime 10000.0>");
    exchange(port, "<setpoint 0.0>");
    // At a time scale of 10 these 100 ms are one model second. Both halves wait equally long from
    // the same drive, and only the ramp time differs, by a factor of 100.
    QTest::qWait(100);
    const double slow = m_sim.state().drive;
    QVERIFY2(slow > 0.5, qPrintable(QString::number(slow)));

    // A short ramp: it has turned to cooling in the same time.
    exchange(port, "<ramptime 100.0>");
    // The setpoint goes back up first, so that the second reversal also starts from full heating.
    exchange(port, "<setpoint 60.0>");
    QTRY_VERIFY_WITH_TIMEOUT(m_sim.state().drive > 0.99, 5000);
    exchange(port, "<setpoint 0.0>");
    QTest::qWait(100);
    QVERIFY(m_sim.state().drive < -0.9);
}

void TestStageSimulator::latchedFaultSwitchesDriverOff() {
    QSerialPort port;
    QVERIFY(open(port));
    exchange(port, "<enable 1>");
    // Set directly on the simulator, as a fault inside the stage would arise, with no command on
    // the line.
    m_sim.latchFault(2);
    QCOMPARE(exchange(port, "<enable?>"), QByteArray("<enable 0>\r\n"));
    // The report's last two fields are the status, 0 for a driver that is off, and the fault code.
    QVERIFY(QString::fromUtf8(exchange(port, "<report?>")).endsWith(QStringLiteral(" 0 2>\r\n")));
    // This query only says whether there is a fault; the code itself comes from faultstatus.
    QCOMPARE(exchange(port, "<fault?>"), QByteArray("<fault 1>\r\n"));
    QCOMPARE(exchange(port, "<faultstatus?>"), QByteArray("<faultstatus 2>\r\n"));
    // Stays off while latched.
    QCOMPARE(exchange(port, "<enable 1>"), QByteArray("<enable 0>\r\n"));
    QCOMPARE(exchange(port, "<clearfault>"), QByteArray("<clearfault>\r\n"));
    QCOMPARE(exchange(port, "<faultstatus?>"), QByteArray("<faultstatus 0>\r\n"));
    // Clearing the fault does not switch the driver back on; it takes a new enable, which is now
    // obeyed.
    QCOMPARE(exchange(port, "<enable 1>"), QByteArray("<enable 1>\r\n"));

    m_sim.latchFault(1);
    QCOMPARE(exchange(port, "<driverfault?>"), QByteArray("<driverfault 0x1F>\r\n"));
    QCOMPARE(m_sim.state().drive, 0.0);
}

void TestStageSimulator::spoiledReplies_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("pattern");  // empty: nothing at all arrives

    QTest::newRow("silent") << "silent" << QString();
    QTest::newRow("garbage") << "garbage"
                             << "^[^<>\\s]{6,20}\r\n$";
    // Differs from a good report only by the missing "\r\n", so exchange() waits out its full time
    // before it returns the text.
    QTest::newRow("no-line-feed") << "no-line-feed"
                                  << "^<report -?\\d+\\.\\d+ \\d+ [0-3] [0-4]>$";
    QTest::newRow("too-few-values") << "too-few-values"
                                    << "^<report -?\\d+\\.\\d+ \\d+>\r\n$";
    QTest::newRow("invalid-command") << "invalid-command"
                                     << "^<Invalid command>\r\n$";
}

void TestStageSimulator::spoiledReplies() {
    QFETCH(QString, mode);
    QFETCH(QString, pattern);

    bool known = false;
    m_sim.setReplyMode(StageSimulator::replyModeFromName(mode, &known));
    // An unknown name would still yield some mode, so a misspelt row must fail here and not on the
    // reply.
    QVERIFY(known);
    QSerialPort port;
    QVERIFY(open(port));
    // The silent and no-line-feed rows always use up the time-out, so it is kept short.
    const QByteArray reply = exchange(port, "<report?>", 300);
    if (pattern.isEmpty())
        QCOMPARE(reply, QByteArray());
    else
        QVERIFY2(QRegularExpression(pattern).match(QString::fromUtf8(reply)).hasMatch(), reply.constData());
}

void TestStageSimulator::spoilsOnlyAsManyRepliesAsAsked() {
    QSerialPort port;
    QVERIFY(open(port));
    m_sim.setReplyMode(ReplyMode::InvalidUtf8, 2);
    for (int i = 0; i < 2; ++i) {
        const QByteArray reply = exchange(port, "<setpoint?>");
        // A decoder keeps its error state, so each reply gets a new one.
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder.decode(reply);
        QVERIFY2(decoder.hasError(), qPrintable(text));
        // The line ending survives the spoiling, which lets exchange() return at once and keeps
        // the third command apart from the second reply.
        QVERIFY(reply.endsWith("\r\n"));
    }
    QCOMPARE(exchange(port, "<setpoint?>"), QByteArray("<setpoint 25.00>\r\n"));
}

void TestStageSimulator::hangUpClosesThePort() {
    const QString path = m_sim.portPath();
    QSerialPort port;
    QVERIFY(open(port));
    // Shows that the line works before it is cut, so the error below can only come from the
    // hang-up.
    QCOMPARE(exchange(port, "<enable?>"), QByteArray("<enable 0>\r\n"));
    const QDateTime made = QFileInfo(path).metadataChangeTime();
    m_sim.hangUp();
    // The loss may show on writing or on reading, so both are tried, each for at most 200 ms.
    port.write("<enable?>");
    port.waitForBytesWritten(200);
    port.waitForReadyRead(200);
    QVERIFY(port.error() != QSerialPort::NoError);
    port.close();
    // Another process may be given a terminal of the same number at once (tests run in
    // parallel); that one is newer.
    QSerialPort again;
    if (QFile::exists(path) || open(again))
        QVERIFY(QFileInfo(path).metadataChangeTime() != made);
}

void TestStageSimulator::lineTiming() {
    // 9 bytes out and 20 back at 1200 baud: about 240 ms on the wire.
    m_sim.stop();
    StageSimulator::Options options;
    options.baudRate = 1200;
    options.responseLatencyMs = 0.0;
    QVERIFY(m_sim.start(options));
    QSerialPort port;
    QVERIFY(open(port));
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(exchange(port, "<margin?>", 2000), QByteArray("<margin 0.50>\r\n"));
    // The query has 9 bytes and the reply 15 with its line ending. At ten bits a byte, 24 bytes at
    // 1200 baud take 200 ms, and 5 ms are allowed for the clock, so 195 is the least. The port
    // itself is open at 115200, so the delay comes from the simulator's option.
    const qint64 bytes = 9 + 15;
    QVERIFY2(timer.elapsed() >= bytes * 10 * 1000 / 1200 - 5, qPrintable(QString::number(timer.elapsed())));

    // The response latency comes on top.
    m_sim.setResponseLatencyMs(300.0);
    timer.restart();
    exchange(port, "<margin?>", 2000);
    // 300 ms of latency and 200 on the wire, less the 5 of tolerance: 495 ms.
    QVERIFY(timer.elapsed() >= 300 + bytes * 10 * 1000 / 1200 - 5);
}

void TestStageSimulator::commandLineTool() {
    QProcess tool;
    tool.start(QStringLiteral(QUORVANE_STAGE_SIM), {QStringLiteral("--latency"), QStringLiteral("0")});
    QVERIFY(tool.waitForStarted());
    // The first line of output is the terminal's path, and its arrival also says that the terminal
    // is ready to open.
    QTRY_VERIFY_WITH_TIMEOUT(tool.canReadLine(), 10000);
    const QString path = QString::fromLocal8Bit(tool.readLine()).trimmed();
    QVERIFY(path.startsWith(QStringLiteral("/dev/")));

    QSerialPort port;
    port.setPortName(path);
    port.setBaudRate(115200);
    QVERIFY(port.open(QIODevice::ReadWrite));
    QCOMPARE(exchange(port, "<device?>"), QByteArray("<device HX-PS-100>\r\n"));
    port.close();

    ::kill(pid_t(tool.processId()), SIGINT);
    QVERIFY(tool.waitForFinished(5000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 0);
    // An interrupted tool has to take its terminal with it, besides ending with code 0.
    QVERIFY(!QFile::exists(path));
}

void TestStageSimulator::commandLineToolRefusesImpossibleOptions_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("option");
    // Each row is one option followed by its value, in that order: the test looks for the last
    // argument in the error text. The value 1e12 is a valid number but exceeds the largest 32-bit
    // int, 2147483647.
    QTest::newRow("fault 9") << QStringList{"--fault", "9"} << "--fault";
    QTest::newRow("fault 0") << QStringList{"--fault", "0"} << "--fault";
    QTest::newRow("fault 2.5") << QStringList{"--fault", "2.5"} << "--fault";
    QTest::newRow("baud 0") << QStringList{"--baud", "0"} << "--baud";
    QTest::newRow("baud -9600") << QStringList{"--baud", "-9600"} << "--baud";
    QTest::newRow("baud beyond int") << QStringList{"--baud", "1e12"} << "--baud";
    QTest::newRow("latency -1") << QStringList{"--latency", "-1"} << "--latency";
    QTest::newRow("latency nan") << QStringList{"--latency", "nan"} << "--latency";
    QTest::newRow("time-scale 0") << QStringList{"--time-scale", "0"} << "--time-scale";
    QTest::newRow("negative wait") << QStringList{"--hang-up-after", "-2"} << "--hang-up-after";
    QTest::newRow("reply-count 0") << QStringList{"--reply-count", "0"} << "--reply-count";
    QTest::newRow("seed -1") << QStringList{"--seed", "-1"} << "--seed";
    QTest::newRow("not a number") << QStringList{"--ambient", "warm"} << "--ambient";
}

void TestStageSimulator::commandLineToolRefusesImpossibleOptions() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, option);
    QProcess tool;
    tool.start(QStringLiteral(QUORVANE_STAGE_SIM), arguments);
    QVERIFY(tool.waitForStarted());
    // A tool that accepted the option would serve until interrupted, so it is killed and reaped
    // before the test fails.
    if (!tool.waitForFinished(10000)) {
        tool.kill();
        tool.waitForFinished();
        QFAIL("the tool started with an impossible option");
    }
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 2);
    // A script reads the terminal's path from standard output, so a refusal must leave nothing
    // there.
    QVERIFY(tool.readAllStandardOutput().isEmpty());
    const QString error = QString::fromLocal8Bit(tool.readAllStandardError());
    QVERIFY2(error.contains(option + QStringLiteral(" must be")), qPrintable(error));
    QVERIFY2(error.contains(arguments.last()), qPrintable(error));
}

// Runs on a QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class lives in a .cpp file.
QTEST_GUILESS_MAIN(TestStageSimulator)
#include "tst_StageSimulator.moc"
