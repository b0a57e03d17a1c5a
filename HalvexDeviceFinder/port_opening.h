#pragma once

#include <QSerialPort>
#include <QString>

#include <functional>
#include <optional>

// Opening a serial port so that a failure says why and what the user can do about it. Both the
// identity probe of discovery and an application's own connection open their ports here.

// Why a port could not be opened.
enum class PortOpenProblem {
    PermissionDenied,  // the user's account may not open the device
    Busy,              // another program holds the device
    Vanished,          // the device is gone: unplugged
    Other,             // anything else; the system's own text says what
};

// A process that has the device open.
struct PortHolder {
    qint64 pid = 0;
    QString name;  // the process's command name
    bool operator==(const PortHolder &) const = default;
};

struct PortOpenFailure {
    QString port;  // the name the port was opened by
    PortOpenProblem problem = PortOpenProblem::Other;
    QSerialPort::SerialPortError error = QSerialPort::OpenError;  // the serial library's code
    QString systemText;                                           // and its own description
    std::optional<PortHolder> holder;                             // for Busy, when it could be found

    // The message for the user: what went wrong and what to do.
    QString message() const;
};

// Opens the port for reading and writing with the settings already made on it. Returns nothing on
// success, else the failure with its reason.
std::optional<PortOpenFailure> open_serial_port(QSerialPort &port);

// The device file behind a port name: the name itself when it is a path, else the name under /dev.
QString serial_device_path(const QString &portName);

// A process that has device_path open, found by the links in <proc_root>/<pid>/fd and named by
// <proc_root>/<pid>/comm. Another process is preferred to this one. Nothing when none is found
// or the folder cannot be read.
std::optional<PortHolder> find_port_holder(const QString &devicePath,
                                           const QString &procRoot = QStringLiteral("/proc"));

// Where the serial library keeps its lock files ("LCK..ttyACM0", holding the holder's pid and name).
QStringList serial_lock_directories();

// The process named in the serial library's lock file of device_path, in the first of
// lockDirectories that holds one, while <proc_root>/<pid> exists: a holder of another account,
// whose descriptors this one cannot read, is named all the same. Nothing when there is none.
std::optional<PortHolder> find_lock_holder(const QString &devicePath, const QStringList &lockDirectories,
                                           const QString &procRoot = QStringLiteral("/proc"));

// The operating system's side of opening a port. Tests replace parts of it to provoke failures
// that cannot be made for real (a test running as root is never refused a device).
struct PortOpenSystem {
    struct Attempt {
        QSerialPort::SerialPortError error = QSerialPort::NoError;
        QString errorString;
    };
    // Opens the port; the default is QSerialPort::open for reading and writing.
    std::function<Attempt(QSerialPort &port)> open;
    // The errno of asking for read and write access to the device, 0 when granted.
    std::function<int(const QString &devicePath)> accessError;
    QString procRoot;
    QStringList lockDirectories;
};

// Replaces the parts that are set; a default-made value restores the system.
void set_port_open_system(const PortOpenSystem &system);
