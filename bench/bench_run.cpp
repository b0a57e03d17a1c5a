// quorvane-run as a user starts it: the time from exec to its first JSON progress line with
// --simulate, and the processor time it takes while recording. For the latter the stage is
// simulated in this process, so the runner's own share is measured apart from the simulator's; the
// figure with --simulate (runner and simulator in one process) follows for comparison.
#include "StageSim/StageSimulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include <unistd.h>

namespace {

QProcess *startRunner(const QStringList &arguments, const QTemporaryDir &data) {
    auto *process = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", data.path());
    env.insert("TMPDIR", data.path());
    process->setProcessEnvironment(env);
    process->start(QStringLiteral(QUORVANE_RUN), arguments);
    return process;
}

void stop(QProcess *process) {
    process->terminate();
    if (!process->waitForFinished(15000)) {
        process->kill();
        process->waitForFinished();
    }
    delete process;
}

// User and system time of a process so far, in seconds.
std::optional<double> cpuSeconds(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray stat = file.readAll();
    // Fields after the command name, which is in parentheses and may hold blanks.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    const double ticks = double(fields[11].toLongLong() + fields[12].toLongLong());
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// Percent of one core the runner takes over `seconds` of recording.
std::optional<double> idleCpu(const QStringList &arguments, double seconds) {
    QTemporaryDir data;
    QProcess *process = startRunner(arguments, data);
    if (!process->waitForReadyRead(15000)) {
        stop(process);
        return std::nullopt;
    }
    // Past the start-up's work.
    QThread::msleep(1000);
    const std::optional<double> before = cpuSeconds(process->processId());
    QElapsedTimer timer;
    timer.start();
    QThread::msleep(static_cast<unsigned long>(seconds * 1000));
    const std::optional<double> after = cpuSeconds(process->processId());
    const double elapsed = timer.elapsed() / 1000.0;
    stop(process);
    if (!before || !after)
        return std::nullopt;
    return 100.0 * (*after - *before) / elapsed;
}

}  // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 15;

    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir data;
        QElapsedTimer timer;
        timer.start();
        QProcess *process = startRunner(
            {QStringLiteral("record"), QStringLiteral("--simulate"), QStringLiteral("--json")}, data);
        const bool read = process->waitForReadyRead(15000) && process->canReadLine();
        const double ms = timer.nsecsElapsed() / 1e6;
        stop(process);
        if (!read) {
            std::fprintf(stderr, "run %d: no progress line within 15 s\n", i);
            return 1;
        }
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    std::printf("run_start_to_first_reading %.1f ms\n", times[times.size() / 2]);
    std::printf("run_start_to_first_reading_min %.1f ms\n", times.front());
    std::printf("run_start_to_first_reading_max %.1f ms\n", times.back());

    StageSimulator sim;
    if (!sim.start()) {
        std::fprintf(stderr, "the simulated stage did not start: %s\n", qPrintable(sim.errorString()));
        return 1;
    }
    const std::optional<double> own = idleCpu(
        {QStringLiteral("record"), QStringLiteral("--port"), sim.portPath(), QStringLiteral("--json")}, 10.0);
    const std::optional<double> withSimulator =
        idleCpu({QStringLiteral("record"), QStringLiteral("--simulate"), QStringLiteral("--json")}, 10.0);
    if (!own || !withSimulator) {
        std::fprintf(stderr, "the runner's processor time could not be read\n");
        return 1;
    }
    std::printf("run_idle_cpu %.2f %%\n", *own);
    std::printf("run_idle_cpu_with_simulator %.2f %%\n", *withSimulator);
    return 0;
}
