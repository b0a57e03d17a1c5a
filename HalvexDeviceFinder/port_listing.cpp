/*
 * Lists the serial ports by joining the output of a replaceable source with virtual ports added by
 * hand. Both settings sit in one mutex-guarded object; the setters change it under the lock, while
 * list_serial_ports copies it and works on the copy. A change therefore shows in later listings,
 * not in one that has already taken its copy.
 */
#include "HalvexDeviceFinder/port_listing.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSerialPortInfo>
#include <QSet>

namespace {

struct Listing {
    QMutex mutex;
    SerialPortSource source;
    QList<SerialPortEntry> virtualPorts;
};

// Built on first use, which the language makes thread-safe, so it is ready even for callers
// running during static initialisation.
Listing &listing() {
    static Listing instance;
    return instance;
}

}  // namespace

QList<SerialPortEntry> system_serial_ports() {
    QList<SerialPortEntry> ports;
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos) {
        SerialPortEntry entry;
#ifdef Q_OS_WIN
        entry.name = info.portName();
#else
        entry.name = info.systemLocation();
#endif
        // Qt reports a missing id as 0, so without the test a port with no USB ids would seem to
        // have one.
        if (info.hasVendorIdentifier())
            entry.vendor_id = info.vendorIdentifier();
        if (info.hasProductIdentifier())
            entry.product_id = info.productIdentifier();
        ports << entry;
    }
#ifdef Q_OS_MACOS
    ports = without_dial_in_twins(ports);
#endif
    return ports;
}

QList<SerialPortEntry> without_dial_in_twins(const QList<SerialPortEntry> &ports) {
    static const QString dialIn = QStringLiteral("/dev/tty.");
    static const QString callOut = QStringLiteral("/dev/cu.");
    QSet<QString> names;
    for (const SerialPortEntry &port : ports)
        names.insert(port.name);
    QList<SerialPortEntry> kept;
    for (const SerialPortEntry &port : ports) {
        // With /dev/cu.usb1 listed, /dev/tty.usb1 is dropped whichever comes first, because names
        // is already complete; a lone /dev/tty.usb2 stays.
        if (port.name.startsWith(dialIn) && names.contains(callOut + port.name.mid(dialIn.size())))
            continue;
        kept << port;
    }
    return kept;
}

QList<SerialPortEntry> list_serial_ports() {
    SerialPortSource source;
    QList<SerialPortEntry> virtualPorts;
    {
        QMutexLocker lock(&listing().mutex);
        source = listing().source;
        virtualPorts = listing().virtualPorts;
    }
    // The source runs unlocked: the system listing can be slow and must not block other callers.
    QList<SerialPortEntry> ports = source ? source() : system_serial_ports();
    ports << virtualPorts;
    return ports;
}

void set_serial_port_source(SerialPortSource source) {
    QMutexLocker lock(&listing().mutex);
    listing().source = std::move(source);
}

void add_virtual_serial_port(const SerialPortEntry &entry) {
    QMutexLocker lock(&listing().mutex);
    auto &ports = listing().virtualPorts;
    // Replacing in place keeps the port's position in the listing.
    for (auto &port : ports) {
        if (port.name == entry.name) {
            port = entry;
            return;
        }
    }
    ports << entry;
}

void remove_virtual_serial_port(const QString &name) {
    QMutexLocker lock(&listing().mutex);
    listing().virtualPorts.removeIf([&name](const SerialPortEntry &port) { return port.name == name; });
}
