/*
 * Tests how a failed attempt to open a serial port is explained: which problem is reported, which
 * process holds the port and what the user reads. Most tests replace the opener, the access check
 * and the proc folder with made-up ones through set_port_open_system(), and cleanup() resets them
 * after each test. The holder is looked up in the descriptor links of each process and, where
 * those cannot be read, in the serial library's lock files. A few tests use a simulator port and
 * the real proc folder to show that the fakes match the system.
 */
#include "HalvexDeviceFinder/port_opening.h"
#include "StageSim/StageSimulator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

namespace {

// Describes one process folder for makeProcRoot(), which turns each entry of fds into a numbered
// link. The pid is text because it is used directly as a folder name.
struct FakeProcess {
    QString pid;      // a folder name under the fake proc root
    QString comm;     // empty: no comm file
    QStringList fds;  // what each descriptor links to
};

// A proc folder with the given processes, plus the entries a real one has that are no process.
bool makeProcRoot(const QString &root, const QList<FakeProcess> &processes) {
    QDir dir(root);
    // "net" is a folder without a number and "self" is a link, so a scan has to pass over names
    // that are not process ids. Creating "net" also creates the root folder itself.
    if (!dir.mkpath(QStringLiteral("net")) || !QFile::link(QStringLiteral("1"), dir.filePath("self")))
        return false;
    for (const FakeProcess &process : processes) {
        const QString fdFolder = dir.filePath(process.pid + QStringLiteral("/fd"));
        if (!dir.mkpath(fdFolder))
            return false;
        for (qsizetype i = 0; i < process.fds.size(); ++i) {
            // A symbolic link needs no existing target, so texts such as "socket:[77]" can be used
            // just as the real proc folder shows them.
            if (!QFile::link(process.fds[i], fdFolder + QLatin1Char('/') + QString::number(i)))
                return false;
        }
        if (!process.comm.isEmpty()) {
            QFile comm(dir.filePath(process.pid + QStringLiteral("/comm")));
            // The line break is written because the kernel ends the real comm file with one, so
            // the reader has to trim it.
            if (!comm.open(QIODevice::WriteOnly) || comm.write(process.comm.toUtf8() + '\n') < 0)
                return false;
        }
    }
    return true;
}

// Reads the name the kernel gives this process, which it cuts to 15 characters, so the full name
// of the test program might not match. Gives an empty string if the file cannot be read.
QString ownComm() {
    QFile comm(QStringLiteral("/proc/self/comm"));
    return comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : QString();
}

// An opener that fails the way the operating system would, without touching the device.
PortOpenSystem failingSystem(QSerialPort::SerialPortError error, int accessError, const QString &procRoot) {
    PortOpenSystem system;
    system.open = [error](QSerialPort &) {
        return PortOpenSystem::Attempt{error, QStringLiteral("system text")};
    };
    system.accessError = [accessError](const QString &) { return accessError; };
    system.procRoot = procRoot;
    return system;
}

}  // namespace

Q_DECLARE_METATYPE(FakeProcess)

class TestPortOpening : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanup() { set_port_open_system({}); }

    void messages_data();
    void messages();
    void reasons_data();
    void reasons();
    void missingDeviceIsUnplugged();
    void portHeldInThisProcessIsBusy();
    void holderScan_data();
    void holderScan();
    void holderFoundInTheRealProcFolder();
    void lockFileNamesAHolderOfAnotherAccount_data();
    void lockFileNamesAHolderOfAnotherAccount();

  private:
    QTemporaryDir m_dir;
};

// Qt Test runs this once before the other tests. The temporary folder is shared by them and goes
// away with the test object, so each data row makes a subfolder of its own.
void TestPortOpening::initTestCase() {
    QVERIFY(m_dir.isValid());
    QCoreApplication::setApplicationName(QStringLiteral("Quorvane"));
}

// The problem is passed as an int and cast back in messages(), so the enum needs no registration
// as a column type.
void TestPortOpening::messages_data() {
    QTest::addColumn<int>("problem");
    QTest::addColumn<QString>("holderName");  // empty: holder unknown
    QTest::addColumn<QString>("message");
    QTest::newRow("permission")
        << int(PortOpenProblem::PermissionDenied) << QString()
        << "No access to the serial port /dev/ttyACM0. Install the quorvane package, which gives the "
           "logged-in user access to the stage, or join the dialout group and log in again.";
    QTest::newRow("busy, holder known")
        << int(PortOpenProblem::Busy) << "minicom"
        << "The serial port /dev/ttyACM0 is in use by minicom (process 4242). Close that program and "
           "try again.";
    // A program can have any name. If the text were filled in by chained arg() calls, the "%3"
    // brought in by the name would be replaced by a later value; it has to appear unchanged.
    QTest::newRow("busy, name with a place marker")
        << int(PortOpenProblem::Busy) << "x%3y"
        << "The serial port /dev/ttyACM0 is in use by x%3y (process 4242). Close that program and try again.";
    QTest::newRow("busy, holder unknown")
        << int(PortOpenProblem::Busy) << QString()
        << "The serial port /dev/ttyACM0 is in use by another program. Close that program and try again.";
    QTest::newRow("vanished") << int(PortOpenProblem::Vanished) << QString()
                              << "The stage at /dev/ttyACM0 is gone: it was unplugged. Plug it in and "
                                 "search again.";
    QTest::newRow("other") << int(PortOpenProblem::Other) << QString()
                           << "Could not open port /dev/ttyACM0: Input/output error";
}

// The system text is set for each row but may show up only in the "other" message; the exact
// comparison catches it anywhere else. The process number is always 4242, and a holder is set only
// if the row names one.
void TestPortOpening::messages() {
    QFETCH(int, problem);
    QFETCH(QString, holderName);
    QFETCH(QString, message);
    PortOpenFailure failure;
    failure.port = QStringLiteral("/dev/ttyACM0");
    failure.problem = PortOpenProblem(problem);
    failure.systemText = QStringLiteral("Input/output error");
    if (!holderName.isEmpty())
        failure.holder = PortHolder{4242, holderName};
    QCOMPARE(failure.message(), message);
}

// A permission error has two meanings that the access check tells apart: a non-zero result means
// access was refused, 0 means access is fine and another program has locked the port. Several rows
// have a holder present although none may be reported, which shows that a holder is named only for
// a busy port.
void TestPortOpening::reasons_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("accessError");
    QTest::addColumn<bool>("heldByMinicom");
    QTest::addColumn<int>("problem");
    QTest::addColumn<QString>("holder");
    QTest::newRow("refused") << int(QSerialPort::PermissionError) << EACCES << false
                             << int(PortOpenProblem::PermissionDenied) << QString();
    // EPERM counts as a refusal just like EACCES, and the process that has the device open must
    // not turn it into a busy port.
    QTest::newRow("refused by policy") << int(QSerialPort::PermissionError) << EPERM << true
                                       << int(PortOpenProblem::PermissionDenied) << QString();
    QTest::newRow("locked, holder found")
        << int(QSerialPort::PermissionError) << 0 << true << int(PortOpenProblem::Busy) << "minicom";
    QTest::newRow("locked, no holder")
        << int(QSerialPort::PermissionError) << 0 << false << int(PortOpenProblem::Busy) << QString();
    QTest::newRow("already open") << int(QSerialPort::OpenError) << 0 << true << int(PortOpenProblem::Busy)
                                  << "minicom";
    QTest::newRow("device gone") << int(QSerialPort::DeviceNotFoundError) << 0 << true
                                 << int(PortOpenProblem::Vanished) << QString();
    // The EACCES is a decoy: for an error that is not about permission the access check must not
    // change the outcome.
    QTest::newRow("other failure") << int(QSerialPort::ResourceError) << EACCES << true
                                   << int(PortOpenProblem::Other) << QString();
}

// Goes through open_serial_port() with the fake hooks and checks each part of the failure it
// returns.
void TestPortOpening::reasons() {
    QFETCH(int, error);
    QFETCH(int, accessError);
    QFETCH(bool, heldByMinicom);
    QFETCH(int, problem);
    QFETCH(QString, holder);
    // The row name becomes the folder name, which keeps the files of one row away from the next.
    const QString row = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    const QString device = row + QStringLiteral("/ttyACM0");
    QVERIFY(QDir().mkpath(row));
    QFile deviceFile(device);
    // A plain file takes the device's place. The fake opener does not touch it, but its path
    // exists and can be compared with the descriptor links.
    QVERIFY(deviceFile.open(QIODevice::WriteOnly));
    deviceFile.close();
    // This process has just /dev/null open and is present in each row, so a scan that took any
    // process for the holder would fail the rows without one.
    const QList<FakeProcess> processes{{"77", "bash", {"/dev/null"}}};
    QVERIFY(makeProcRoot(row + "/proc", heldByMinicom
                                            ? processes + QList<FakeProcess>{{"4242", "minicom", {device}}}
                                            : processes));
    set_port_open_system(failingSystem(QSerialPort::SerialPortError(error), accessError, row + "/proc"));

    QSerialPort port;
    port.setPortName(device);
    const std::optional<PortOpenFailure> failure = open_serial_port(port);
    // The result is empty on success, so a value here means that the open failed.
    QVERIFY(failure);
    QCOMPARE(int(failure->problem), problem);
    QCOMPARE(failure->port, device);
    QCOMPARE(int(failure->error), error);
    QCOMPARE(failure->systemText, QStringLiteral("system text"));
    QCOMPARE(failure->holder.has_value(), !holder.isEmpty());
    if (failure->holder)
        QCOMPARE(*failure->holder, (PortHolder{4242, holder}));
    QVERIFY(!port.isOpen());
}

// Uses the real opener, as cleanup() has reset the hooks. The port name must also appear in the
// message, so that the user knows which device is meant.
void TestPortOpening::missingDeviceIsUnplugged() {
    QSerialPort port;
    port.setPortName(QStringLiteral("/dev/quorvane-no-such-port"));
    const std::optional<PortOpenFailure> failure = open_serial_port(port);
    QVERIFY(failure);
    QCOMPARE(failure->problem, PortOpenProblem::Vanished);
    QVERIFY(failure->message().contains(QStringLiteral("/dev/quorvane-no-such-port")));
}

void TestPortOpening::portHeldInThisProcessIsBusy() {
    StageSimulator sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    QSerialPort first;
    first.setPortName(sim.portPath());
    // An empty result means the port is open. It stays held until close() below.
    QVERIFY(!open_serial_port(first));
    QSerialPort second;
    second.setPortName(sim.portPath());
    const std::optional<PortOpenFailure> failure = open_serial_port(second);
    QVERIFY(failure);
    QCOMPARE(failure->problem, PortOpenProblem::Busy);
    QCOMPARE(failure->port, sim.portPath());
    // Nobody else holds it, so the holder named is this process.
    QVERIFY(failure->holder);
    // The scan meets this process too and may name it when there is no other holder; the rows of
    // holderScan_data() cover the choice between the two.
    QCOMPARE(failure->holder->pid, QCoreApplication::applicationPid());
    QCOMPARE(failure->holder->name, ownComm());
    first.close();
    // Closing the first port was the only change, so this success shows that its hold alone caused
    // the failure.
    QVERIFY(!open_serial_port(second));
}

// Rows describe a proc folder, the device asked for and the holder expected. A pid of 0 stands for
// no holder, since no process folder has that number.
void TestPortOpening::holderScan_data() {
    QTest::addColumn<QList<FakeProcess>>("processes");
    QTest::addColumn<QString>("asked");  // the device asked for, relative to the row's folder
    QTest::addColumn<qint64>("pid");     // 0: none found
    QTest::addColumn<QString>("name");

    const QString self = QString::number(QCoreApplication::applicationPid());
    const QString acm0 = QStringLiteral("@/dev/ttyACM0");  // "@" stands for the row's folder
    QTest::newRow("one of several") << QList<FakeProcess>{{"100", "bash", {"/dev/null", "socket:[77]"}},
                                                          {"200", "minicom", {"/dev/pts/1", acm0}},
                                                          {"300", "screen", {"@/dev/ttyACM1"}}}
                                    << "/dev/ttyACM0" << qint64(200) << "minicom";
    QTest::newRow("none") << QList<FakeProcess>{{"100", "bash", {"@/dev/ttyACM1"}}} << "/dev/ttyACM0"
                          << qint64(0) << QString();
    // Both processes have the device open. The other program has to win although this process is
    // listed first, because it is the one the user can close.
    QTest::newRow("another process before this one")
        << QList<FakeProcess>{{self, "quorvane", {acm0}}, {"999999", "cu", {acm0}}} << "/dev/ttyACM0"
        << qint64(999999) << "cu";
    QTest::newRow("only this one") << QList<FakeProcess>{{self, "quorvane", {acm0}}} << "/dev/ttyACM0"
                                   << QCoreApplication::applicationPid() << "quorvane";
    // Without a comm file the holder is still reported, with a fixed phrase in place of its name
    // so that the message stays readable.
    QTest::newRow("unnamed") << QList<FakeProcess>{{"55", QString(), {acm0}}} << "/dev/ttyACM0" << qint64(55)
                             << "an unnamed program";
    // The descriptor links to the device itself while the port is asked for by its by-id link, so
    // the link has to be resolved before the two are compared.
    QTest::newRow("port named by a link") << QList<FakeProcess>{{"60", "picocom", {acm0}}}
                                          << "/dev/serial/by-id/usb-stage" << qint64(60) << "picocom";
    // The process has ".../ttyACM01" open and ".../ttyACM0" is asked for: paths must be equal as a
    // whole, not just begin alike.
    QTest::newRow("prefix is not a match")
        << QList<FakeProcess>{{"61", "picocom", {acm0 + "1"}}} << "/dev/ttyACM0" << qint64(0) << QString();
}

void TestPortOpening::holderScan() {
    QFETCH(QList<FakeProcess>, processes);
    QFETCH(QString, asked);
    QFETCH(qint64, pid);
    QFETCH(QString, name);
    const QString row =
        m_dir.filePath(QStringLiteral("scan-") + QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(row + "/dev/serial/by-id"));
    QFile device(row + "/dev/ttyACM0");
    QVERIFY(device.open(QIODevice::WriteOnly));
    device.close();
    // Made for all rows, though only the row that asks by link uses it.
    QVERIFY(QFile::link(row + "/dev/ttyACM0", row + "/dev/serial/by-id/usb-stage"));
    // The temporary folder is not known when the rows are built, so "@/dev/ttyACM0" becomes the
    // full path here. Entries without the sign, such as "/dev/null", stay as they are.
    for (FakeProcess &process : processes)
        process.fds.replaceInStrings(QStringLiteral("@"), row);
    QVERIFY(makeProcRoot(row + "/proc", processes));

    const std::optional<PortHolder> holder = find_port_holder(row + asked, row + "/proc");
    QCOMPARE(holder.has_value(), pid != 0);
    if (holder)
        QCOMPARE(*holder, (PortHolder{pid, name}));
    // A proc folder that does not exist has to give no holder rather than an error, as on systems
    // without one.
    QVERIFY(!find_port_holder(row + asked, row + "/no-proc"));
}

// Checks the scan against real descriptor links. The child process has the simulator's port as its
// standard input, so one of its descriptors links to it without the child ever reading from it.
void TestPortOpening::holderFoundInTheRealProcFolder() {
    StageSimulator sim;
    QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    QProcess holder;
    holder.setStandardInputFile(sim.portPath());
    holder.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    QVERIFY(holder.waitForStarted());
    // Taken while the child runs, because QProcess reports 0 once the process has ended.
    const qint64 pid = holder.processId();
    const std::optional<PortHolder> found = find_port_holder(sim.portPath());
    // The child is stopped before the result is checked, so a failed check does not leave it
    // running.
    holder.kill();
    holder.waitForFinished();
    QVERIFY(found);
    QCOMPARE(*found, (PortHolder{pid, QStringLiteral("sleep")}));
}

// In the "running" column true means that the proc folder has an entry for process 4242, the pid
// written in the lock. A lock counts only if that process exists and the lock belongs to the port
// asked for.
void TestPortOpening::lockFileNamesAHolderOfAnotherAccount_data() {
    QTest::addColumn<QString>("lockName");  // empty: no lock file
    QTest::addColumn<bool>("running");      // the pid in the lock is a process
    QTest::addColumn<bool>("found");
    QTest::newRow("held") << "LCK..ttyACM0" << true << true;
    QTest::newRow("stale lock") << "LCK..ttyACM0" << false << false;
    QTest::newRow("another port's lock") << "LCK..ttyACM1" << true << false;
    QTest::newRow("no lock") << QString() << true << false;
}

// Covers the second way to find a holder. The proc folder never offers readable descriptors here,
// so a name can come only from the lock file.
void TestPortOpening::lockFileNamesAHolderOfAnotherAccount() {
    QFETCH(QString, lockName);
    QFETCH(bool, running);
    QFETCH(bool, found);
    const QString row =
        m_dir.filePath(QStringLiteral("lock-") + QString::fromLatin1(QTest::currentDataTag()));
    const QString device = row + QStringLiteral("/dev/ttyACM0");
    QVERIFY(QDir().mkpath(row + "/dev"));
    QVERIFY(QDir().mkpath(row + "/lock"));
    QFile deviceFile(device);
    QVERIFY(deviceFile.open(QIODevice::WriteOnly));
    deviceFile.close();
    // The holder's descriptors cannot be read: its proc folder has no fd folder.
    QVERIFY(makeProcRoot(row + "/proc", {}));
    // An empty folder is enough to make process 4242 exist; with neither comm nor fd inside, the
    // name "minicom" has to be read from the lock.
    if (running)
        QVERIFY(QDir().mkpath(row + "/proc/4242"));
    if (!lockName.isEmpty()) {
        // The serial library's lock names the device without "/dev/", slashes made underscores; a
        // device outside /dev, as here, keeps its whole path.
        QString name = device;
        name.replace(QLatin1Char('/'), QLatin1Char('_'));
        // For a device "/tmp/t/dev/ttyACM0" the lock becomes "LCK.._tmp_t_dev_ttyACM0". The other
        // port's lock gets the same name with a "1" added, so it also checks that a lock name
        // matching only at its start is not accepted.
        QFile lock(row + "/lock/" +
                   lockName.replace(QStringLiteral("ttyACM0"), name)
                       .replace(QStringLiteral("ttyACM1"), name + QLatin1Char('1')));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        // Three lines: process id, program name and host name. The host is this machine's own, so
        // the pid can be looked up among local processes.
        lock.write("4242\nminicom\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    }
    // An access result of 0 with a permission error marks the port as busy, which is what starts
    // the search for a holder.
    PortOpenSystem system = failingSystem(QSerialPort::PermissionError, 0, row + "/proc");
    // The first folder does not exist, so the search has to go on to the next one instead of
    // giving up.
    system.lockDirectories = {row + "/none", row + "/lock"};
    set_port_open_system(system);

    QSerialPort port;
    port.setPortName(device);
    const std::optional<PortOpenFailure> failure = open_serial_port(port);
    QVERIFY(failure);
    // Busy in all rows: a stale, foreign or missing lock takes away the holder's name but does not
    // change the problem.
    QCOMPARE(failure->problem, PortOpenProblem::Busy);
    QCOMPARE(failure->holder.has_value(), found);
    if (found) {
        QCOMPARE(*failure->holder, (PortHolder{4242, QStringLiteral("minicom")}));
        QVERIFY(failure->message().contains(QStringLiteral("minicom (process 4242)")));
    }
}

QTEST_GUILESS_MAIN(TestPortOpening)
#include "tst_port_opening.moc"
