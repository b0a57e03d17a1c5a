// The control loop's poll rate against the serial line's limit, and its CPU share while idle.
// Runs the loop on the simulated stage at 115200 baud with no response latency.

#include "StageSim/StageSimulator.h"
#include "models/ControlSignals.h"
#include "models/ControlThread.h"
#include "models/hardware_models/PeltierStage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QSerialPort>
#include <QThreadPool>
#include <QTimer>

#include <pthread.h>
#include <time.h>

#include <cstdio>

namespace {

constexpr int BAUD = 115200;
constexpr int WARM_UP_MS = 500;
constexpr int MEASURE_MS = 4000;

void spin(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

double cpuSeconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The same exchange on a bare port with nothing around it: what the line and the
// pseudo-terminal allow on this machine, without the loop.
double bareExchangesPerSecond(const QString &path) {
    QSerialPort port;
    port.setPortName(path);
    port.setBaudRate(BAUD);
    if (!port.open(QIODevice::ReadWrite))
        return 0.0;
    auto exchange = [&port] {
        port.write("<report?>");
        port.waitForBytesWritten(1000);
        while (!port.canReadLine() && port.waitForReadyRead(1000)) {
        }
        port.readLine();
    };
    for (int i = 0; i < 50; ++i)
        exchange();
    QElapsedTimer timer;
    timer.start();
    int count = 0;
    while (timer.elapsed() < MEASURE_MS) {
        exchange();
        ++count;
    }
    return count / (double(timer.nsecsElapsed()) * 1e-9);
}

struct Window {
    double reportsPerSecond = 0;
    double bytesPerReport = 0;
    double cpuShare = 0;
};

}  // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    // The program logs at INFO by default: no line per exchange.
    QLoggingCategory::setFilterRules(QStringLiteral("src.*.debug=false"));

    StageSimulator sim;
    StageSimulator::Options options;
    options.baudRate = BAUD;
    options.responseLatencyMs = 0.0;
    options.seed = 1;
    if (!sim.start(options)) {
        std::fprintf(stderr, "bench_control_loop: %s\n", qPrintable(sim.errorString()));
        return 1;
    }

    const double bareRate = bareExchangesPerSecond(sim.portPath());

    auto stage = std::make_shared<PeltierStage>(sim.portPath());
    ControlThread loop(stage);
    // Readings are received queued on this thread, as the presenter receives them.
    qint64 reports = 0;
    QObject receiver;
    QObject::connect(loop.controlSignals(), &ControlSignals::temperature, &receiver,
                     [&reports](double) { ++reports; });

    QThreadPool pool;
    pool.start(&loop);
    QElapsedTimer started;
    started.start();
    while (reports == 0 && started.elapsed() < 10000)
        spin(10);
    if (reports == 0) {
        std::fprintf(stderr, "bench_control_loop: the loop did not start\n");
        return 1;
    }

    // The loop's own thread clock, asked of the loop itself.
    const std::optional<QVariant> clockId = loop.queueFunction(
        [](const QVariantList &) {
            clockid_t clock{};
            pthread_getcpuclockid(pthread_self(), &clock);
            return QVariant::fromValue(qlonglong(clock));
        },
        {}, true);
    const clockid_t loopClock = clockid_t(clockId.value_or(QVariant()).toLongLong());

    auto measure = [&] {
        spin(WARM_UP_MS);
        const qint64 reports0 = reports;
        const qint64 bytes0 = sim.bytesReceived() + sim.bytesSent();
        const double cpu0 = cpuSeconds(loopClock);
        QElapsedTimer wall;
        wall.start();
        spin(MEASURE_MS);
        const double seconds = double(wall.nsecsElapsed()) * 1e-9;
        Window w;
        const double count = double(reports - reports0);
        w.reportsPerSecond = count / seconds;
        w.bytesPerReport = count > 0 ? double(sim.bytesReceived() + sim.bytesSent() - bytes0) / count : 0;
        w.cpuShare = (cpuSeconds(loopClock) - cpu0) / seconds;
        return w;
    };

    const Window idle = measure();
    // A program whose only setpoint lies far ahead: the loop polls without sleeping.
    loop.playSetpoints({{1.0e6, 25.0}}, ControlThread::wallClockSeconds());
    const Window playing = measure();

    loop.setStop();
    pool.waitForDone();
    sim.stop();

    const double exchangeSeconds = playing.bytesPerReport * 10.0 / BAUD;
    const double wireLimit = 1.0 / exchangeSeconds;
    std::printf("wire_limit %.1f reports/s\n", wireLimit);
    std::printf("poll_rate_playing %.1f reports/s\n", playing.reportsPerSecond);
    std::printf("poll_rate_playing_share_of_wire %.3f ratio\n", playing.reportsPerSecond / wireLimit);
    std::printf("bare_port_rate %.1f reports/s\n", bareRate);
    std::printf("bare_port_share_of_wire %.3f ratio\n", bareRate / wireLimit);
    std::printf("poll_rate_idle %.1f reports/s\n", idle.reportsPerSecond);
    // An idle pass is one exchange and the 10 ms sleep: what it takes beyond that is pacing error.
    const double idlePeriod = 1000.0 / idle.reportsPerSecond;
    std::printf("idle_pass_period %.2f ms\n", idlePeriod);
    std::printf("idle_pass_beyond_exchange_and_sleep %.2f ms\n",
                idlePeriod - 1000.0 / playing.reportsPerSecond - 10.0);
    std::printf("cpu_idle %.2f %%\n", idle.cpuShare * 100.0);
    std::printf("cpu_playing %.2f %%\n", playing.cpuShare * 100.0);
    return 0;
}
