// The stage's command protocol against the simulated stage on a real pseudo-terminal.

#include "Foundation/ErrorKinds.h"
#include "Foundation/NumberText.h"
#include "StageSim/StageSimulator.h"
#include "StageTestSupport.h"
#include "VersionString/InvalidVersion.h"
#include "models/hardware_models/InvalidResponseError.h"
#include "models/hardware_models/PeltierStage.h"
#include "models/hardware_models/SerialPortError.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QTest>

#include <functional>
#include <limits>

using ReplyMode = StageSimulator::ReplyMode;

namespace {

// Tests count records under this logger name, so an entry written by another logger does not
// change their totals. The text must stay equal to the name the stage logs under, which
// debugLineOfEachExchange checks literally.
const QString STAGE_LOGGER = QStringLiteral("src.models.hardware_models.PeltierStage");

// Runs `operation` and returns the error it raised, or nullptr when it raised none.
template <typename Operation>
std::exception_ptr failureOf(Operation &&operation) {
    // Catches any type, not just std::exception. The returned pointer keeps the exception alive
    // after the handler ends, so a test can rethrow the same error several times to read its kind,
    // its message and its type.
    try {
        operation();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

QString kindOf(std::exception_ptr error) {
    // The pointer must not be null, because std::rethrow_exception requires a real exception.
    // Rethrowing is the way to reach the object behind it; something not derived from
    // std::exception would pass through to the caller.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return Error::kindOf(e);
    }
}

QString messageOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return Error::messageOf(e);
    }
}

}  // namespace

// The command layer is private; tests reach it through the stage's one friend.
struct PeltierStageTestAccess {
    // Needs no stage and no port, so the framing of a command can be compared before anything is
    // sent.
    static QByteArray formatCommand(const QString &word, const QVariantList &arguments) {
        return PeltierStage::_formatCommand(word, arguments);
    }
    // Runs one full exchange and gives back the reply word apart from its values, which the public
    // operations do not show.
    static std::pair<QString, QStringList> writeCommand(PeltierStage &stage, const QString &word,
                                                        const QVariantList &arguments) {
        return stage._writeCommand(word, arguments);
    }
};

// QtTest runs init and cleanup around each test and each table row, and a slot ending in _data
// fills the table for the slot of the same name. A typical test scripts or disturbs the simulator,
// drives the stage, then checks the result, the commands received and the log. The stage is used
// in two ways: after connect() the port stays held across operations, even failed ones; without
// it, each operation opens and closes the port itself, and some failures are logged differently.
class TestPeltierStage : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();

    void framing_data();
    void framing();
    void writeOperationsSendTheirCommand();
    void queriesReadTheModel();
    void replyParsing_data();
    void replyParsing();
    void replyWordOnly();
    void valueOfWrongForm_data();
    void valueOfWrongForm();
    void unusableReplies_data();
    void unusableReplies();
    void intRangeLimitsAreRead();
    void overlongReplyLine_data();
    void overlongReplyLine();
    void emptyReplyIsNoResponse();
    void silentStageTimesOut();
    void lineCutByTimeout();
    void surplusLineWaitsForNextExchange();
    void lateReplyOnConnect_data();
    void lateReplyOnConnect();
    void lostConnection();
    void writeTimesOut();
    void connectToMissingPort();
    void scopedExchangeOnMissingPort();
    void scopedFailureIsLoggedTwice();
    void scopedOperationsLeaveNoPortOpen();
    void scopeLogsClosesAndRethrows();
    void debugLineOfEachExchange();

  private:
    // One simulator object serves all tests, but init starts it and cleanup stops it around each.
    // The stage and the log capture are pointers so that each test gets fresh ones.
    StageSimulator m_sim;
    std::unique_ptr<PeltierStage> m_stage;
    std::unique_ptr<LogCapture> m_log;
};

void TestPeltierStage::init() {
    StageSimulator::Options options;
    options.responseLatencyMs = 0.5;
    options.seed = 7;
    // A failed start makes init fail, and QtTest then skips the test body, so no test runs with an
    // empty m_stage.
    QVERIFY2(m_sim.start(options), qPrintable(m_sim.errorString()));
    // The order matters: the log capture exists before the stage so that it covers the stage's
    // whole life, and the port path is read only once the simulator has started.
    m_log = std::make_unique<LogCapture>();
    m_stage = std::make_unique<PeltierStage>(m_sim.portPath());
}

void TestPeltierStage::cleanup() {
    // Undone in reverse order: the stage lets go of its port while the simulator still runs and
    // the log is still being captured.
    m_stage.reset();
    m_log.reset();
    m_sim.stop();
}

void TestPeltierStage::framing_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QByteArray>("framed");

    // A default-constructed QVariant is invalid, and this is how a caller marks an argument as not
    // given.
    const QVariant absent;
    const QString q = QStringLiteral("?");
    QTest::newRow("plain") << "clearfault" << QVariantList{} << QByteArray("<clearfault>");
    QTest::newRow("query") << "setpoint" << QVariantList{q} << QByteArray("<setpoint?>");
    // A question mark anywhere among the arguments turns the command into a query: it is joined to
    // the word without a blank and the numbers around it are dropped.
    QTest::newRow("query among others")
        << "sweepparams" << QVariantList{50.0, q, 600.0} << QByteArray("<sweepparams?>");
    QTest::newRow("float") << "setpoint" << QVariantList{37.5} << QByteArray("<setpoint 37.5>");
    // The type held by the QVariant decides the form. A double keeps its decimal point, so 30.0
    // becomes "30.0", while the int 1 further down becomes "1".
    QTest::newRow("whole float") << "setpoint" << QVariantList{30.0} << QByteArray("<setpoint 30.0>");
    QTest::newRow("large whole float")
        << "ramptime" << QVariantList{2000.0} << QByteArray("<ramptime 2000.0>");
    QTest::newRow("tiny float") << "margin" << QVariantList{1e-05} << QByteArray("<margin 1e-05>");
    QTest::newRow("many decimals") << "setpoint" << QVariantList{37.123456789012}
                                   << QByteArray("<setpoint 37.123456789012>");
    QTest::newRow("negative") << "setpoint" << QVariantList{-5.25} << QByteArray("<setpoint -5.25>");
    QTest::newRow("integer") << "enable" << QVariantList{1} << QByteArray("<enable 1>");
    // A bool goes out as a digit, so false gives 0 and not the word "false".
    QTest::newRow("boolean") << "enable" << QVariantList{false} << QByteArray("<enable 0>");
    QTest::newRow("two values") << "sweepparams" << QVariantList{50.0, 600.0}
                                << QByteArray("<sweepparams 50.0 600.0>");
    // The absent middle argument leaves no second blank behind, so the result equals that of the
    // row before.
    QTest::newRow("absent skipped") << "sweepparams" << QVariantList{50.0, absent, 600.0}
                                    << QByteArray("<sweepparams 50.0 600.0>");
    // Text is not converted to a number on the way, which would lose the leading zeros of 00123.
    QTest::newRow("text unchanged") << "serial" << QVariantList{QStringLiteral("00123")}
                                    << QByteArray("<serial 00123>");
    // Here the question mark belongs to the word and is not an argument, so the register number
    // after it survives. Passed as a separate "?" argument, it would have dropped the 16.
    QTest::newRow("register read") << "reg?" << QVariantList{16} << QByteArray("<reg? 16>");
}

void TestPeltierStage::framing() {
    QFETCH(QString, word);
    QFETCH(QVariantList, arguments);
    QFETCH(QByteArray, framed);

    QCOMPARE(PeltierStageTestAccess::formatCommand(word, arguments), framed);

    // And exactly those bytes cross the line, with no line ending after them.
    m_sim.setScriptedReply(QString::fromUtf8(framed), "<ok>\r\n");
    // The reply is scripted before connecting and is keyed by the exact framed text, so a command
    // framed differently would not match it.
    m_stage->connect();
    const auto [replyWord, values] = PeltierStageTestAccess::writeCommand(*m_stage, word, arguments);
    QCOMPARE(replyWord, QStringLiteral("ok"));
    QVERIFY(values.isEmpty());
    QCOMPARE(m_sim.receivedCommands(), QStringList{QString::fromUtf8(framed)});
    // The byte count catches what a list of parsed commands could hide. "<setpoint 37.5>" must add
    // exactly 15 bytes; a CR and LF after it would make 17. It also shows that connect() itself
    // sends nothing.
    QCOMPARE(m_sim.bytesReceived(), qint64(framed.size()));
}

void TestPeltierStage::writeOperationsSendTheirCommand() {
    // The order of the cases matters for the checks after the loop: setpoint is written twice, and
    // the later 30.0 is the value expected to remain.
    const std::vector<std::pair<std::function<void(PeltierStage &)>, QString>> cases = {
        {[](PeltierStage &s) { s.enable(true); }, "<enable 1>"},
        {[](PeltierStage &s) { s.enable(false); }, "<enable 0>"},
        {[](PeltierStage &s) { s.setpoint(37.5); }, "<setpoint 37.5>"},
        {[](PeltierStage &s) { s.setpoint(30.0); }, "<setpoint 30.0>"},
        {[](PeltierStage &s) { s.margin(0.25); }, "<margin 0.25>"},
        {[](PeltierStage &s) { s.ramp_time(2000.0); }, "<ramptime 2000.0>"},
        {[](PeltierStage &s) { s.fan_percent(40.0); }, "<fanpercent 40.0>"},
        {[](PeltierStage &s) { s.fan_start(20.5); }, "<fanstart 20.5>"},
        {[](PeltierStage &s) { s.sweep_parameters(50.0, 600.0); }, "<sweepparams 50.0 600.0>"},
        {[](PeltierStage &s) { s.sweep_enable(true); }, "<sweepenable 1>"},
        {[](PeltierStage &s) { s.factory(false); }, "<factory 0>"},
        {[](PeltierStage &s) { s.serial_no(QStringLiteral("21035")); }, "<serial 21035>"},
        {[](PeltierStage &s) { s.clear_fault(); }, "<clearfault>"},
    };
    m_stage->connect();
    for (const auto &[operation, command] : cases) {
        // Without clearing, the list would still hold the commands of the earlier cases and the
        // one-element comparison would fail from the second case on.
        m_sim.clearReceivedCommands();
        operation(*m_stage);
        // Comparing with a list of one also proves that a write sends no query of its own
        // afterwards.
        QCOMPARE(m_sim.receivedCommands(), QStringList{command});
    }
    // The writes reached the stage.
    const StageSimulator::State state = m_sim.state();
    QCOMPARE(state.setpoint, 30.0);
    QCOMPARE(state.margin, 0.25);
    QCOMPARE(state.rampTime, 2000.0);
    // The serial number was written as text and is read back as a 64-bit integer, through a real
    // query and not from a value kept in the test.
    QCOMPARE(m_stage->serial_no(), qint64(21035));
    QCOMPARE(m_stage->sweep_parameters(), std::make_pair(50.0, 600.0));
}

void TestPeltierStage::queriesReadTheModel() {
    m_stage->connect();
    // Write then read on the same held connection: 31.5 must come back from the stage. The values
    // below that were not written first, such as margin 0.5, are the simulator's starting values.
    m_stage->setpoint(31.5);
    QCOMPARE(m_stage->setpoint(), 31.5);
    QCOMPARE(m_stage->margin(), 0.5);
    QCOMPARE(m_stage->ramp_time(), 2000.0);
    QCOMPARE(m_stage->enable(), false);
    m_stage->enable(true);
    QCOMPARE(m_stage->enable(), true);

    const PeltierStage::Report report = m_stage->report();
    // Compared with a tolerance because the temperature comes from a running model; an exact 22.0
    // would tie the test to its timing.
    QVERIFY(qAbs(report.temperature - 22.0) < 0.5);
    QVERIFY(report.status == 2);  // enabled, below the setpoint: heating
    QCOMPARE(report.fault, 0);
    QVERIFY(qAbs(m_stage->temp() - 22.0) < 0.5);
    QCOMPARE(m_stage->status(), 2);
    QCOMPARE(m_stage->fault(), false);
    QCOMPARE(m_stage->fault_status(), 0);
    QCOMPARE(m_stage->driver_fault(), qint64(0));
    QVERIFY(m_stage->fan_rpm() >= 0);
    QCOMPARE(m_stage->device(), QStringLiteral("HX-PS-100"));
    QCOMPARE(m_stage->serial_no(), qint64(21034));
    QCOMPARE(m_stage->firmware(), Version(QStringLiteral("2.3.1")));
    // Repeats the rule by which the simulator fills its registers: 16 * 7 + 0x1F = 112 + 31 = 143,
    // which the mask leaves as it is. If the simulator's rule changes, this line must follow.
    QCOMPARE(m_stage->read_register(16), qint64((16 * 7 + 0x1F) & 0xFF));

    // fault() only tells whether there is a fault, while fault_status() gives its code, here 3.
    // Clearing the fault brings the code back to 0.
    m_sim.latchFault(3);
    QCOMPARE(m_stage->fault(), true);
    QCOMPARE(m_stage->fault_status(), 3);
    QCOMPARE(m_stage->enable(), false);  // the stage switched its driver off
    m_stage->clear_fault();
    QCOMPARE(m_stage->fault_status(), 0);
}

void TestPeltierStage::replyParsing_data() {
    // `command` serves twice: it is the key under which the reply is scripted and the text the
    // simulator must have received. `operation` selects the branch of readAsText, whose text is
    // compared with `expected`.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("expected");

    QTest::newRow("report") << "<report?>" << QByteArray("<report 25.5 1200 2 0>\r\n") << "report"
                            << "25.5 1200 2 0";
    // Only the first four values count. What follows is not even parsed, so the "x" causes no
    // error.
    QTest::newRow("report, extra values")
        << "<report?>" << QByteArray("<report 25.5 1200 2 0 99 x>\r\n") << "report"
        << "25.5 1200 2 0";
    // Floats accept an exponent (-2.5e1 is -25.0) and integers accept a sign: +10 is 10 and -0 is
    // plain 0.
    QTest::newRow("report, signs and exponent")
        << "<report?>" << QByteArray("<report -2.5e1 +10 3 -0>\r\n") << "report"
        << "-25.0 10 3 0";
    // Brackets are optional, and a closing CR does not become part of the value.
    QTest::newRow("no brackets, CR only") << "<setpoint?>" << QByteArray("setpoint 12.25\r") << "setpoint"
                                          << "12.25";
    // Blanks outside the brackets, just inside them and between the parts are all tolerated, so
    // the word is "margin" and the value 0.75.
    QTest::newRow("blanks inside brackets")
        << "<margin?>" << QByteArray("  < margin   0.75 >  \n") << "margin"
        << "0.75";
    // The result is the mean of both readings: (25.1 + 25.3) / 2 = 25.2. The comma after the first
    // must be removed before it can be read as a number.
    QTest::newRow("temp commas") << "<temp?>" << QByteArray("<temp 25.1, 25.3>\r\n") << "temp"
                                 << "25.2";
    // Commas are stripped from both ends of each reading, however many there are: ",25.0,," and
    // ",26.0," give (25.0 + 26.0) / 2 = 25.5.
    QTest::newRow("temp commas both sides") << "<temp?>" << QByteArray("<temp ,25.0,, ,26.0,>\r\n") << "temp"
                                            << "25.5";
    QTest::newRow("enable zero") << "<enable?>" << QByteArray("<enable 0>\r\n") << "enable"
                                 << "false";
    // 2 counts as on too, so the flag is tested against zero and not against 1.
    QTest::newRow("enable non-zero") << "<enable?>" << QByteArray("<enable 2>\r\n") << "enable"
                                     << "true";
    QTest::newRow("fault") << "<fault?>" << QByteArray("<fault 1>\r\n") << "fault"
                           << "true";
    // The value is hexadecimal even without a prefix: 1F is 1 * 16 + 15 = 31. Letter case and a
    // leading 0x make no difference, as the next two rows show.
    QTest::newRow("hex upper") << "<driverfault?>" << QByteArray("<driverfault 1F>\r\n") << "driver_fault"
                               << "31";
    QTest::newRow("hex lower") << "<driverfault?>" << QByteArray("<driverfault 1f>\r\n") << "driver_fault"
                               << "31";
    QTest::newRow("hex prefixed") << "<driverfault?>" << QByteArray("<driverfault 0x1F>\r\n")
                                  << "driver_fault"
                                  << "31";
    // The content is the second value; the first is skipped. It is 99 here, not the 16 asked for,
    // and the read still succeeds with 0x1f = 31.
    QTest::newRow("register, second value")
        << "<reg? 16>" << QByteArray("<reg 99 0x1f>\r\n") << "read_register"
        << "31";
    // A pre-release suffix must survive the trip through Version and back to text.
    QTest::newRow("firmware") << "<firmware?>" << QByteArray("<firmware 1.4.0rc2>\r\n") << "firmware"
                              << "1.4.0rc2";
    QTest::newRow("device text") << "<device?>" << QByteArray("<device HX-PS-100>\r\n") << "device"
                                 << "HX-PS-100";
    QTest::newRow("sweep pair") << "<sweepparams?>" << QByteArray("<sweepparams 50 600.5>\r\n")
                                << "sweep_parameters"
                                << "50.0 600.5";
    QTest::newRow("fan speed") << "<fanrpm?>" << QByteArray("<fanrpm 4321>\r\n") << "fan_rpm"
                               << "4321";
}

namespace {

// Runs the named read operation and gives its result as text, for the table above.
QString readAsText(PeltierStage &stage, const QString &operation) {
    // The chain maps a name from the tables to a call on the stage. Errors raised by the call are
    // not caught here, so the failure tests can collect them with failureOf.
    if (operation == QLatin1String("report")) {
        const PeltierStage::Report r = stage.report();
        return QStringLiteral("%1 %2 %3 %4")
            .arg(number_text(r.temperature))
            .arg(r.fan_speed)
            .arg(r.status)
            .arg(r.fault);
    }
    if (operation == QLatin1String("setpoint"))
        return number_text(stage.setpoint());
    if (operation == QLatin1String("margin"))
        return number_text(stage.margin());
    if (operation == QLatin1String("ramp_time"))
        return number_text(stage.ramp_time());
    if (operation == QLatin1String("temp"))  // a mean: compared to 12 digits
        return QString::number(stage.temp(), 'g', 12);
    if (operation == QLatin1String("enable"))
        return stage.enable() ? QStringLiteral("true") : QStringLiteral("false");
    if (operation == QLatin1String("fault"))
        return stage.fault() ? QStringLiteral("true") : QStringLiteral("false");
    if (operation == QLatin1String("status"))
        return QString::number(stage.status());
    if (operation == QLatin1String("fault_status"))
        return QString::number(stage.fault_status());
    if (operation == QLatin1String("driver_fault"))
        return QString::number(stage.driver_fault());
    if (operation == QLatin1String("read_register"))
        return QString::number(stage.read_register(16));
    if (operation == QLatin1String("firmware"))
        return stage.firmware().toString();
    if (operation == QLatin1String("device"))
        return stage.device();
    if (operation == QLatin1String("serial_no"))
        return QString::number(stage.serial_no());
    if (operation == QLatin1String("fan_rpm"))
        return QString::number(stage.fan_rpm());
    if (operation == QLatin1String("fan_percent"))
        return number_text(stage.fan_percent());
    if (operation == QLatin1String("fan_start"))
        return number_text(stage.fan_start());
    if (operation == QLatin1String("sweep_enable"))
        return stage.sweep_enable() ? QStringLiteral("true") : QStringLiteral("false");
    if (operation == QLatin1String("factory"))
        return stage.factory() ? QStringLiteral("true") : QStringLiteral("false");
    if (operation == QLatin1String("sweep_parameters")) {
        const auto [end, duration] = stage.sweep_parameters();
        return number_text(end) + QLatin1Char(' ') + number_text(duration);
    }
    // Aborts the whole run instead of throwing. A mistyped name in a table would otherwise look
    // like an error raised by the stage and could satisfy a test that expects a failure.
    qFatal("unknown operation %s", qPrintable(operation));
}

// Every read operation with the command it sends.
const QList<std::pair<QString, QString>> READ_OPERATIONS = {
    {"report", "<report?>"},
    {"setpoint", "<setpoint?>"},
    {"margin", "<margin?>"},
    {"ramp_time", "<ramptime?>"},
    {"enable", "<enable?>"},
    {"temp", "<temp?>"},
    {"status", "<status?>"},
    {"fault", "<fault?>"},
    {"fault_status", "<faultstatus?>"},
    {"driver_fault", "<driverfault?>"},
    {"fan_rpm", "<fanrpm?>"},
    {"fan_percent", "<fanpercent?>"},
    {"fan_start", "<fanstart?>"},
    {"sweep_parameters", "<sweepparams?>"},
    {"sweep_enable", "<sweepenable?>"},
    {"device", "<device?>"},
    {"serial_no", "<serial?>"},
    {"firmware", "<firmware?>"},
    {"factory", "<factory?>"},
    {"read_register", "<reg? 16>"},
};

}  // namespace

void TestPeltierStage::replyParsing() {
    QFETCH(QString, command);
    QFETCH(QByteArray, reply);
    QFETCH(QString, operation);
    QFETCH(QString, expected);

    m_sim.setScriptedReply(command, reply);
    m_stage->connect();
    QCOMPARE(readAsText(*m_stage, operation), expected);
    // One command and no more: neither connecting nor reading an unusual reply leads to a second
    // request.
    QCOMPARE(m_sim.receivedCommands(), QStringList{command});
    // Odd but readable forms must not be reported as errors either.
    QCOMPARE(m_log->count(STAGE_LOGGER, QStringLiteral("ERROR")), 0);
}

void TestPeltierStage::replyWordOnly() {
    m_stage->connect();
    // Every reading operation needs at least one value.
    for (const auto &[operation, command] : READ_OPERATIONS) {
        // The reply word differs from the command sent and still is not the cause of failure; the
        // missing value is.
        m_sim.setScriptedReply(command, "<word>\r\n");
        const std::exception_ptr error = failureOf([&] { readAsText(*m_stage, operation); });
        QVERIFY2(error, qPrintable(operation));
        // This holds for device as well: although its value is plain text, a missing one is an
        // error and not an empty name.
        QVERIFY2(kindOf(error) == QLatin1String("ValueError"), qPrintable(operation + ": " + kindOf(error)));
    }
    // Writes and the action discard the values, so the bare word is enough.
    const QStringList writes = {"<setpoint 30.0>", "<enable 1>", "<clearfault>", "<sweepparams 1.0 2.0>"};
    for (const QString &command : writes)
        m_sim.setScriptedReply(command, "<word>\r\n");
    // These calls need no check of their own, since an exception from any of them would fail the
    // test.
    m_stage->setpoint(30.0);
    m_stage->enable(true);
    m_stage->clear_fault();
    m_stage->sweep_parameters(1.0, 2.0);
    // Value errors come from the operation itself: not logged, not wrapped.
    QCOMPARE(m_log->count(STAGE_LOGGER, QStringLiteral("ERROR")), 0);
}

void TestPeltierStage::valueOfWrongForm_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("kind");

    // 12.5 is refused as a fan speed, not cut to 12.
    QTest::newRow("float for integer") << "<report?>" << QByteArray("<report 25.0 12.5 1 0>\r\n") << "report"
                                       << "ValueError";
    QTest::newRow("word for float") << "<setpoint?>" << QByteArray("<setpoint abc>\r\n") << "setpoint"
                                    << "ValueError";
    // A report needs four values and two are given, so it fails as a whole instead of filling the
    // rest with zeros.
    QTest::newRow("too few for report") << "<report?>" << QByteArray("<report 25.0 1200>\r\n") << "report"
                                        << "ValueError";
    // The trailing comma does not stand for a second, empty reading, so there is nothing to take a
    // mean of.
    QTest::newRow("one temp reading") << "<temp?>" << QByteArray("<temp 25.0,>\r\n") << "temp"
                                      << "ValueError";
    QTest::newRow("not hexadecimal") << "<driverfault?>" << QByteArray("<driverfault 0xZZ>\r\n")
                                     << "driver_fault"
                                     << "ValueError";
    // A single value is taken as the register's number, not its content, so the read fails even
    // though 0x10 is valid hexadecimal.
    QTest::newRow("register without content")
        << "<reg? 16>" << QByteArray("<reg 0x10>\r\n") << "read_register"
        << "ValueError";
    QTest::newRow("firmware not a version")
        << "<firmware?>" << QByteArray("<firmware banana>\r\n") << "firmware"
        << "InvalidVersion";
    // The whole value must be a number; the leading 12 is not used on its own.
    QTest::newRow("serial not a number") << "<serial?>" << QByteArray("<serial 12a>\r\n") << "serial_no"
                                         << "ValueError";
    // Values beyond int must not wrap: 2^32 would read as fault 0 and hide a latched fault.
    QTest::newRow("fault beyond int")
        << "<report?>" << QByteArray("<report 25.0 1200 1 4294967296>\r\n") << "report"
        << "ValueError";
    // One below the smallest 32-bit int; wrapped, it would show as 2147483647 rpm.
    QTest::newRow("fan speed below int")
        << "<report?>" << QByteArray("<report 25.0 -2147483649 1 0>\r\n") << "report"
        << "ValueError";
    // This is 2^32 + 1, which would wrap to status 1. The next row is 2^32 + 2 and would wrap to
    // fault status 2.
    QTest::newRow("status beyond int") << "<status?>" << QByteArray("<status 4294967297>\r\n") << "status"
                                       << "ValueError";
    QTest::newRow("fault status beyond int")
        << "<faultstatus?>" << QByteArray("<faultstatus 4294967298>\r\n") << "fault_status"
        << "ValueError";
    // This is 2^31, one above the largest 32-bit int. The limit applies to the single query just
    // as it does to the report.
    QTest::newRow("fan rpm beyond int") << "<fanrpm?>" << QByteArray("<fanrpm 2147483648>\r\n") << "fan_rpm"
                                        << "ValueError";
    // Serial numbers are read as 64-bit integers, so the limit lies higher. This is 2^64 + 1 and
    // would wrap to serial number 1.
    QTest::newRow("serial beyond 64 bits")
        << "<serial?>" << QByteArray("<serial 18446744073709551617>\r\n") << "serial_no"
        << "ValueError";
}

void TestPeltierStage::valueOfWrongForm() {
    QFETCH(QString, command);
    QFETCH(QByteArray, reply);
    QFETCH(QString, operation);
    QFETCH(QString, kind);

    m_sim.setScriptedReply(command, reply);
    m_stage->connect();
    const std::exception_ptr error = failureOf([&] { readAsText(*m_stage, operation); });
    QVERIFY(error);
    QCOMPARE(kindOf(error), kind);
    // The loop sorts by type: a version error is a value error too.
    QVERIFY(failureOf([&] {
                try {
                    std::rethrow_exception(error);
                } catch (const ValueError &) {
                }
            }) == nullptr);
    QCOMPARE(m_log->count(STAGE_LOGGER, QStringLiteral("ERROR")), 0);
    QVERIFY(m_stage->connection());  // a failed operation keeps the port held
}

void TestPeltierStage::unusableReplies_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("inner");

    // Two texts are expected: the raised message quotes the reply without its brackets, while the
    // inner reason, looked for only in the log, names the command that was refused.
    QTest::newRow("invalid command") << QByteArray("<Invalid command>\r\n")
                                     << "Response error: command = <setpoint?>; response = Invalid command"
                                     << "Invalid command: <setpoint?>";
    QTest::newRow("upper case, inside text")
        << QByteArray("<ERR: INVALID COMMAND setpoint>\r\n")
        << "Response error: command = <setpoint?>; response = ERR: INVALID "
           "COMMAND setpoint"
        << "Invalid command: <setpoint?>";
    // The refusal is recognised anywhere in the reply and in any letter case. The usable 25.0
    // before it does not rescue the reply.
    QTest::newRow("mixed case after a value")
        << QByteArray("<setpoint 25.0 iNvAlId CoMmAnD>\r\n")
        << "Response error: command = <setpoint?>; response = setpoint 25.0 "
           "iNvAlId CoMmAnD"
        << "Invalid command: <setpoint?>";
    // The blanks between the brackets are kept in the message, hence the three at its end. A reply
    // with nothing at all between them is treated differently: see emptyReplyIsNoResponse.
    QTest::newRow("only blanks in brackets")
        << QByteArray("<   >\r\n") << "Response error: command = <setpoint?>; response =    "
        << "The reply holds no reply word";
    // Each undecodable byte appears in the message as one replacement character, U+FFFD, written
    // here as its UTF-8 bytes. Two bad bytes therefore give two of them.
    QTest::newRow("not UTF-8")
        << QByteArray("<setpoint \xff\xfe>\r\n")
        << "Response error: command = <setpoint?>; response = setpoint \xef\xbf\xbd\xef\xbf\xbd"
        << "can't decode";
}

void TestPeltierStage::unusableReplies() {
    QFETCH(QByteArray, reply);
    QFETCH(QString, message);
    QFETCH(QString, inner);

    m_sim.setScriptedReply(QStringLiteral("<setpoint?>"), reply);
    m_stage->connect();
    const std::exception_ptr error = failureOf([&] { m_stage->setpoint(); });
    QVERIFY(error);
    QCOMPARE(kindOf(error), QStringLiteral("InvalidResponseError"));
    QCOMPARE(messageOf(error), message);
    // Logged once, with both the inner reason and the raised message in the report.
    QCOMPARE(m_log->count(STAGE_LOGGER, QStringLiteral("ERROR")), 1);
    QVERIFY(m_log->text().contains(inner));
    QVERIFY(m_log->text().contains(message));
}

void TestPeltierStage::intRangeLimitsAreRead() {
    // The counterpart of the out-of-range rows: 2147483647 and -2147483648 are the last values
    // that fit, and both must still be accepted.
    m_sim.setScriptedReply(QStringLiteral("<report?>"), "<report 25.0 2147483647 -2147483648 0>\r\n");
    m_stage->connect();
    const PeltierStage::Report report = m_stage->report();
    QCOMPARE(report.fan_speed, std::numeric_limits<int>::max());
    QCOMPARE(report.status, std::numeric_limits<int>::min());
}

void TestPeltierStage::overlongReplyLine_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("usable");
    const QByteArray head("<setpoint 25.0");
    // `size` counts the line with its brackets but without `tail`. The head is 14 bytes long, so
    // for 4096 the padding is 4096 - 14 - 1 = 4081 blanks before the closing bracket.
    auto padded = [&](qsizetype size, const char *tail) {
        QByteArray line = head;
        line += QByteArray(size - head.size() - 1, ' ');
        line += '>';
        return line + tail;
    };
    // The line feed does not count towards the cap: 4096 bytes plus the line feed pass, while one
    // more byte before it is refused. The row names assume that MAX_REPLY_BYTES is 4096.
    QTest::newRow("4096 bytes and a line feed") << padded(PeltierStage::MAX_REPLY_BYTES, "\n") << true;
    QTest::newRow("4097 bytes and a line feed") << padded(PeltierStage::MAX_REPLY_BYTES + 1, "\n") << false;
    QTest::newRow("4 MiB and no line feed") << padded(4 << 20, "") << false;
    // Here the start that the message quotes cannot be decoded, and the refusal must still be
    // raised as an InvalidResponseError that speaks of bytes.
    QTest::newRow("4 MiB, not UTF-8, no line feed") << QByteArray(4 << 20, '\xff') << false;
}

void TestPeltierStage::overlongReplyLine() {
    QFETCH(QByteArray, reply);
    QFETCH(bool, usable);
    m_sim.setScriptedReply(QStringLiteral("<setpoint?>"), reply);
    m_stage->connect();
    QElapsedTimer timer;
    timer.start();
    // A failing QCOMPARE normally returns from the lambda only: the test is marked as failed, yet
    // `error` stays null and the code below still runs.
    const std::exception_ptr error = failureOf([&] { QCOMPARE(m_stage->setpoint(), 25.0); });
    if (usable) {
        QVERIFY(!error);
        return;
    }
    // Refused once the cap is passed, not after the read time-out.
    QVERIFY2(timer.elapsed() < 4000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(kindOf(error), QStringLiteral("InvalidResponseError"));
    const QString message = messageOf(error);
    QVERIFY2(message.startsWith(QStringLiteral("Response error: command = <setpoint?>; response = ")),
             qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("bytes")), qPrintable(message));
    // The bad reply is quoted by its start only, in the message and in the log.
    QVERIFY2(message.size() < 300, qPrintable(message));
    QCOMPARE(m_log->count(STAGE_LOGGER, QStringLiteral("ERROR")), 1);
    // This measures the whole captured log, so no record at any level may carry the 4 MiB reply.
    QVERIFY2(m_log->text().size() < 20000, qPrintable(QString::number(m_log->text().size())));
}

void TestPeltierStage::emptyReplyIsNoResponse() {
    m_sim.setScriptedReply(QStringLiteral("<setpoint?>"), "<>\r\n");
    m_stage->connect();
    const std::exception_ptr error = failureOf([&] { m_stage->setpoint(); });
    // Empty brackets count as silence, a ConnectionError, and not as a bad reply, which would be
    // an InvalidResponseError.
    QCOMPARE(kindOf(error), QStringLiteral("ConnectionError"));
    QCOMPARE(messageOf(error), QStringLiteral("No response from device at %1").arg(m_sim.portPath()));
    // Raised without a log record of its own: its receiver logs it.
    QCOMPARE(m_log->count(STAGE_LOGGER, QStringLiteral("ERROR")), 0);
}

void TestPeltierStage::silentStageTimesOut() {
    // The real time-out, once: nothing arrives within 5 s.
    m_sim.setReplyMode(ReplyMode::Silent, 1);
    m_stage->connect();
    QElapsedTimer timer;
    timer.start();
    const std::exception_ptr error = failureOf([&] { m_stage->report(); });
    // 100 ms below the nominal 5 s leave room for timer granularity, while still proving that the
    // full wait took place.
    QVERIFY(timer.elapsed() >= 4900);
    QCOMPARE(kindOf(error), QStringLiteral("ConnectionError"));
    QCOMPARE(messageOf(error), QStringLiteral("No response from device at %1").arg(m_sim.portPath()));
    QCOMPARE(m_log->count(STAGE_LOGGER, QStringLiteral("ERROR")), 0);
    // The stage answers again afterwards; nothing is left over from the lost exchange.
    QCOMPARE(m_stage->margin(), 0.5);
}

void TestPeltierStage::lineCutByTimeout() {
    // The time-out is given in seconds. It is shortened because this reply has no line feed, so
    // the exchange ends only when the wait runs out.
    m_stage->setReadTimeout(0.4);
    m_sim.setReplyMode(ReplyMode::NoLineFeed, 1);
    m_stage->connect();
    // What has arrived by the time-out is used as the reply and is not thrown away. The next query
    // then shows that the exchanges are still in step.
    QCOMPARE(m_stage->setpoint(), 25.0);
    QCOMPARE(m_stage->margin(), 0.5);
}

void TestPeltierStage::surplusLineWaitsForNextExchange() {
    // Two lines for one command: the second is the answer to the next command.
    m_sim.setScriptedReply(QStringLiteral("<setpoint?>"), "<setpoint 1.0>\r\n<setpoint 2.0>\r\n");
    m_sim.setScriptedReply(QStringLiteral("<margin?>"), "");
    m_stage->connect();
    QCOMPARE(m_stage->setpoint(), 1.0);
    // Gives the second line time to reach the port before the next command goes out.
    QTest::qWait(50);
    // The model's margin is 0.5, so 2.0 can only come from the line left over. Input is therefore
    // not cleared between exchanges, and outside the first one a reply word of "setpoint" is
    // accepted for a margin query.
    QCOMPARE(m_stage->margin(), 2.0);
}

void TestPeltierStage::lateReplyOnConnect_data() {
    QTest::addColumn<QByteArray>("lines");  // what the stage sends for the first "<setpoint?>"
    QTest::addColumn<double>("setpoint");
    // The number of stale replies dropped before the right one, counted through the INFO records,
    // one for each.
    QTest::addColumn<int>("skipped");
    QTest::newRow("in step") << QByteArray("<setpoint 31.0>\r\n") << 31.0 << 0;
    // The reply to an earlier owner's command arrives just after the port was opened and cleared.
    QTest::newRow("a report first") << QByteArray("<report 22.0 1200 0 0>\r\n<setpoint 31.0>\r\n") << 31.0
                                    << 1;
    // Skipping goes on until the matching reply arrives; it does not stop after one line.
    QTest::newRow("two stale replies")
        << QByteArray("<margin 0.50>\r\n<enable 0>\r\n<setpoint 31.0>\r\n") << 31.0 << 2;
    // Not a reply to another command: used as it is, as any reply.
    QTest::newRow("unframed") << QByteArray("report 22.0\r\n") << 22.0 << 0;
}

void TestPeltierStage::lateReplyOnConnect() {
    QFETCH(QByteArray, lines);
    QFETCH(double, setpoint);
    QFETCH(int, skipped);
    m_sim.setScriptedReply(QStringLiteral("<setpoint?>"), lines);
    m_stage->connect();
    // In the unframed row this is 22.0 although the word is "report": without brackets the line is
    // not taken for a stale reply.
    QCOMPARE(m_stage->setpoint(), setpoint);
    // In step afterwards: each command gets its own reply.
    QCOMPARE(m_stage->margin(), 0.5);
    QCOMPARE(m_stage->enable(), false);
    QCOMPARE(m_log->count(STAGE_LOGGER, QStringLiteral("INFO")), skipped);
    // Only the first exchange after connect looks at the reply word.
    m_sim.setScriptedReply(QStringLiteral("<margin?>"), "<setpoint 0.75>\r\n");
    // The word "setpoint" answers a margin query here and 0.75 is used, where right after
    // connect() the same line would have been skipped.
    QCOMPARE(m_stage->margin(), 0.75);
}

void TestPeltierStage::lostConnection() {
    m_stage->connect();
    QCOMPARE(m_stage->setpoint(), 25.0);
    m_sim.hangUp();
    const std::exception_ptr error = failureOf([&] { m_stage->report(); });
    QCOMPARE(kindOf(error), QStringLiteral("ConnectionError"));
    // A broken line has its own message, distinct from the "No response" of a stage that is merely
    // silent.
    QCOMPARE(messageOf(error), QStringLiteral("Error communicating with device at %1").arg(m_sim.portPath()));
    // The port failure is the cause and stands in the one logged report.
    try {
        std::rethrow_exception(error);
    } catch (const Error &e) {
        // The wrapped error keeps the original, so a caller can still tell that the serial port
        // failed and not the stage.
        QVERIFY(e.cause());
        QCOMPARE(kindOf(e.cause()), QStringLiteral("SerialPortError"));
    }
    QCOMPARE(m_log->count(STAGE_LOGGER, QStringLiteral("ERROR")), 1);
    QVERIFY(m_log->text().contains(QStringLiteral("SerialPortError")));
    // The stage does not drop the port by itself after losing the line; whoever called connect()
    // still has to close it.
    QVERIFY(m_stage->connection());
}

void TestPeltierStage::writeTimesOut() {
    // A stage that stops reading: a long command fills the line's buffer and cannot finish in 1 s.
    m_sim.setStalled(true);
    m_stage->connect();
    QElapsedTimer timer;
    timer.start();
    const std::exception_ptr error = failureOf([&] {
        // Sends 2^20 = 1048576 digits through the private command layer, far more than the line
        // takes in while nobody reads. A short command would fit into the buffer and the write
        // would succeed.
        PeltierStageTestAccess::writeCommand(*m_stage, QStringLiteral("serial"),
                                             {QString(1 << 20, QLatin1Char('1'))});
    });
    // Slightly under the nominal 1 s, to allow for timer granularity.
    QVERIFY(timer.elapsed() >= 950);
    QCOMPARE(kindOf(error), QStringLiteral("ConnectionError"));
    QCOMPARE(messageOf(error), QStringLiteral("Error communicating with device at %1").arg(m_sim.portPath()));
    QCOMPARE(m_log->count(STAGE_LOGGER, QStringLiteral("ERROR")), 1);
    QVERIFY(m_log->text().contains(QStringLiteral("SerialPortError: Write timeout")));
}

void TestPeltierStage::connectToMissingPort() {
    PeltierStage stage(QStringLiteral("/dev/quorvane-no-such-port"));
    const std::exception_ptr error = failureOf([&] { stage.connect(); });
    // The port's own error, unchanged, and nothing logged.
    QCOMPARE(kindOf(error), QStringLiteral("SerialPortError"));
    // It says why, for the status bar.
    try {
        std::rethrow_exception(error);
    } catch (const SerialPortError &e) {
        QVERIFY(e.openFailure());
        // A path that does not exist is reported as Vanished, and the error's own message is the
        // same text that the open failure gives.
        QCOMPARE(e.openFailure()->problem, PortOpenProblem::Vanished);
        QCOMPARE(e.message(), e.openFailure()->message());
    }
    // A failed connect leaves no half-open connection behind.
    QVERIFY(!stage.connection());
    QCOMPARE(m_log->count(STAGE_LOGGER, QStringLiteral("ERROR")), 0);
}

void TestPeltierStage::scopedExchangeOnMissingPort() {
    PeltierStage stage(QStringLiteral("/dev/quorvane-no-such-port"));
    // There is no connect() here, so the operation opens the port itself. The same missing port
    // then surfaces as a logged ConnectionError, where an explicit connect() raises a bare
    // SerialPortError.
    const std::exception_ptr error = failureOf([&] { stage.setpoint(); });
    QCOMPARE(kindOf(error), QStringLiteral("ConnectionError"));
    QCOMPARE(messageOf(error),
             QStringLiteral("Error communicating with device at /dev/quorvane-no-such-port"));
    QCOMPARE(m_log->count(STAGE_LOGGER, QStringLiteral("ERROR")), 1);
}

void TestPeltierStage::scopedFailureIsLoggedTwice() {
    m_sim.setScriptedReply(QStringLiteral("<setpoint?>"), "<setpoint \xff>\r\n");
    const std::exception_ptr error = failureOf([&] { m_stage->setpoint(); });
    QCOMPARE(kindOf(error), QStringLiteral("InvalidResponseError"));
    // Once by the scope's exit, once by the command cycle.
    QCOMPARE(m_log->count(STAGE_LOGGER, QStringLiteral("ERROR")), 2);
    // The port opened for this one operation is closed again although the operation failed.
    QVERIFY(!m_stage->connection());
}

void TestPeltierStage::scopedOperationsLeaveNoPortOpen() {
    const QString path = m_sim.portPath();
    // The starting point: the simulator holds no descriptor that is counted under this path, so
    // any number above 0 later belongs to the stage.
    QCOMPARE(openDescriptors(path), 0);
    QCOMPARE(m_stage->setpoint(), 25.0);  // success
    QCOMPARE(openDescriptors(path), 0);
    QVERIFY(!m_stage->connection());

    m_sim.setScriptedReply(QStringLiteral("<margin?>"), "<Invalid command>\r\n");
    QVERIFY(failureOf([&] { m_stage->margin(); }));  // reply failure
    QCOMPARE(openDescriptors(path), 0);

    m_sim.setScriptedReply(QStringLiteral("<ramptime?>"), "<ramptime>\r\n");
    // The exchange itself succeeds and the error arises only when the value is read. The port must
    // therefore stay inside the scope until after parsing, or be closed on that path as well.
    QVERIFY(failureOf([&] { m_stage->ramp_time(); }));  // value failure after the cycle
    QCOMPARE(openDescriptors(path), 0);

    // Shortened so that the silent exchange below does not take the full 5 s.
    m_stage->setReadTimeout(0.2);
    m_sim.setReplyMode(ReplyMode::Silent, 1);
    QVERIFY(failureOf([&] { m_stage->enable(); }));  // no response
    QCOMPARE(openDescriptors(path), 0);

    m_stage->connect();
    QCOMPARE(openDescriptors(path), 1);
    m_stage->close();
    m_stage->close();  // closing twice is harmless
    QCOMPARE(openDescriptors(path), 0);
}

void TestPeltierStage::scopeLogsClosesAndRethrows() {
    const QString path = m_sim.portPath();
    bool wasOpen = false;
    const std::exception_ptr error = failureOf([&] {
        m_stage->scoped([&](PeltierStage &stage) {
            // Stored here and checked after the call: a failing QVERIFY inside the lambda would
            // return early, and the throw below would never happen.
            wasOpen = stage.connection() && openDescriptors(path) == 1;
            throw RuntimeError(QStringLiteral("body failed"));
        });
    });
    QVERIFY(wasOpen);
    QCOMPARE(kindOf(error), QStringLiteral("RuntimeError"));  // not swallowed, not changed
    // The body sent no command, so this single record comes from the scope's exit alone.
    QCOMPARE(m_log->count(STAGE_LOGGER, QStringLiteral("ERROR")), 1);
    QVERIFY(m_log->text().contains(QStringLiteral("RuntimeError: body failed")));
    QVERIFY(!m_stage->connection());
    QCOMPARE(openDescriptors(path), 0);

    // A body that succeeds returns its value and closes too.
    const double value = m_stage->scoped([](PeltierStage &stage) { return stage.margin(); });
    QCOMPARE(value, 0.5);
    QCOMPARE(openDescriptors(path), 0);
}

void TestPeltierStage::debugLineOfEachExchange() {
    m_stage->connect();
    m_stage->setpoint(37.5);
    // The exact wording is fixed here. The reply is logged with its brackets but without its line
    // ending, and 37.50 is how the simulator writes the 37.5 it was sent.
    QVERIFY(m_log->text().contains(
        QStringLiteral(" - src.models.hardware_models.PeltierStage - DEBUG - Sent command: <setpoint 37.5>, "
                       "received response: <setpoint 37.50>\n")));
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPeltierStage)
#include "tst_PeltierStage.moc"
