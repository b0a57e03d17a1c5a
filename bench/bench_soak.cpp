// What the whole program keeps per reading over a long recording: the composed window, offscreen,
// on a simulated stage made fast (a fast line, no response latency), with a program playing so
// that the loop polls back to back. Every reading goes through the real loop, session, presenter,
// plot, journal and log. Resident memory is measured after the first 100,000 readings and again
// at the end (each time after handing freed memory back to the system), and the growth is divided
// by the readings in between; so is the heap in use, which the allocator's reserve does not blur.
// The plot's own points are counted apart: it keeps the newest readings and, while the view spans
// few enough, reads older ones back into a cache of bounded size; both fill during the first
// 1.3 M readings, so the growth is also given from there on (`_after_cache`).
//
//   bench_soak [--readings N] [--interval SECONDS] [--no-cleanup]
//
// --no-cleanup ends the process right after the figures, with everything still allocated: under a
// heap profiler, what is left is then what the run held, by where it was allocated.

#include "HalvexDeviceFinder/HalvexDeviceDetails.h"
#include "HalvexWidgets/CheckableControlButton.h"
#include "MainWindow.h"
#include "PlotKit/PlotCurveItem.h"
#include "PlotKitSeries/SeriesData.h"
#include "StageSim/StageSimulator.h"
#include "models/Recording.h"
#include "models/RecordingFeed.h"
#include "models/SetpointProgram.h"
#include "models/StageSession.h"
#include "presenters/ControlPresenter.h"
#include "software_metadata.h"
#include "util/LogHandler.h"
#include "views/CentralWidget.h"
#include "views/TemperaturePlotView.h"
#include "views/TemperatureSetpointToolbar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace {

constexpr qint64 WARM_UP_READINGS = 100'000;

void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Resident bytes, after the allocator has handed back what it can: what the program holds.
qint64 residentBytes() {
    malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    long long size = 0;
    long long resident = 0;
    statm >> size >> resident;
    return qint64(resident) * sysconf(_SC_PAGESIZE);
}

// Bytes the program has allocated and not freed, in every arena: what it holds, whatever the
// allocator keeps in reserve.
qint64 heapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

qint64 plotBytes(const Recording *recording) {
    return qint64(recording->series()->memoryBytes());
}

}  // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    // Settings and journals of this run stay out of the user's.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));

    QApplication app(argc, argv);
    QApplication::setOrganizationName(software_metadata::COMPANY);
    QApplication::setApplicationName(software_metadata::SOFTWARE_NAME);
    qint64 readings = 2'000'000;
    double interval = 0.0;
    const QStringList args = QApplication::arguments();
    const bool cleanup = !args.contains(QStringLiteral("--no-cleanup"));
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--readings"))
            readings = args.at(i + 1).toLongLong();
        else if (args.at(i) == QLatin1String("--interval"))
            interval = args.at(i + 1).toDouble();
    }
    if (readings <= WARM_UP_READINGS) {
        std::fprintf(stderr, "--readings must be more than %lld\n", (long long)WARM_UP_READINGS);
        return 2;
    }
    // The program's own log, at its default level.
    LogHandler::install(home.filePath(QStringLiteral("soak.log")), false);

    StageSimulator sim;
    StageSimulator::Options options;
    options.baudRate = 4'000'000;
    options.responseLatencyMs = 0.0;
    // As the program's own simulated stage: the commands are not read back.
    options.keptCommands = 1000;
    if (!sim.start(options)) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(sim.errorString()));
        return 1;
    }

    auto *window = new MainWindow();
    window->main_view->toggleGraphView(true);
    ControlPresenter *control = window->control_presenter;
    control->recording_feed()->setInterval(interval);
    qint64 count = 0;
    QObject::connect(control->session(), &StageSession::temperature, [&count] { ++count; });
    window->deviceChanged(HalvexDeviceDetails(sim.portPath(), QStringLiteral("HX-PS-100"), 21034));
    for (int i = 0; i < 100 && count == 0; ++i)
        runFor(50);
    if (count == 0) {
        std::fprintf(stderr, "the stage did not answer\n");
        return 1;
    }

    // A program that plays for a day keeps the loop polling without its idle pause.
    SetpointProgram program;
    program.points = {SetpointProgram::Point{0.0, 25.0, true}, SetpointProgram::Point{86400.0, 26.0}};
    control->plot_view()->loadProgram(program);
    // Cleared without the question that play would ask about the readings so far.
    control->plot_view()->clearPlot();
    control->setpoint_controls_view()->play_pause_button->setChecked(true);
    if (!control->isProgramPlaying()) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }

    count = 0;
    QElapsedTimer warmUp;
    warmUp.start();
    for (int turn = 1; count < WARM_UP_READINGS; ++turn) {
        runFor(100);
        if (turn % 100 == 0)
            std::fprintf(stderr, "warming up: %lld readings, %.0f readings/s\n", (long long)count,
                         double(count) / (double(warmUp.elapsed()) / 1000.0));
    }
    const qint64 warmCount = count;
    const qint64 warmResident = residentBytes();
    const qint64 warmHeap = heapBytes();
    const qint64 warmPlot = plotBytes(control->recording());
    QElapsedTimer timer;
    timer.start();
    qint64 reported = 0;
    // Once the plot's newest and read-back chunks could all be full.
    const qint64 cacheFull =
        qint64((PlotKit::SeriesData::RESIDENT_CHUNKS + PlotKit::SeriesData::CACHED_CHUNKS) *
               PlotKit::SeriesData::CHUNK_SIZE);
    qint64 cachedCount = -1, cachedResident = 0, cachedPlot = 0;
    while (count < readings) {
        runFor(100);
        if (cachedCount < 0 && count >= cacheFull && count < readings) {
            cachedCount = count;
            cachedResident = residentBytes();
            cachedPlot = plotBytes(control->recording());
        }
        if (count - reported >= readings / 10) {
            reported = count;
            std::fprintf(stderr, "%lld readings, %.1f MB resident\n", (long long)count,
                         double(residentBytes()) / 1e6);
        }
    }
    const qint64 endCount = count;
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const qint64 endResident = residentBytes();
    const qint64 endHeap = heapBytes();
    const qint64 endPlot = plotBytes(control->recording());
    const double perReading = double(endResident - warmResident) / double(endCount - warmCount);
    const double plotPerReading = double(endPlot - warmPlot) / double(endCount - warmCount);
    const double heapPerReading = double(endHeap - warmHeap) / double(endCount - warmCount);

    std::fprintf(stderr, "status segments on the plot: %zu\n", control->plot_view()->stretchCurves().size());
    std::printf("soak_readings %lld readings\n", (long long)endCount);
    std::printf("soak_readings_per_second %.0f readings/s\n", double(endCount - warmCount) / seconds);
    std::printf("soak_rss_after_warm_up %.1f MB\n", double(warmResident) / 1e6);
    std::printf("soak_rss_end %.1f MB\n", double(endResident) / 1e6);
    std::printf("soak_rss_growth_per_reading %.2f bytes\n", perReading);
    std::printf("soak_plot_series_growth_per_reading %.2f bytes\n", plotPerReading);
    std::printf("soak_rss_growth_per_reading_excluding_plot %.2f bytes\n", perReading - plotPerReading);
    std::printf("soak_heap_growth_per_reading %.2f bytes\n", heapPerReading);
    std::printf("soak_heap_growth_per_reading_excluding_plot %.2f bytes\n", heapPerReading - plotPerReading);
    if (cachedCount >= 0 && endCount > cachedCount) {
        const double after = double(endResident - cachedResident) / double(endCount - cachedCount);
        const double plotAfter = double(endPlot - cachedPlot) / double(endCount - cachedCount);
        std::printf("soak_rss_growth_per_reading_after_cache %.2f bytes\n", after);
        std::printf("soak_plot_series_growth_per_reading_after_cache %.2f bytes\n", plotAfter);
    }
    std::fflush(stdout);
    if (!cleanup) {
        home.setAutoRemove(false);
        std::fprintf(stderr, "left behind: %s\n", qPrintable(home.path()));
        std::_Exit(0);
    }

    window->closeWithoutQuestion();
    runFor(200);
    delete window;
    LogHandler::uninstall();
    return 0;
}
