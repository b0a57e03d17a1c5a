// What an error report costs: the very first one in the process, which reads the debug
// information, and then the first report on each new thread against the next one on that thread.
// Linked with the whole application so the debug information is the program's own size.
// Prints `name value unit` lines.
#include "BenchSupport.h"
#include "Foundation/ErrorKinds.h"
#include "Foundation/ErrorRecord.h"
#include "MainWindow.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using bench::median;
using bench::statusKiB;

double residentMegabytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0.0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0.0;
}

[[gnu::noinline]] void failHere() {
    throw ConnectionError(QStringLiteral("Error communicating with device at /dev/ttyUSB0"));
}

struct Cost {
    double milliseconds = 0.0;
    double megabytes = 0.0;
};

// One full report (record and text), as a search or the control loop makes on failure.
Cost report() {
    const double before = residentMegabytes();
    QElapsedTimer timer;
    timer.start();
    try {
        failHere();
    } catch (...) {
        const ErrorRecord record = ErrorRecord::fromCurrentException();
        if (!record.trace().contains(QStringLiteral("failHere")))
            qFatal("report without the failing function:\n%s", qPrintable(record.trace()));
    }
    return {timer.nsecsElapsed() / 1e6, residentMegabytes() - before};
}

}  // namespace

int main(int argc, char **argv) {
    // Keeps the application's code, and so its debug information, in the binary.
    volatile const void *keep = &MainWindow::staticMetaObject;
    (void)keep;
    const int threads = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;

    Cost cold;
    std::thread([&cold] { cold = report(); }).join();
    std::printf("first_report_in_process_time %.1f ms\n", cold.milliseconds);
    std::printf("first_report_in_process_memory %.1f MB\n", cold.megabytes);

    std::vector<double> firstTimes, nextTimes, extraTimes, extraMemory;
    for (int i = 0; i < threads; ++i) {
        // Each thread ends after its reports, as an idle pool thread does after 30 s.
        std::thread([&] {
            const Cost first = report();
            const Cost next = report();
            firstTimes.push_back(first.milliseconds);
            nextTimes.push_back(next.milliseconds);
            extraTimes.push_back(first.milliseconds - next.milliseconds);
            extraMemory.push_back(first.megabytes - next.megabytes);
        }).join();
    }
    std::printf("first_report_on_new_thread_time %.2f ms\n", median(firstTimes));
    std::printf("next_report_same_thread_time %.2f ms\n", median(nextTimes));
    std::printf("first_report_extra_time %.2f ms\n", median(extraTimes));
    std::printf("first_report_extra_time_max %.2f ms\n",
                *std::max_element(extraTimes.begin(), extraTimes.end()));
    std::printf("first_report_extra_memory %.2f MB\n", median(extraMemory));
    std::printf("first_report_extra_memory_max %.2f MB\n",
                *std::max_element(extraMemory.begin(), extraMemory.end()));
    return 0;
}
