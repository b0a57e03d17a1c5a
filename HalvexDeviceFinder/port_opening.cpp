/*
 * Opens a serial port and, when that fails, works out the reason and the likely holder so the user
 * can be told what to do. open_serial_port takes a snapshot of the replaceable system functions,
 * tries the port, and sorts a failure by the error code, the device file's existence and an access
 * check. For a busy port it searches first the open descriptors under the proc folder and then the
 * lock files. PortOpenFailure carries the findings, and message() turns them into text.
 */
#include "HalvexDeviceFinder/port_opening.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>

#include <cerrno>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

QMutex g_systemMutex;
// Empty parts stand for the system's own; currentSystem fills them in on its copy and leaves this
// value as it was set.
PortOpenSystem g_system;

PortOpenSystem::Attempt systemOpen(QSerialPort &port) {
    if (port.open(QIODevice::ReadWrite))
        return {};
    return {port.error(), port.errorString()};
}

int systemAccessError(const QString &devicePath) {
#ifdef Q_OS_UNIX
    // errno means something only after a failed call, so it is read only when access does not
    // return 0.
    return ::access(QFile::encodeName(devicePath).constData(), R_OK | W_OK) == 0 ? 0 : errno;
#else
    Q_UNUSED(devicePath);
    return 0;
#endif
}

// Each part gets its default separately, so a caller may replace open alone and keep the real proc
// folder. A replacement made while a port is being opened takes effect at the next open.
PortOpenSystem currentSystem() {
    PortOpenSystem system;
    {
        QMutexLocker lock(&g_systemMutex);
        system = g_system;
    }
    if (!system.open)
        system.open = systemOpen;
    if (!system.accessError)
        system.accessError = systemAccessError;
    if (system.procRoot.isEmpty())
        system.procRoot = QStringLiteral("/proc");
    if (system.lockDirectories.isEmpty())
        system.lockDirectories = serial_lock_directories();
    return system;
}

// The raw text of a link: a descriptor's link names its file and is not to be resolved further.
QString linkText(const QString &path) {
#ifdef Q_OS_UNIX
    char buffer[4096];
    // readlink adds no closing NUL, so the length has to come from its result. A failure gives -1
    // and so an empty text.
    const ssize_t size = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return size > 0 ? QFile::decodeName(QByteArray(buffer, int(size))) : QString();
#else
    Q_UNUSED(path);
    return {};
#endif
}

}  // namespace

QString PortOpenFailure::message() const {
    switch (problem) {
        case PortOpenProblem::PermissionDenied: {
            // Debian packages are named after the program in lower case.
            const QString package = QCoreApplication::applicationName().toLower();
            return QCoreApplication::translate(
                       "PortOpenFailure",
                       "No access to the serial port %1. Install the %2 package, which gives the "
                       "logged-in user access to the stage, or join the dialout group and log in again.")
                .arg(port, package);
        }
        case PortOpenProblem::Busy:
            // The holder is optional even for a busy port, since both searches can come back with
            // nothing.
            if (holder)
                return QCoreApplication::translate(
                           "PortOpenFailure",
                           "The serial port %1 is in use by %2 (process %3). Close that program and try "
                           "again.")
                    // One call: a process name holding "%3" must not take the pid.
                    .arg(port, holder->name, QString::number(holder->pid));
            return QCoreApplication::translate(
                       "PortOpenFailure",
                       "The serial port %1 is in use by another program. Close that program and try again.")
                .arg(port);
        case PortOpenProblem::Vanished:
            return QCoreApplication::translate(
                       "PortOpenFailure",
                       "The stage at %1 is gone: it was unplugged. Plug it in and search again.")
                .arg(port);
        case PortOpenProblem::Other:
            break;
    }
    return QCoreApplication::translate("PortOpenFailure", "Could not open port %1: %2").arg(port, systemText);
}

QString serial_device_path(const QString &portName) {
#ifdef Q_OS_UNIX
    // ttyACM0 becomes /dev/ttyACM0, while /dev/ttyACM0 stays as it is.
    return portName.startsWith(QLatin1Char('/')) ? portName : QStringLiteral("/dev/") + portName;
#else
    return portName;
#endif
}

std::optional<PortHolder> find_port_holder(const QString &devicePath, const QString &procRoot) {
    // A port may be named by a link (/dev/serial/by-id/...); descriptors name the device itself.
    QStringList targets{devicePath};
    // The canonical path is empty when the file does not exist, and then only the given name is
    // searched for.
    const QString canonical = QFileInfo(devicePath).canonicalFilePath();
    if (!canonical.isEmpty() && canonical != devicePath)
        targets << canonical;

    const qint64 self = QCoreApplication::applicationPid();
    // This process is remembered but not returned at once. If it is 4100 and process 4200 also has
    // the device open, the search goes on past 4100 and returns 4200; 4100 is the answer only when
    // no other holder turns up.
    std::optional<PortHolder> ownHolder;
    const QStringList entries = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        bool isPid = false;
        // The proc folder also has entries that are not processes, such as self and sys; they do
        // not convert to a number and are passed over.
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        // The listing below needs QDir::System, because Qt otherwise leaves out device files,
        // which are what a port's descriptor leads to.
        const QString fdFolder = procRoot + QLatin1Char('/') + entry + QStringLiteral("/fd");
        // Another user's descriptors are unreadable without privileges; that process stays unnamed.
        const QStringList descriptors =
            QDir(fdFolder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        const bool holds = std::any_of(descriptors.cbegin(), descriptors.cend(), [&](const QString &fd) {
            return targets.contains(linkText(fdFolder + QLatin1Char('/') + fd));
        });
        if (!holds)
            continue;
        // The process can end between the descriptor search and this read; opening then fails and
        // the general name is used. The kernel ends the name with a line feed, which trimmed
        // removes.
        QFile comm(procRoot + QLatin1Char('/') + entry + QStringLiteral("/comm"));
        QString name =
            comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : QString();
        if (name.isEmpty())
            name = QCoreApplication::translate("PortOpenFailure", "an unnamed program");
        const PortHolder holder{pid, name};
        if (pid != self)
            return holder;
        ownHolder = holder;
    }
    return ownHolder;
}

QStringList serial_lock_directories() {
    return {QStringLiteral("/var/lock"), QStringLiteral("/run/lock"), QStringLiteral("/tmp")};
}

std::optional<PortHolder> find_lock_holder(const QString &devicePath, const QStringList &lockDirectories,
                                           const QString &procRoot) {
    // The serial library names the lock after the port without "/dev/", its slashes made underscores.
    QStringList names;
    // A lock may be named after the link or after the device it leads to, so both are tried. When
    // the two are the same, the name is kept once.
    for (const QString &path : {devicePath, QFileInfo(devicePath).canonicalFilePath()}) {
        if (path.isEmpty())
            continue;
        // /dev/ttyACM0 gives LCK..ttyACM0, and /dev/serial/by-id/x gives LCK..serial_by-id_x.
        QString name = path.startsWith(QLatin1String("/dev/")) ? path.mid(5) : path;
        name = QStringLiteral("LCK..") + name.replace(QLatin1Char('/'), QLatin1Char('_'));
        if (!names.contains(name))
            names << name;
    }
    for (const QString &directory : lockDirectories) {
        for (const QString &name : names) {
            const QString lockPath = directory + QLatin1Char('/') + name;
            if (!QFileInfo::exists(lockPath))
                continue;
            // The QLockFile here only reads the file. It never takes the lock, so destroying it
            // leaves the other program's lock in place. An unreadable or stale lock moves on to
            // the next candidate instead of ending the search.
            qint64 pid = 0;
            QString hostName;
            QString appName;
            if (!QLockFile(lockPath).getLockInfo(&pid, &hostName, &appName) || pid <= 0)
                continue;
            // A lock left by a process that is gone holds nothing.
            if (!QFileInfo::exists(procRoot + QLatin1Char('/') + QString::number(pid)))
                continue;
            if (appName.isEmpty())
                appName = QCoreApplication::translate("PortOpenFailure", "an unnamed program");
            return PortHolder{pid, appName};
        }
    }
    return std::nullopt;
}

std::optional<PortOpenFailure> open_serial_port(QSerialPort &port) {
    const PortOpenSystem system = currentSystem();
    const PortOpenSystem::Attempt attempt = system.open(port);
    if (attempt.error == QSerialPort::NoError)
        return std::nullopt;

    PortOpenFailure failure;
    // The serial library shortens /dev/ttyACM0 to ttyACM0; the user knows the port by its path.
    const QString device = serial_device_path(port.portName());
    failure.port = device;
    failure.error = attempt.error;
    failure.systemText = attempt.errorString;
    // Existence is tested before access, because asking for access to a missing file yields
    // ENOENT, which the branch below would take for a busy port. Errors matching neither branch
    // keep the default, Other.
    if (attempt.error == QSerialPort::DeviceNotFoundError || !QFileInfo::exists(device)) {
        failure.problem = PortOpenProblem::Vanished;
    } else if (attempt.error == QSerialPort::PermissionError || attempt.error == QSerialPort::OpenError) {
        // The serial library reports a refused device and a device locked by another program
        // alike; asking for access ourselves tells them apart.
        const int accessError = system.accessError(device);
        if (accessError == EACCES || accessError == EPERM) {
            failure.problem = PortOpenProblem::PermissionDenied;
        } else {
            failure.problem = PortOpenProblem::Busy;
            // Descriptors come first because they show who has the device open now. The lock file
            // helps where another account's descriptors cannot be read.
            failure.holder = find_port_holder(device, system.procRoot);
            if (!failure.holder)
                failure.holder = find_lock_holder(device, system.lockDirectories, system.procRoot);
        }
    }
    return failure;
}

// The whole value is replaced, not merged: a part set by an earlier call and left empty in this
// one returns to its default.
void set_port_open_system(const PortOpenSystem &system) {
    QMutexLocker lock(&g_systemMutex);
    g_system = system;
}
