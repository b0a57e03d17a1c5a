#include "models/hardware_models/PeltierStage.h"

#include "Foundation/DecimalNumber.h"
#include "Foundation/ErrorKinds.h"
#include "Foundation/ErrorRecord.h"
#include "Foundation/NumberText.h"
#include "models/hardware_models/InvalidResponseError.h"
#include "models/hardware_models/SerialPortError.h"
#include "util/LoggingFunctions.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSerialPort>
#include <QStringDecoder>

#include <cmath>

Q_LOGGING_CATEGORY(lcPeltierStage, "src.models.hardware_models.PeltierStage")

namespace {

// A reply that is not valid UTF-8. Keeps a readable rendering of the bytes for the message.
class ReplyDecodeError : public UnicodeDecodeError {
  public:
    ReplyDecodeError(const QString &message, const QString &readable)
        : UnicodeDecodeError(message), m_readable(readable) {}
    QString kind() const override { return QStringLiteral("UnicodeDecodeError"); }
    QString readable() const { return m_readable; }

  private:
    QString m_readable;
};

int milliseconds(double seconds) {
    return int(std::lround(seconds * 1000.0));
}

SerialPortError portError(const QSerialPort &port, const QString &what) {
    return SerialPortError(QStringLiteral("%1 %2: %3").arg(what, port.portName(), port.errorString()),
                           port.error());
}

QString stripBrackets(const QString &text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto isBracket = [](QChar c) { return c == QLatin1Char('<') || c == QLatin1Char('>'); };
    while (begin < end && isBracket(text.at(begin)))
        ++begin;
    while (end > begin && isBracket(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

QString argumentText(const QVariant &argument) {
    switch (argument.typeId()) {
        case QMetaType::Bool:
            return argument.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        case QMetaType::Double:
        case QMetaType::Float:
            return number_text(argument.toDouble());
        default:
            return argument.toString();
    }
}

qint64 toInteger(const QString &text) {
    static const QRegularExpression form(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    const qint64 value = form.match(text).hasMatch() ? text.toLongLong(&ok) : 0;
    if (!ok)
        throw ValueError(QStringLiteral("Invalid integer value: '%1'").arg(text));
    return value;
}

double toFloating(const QString &text) {
    const std::optional<double> value = read_decimal_number(text);
    if (!value)
        throw ValueError(QStringLiteral("Invalid floating value: '%1'").arg(text));
    return *value;
}

qint64 toHexadecimal(const QString &text) {
    static const QRegularExpression form(QStringLiteral("^(0[xX])?([0-9a-fA-F]+)$"));
    const QRegularExpressionMatch match = form.match(text);
    bool ok = false;
    const qint64 value = match.hasMatch() ? match.captured(2).toLongLong(&ok, 16) : 0;
    if (!ok)
        throw ValueError(QStringLiteral("Invalid hexadecimal value: '%1'").arg(text));
    return value;
}

QString stripCommas(QString text) {
    while (text.startsWith(QLatin1Char(',')))
        text.remove(0, 1);
    while (text.endsWith(QLatin1Char(',')))
        text.chop(1);
    return text;
}

}  // namespace

PeltierStage::Scope::Scope(PeltierStage &stage) : m_stage(stage) {
    m_stage.connect();
}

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
    if (!port->open(QIODevice::ReadWrite))
        throw portError(*port, QStringLiteral("Could not open port"));
    m_connection = std::move(port);
}

void PeltierStage::close() {
    if (!m_connection)
        return;
    m_connection->close();
    m_connection.reset();
}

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
            if (!argument.isNull())
                parts << argumentText(argument);
        }
        text = QLatin1Char('<') + word + QLatin1Char(' ') + parts.join(QLatin1Char(' ')) + QLatin1Char('>');
    }
    return text.toUtf8();
}

QString PeltierStage::_executeCommand(QSerialPort &port, const QByteArray &command) {
    if (port.write(command) != command.size())
        throw portError(port, QStringLiteral("Could not write to port"));
    const QDeadlineTimer writeDeadline(milliseconds(m_writeTimeout));
    while (port.bytesToWrite() > 0) {
        if (!port.waitForBytesWritten(int(writeDeadline.remainingTime()))) {
            if (port.error() == QSerialPort::TimeoutError || port.error() == QSerialPort::NoError) {
                port.clearError();
                throw SerialPortError(QStringLiteral("Write timeout on port %1").arg(port.portName()),
                                      QSerialPort::TimeoutError);
            }
            throw portError(port, QStringLiteral("Could not write to port"));
        }
    }

    // One line, or whatever has arrived when the time-out runs out. Anything after the line
    // feed stays buffered for the next exchange.
    const QDeadlineTimer readDeadline(milliseconds(m_readTimeout));
    while (!port.canReadLine() && !readDeadline.hasExpired()) {
        if (!port.waitForReadyRead(int(readDeadline.remainingTime()))) {
            if (port.error() == QSerialPort::TimeoutError || port.error() == QSerialPort::NoError) {
                port.clearError();
                break;
            }
            throw portError(port, QStringLiteral("Could not read from port"));
        }
    }
    const QByteArray raw = port.canReadLine() ? port.readLine() : port.readAll();

    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(raw);
    if (decoder.hasError()) {
        throw ReplyDecodeError(QStringLiteral("'utf-8' codec can't decode the reply bytes %1")
                                   .arg(QString::fromLatin1(raw.toHex(' '))),
                               stripBrackets(decoded.trimmed()));
    }
    const QString reply = decoded.trimmed();
    // Checked first: the loop polls hundreds of times a second and the text is rarely wanted.
    if (lcPeltierStage().isDebugEnabled()) {
        log_debug(
            lcPeltierStage(),
            QStringLiteral("Sent command: %1, received response: %2").arg(QString::fromUtf8(command), reply));
    }
    return stripBrackets(reply);
}

std::pair<QString, QStringList> PeltierStage::_writeCommand(const QString &word,
                                                            const QVariantList &arguments) {
    const QByteArray command = _formatCommand(word, arguments);
    const QString commandText = QString::fromUtf8(command);
    auto unusable = [&](const QString &response, std::exception_ptr cause) {
        const InvalidResponseError error(
            QStringLiteral("Response error: command = %1; response = %2").arg(commandText, response), cause);
        _logTraceback(std::make_exception_ptr(error));
        return error;
    };

    QString response;
    try {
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
    }

    if (response.isEmpty())
        throw ConnectionError(QStringLiteral("No response from device at %1").arg(m_comPort));

    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    QStringList pieces = response.split(whitespace, Qt::SkipEmptyParts);
    if (pieces.isEmpty()) {
        throw unusable(response,
                       std::make_exception_ptr(ValueError(QStringLiteral("The reply holds no reply word"))));
    }
    if (response.toLower().contains(QStringLiteral("invalid command"))) {
        throw unusable(response, std::make_exception_ptr(
                                     ValueError(QStringLiteral("Invalid command: %1").arg(commandText))));
    }
    const QString replyWord = pieces.takeFirst();
    return {replyWord, pieces};
}

void PeltierStage::_logTraceback(std::exception_ptr error) {
    log_traceback(lcPeltierStage(), ErrorRecord(error));
}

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

void PeltierStage::writeValues(const QString &word, const QVariantList &arguments) {
    _writeCommand(word, arguments);
}

PeltierStage::Report PeltierStage::report() {
    const QStringList values = queryValues(QStringLiteral("report"), 4);
    Report result;
    result.temperature = toFloating(values.at(0));
    result.fan_speed = int(toInteger(values.at(1)));
    result.status = int(toInteger(values.at(2)));
    result.fault = int(toInteger(values.at(3)));
    return result;
}

double PeltierStage::setpoint() {
    return toFloating(queryValues(QStringLiteral("setpoint"), 1).at(0));
}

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

bool PeltierStage::enable() {
    return toInteger(queryValues(QStringLiteral("enable"), 1).at(0)) != 0;
}

void PeltierStage::enable(bool value) {
    writeValues(QStringLiteral("enable"), {value ? 1 : 0});
}

double PeltierStage::temp() {
    const QStringList values = queryValues(QStringLiteral("temp"), 2);
    return (toFloating(stripCommas(values.at(0))) + toFloating(stripCommas(values.at(1)))) / 2.0;
}

int PeltierStage::status() {
    return int(toInteger(queryValues(QStringLiteral("status"), 1).at(0)));
}

bool PeltierStage::fault() {
    return toInteger(queryValues(QStringLiteral("fault"), 1).at(0)) != 0;
}

int PeltierStage::fault_status() {
    return int(toInteger(queryValues(QStringLiteral("faultstatus"), 1).at(0)));
}

qint64 PeltierStage::driver_fault() {
    return toHexadecimal(queryValues(QStringLiteral("driverfault"), 1).at(0));
}

void PeltierStage::clear_fault() {
    _writeCommand(QStringLiteral("clearfault"));
}

int PeltierStage::fan_rpm() {
    return int(toInteger(queryValues(QStringLiteral("fanrpm"), 1).at(0)));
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

void PeltierStage::sweep_parameters(double sweep_end, double sweep_duration) {
    writeValues(QStringLiteral("sweepparams"), {sweep_end, sweep_duration});
}

bool PeltierStage::sweep_enable() {
    return toInteger(queryValues(QStringLiteral("sweepenable"), 1).at(0)) != 0;
}

void PeltierStage::sweep_enable(bool value) {
    writeValues(QStringLiteral("sweepenable"), {value ? 1 : 0});
}

QString PeltierStage::device() {
    return queryValues(QStringLiteral("device"), 1).at(0);
}

qint64 PeltierStage::serial_no() {
    return toInteger(queryValues(QStringLiteral("serial"), 1).at(0));
}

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

qint64 PeltierStage::read_register(qint64 address) {
    const QStringList values = _writeCommand(QStringLiteral("reg?"), {address}).second;
    if (values.size() < 2)
        throw ValueError(QStringLiteral("The reply to reg? holds %1 values, 2 expected").arg(values.size()));
    return toHexadecimal(values.at(1));
}
