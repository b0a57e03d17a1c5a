/*
 * Talks to the stage over a serial port in bracketed text commands, each answered by one line. The
 * typed getters and setters go through _writeCommand(), which formats the command, exchanges it on
 * the open connection or on one opened just for it, and splits the reply into its word and its
 * values. Port failures and silence become ConnectionError, undecodable, overlong, wordless or
 * refused replies become InvalidResponseError, and values that are missing or do not parse raise
 * ValueError. Exchanges share the connection and the resynchronise flag that connect() sets.
 */
#include "models/hardware_models/PeltierStage.h"

#include "Foundation/DecimalNumber.h"
#include "Foundation/ErrorKinds.h"
#include "Foundation/ErrorRecord.h"
#include "Foundation/NumberText.h"
#include "HalvexDeviceFinder/device_search.h"
#include "models/hardware_models/InvalidResponseError.h"
#include "models/hardware_models/SerialPortError.h"
#include "util/LoggingFunctions.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSerialPort>
#include <QStringDecoder>

#include <cmath>
#include <limits>

// Debug output of this category logs each completed exchange, and its critical level decides
// whether tracebacks are built at all.
Q_LOGGING_CATEGORY(lcPeltierStage, "src.models.hardware_models.PeltierStage")

namespace {

// A reply that is not valid UTF-8. Keeps a readable rendering of the bytes for the message.
class ReplyDecodeError : public UnicodeDecodeError {
  public:
    ReplyDecodeError(const QString &message, const QString &readable)
        : UnicodeDecodeError(message), m_readable(readable) {}
    // Reports the base class's name, so records show the general kind and not this local class.
    QString kind() const override { return QStringLiteral("UnicodeDecodeError"); }
    QString readable() const { return m_readable; }

  private:
    QString m_readable;
};

// A bad reply is quoted in messages and log lines by its first bytes and its length only: a
// device can send megabytes of garbage, and every copy of it would land in the log.
constexpr qsizetype kQuotedBytes = 64;

// Counts UTF-8 bytes, not characters: a reply of 100 bytes gives its first 64 followed by "...
// (100 bytes)". A character cut at the limit shows as a replacement character. The text is joined
// on outside arg(), so a "%1" inside a reply is left alone.
QString quotedText(const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= kQuotedBytes)
        return text;
    return QString::fromUtf8(utf8.left(kQuotedBytes)) + QStringLiteral("... (%1 bytes)").arg(utf8.size());
}

// A reply line longer than PeltierStage::MAX_REPLY_BYTES; only its start is kept.
class ReplyTooLongError : public ValueError {
  public:
    // `size` is what had been read when the cap was passed, not the full length of the line, whose
    // rest is never awaited.
    ReplyTooLongError(qsizetype size, const QByteArray &start)
        : ValueError(
              QStringLiteral("The reply line is longer than %1 bytes").arg(PeltierStage::MAX_REPLY_BYTES)),
          m_readable(QString::fromUtf8(start.left(kQuotedBytes)) +
                     QStringLiteral("... (%1 bytes without a line feed)").arg(size)) {}
    QString readable() const { return m_readable; }

  private:
    QString m_readable;
};

// Rounds to the nearest millisecond, so 0.25 gives 250 and anything under half a millisecond gives
// 0.
int milliseconds(double seconds) {
    return int(std::lround(seconds * 1000.0));
}

// Reads the port's current error, so it has to be called before clearError(). The two-argument
// arg() fills both places in one pass, and a percent sign in the port name or error text is not
// taken for a marker.
SerialPortError portError(const QSerialPort &port, const QString &what) {
    return SerialPortError(QStringLiteral("%1 %2: %3").arg(what, port.portName(), port.errorString()),
                           port.error());
}

QString argumentText(const QVariant &argument) {
    switch (argument.typeId()) {
        // Handled apart because QVariant would write a bool as "true" or "false", while the
        // commands use 1 and 0.
        case QMetaType::Bool:
            return argument.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        case QMetaType::Double:
        case QMetaType::Float:
            return number_text(argument.toDouble());
        default:
            return argument.toString();
    }
}

// The pattern admits only an optional sign and digits: "+12" gives 12, "1.5" and an empty text are
// refused. `ok` stays false when the pattern fails and is also false when the number does not fit
// 64 bits, so one check covers both.
qint64 toInteger(const QString &text) {
    static const QRegularExpression form(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    const qint64 value = form.match(text).hasMatch() ? text.toLongLong(&ok) : 0;
    if (!ok)
        throw ValueError(QStringLiteral("Invalid integer value: '%1'").arg(quotedText(text)));
    return value;
}

// A value beyond int is a corrupted reply, never a code or a speed to wrap into range.
int toInt(const QString &text) {
    // Parsed at 64 bits first so the range can be tested: 2147483648 is refused here, where a
    // plain cast would turn it into a negative number.
    const qint64 value = toInteger(text);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw ValueError(QStringLiteral("Integer value out of range: '%1'").arg(quotedText(text)));
    return int(value);
}

double toFloating(const QString &text) {
    const std::optional<double> value = read_decimal_number(text);
    if (!value)
        throw ValueError(QStringLiteral("Invalid floating value: '%1'").arg(quotedText(text)));
    return *value;
}

// The prefix is optional and only the digits after it are converted, so "0x1F" and "1F" both give
// 31. A sign is refused, and so is a value above 7FFFFFFFFFFFFFFF, which a signed 64-bit number
// cannot hold.
qint64 toHexadecimal(const QString &text) {
    static const QRegularExpression form(QStringLiteral("^(0[xX])?([0-9a-fA-F]+)$"));
    const QRegularExpressionMatch match = form.match(text);
    bool ok = false;
    const qint64 value = match.hasMatch() ? match.captured(2).toLongLong(&ok, 16) : 0;
    if (!ok)
        throw ValueError(QStringLiteral("Invalid hexadecimal value: '%1'").arg(quotedText(text)));
    return value;
}

// Trims commas at the ends only: "21.5," becomes "21.5", while a comma inside the text stays. A
// text of nothing but commas ends up empty.
QString stripCommas(QString text) {
    while (text.startsWith(QLatin1Char(',')))
        text.remove(0, 1);
    while (text.endsWith(QLatin1Char(',')))
        text.chop(1);
    return text;
}

// The stage's reply words: each reply starts with its command's word.
bool isReplyWord(const QString &word) {
    // Written in lower case, as the caller lowers the word first. A command missing here would
    // have its leftover reply taken as the answer to the next command, because
    // isReplyToAnotherCommand() skips only words it knows.
    static const QStringList words{
        QStringLiteral("report"),      QStringLiteral("setpoint"),   QStringLiteral("margin"),
        QStringLiteral("ramptime"),    QStringLiteral("enable"),     QStringLiteral("temp"),
        QStringLiteral("status"),      QStringLiteral("fault"),      QStringLiteral("faultstatus"),
        QStringLiteral("driverfault"), QStringLiteral("clearfault"), QStringLiteral("fanrpm"),
        QStringLiteral("fanpercent"),  QStringLiteral("fanstart"),   QStringLiteral("sweepparams"),
        QStringLiteral("sweepenable"), QStringLiteral("device"),     QStringLiteral("serial"),
        QStringLiteral("firmware"),    QStringLiteral("factory"),    QStringLiteral("reg"),
    };
    return words.contains(word);
}

// A whole reply line ("<setpoint 25.00>") whose word belongs to another command than `command`.
bool isReplyToAnotherCommand(const QString &reply, const QByteArray &command) {
    // Needs both brackets, so a line cut off at either end is not skipped but handled as the
    // answer.
    if (!reply.startsWith(QLatin1Char('<')) || !reply.endsWith(QLatin1Char('>')))
        return false;
    const QString replyWord =
        reply.mid(1, reply.size() - 2).trimmed().section(QLatin1Char(' '), 0, 0).toLower();
    // The command's own brackets are cut off and a query mark dropped: "<report?>" gives "report"
    // and "<reg? 5>" gives "reg". Against "<report?>" the line "<setpoint 25.00>" therefore
    // belongs to another command.
    QString commandWord =
        QString::fromUtf8(command.mid(1, command.size() - 2)).section(QLatin1Char(' '), 0, 0);
    if (commandWord.endsWith(QLatin1Char('?')))
        commandWord.chop(1);
    return isReplyWord(replyWord) && replyWord != commandWord.toLower();
}

}  // namespace

// If connect() throws, the destructor does not run, and nothing is left to close because connect()
// stores the port only after opening it.
PeltierStage::Scope::Scope(PeltierStage &stage) : m_stage(stage) {
    m_stage.connect();
}

// Leaves the stage closed even if it was open before the scope, since connect() replaced that
// earlier connection.
PeltierStage::Scope::~Scope() {
    m_stage.close();
}

PeltierStage::PeltierStage(const QString &com_port) : m_comPort(com_port) {}

PeltierStage::~PeltierStage() {
    close();
}

QString PeltierStage::toString() const {
    return QStringLiteral("PeltierStage(com_port=%1)").arg(m_comPort);
}

// Opens the port and readies the first exchange. On failure it throws SerialPortError and leaves
// the stage without a connection, the old one being closed already.
void PeltierStage::connect() {
    // A second open of the same port would fail on its exclusive lock, so let go of the old one.
    close();
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(m_comPort);
    port->setBaudRate(m_baudrate);
    port->setDataBits(QSerialPort::Data8);
    port->setParity(QSerialPort::NoParity);
    port->setStopBits(QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
    if (const auto failure = open_serial_port(*port))
        throw SerialPortError(*failure);
    // Whatever waits on the line was meant for an earlier owner of the port (a runner killed
    // between a command and its reply): cleared here, and a reply that comes in late is skipped by
    // the first exchange.
    port->clear(QSerialPort::Input);
    // Stored only now, so m_connection is either null or a port that was opened successfully.
    m_connection = std::move(port);
    // Makes the next exchange check whether its reply answers its own command; _executeCommand()
    // clears it after the first decoded reply.
    m_resynchronise = true;
}

// Does nothing when already closed, so connect(), the scope and the destructor can all call it
// freely.
void PeltierStage::close() {
    if (!m_connection)
        return;
    m_connection->close();
    m_connection.reset();
}

// Builds one of three forms: "<clearfault>" without arguments, "<report?>" when an argument is the
// text "?", and "<enable 1>" otherwise. A "?" wins over the other arguments, which are then left
// out.
QByteArray PeltierStage::_formatCommand(const QString &word, const QVariantList &arguments) {
    QString text;
    if (arguments.isEmpty()) {
        text = QLatin1Char('<') + word + QLatin1Char('>');
    } else if (std::any_of(arguments.cbegin(), arguments.cend(), [](const QVariant &a) {
                   return a.typeId() == QMetaType::QString && a.toString() == QStringLiteral("?");
               })) {
        text = QLatin1Char('<') + word + QStringLiteral("?>");
    } else {
        QStringList parts;
        for (const QVariant &argument : arguments) {
            // Null arguments are skipped rather than sent as empty text, which would leave a
            // double space in the command.
            if (!argument.isNull())
                parts << argumentText(argument);
        }
        text = QLatin1Char('<') + word + QLatin1Char(' ') + parts.join(QLatin1Char(' ')) + QLatin1Char('>');
    }
    return text.toUtf8();
}

// Does one exchange: sends the command, waits until it has left, reads one line and returns it
// decoded and without its brackets. The port must be open. Failures of the port throw
// SerialPortError, while a silent stage gives an empty text.
QString PeltierStage::_executeCommand(QSerialPort &port, const QByteArray &command) {
    if (port.write(command) != command.size())
        throw portError(port, QStringLiteral("Could not write to port"));
    // One deadline covers the whole loop, so a port that takes the bytes in small portions gets no
    // fresh time-out for each.
    const QDeadlineTimer writeDeadline(milliseconds(m_writeTimeout));
    while (port.bytesToWrite() > 0) {
        if (!port.waitForBytesWritten(int(writeDeadline.remainingTime()))) {
            // A wait that fails without a recorded error is treated as a time-out as well. The
            // error is cleared so that it does not stand as the cause of a later failure.
            if (port.error() == QSerialPort::TimeoutError || port.error() == QSerialPort::NoError) {
                port.clearError();
                throw SerialPortError(QStringLiteral("Write timeout on port %1").arg(port.portName()),
                                      QSerialPort::TimeoutError);
            }
            throw portError(port, QStringLiteral("Could not write to port"));
        }
    }

    QString reply = _decodeReply(_readLine(port));
    if (m_resynchronise) {
        // Reached only after a reply was decoded: if the first one is undecodable or too long, the
        // exception leaves the flag set and the next exchange resynchronises instead.
        m_resynchronise = false;
        // A killed owner leaves at most the reply to its one command in flight; a few more are
        // allowed, not an endless stream.
        for (int skipped = 0; skipped < 3 && isReplyToAnotherCommand(reply, command); ++skipped) {
            log_message(lcPeltierStage(),
                        QStringLiteral("Skipped a reply left on the line by an earlier command: %1")
                            .arg(quotedText(reply)));
            // Each further line gets a full read time-out. Silence gives an empty reply, which
            // ends the loop; after three skips the fourth line is taken whatever its word.
            reply = _decodeReply(_readLine(port));
        }
    }
    // Checked first: the loop polls hundreds of times a second and the text is rarely wanted.
    if (lcPeltierStage().isDebugEnabled()) {
        log_debug(lcPeltierStage(), QStringLiteral("Sent command: %1, received response: %2")
                                        .arg(QString::fromUtf8(command), quotedText(reply)));
    }
    return _stripBrackets(reply);
}

QByteArray PeltierStage::_readLine(QSerialPort &port) const {
    // One line, or whatever has arrived when the time-out runs out. Anything after the line
    // feed stays buffered for the next exchange. readLine takes what it scans out of the
    // buffer, so each byte is searched for the line feed once.
    QByteArray line;
    // Covers the whole line, so a stage that sends single bytes cannot stretch the wait with each
    // of them.
    const QDeadlineTimer readDeadline(milliseconds(m_readTimeout));
    for (;;) {
        if (port.bytesAvailable() > 0) {
            // Room for one byte past the cap, which tells an overlong line; the char form
            // reads at most size - 1 bytes.
            char chunk[MAX_REPLY_BYTES + 2];
            // The size shrinks by what is already held, so the line never grows past the cap plus
            // one byte. At this point it is at most the cap long, which leaves room for at least
            // one byte.
            const qint64 read = port.readLine(chunk, MAX_REPLY_BYTES + 2 - line.size());
            if (read < 0)
                throw portError(port, QStringLiteral("Could not read from port"));
            line.append(chunk, read);
            // Tested before the length: with a cap of 10, ten bytes and a line feed still pass,
            // while eleven bytes without one are too long.
            if (line.endsWith('\n'))
                return line;
            if (line.size() > MAX_REPLY_BYTES)
                throw ReplyTooLongError(line.size(), line);
            // Bytes that have already arrived are taken before the deadline is looked at, so a
            // late caller still gets them.
            if (port.bytesAvailable() > 0)
                continue;
        }
        if (readDeadline.hasExpired())
            return line;
        if (!port.waitForReadyRead(int(readDeadline.remainingTime()))) {
            // A time-out is no error here: the partial or empty line goes back, and _splitReply()
            // reports an empty one as no response.
            if (port.error() == QSerialPort::TimeoutError || port.error() == QSerialPort::NoError) {
                port.clearError();
                return line;
            }
            throw portError(port, QStringLiteral("Could not read from port"));
        }
    }
}

// Removes any number of brackets at both ends and keeps those inside: "<setpoint 25.00>" gives
// "setpoint 25.00". "<>" gives an empty text, which then counts as no response.
QString PeltierStage::_stripBrackets(const QString &text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto isBracket = [](QChar c) { return c == QLatin1Char('<') || c == QLatin1Char('>'); };
    while (begin < end && isBracket(text.at(begin)))
        ++begin;
    while (end > begin && isBracket(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString PeltierStage::_decodeReply(const QByteArray &raw) {
    // Stateless, so a multi-byte character cut off at the end counts as an error instead of being
    // held back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The type must be spelled out: decode() returns a lazy object, and only its conversion to
    // QString runs the decoder. With auto, hasError() would be asked too early.
    const QString decoded = decoder.decode(raw);
    if (decoder.hasError()) {
        throw ReplyDecodeError(
            QStringLiteral("'utf-8' codec can't decode the reply bytes %1").arg(quoted_reply(raw)),
            quotedText(_stripBrackets(decoded.trimmed())));
    }
    // Trimming takes off the line end that _readLine() leaves on, which the bracket checks
    // afterwards depend on.
    return decoded.trimmed();
}

// Sends one command and returns the reply's word and values. Low-level exceptions are logged, then
// rethrown as the kinds callers handle, with the original kept as the cause.
std::pair<QString, QStringList> PeltierStage::_writeCommand(const QString &word,
                                                            const QVariantList &arguments) {
    const QByteArray command = _formatCommand(word, arguments);
    const QString commandText = QString::fromUtf8(command);
    // Builds and logs the error but leaves the throw to the call site, so each catch block visibly
    // ends there.
    auto unusable = [&](const QString &response, std::exception_ptr cause) {
        const InvalidResponseError error(
            QStringLiteral("Response error: command = %1; response = %2").arg(commandText, response), cause);
        _logTraceback(std::make_exception_ptr(error));
        return error;
    };

    QString response;
    try {
        // An open connection is reused and stays open. Otherwise the port is opened for this one
        // command, and a failure to open it ends in the same catch as a failed exchange.
        if (m_connection)
            response = _executeCommand(*m_connection, command);
        else
            response = scoped(
                [&](PeltierStage &stage) { return stage._executeCommand(*stage.m_connection, command); });
    } catch (const SerialPortError &) {
        _logTraceback(std::current_exception());
        throw ConnectionError(QStringLiteral("Error communicating with device at %1").arg(m_comPort),
                              std::current_exception());
    } catch (const ReplyDecodeError &e) {
        throw unusable(e.readable(), std::current_exception());
    } catch (const ReplyTooLongError &e) {
        throw unusable(e.readable(), std::current_exception());
    }
    // Outside the try block, so the errors it raises reach the caller unchanged and are not
    // wrapped again.
    return _splitReply(commandText, response);
}

std::pair<QString, QStringList> PeltierStage::_splitReply(const QString &commandText,
                                                          const QString &response) const {
    auto unusable = [&](std::exception_ptr cause) {
        const InvalidResponseError error(QStringLiteral("Response error: command = %1; response = %2")
                                             .arg(commandText, quotedText(response)),
                                         cause);
        _logTraceback(std::make_exception_ptr(error));
        return error;
    };
    // Empty after a read time-out with no bytes, but also for a bare line end or "<>". Thrown as
    // ConnectionError, unlike the unusable replies below.
    if (response.isEmpty())
        throw ConnectionError(QStringLiteral("No response from device at %1").arg(m_comPort));

    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    QStringList pieces = response.split(whitespace, Qt::SkipEmptyParts);
    // Catches replies such as "< >": the blank between the brackets makes the text non-empty, yet
    // it holds no word.
    if (pieces.isEmpty())
        throw unusable(std::make_exception_ptr(ValueError(QStringLiteral("The reply holds no reply word"))));
    // Searches the whole reply without regard to case, because the refusal need not stand in the
    // place of the reply word.
    if (response.toLower().contains(QStringLiteral("invalid command")))
        throw unusable(
            std::make_exception_ptr(ValueError(QStringLiteral("Invalid command: %1").arg(commandText))));
    // Taken off the front, so "report 25.1 1200 1 0" returns "report" and four values, with the
    // first value at index 0.
    const QString replyWord = pieces.takeFirst();
    return {replyWord, pieces};
}

void PeltierStage::_logTraceback(std::exception_ptr error) {
    // The report reads the call stack's symbols; not worth it for a record nobody keeps.
    if (!lcPeltierStage().isCriticalEnabled())
        return;
    log_traceback(lcPeltierStage(), ErrorRecord(error));
}

// `count` is a minimum: extra values are kept and ignored by the getters, while too few throw, so
// callers may use at() below `count` without a check.
QStringList PeltierStage::queryValues(const QString &word, int count) {
    const QStringList values = _writeCommand(word, {QStringLiteral("?")}).second;
    if (values.size() < count) {
        throw ValueError(QStringLiteral("The reply to %1 holds %2 values, %3 expected")
                             .arg(word)
                             .arg(values.size())
                             .arg(count));
    }
    return values;
}

// Waits for the reply although its values are dropped: a silent stage or a refused command throws
// here, and a normal return means the stage has answered.
void PeltierStage::writeValues(const QString &word, const QVariantList &arguments) {
    _writeCommand(word, arguments);
}

PeltierStage::Report PeltierStage::report() {
    return _reportFromValues(queryValues(QStringLiteral("report"), 4));
}

PeltierStage::Report PeltierStage::_reportFromValues(const QStringList &values) {
    // Checked here as well, so the function does not depend on its caller having counted the
    // values.
    if (values.size() < 4)
        throw ValueError(
            QStringLiteral("The reply to report holds %1 values, 4 expected").arg(values.size()));
    Report result;
    // The stage's order is temperature, fan speed, status, fault. One value that does not parse
    // throws, and no half-filled report is returned.
    result.temperature = toFloating(values.at(0));
    result.fan_speed = toInt(values.at(1));
    result.status = toInt(values.at(2));
    result.fault = toInt(values.at(3));
    return result;
}

double PeltierStage::setpoint() {
    return toFloating(queryValues(QStringLiteral("setpoint"), 1).at(0));
}

// The value is sent as given, without a range check on this side; the same holds for the other
// numeric setters.
void PeltierStage::setpoint(double value) {
    writeValues(QStringLiteral("setpoint"), {value});
}

double PeltierStage::margin() {
    return toFloating(queryValues(QStringLiteral("margin"), 1).at(0));
}

void PeltierStage::margin(double value) {
    writeValues(QStringLiteral("margin"), {value});
}

double PeltierStage::ramp_time() {
    return toFloating(queryValues(QStringLiteral("ramptime"), 1).at(0));
}

void PeltierStage::ramp_time(double value) {
    writeValues(QStringLiteral("ramptime"), {value});
}

// Any non-zero number counts as on, and a reply that is not an integer throws instead of reading
// as off.
bool PeltierStage::enable() {
    return toInteger(queryValues(QStringLiteral("enable"), 1).at(0)) != 0;
}

void PeltierStage::enable(bool value) {
    writeValues(QStringLiteral("enable"), {value ? 1 : 0});
}

// The mean of the two values in the reply, so "20.0, 21.0" gives 20.5. The split at whitespace
// leaves the comma on the first value, which is why it is stripped before parsing.
double PeltierStage::temp() {
    const QStringList values = queryValues(QStringLiteral("temp"), 2);
    return (toFloating(stripCommas(values.at(0))) + toFloating(stripCommas(values.at(1)))) / 2.0;
}

int PeltierStage::status() {
    return toInt(queryValues(QStringLiteral("status"), 1).at(0));
}

bool PeltierStage::fault() {
    return toInteger(queryValues(QStringLiteral("fault"), 1).at(0)) != 0;
}

int PeltierStage::fault_status() {
    return toInt(queryValues(QStringLiteral("faultstatus"), 1).at(0));
}

// Read as hexadecimal even without a prefix: "10" means 16 here, unlike the decimal codes of
// status() and fault_status().
qint64 PeltierStage::driver_fault() {
    return toHexadecimal(queryValues(QStringLiteral("driverfault"), 1).at(0));
}

// Passes no arguments, which sends the bare word in brackets; the reply is still awaited and
// checked for a refusal.
void PeltierStage::clear_fault() {
    _writeCommand(QStringLiteral("clearfault"));
}

int PeltierStage::fan_rpm() {
    return toInt(queryValues(QStringLiteral("fanrpm"), 1).at(0));
}

double PeltierStage::fan_percent() {
    return toFloating(queryValues(QStringLiteral("fanpercent"), 1).at(0));
}

void PeltierStage::fan_percent(double value) {
    writeValues(QStringLiteral("fanpercent"), {value});
}

double PeltierStage::fan_start() {
    return toFloating(queryValues(QStringLiteral("fanstart"), 1).at(0));
}

void PeltierStage::fan_start(double value) {
    writeValues(QStringLiteral("fanstart"), {value});
}

std::pair<double, double> PeltierStage::sweep_parameters() {
    const QStringList values = queryValues(QStringLiteral("sweepparams"), 2);
    return {toFloating(values.at(0)), toFloating(values.at(1))};
}

// Both numbers go out in one command, the end before the duration, the order in which the getter
// returns its pair.
void PeltierStage::sweep_parameters(double sweep_end, double sweep_duration) {
    writeValues(QStringLiteral("sweepparams"), {sweep_end, sweep_duration});
}

bool PeltierStage::sweep_enable() {
    return toInteger(queryValues(QStringLiteral("sweepenable"), 1).at(0)) != 0;
}

void PeltierStage::sweep_enable(bool value) {
    writeValues(QStringLiteral("sweepenable"), {value ? 1 : 0});
}

// Returns the first piece after the reply word as text, with no check of its form.
QString PeltierStage::device() {
    return queryValues(QStringLiteral("device"), 1).at(0);
}

// Uses the 64-bit parser, as a serial number may exceed an int. Leading zeros are lost: "0042"
// gives 42.
qint64 PeltierStage::serial_no() {
    return toInteger(queryValues(QStringLiteral("serial"), 1).at(0));
}

// Takes text, so leading zeros are sent as given. The text must not be "?", which _formatCommand()
// would turn into a query.
void PeltierStage::serial_no(const QString &value) {
    writeValues(QStringLiteral("serial"), {value});
}

Version PeltierStage::firmware() {
    return Version(queryValues(QStringLiteral("firmware"), 1).at(0));
}

bool PeltierStage::factory() {
    return toInteger(queryValues(QStringLiteral("factory"), 1).at(0)) != 0;
}

void PeltierStage::factory(bool value) {
    writeValues(QStringLiteral("factory"), {value ? 1 : 0});
}

// The query mark is part of the word because a "?" argument would make _formatCommand() drop the
// address. The address goes out in decimal and the content comes back in hexadecimal: address 26
// is sent as "<reg? 26>", and a content of "1A" reads as 26.
qint64 PeltierStage::read_register(qint64 address) {
    const QStringList values = _writeCommand(QStringLiteral("reg?"), {address}).second;
    if (values.size() < 2)
        throw ValueError(QStringLiteral("The reply to reg? holds %1 values, 2 expected").arg(values.size()));
    // The content is the second value of the reply; the first is not looked at.
    return toHexadecimal(values.at(1));
}
