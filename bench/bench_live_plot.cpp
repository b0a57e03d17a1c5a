// Feeds the graph panel readings as the control loop does, with a status change every few
// thousand readings, and prints `name value unit` lines:
//   live_plot_append_repaint_median_<N>M   append one reading and repaint what changed (ms)
//   live_plot_bytes_per_reading_<N>M       peak resident memory per reading (B)
//   live_plot_clear_<N>M                   clear the whole recording and repaint (ms)
//   program_load_2000_points               load and draw a 2,000-point program (ms)
// Usage: bench_live_plot [millions of readings, default 27] [--repeats R]

#include "BenchSupport.h"
#include "HalvexPlotWidgets/SingleYPlot.h"
#include "HalvexWidgets/ColourTheme.h"
#include "PlotKit/PlotCurveItem.h"
#include "PlotKit/ViewBox.h"
#include "views/TemperatureGraphView.h"
#include "views/TemperaturePlotView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

using bench::median;
using bench::statusKiB;

// Readings a second while a program plays.
constexpr double READING_RATE = 300.0;
constexpr int STATUS_PERIOD = 3000;

// CPU time of the calling thread: on a shared machine the wall time also counts waiting for a core.
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

void print(const QString &name, double value, const char *unit) {
    std::printf("%s %.4g %s\n", qPrintable(name), value, unit);
    std::fflush(stdout);
}

// Repaints what the last change scheduled, through the event loop as the program does.
void repaintPending(TemperatureGraphView &panel) {
    panel.plot_view->plot->viewBox()->flushPendingUpdates();
    QApplication::processEvents();
}

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    apply_dark_theme(app);
    double millions = 27.0;
    int repeats = 200;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--repeats") && i + 1 < args.size())
            repeats = args[++i].toInt();
        else
            millions = args[i].toDouble();
    }
    const std::size_t readings = std::size_t(millions * 1e6);
    const QString tag = QStringLiteral("_%1M").arg(millions);

    TemperatureGraphView panel;
    panel.setExpanded(true);
    panel.resize(1000, 600);
    panel.show();
    QApplication::processEvents();

    bench::SyntheticStage stage{READING_RATE, STATUS_PERIOD};
    panel.plot_view->recording()->setClock([&stage] { return stage.now; });
    int status = 0;
    for (std::size_t i = 0; i < readings; ++i) {
        panel.updateTemperature(stage.next());
        if (stage.status() != status) {
            status = stage.status();
            panel.plot_view->updateCurveColour(status);
        }
        // The event loop runs now and then, as it would between queued readings.
        if (i % 200000 == 0)
            repaintPending(panel);
    }
    repaintPending(panel);
    panel.plot_view->plot->viewport()->repaint();
    const long peakKiB = statusKiB("VmHWM:");

    std::vector<double> appendRepaint, appendRepaintCpu;
    for (int k = 0; k < repeats; ++k) {
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadCpuMs();
        panel.updateTemperature(stage.next());
        repaintPending(panel);
        appendRepaintCpu.push_back(threadCpuMs() - cpu);
        appendRepaint.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    print(QStringLiteral("live_plot_append_repaint_median") + tag, median(appendRepaint), "ms");
    print(QStringLiteral("live_plot_append_repaint_cpu_median") + tag, median(appendRepaintCpu), "ms");
    print(QStringLiteral("live_plot_bytes_per_reading") + tag, double(peakKiB) * 1024.0 / double(readings),
          "B");
    // Stretches of one status: the newest as curves of their own, the rest gathered per status.
    std::size_t stretches = panel.plot_view->stretchCurves().size();
    for (const TemperaturePlotView::StatusCurve &archived : panel.plot_view->archivedCurves())
        stretches += archived.curve->sliceCount();
    print(QStringLiteral("live_plot_segments") + tag, double(stretches), "count");

    {
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadCpuMs();
        panel.plot_view->clearPlot();
        repaintPending(panel);
        const double cpuMs = threadCpuMs() - cpu;
        print(QStringLiteral("live_plot_clear") + tag, double(timer.nsecsElapsed()) / 1e6, "ms");
        print(QStringLiteral("live_plot_clear_cpu") + tag, cpuMs, "ms");
    }

    std::vector<std::pair<double, double>> program;
    for (int i = 0; i < 2000; ++i)
        program.emplace_back(i * 40.0, 25.0 + 30.0 * std::sin(i * 0.05));
    std::vector<double> loads, loadsCpu;
    for (int k = 0; k < 5; ++k) {
        // Markers of the previous load go first, outside the timing.
        panel.plot_view->clearSetpoints();
        repaintPending(panel);
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadCpuMs();
        panel.plot_view->loadSetpoints(program);
        panel.plot_view->plot->viewBox()->flushPendingUpdates();
        panel.plot_view->plot->viewport()->repaint();
        loadsCpu.push_back(threadCpuMs() - cpu);
        loads.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    print(QStringLiteral("program_load_2000_points"), median(loads), "ms");
    print(QStringLiteral("program_load_2000_points_cpu"), median(loadsCpu), "ms");
    return 0;
}
