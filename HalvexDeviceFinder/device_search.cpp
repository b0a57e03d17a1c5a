/*
 * Finds instruments by filtering the serial ports on their USB ids and asking each match for its
 * identity. find_photonics_devices drives the search: search_halvex_usb_ids supplies port names,
 * probe opens one port at a time and collects three raw reply lines, and parse_identity turns
 * those into a record stored under the port name. Failures travel as exceptions, and those derived
 * from Error are caught port by port, so one bad port does not end the search.
 */
#include "HalvexDeviceFinder/device_search.h"

#include "Foundation/ErrorKinds.h"
#include "HalvexDeviceFinder/port_listing.h"
#include "HalvexDeviceFinder/port_opening.h"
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
// The port could not be opened at all; its message tells the user why and what to do.
QUORVANE_DECLARE_ERROR(PortNotOpenedError, SerialPortError);

// Opens the port for the duration of one probe and closes it whatever happens.
class ProbePort {
  public:
    // The line settings are made before opening because QSerialPort applies them when the port
    // opens.
    explicit ProbePort(const QString &address) : m_address(address) {
        m_port.setPortName(address);
        m_port.setBaudRate(QSerialPort::Baud9600);
        m_port.setDataBits(QSerialPort::Data8);
        m_port.setParity(QSerialPort::NoParity);
        m_port.setStopBits(QSerialPort::OneStop);
        m_port.setFlowControl(QSerialPort::NoFlowControl);
        // open_serial_port hands back its failure instead of throwing; giving it a type of its own
        // lets the search tell a port that never opened from one that answered badly.
        if (const auto failure = open_serial_port(m_port))
            throw PortNotOpenedError(failure->message());
        // A reply left on the line by an earlier owner of the port would answer the first query.
        m_port.clear(QSerialPort::Input);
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
        // One deadline covers the whole loop, so a port that drains a few bytes at a time cannot
        // restart the wait.
        QDeadlineTimer deadline(PROBE_WRITE_TIMEOUT_MS);
        while (m_port.bytesToWrite() > 0) {
            if (!m_port.waitForBytesWritten(int(deadline.remainingTime())) || deadline.hasExpired()) {
                // The last bytes may leave just as the deadline passes; an empty write buffer
                // counts as success.
                if (m_port.bytesToWrite() == 0)
                    break;
                throw SerialPortError(QStringLiteral("Write to %1 timed out").arg(m_address));
            }
        }
    }

    // A line up to its line feed, or what arrived before the time-out, like a read with a time-out.
    // readLine takes what it scans out of the buffer, so each byte is searched once; a line
    // longer than MAX_PROBE_REPLY_BYTES is refused as soon as it is seen.
    QByteArray readLine() {
        QByteArray line;
        QDeadlineTimer deadline(PROBE_READ_TIMEOUT_MS);
        for (;;) {
            if (m_port.bytesAvailable() > 0) {
                // Room for one byte past the cap; the char form reads at most size - 1 bytes.
                char chunk[MAX_PROBE_REPLY_BYTES + 2];
                // The limit shrinks as the line grows: with 4000 bytes held it is 98, so at most
                // 97 more arrive and the line stops at 4097. It never falls below 2, because a
                // line over 4096 bytes has already thrown.
                const qint64 read = m_port.readLine(chunk, MAX_PROBE_REPLY_BYTES + 2 - line.size());
                if (read < 0)
                    throw SerialPortError(
                        QStringLiteral("Read from %1 failed: %2").arg(m_address, m_port.errorString()));
                line.append(chunk, read);
                // Tested before the length, so 4096 bytes followed by a line feed still pass.
                if (line.endsWith('\n'))
                    return line;
                if (line.size() > MAX_PROBE_REPLY_BYTES)
                    throw ValueError(QStringLiteral("Reply from %1 is longer than %2 bytes: %3")
                                         .arg(m_address)
                                         .arg(MAX_PROBE_REPLY_BYTES)
                                         .arg(quoted_reply(line)));
                if (m_port.bytesAvailable() > 0)
                    continue;
            }
            if (deadline.hasExpired())
                break;
            if (!m_port.waitForReadyRead(int(deadline.remainingTime()))) {
                const auto error = m_port.error();
                if (error != QSerialPort::NoError && error != QSerialPort::TimeoutError)
                    throw SerialPortError(
                        QStringLiteral("Read from %1 failed: %2").arg(m_address, m_port.errorString()));
                // Clears the time-out state so it does not linger into the next query on this
                // port.
                m_port.clearError();
                break;
            }
        }
        // Only complete silence throws. That ends the probe at its first unanswered query, so a
        // mute port costs one read time-out, not three.
        if (line.isEmpty())
            throw TimeoutError(
                QStringLiteral("No reply from %1 within %2 ms").arg(m_address).arg(PROBE_READ_TIMEOUT_MS));
        return line;
    }

    QString m_address;
    QSerialPort m_port;
};

// Empty text and values beyond 64 bits fail the conversion too. Leading zeros are lost: "00123"
// becomes 123.
qint64 toSerialNumber(const QString &text) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        throw ValueError(QStringLiteral("Serial number is not an integer: '%1'")
                             .arg(text.size() <= 64 ? text : text.left(64) + QStringLiteral("...")));
    return value;
}

// The query order must match parse_identity's parameters. All three replies are collected before
// any is parsed, so a malformed first reply still lets the other queries go out.
HalvexDeviceDetails probe(const QString &address) {
    ProbePort port(address);
    const QByteArray device = port.query("<device?>");
    const QByteArray serial = port.query("<serial?>");
    const QByteArray firmware = port.query("<firmware?>");
    return parse_identity(address, device, serial, firmware);
}

}  // namespace

QString quoted_reply(const QByteArray &reply) {
    constexpr qsizetype kQuoted = 64;
    const QString hex = QString::fromLatin1(reply.left(kQuoted).toHex(' '));
    return reply.size() <= kQuoted ? hex : hex + QStringLiteral(" ... (%1 bytes)").arg(reply.size());
}

QString parse_response(const QByteArray &reply) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() returns a lazy object; converting it to QString is what runs the decoder, so
    // hasError() means something only after this line. Being stateless, the decoder also reports a
    // sequence cut off at the end as an error.
    const QString text = decoder.decode(reply);
    if (decoder.hasError())
        throw UnicodeDecodeError(QStringLiteral("Reply is not valid UTF-8: %1").arg(quoted_reply(reply)));
    return parse_response(text);
}

// A string literal converts to both QByteArray and QString; this overload keeps such calls from
// being ambiguous.
QString parse_response(const char *reply) {
    return parse_response(QByteArray(reply));
}

QString parse_response(const QString &reply) {
    // Number conversions stop at a NUL, so "1\x009" would read as serial number 1.
    if (reply.contains(QChar(u'\0')))
        throw ValueError(QStringLiteral("Reply holds a NUL character"));
    // "<serial:1234>" with a line end is trimmed and split into "<serial" and "1234>"; the last
    // piece then loses its ">" and gives "1234". An empty reply splits into one empty piece, so
    // last() is valid.
    QString piece = reply.trimmed().split(COMMAND_DELIMITER).last();
    if (piece.startsWith(QLatin1Char('<')))
        piece.remove(0, 1);
    if (piece.endsWith(QLatin1Char('>')))
        piece.chop(1);
    if (piece.contains(QLatin1String("invalid")))
        throw ValueError(QStringLiteral("Invalid command"));
    return piece;
}

HalvexDeviceDetails parse_identity(const QString &address, const QByteArray &device, const QByteArray &serial,
                                   const QByteArray &firmware) {
    const QString productId = parse_response(device);
    const QString serialText = parse_response(serial);
    const QString firmwareText = parse_response(firmware);
    return HalvexDeviceDetails(address, productId, toSerialNumber(serialText), Version(firmwareText));
}

QStringList search_halvex_usb_ids(const QList<int> &pid_list) {
    QStringList names;
    const auto ports = list_serial_ports();
    for (const SerialPortEntry &port : ports) {
        // Ports without USB ids drop out here, before either optional is dereferenced.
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
            // insert runs only once probe has returned, so a failed port leaves no entry.
            devices.insert(address, probe(address));
        } catch (const PortNotOpenedError &error) {
            // This handler must stay ahead of the one for Error, its base; otherwise the reason
            // would never reach the map.
            devices.addUnopenedPort(error.message());
            qCCritical(lcFinder).noquote()
                << QStringLiteral("Error parsing response from %1.\n%2").arg(address, error.report());
        } catch (const Error &error) {
            qCCritical(lcFinder).noquote()
                << QStringLiteral("Error parsing response from %1.\n%2").arg(address, error.report());
        }
    }
    return devices;
}

HalvexDeviceMap find_peltier_stages() {
    // Without connected addresses, no matching port is skipped.
    return find_photonics_devices(PELTIER_STAGE_PIDS);
}
