// Time the discovery search takes over simulated stages on pseudo-terminals, and what one port
// that never answers costs it. Prints `name value unit` lines.
#include "HalvexDeviceFinder/device_search.h"
#include "HalvexDeviceFinder/port_listing.h"
#include "HalvexDeviceFinder/usb_ids.h"
#include "StageSim/StageSimulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Median of several searches over `stages` answering stages and `silent` silent ones.
double searchMilliseconds(int stages, int silent, int repeats) {
    std::vector<std::unique_ptr<StageSimulator>> simulators;
    QList<SerialPortEntry> ports;
    for (int i = 0; i < stages + silent; ++i) {
        auto simulator = std::make_unique<StageSimulator>();
        StageSimulator::Options options;
        options.serialNumber = 1000 + i;
        if (!simulator->start(options))
            qFatal("cannot start a simulated stage");
        if (i >= stages)
            simulator->setReplyMode(StageSimulator::ReplyMode::Silent);
        ports << SerialPortEntry{simulator->portPath(), HALVEX_VIDS.first(), PELTIER_STAGE_PIDS.first()};
        simulators.push_back(std::move(simulator));
    }
    set_serial_port_source([ports] { return ports; });

    std::vector<double> times;
    for (int r = 0; r < repeats; ++r) {
        QElapsedTimer timer;
        timer.start();
        const HalvexDeviceMap devices = find_peltier_stages();
        times.push_back(timer.nsecsElapsed() / 1e6);
        if (devices.size() != stages)
            qFatal("expected %d stages, found %lld", stages, static_cast<long long>(devices.size()));
    }
    set_serial_port_source({});
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    // Silence the expected error lines of the silent port.
    qSetMessagePattern(QString());
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    std::printf("device_search_1_stage %.1f ms\n", searchMilliseconds(1, 0, 9));
    std::printf("device_search_4_stages %.1f ms\n", searchMilliseconds(4, 0, 5));
    std::printf("device_search_1_silent_port %.1f ms\n", searchMilliseconds(0, 1, 1));
    return 0;
}
