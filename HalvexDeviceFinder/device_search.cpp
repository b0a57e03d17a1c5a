#include "HalvexDeviceFinder/device_search.h"

#include "Foundation/ErrorKinds.h"
#include "HalvexDeviceFinder/port_listing.h"
#include "HalvexDeviceFinder/usb_ids.h"
#include "VersionString/Version.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QSerialPort>
#include <QStringDecoder>

namespace {

Q_LOGGING_CATEGORY(lcFinder, "root")

// Failures of the port itself: open, write, read.
QUORVANE_DECLARE_ERROR(SerialPortError, OSError);

// Opens the port for the duration of one probe and closes it whatever happens.
class ProbePort {
  public:
    explicit ProbePort(const QString &address) : m_address(address) {
        m_port.setPortName(address);
        m_port.setBaudRate(QSerialPort::Baud9600);
        m_port.setDataBits(QSerialPort::Data8);
        m_port.setParity(QSerialPort::NoParity);
        m_port.setStopBits(QSerialPort::OneStop);
        m_port.setFlowControl(QSerialPort::NoFlowControl);
        if (!m_port.open(QIODevice::ReadWrite))
            throw SerialPortError(
                QStringLiteral("Could not open port %1: %2").arg(address, m_port.errorString()));
    }
    ~ProbePort() { m_port.close(); }
    ProbePort(const ProbePort &) = delete;
    ProbePort &operator=(const ProbePort &) = delete;

    // One query and its reply line.
    QByteArray query(const QByteArray &command) {
        write(command);
        return readLine();
    }

  private:
    void write(const QByteArray &data) {
        if (m_port.write(data) != data.size())
            throw SerialPortError(
                QStringLiteral("Write to %1 failed: %2").arg(m_address, m_port.errorString()));
        QDeadlineTimer deadline(PROBE_WRITE_TIMEOUT_MS);
        while (m_port.bytesToWrite() > 0) {
            if (!m_port.waitForBytesWritten(int(deadline.remainingTime())) || deadline.hasExpired()) {
                if (m_port.bytesToWrite() == 0)
                    break;
                throw SerialPortError(QStringLiteral("Write to %1 timed out").arg(m_address));
            }
        }
    }

    // A line up to its line feed, or what arrived before the time-out, like a read with a time-out.
    QByteArray readLine() {
        QDeadlineTimer deadline(PROBE_READ_TIMEOUT_MS);
        while (!m_port.canReadLine() && !deadline.hasExpired()) {
            if (!m_port.waitForReadyRead(int(deadline.remainingTime()))) {
                const auto error = m_port.error();
                if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError)
                    throw SerialPortError(
                        QStringLiteral("Read from %1 failed: %2").arg(m_address, m_port.errorString()));
                m_port.clearError();
            }
        }
        if (m_port.canReadLine())
            return m_port.readLine();
        const QByteArray partial = m_port.readAll();
        if (partial.isEmpty())
            throw TimeoutError(
                QStringLiteral("No reply from %1 within %2 ms").arg(m_address).arg(PROBE_READ_TIMEOUT_MS));
        return partial;
    }

    QString m_address;
    QSerialPort m_port;
};

qint64 toSerialNumber(const QString &text) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        throw ValueError(QStringLiteral("Serial number is not an integer: '%1'").arg(text));
    return value;
}

HalvexDeviceDetails probe(const QString &address) {
    ProbePort port(address);
    const QString productId = parse_response(port.query("<device?>"));
    const QString serial = parse_response(port.query("<serial?>"));
    const QString firmware = parse_response(port.query("<firmware?>"));
    return HalvexDeviceDetails(address, productId, toSerialNumber(serial), Version(firmware));
}

}  // namespace

QString parse_response(const QByteArray &reply) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(reply);
    if (decoder.hasError())
        throw UnicodeDecodeError(
            QStringLiteral("Reply is not valid UTF-8: %1").arg(QString::fromLatin1(reply.toHex(' '))));
    return parse_response(text);
}

QString parse_response(const char *reply) {
    return parse_response(QByteArray(reply));
}

QString parse_response(const QString &reply) {
    QString piece = reply.trimmed().split(COMMAND_DELIMITER).last();
    if (piece.startsWith(QLatin1Char('<')))
        piece.remove(0, 1);
    if (piece.endsWith(QLatin1Char('>')))
        piece.chop(1);
    if (piece.contains(QLatin1String("invalid")))
        throw ValueError(QStringLiteral("Invalid command"));
    return piece;
}

QStringList search_halvex_usb_ids(const QList<int> &pid_list) {
    QStringList names;
    const auto ports = list_serial_ports();
    for (const SerialPortEntry &port : ports) {
        if (port.vendor_id && port.product_id && HALVEX_VIDS.contains(*port.vendor_id) &&
            pid_list.contains(*port.product_id))
            names << port.name;
    }
    return names;
}

HalvexDeviceMap find_photonics_devices(const QList<int> &pid_list,
                                       const std::optional<QStringList> &connected_addresses) {
    HalvexDeviceMap devices;
    const QStringList addresses = search_halvex_usb_ids(pid_list);
    for (const QString &address : addresses) {
        if (connected_addresses && connected_addresses->contains(address))
            continue;
        try {
            devices.insert(address, probe(address));
        } catch (const Error &error) {
            qCCritical(lcFinder).noquote()
                << QStringLiteral("Error parsing response from %1.\n%2").arg(address, error.report());
        }
    }
    return devices;
}

HalvexDeviceMap find_peltier_stages() {
    return find_photonics_devices(PELTIER_STAGE_PIDS);
}
