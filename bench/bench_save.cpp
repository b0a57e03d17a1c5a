// Saving plot data: the list writers on 1 M rows, and the streaming writer's memory on a day-long
// recording of 27 M rows. Prints `name value unit` lines.
//
// Usage: bench_save [repeats [--no-stream | --stream-only]]   (default 3 repeats; medians printed)
// --stream-only measures the streaming writer's memory in a fresh process, with nothing freed before.

#include "BenchSupport.h"
#include "HalvexFileFunctions/DelimitedStreamWriter.h"
#include "HalvexFileFunctions/delimited_files.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

namespace {

using bench::median;
using bench::statusKiB;

// Readings as the live plot holds them: times with microsecond noise at full precision, and
// temperatures to two decimals.
struct Readings {
    std::mt19937_64 random{12345};
    std::uniform_real_distribution<double> jitter{0.0, 2e-3};

    double time(std::size_t i) { return i * 0.2503 + jitter(random); }
    static double temperature(std::size_t i) {
        return std::round((25.0 + 40.0 * std::sin(double(i) / 5000.0)) * 100.0) / 100.0;
    }
};

DataTable plotTable(std::size_t rows) {
    Readings readings;
    DataTable table;
    table.reserve(qsizetype(rows) + 1);
    table.append({QStringLiteral("Time (s)"), QStringLiteral("Temperature (°C)")});
    for (std::size_t i = 0; i < rows; ++i)
        table.append({readings.time(i), Readings::temperature(i)});
    return table;
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Median wall time and median CPU time (user and system) of `repeats` runs.
std::pair<double, double> medianSeconds(int repeats, const std::function<void()> &work) {
    std::vector<double> wall, cpu;
    for (int r = 0; r < repeats; ++r) {
        const double cpuStart = cpuSeconds();
        QElapsedTimer timer;
        timer.start();
        work();
        wall.push_back(double(timer.nsecsElapsed()) / 1e9);
        cpu.push_back(cpuSeconds() - cpuStart);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

void resetPeakMemory() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const QByteArray mode = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    const bool stream = mode != "--no-stream";
    const bool lists = mode != "--stream-only";
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    if (lists) {
        const DataTable table = plotTable(1'000'000);
        const QString csv = dir.filePath(QStringLiteral("plot.csv"));
        const QString txt = dir.filePath(QStringLiteral("plot.txt"));
        for (const auto &[name, path] : {std::pair{"csv", csv}, std::pair{"txt", txt}}) {
            const auto [wall, cpu] = medianSeconds(repeats, [&, p = path] { save_to_file(table, p); });
            std::printf("save_%s_1M_rows %.3f s\n", name, wall);
            std::printf("save_%s_1M_rows_cpu %.3f s\n", name, cpu);
        }
        std::fflush(stdout);
        QFile::remove(csv);
        QFile::remove(txt);
    }

    if (!stream)
        return 0;

    // The rows are made chunk by chunk into two small buffers, as a chunked series hands them out,
    // so what grows is only what the writer itself holds.
    constexpr std::size_t ROWS = 27'000'000;
    constexpr std::size_t CHUNK = 1 << 16;
    Readings readings;
    std::vector<double> time(CHUNK), temperature(CHUNK);
    std::size_t next = 0;
    const QString path = dir.filePath(QStringLiteral("day.csv"));
    DelimitedStreamWriter writer(path, {QStringLiteral("Time (s)"), QStringLiteral("Temperature (°C)")},
                                 [&](QList<std::span<const double>> &columns) {
                                     if (next >= ROWS)
                                         return false;
                                     const std::size_t count = std::min(CHUNK, ROWS - next);
                                     for (std::size_t i = 0; i < count; ++i) {
                                         time[i] = readings.time(next + i);
                                         temperature[i] = Readings::temperature(next + i);
                                     }
                                     columns = {std::span<const double>(time).first(count),
                                                std::span<const double>(temperature).first(count)};
                                     next += count;
                                     return true;
                                 });
    resetPeakMemory();
    const long before = statusKiB("VmRSS");
    QElapsedTimer timer;
    timer.start();
    const bool written = writer.run();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const long peak = statusKiB("VmHWM");
    if (!written || writer.rowsWritten() != qint64(ROWS))
        return 1;
    std::printf("save_stream_27M_rows %.2f s\n", seconds);
    std::printf("save_stream_27M_rows_file_size %.0f MiB\n", double(QFileInfo(path).size()) / (1 << 20));
    std::printf("save_stream_27M_rows_extra_memory %.1f MiB\n", double(peak - before) / 1024.0);
    QFile::remove(path);
    return 0;
}
