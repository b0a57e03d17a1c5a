// Live-plot workload: a day of readings in status-coloured segments of a few thousand points, drawn on
// a 1000 x 600 plot offscreen. Prints `name value unit` lines.
//
// bench_plot [millions ...] [--reference-up-to M] [--repeats N] [--clear-only]
// --clear-only prints only the clearing figure (for profiling it alone).

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "HalvexPlotWidgets/SingleYPlot.h"
#include "PlotKit/PlotCurveItem.h"
#include "PlotKit/ViewBox.h"
#include "PlotKit/ViewItem.h"

using namespace PlotKit;

namespace {

using bench::median;
using bench::statusKiB;

// Milliseconds of processor time used so far by the calling thread. Only the difference of two
// calls means anything, and both must come from the same thread: 2 s and 500,000 ns read as
// 2000.5. Work handed to other threads is not counted.
double threadCpuMs() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Counts paint events of the plot's viewport, to time the real update path to its end.
class PaintCounter : public QObject {
  public:
    int paints = 0;
    // Counts the paint event before it is delivered and returns false so that it still reaches the
    // viewport; returning true would swallow it and nothing would be drawn. Since the painting
    // follows within the same processEvents call, a caller that sees the count rise after that
    // call is also past the painting.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Sets the spacing of the time axis: 30 million readings span about 88,000 seconds, a little over
// a day.
constexpr double READINGS_PER_SECOND = 340.0;
const QColor STATUS_COLOURS[4] = {QColor("#7E7E7E"), QColor("#66BB6A"), QColor("#EF5350"), QColor("#418FDE")};

// The figure's name is `name_suffix`. Flushing after each line gets it out at once, even when the
// output is piped and the next measurement takes long.
void print(const char *name, const QString &suffix, double value, const char *unit) {
    std::printf("%s_%s %.4g %s\n", name, qPrintable(suffix), value, unit);
    std::fflush(stdout);
}

// Readings: temperature ramps and holds with noise; the status changes every 2000 to 5000 readings.
class Workload {
  public:
    // Segment lengths and noise draw from one generator, so the order of calls is part of the
    // sequence. Two workloads with the same seed give the same readings only if both methods are
    // called in the same order.
    explicit Workload(unsigned seed) : m_rng(seed) {}
    std::size_t nextSegmentLength() { return std::uniform_int_distribution<std::size_t>(2000, 5000)(m_rng); }
    // The time uses the count before it is raised, so the first reading is at 0 and times strictly
    // increase. The slope check sees the raised count, so a new slope is first drawn at the
    // 20,000th reading and takes effect with the next one.
    std::pair<double, double> next() {
        const double t = double(m_count++) / READINGS_PER_SECOND;
        m_temp += m_slope + m_noise(m_rng);
        if (m_count % 20000 == 0)
            m_slope = std::uniform_real_distribution<double>(-0.002, 0.002)(m_rng);
        // The limited value is stored, not just returned, so the walk goes on from the limit and
        // can leave it again. Noise adds up in the same variable, which makes the temperature
        // wander rather than jitter around a line.
        m_temp = std::clamp(m_temp, -20.0, 110.0);
        return {t, m_temp};
    }

  private:
    std::mt19937 m_rng;
    std::normal_distribution<double> m_noise{0.0, 0.02};
    double m_temp = 25.0;
    double m_slope = 0.001;
    std::size_t m_count = 0;
};

// The straightforward design: each segment's curve holds its own copy of its points, the newest
// segment is given all its points again on every reading, and every point is drawn.
class NaiveCurve : public ViewItem {
  public:
    // Both vectors must have the same length, as y is indexed up to the size of x. Copying and
    // scanning the whole segment makes each call cost in proportion to its length. The new bounds
    // are in place before notifyBoundsChanged(), so whoever asks for them in response gets the
    // current ones.
    void setData(const std::vector<double> &x, const std::vector<double> &y) {
        m_x = x;
        m_y = y;
        m_bounds = DataRange();
        for (std::size_t i = 0; i < m_x.size(); ++i)
            m_bounds.include(m_x[i], m_y[i]);
        prepareGeometryChange();
        update();
        notifyBoundsChanged();
    }
    void setPen(const QPen &pen) { m_pen = pen; }
    std::optional<DataRange> dataBounds() const override {
        return m_bounds.isEmpty() ? std::nullopt : std::optional(m_bounds);
    }
    // Covers the whole view whatever the data, so update() asks for the entire view area to be
    // redrawn. Until the item has a view box the rectangle is empty.
    QRectF boundingRect() const override { return viewBox() ? viewBox()->rect() : QRectF(); }
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override {
        ViewBox *vb = viewBox();
        if (!vb || m_x.size() < 2)
            return;
        QPolygonF polygon;
        polygon.reserve(qsizetype(m_x.size()));
        // Each point is converted, including those outside the visible range, so the cost follows
        // the segment's length and not the width in pixels.
        for (std::size_t i = 0; i < m_x.size(); ++i)
            polygon << QPointF(vb->xToPixel(m_x[i]), vb->yToPixel(m_y[i]));
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(m_pen);
        painter->drawPolyline(polygon);
    }

  private:
    std::vector<double> m_x, m_y;
    DataRange m_bounds;
    QPen m_pen;
};

// The remainder lets callers pass a counter that keeps rising from zero: status 5 gets the colour
// at index 1. Negative values are not allowed, since they would index before the array.
QPen statusPen(int status) {
    return QPen(STATUS_COLOURS[status % 4], 3);
}

std::unique_ptr<SingleYPlot> makePlot() {
    auto plot = std::make_unique<SingleYPlot>(
        SingleYPlotSettings{.x_label = "Time (s)", .y_label = "Temperature (°C)", .enable_menu = true});
    plot->resize(1000, 600);
    plot->updateTheme(Qt::white, QColor(30, 30, 30));
    plot->show();
    // Lets the show and resize events be handled here, so that they do not fall into a caller's
    // first timing.
    QApplication::processEvents();
    return plot;
}

// Removes a recording's segments the way the toolkit offers for it: everything showing its series.
void clearSegments(SingleYPlot &plot, std::vector<PlotCurveItem *> &segments, const SeriesData *series) {
    // The vector holds plain pointers to the removed curves, so it has to be emptied together with
    // them.
    plot.viewBox()->deleteCurvesOf(series);
    segments.clear();
}

// Forces the automatic range to be worked out afresh (and with it every curve redrawn), then repaints.
double timeFullRepaint(SingleYPlot &plot, int round, double *cpuMs = nullptr) {
    ViewBox *vb = plot.viewBox();
    const ViewRange r = vb->viewRange();
    // Moves the view well away from the automatic range, so that returning to it is a real change.
    // The round number makes each target differ. With x from 0 to 100, y from 0 to 50 and round 2,
    // the view becomes -1002 to 600 by -500 to 550.
    vb->setRange(ViewRange{r.xMin - 1000.0 - round, r.xMax + 5.0 * r.width(), r.yMin - 500, r.yMax + 500});
    // The repaint caused by the move is dealt with before the timer starts; otherwise it would be
    // charged to the measurement.
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    const double cpu0 = threadCpuMs();
    vb->enableAutoRange(ViewBox::XYAxes, true);
    // repaint() paints before it returns, unlike update(), so the drawing is inside the measured
    // time.
    plot.viewport()->repaint();
    if (cpuMs)
        *cpuMs = threadCpuMs() - cpu0;
    return double(timer.nsecsElapsed()) / 1e6;
}

// Builds one shared series with a curve per status segment, then measures full repaints, appends
// with a forced repaint and appends through the event loop. Needs at least one point, because the
// newest segment is used without a check. The result is the full repaint median followed by the
// event loop median, the order runReference() expects.
std::vector<double> runOurs(std::size_t points, int repeats) {
    const QString tag = QStringLiteral("%1M").arg(double(points) / 1e6);
    // Taken before the plot exists, so the growth reported later covers the widget and the curves
    // as well as the series.
    const long rssBefore = statusKiB("VmRSS:");
    auto plot = makePlot();
    auto series = std::make_shared<SeriesData>();
    Workload work(42);
    std::vector<PlotCurveItem *> segments;
    std::size_t remaining = 0;
    int status = 0;
    for (std::size_t i = 0; i < points; ++i) {
        if (remaining == 0) {
            // The previous curve is sealed while the series still ends at that curve's last
            // reading; what follows belongs to the new one.
            remaining = work.nextSegmentLength();
            if (!segments.empty())
                segments.back()->seal();
            // With 3,000 readings stored, the new curve starts at index 2999. The empty case needs
            // its own answer, because subtracting 1 from an unsigned size of 0 would wrap around.
            auto *curve = new PlotCurveItem();
            curve->setPen(statusPen(status++));
            // Joined to the previous segment's last point, as the live plot's segments are.
            curve->setSeries(series, series->isEmpty() ? 0 : series->size() - 1);
            plot->addItem(curve);
            segments.push_back(curve);
        }
        const auto [t, v] = work.next();
        series->append(t, v);
        --remaining;
    }
    // The loop appended straight to the series without going through a curve, so the newest curve
    // is told once here, before the first flush and paint.
    segments.back()->seriesAppended();
    plot->viewBox()->flushPendingUpdates();
    QApplication::processEvents();
    plot->viewport()->repaint();
    const long rssAfter = statusKiB("VmRSS:");

    std::vector<double> full, fullCpu;
    for (int k = 0; k < repeats; ++k) {
        double cpu = 0;
        full.push_back(timeFullRepaint(*plot, k, &cpu));
        fullCpu.push_back(cpu);
    }
    print("plot_full_repaint_autorange_median", tag, median(full), "ms");
    print("plot_full_repaint_autorange_cpu_median", tag, median(fullCpu), "ms");
    print("plot_segments", tag, double(segments.size()), "count");

    // One reading onto the newest segment, then the whole viewport repainted.
    std::vector<double> append, appendCpu;
    PlotCurveItem *newest = segments.back();
    for (int k = 0; k < repeats * 10; ++k) {
        const auto [t, v] = work.next();
        QElapsedTimer timer;
        timer.start();
        const double cpu0 = threadCpuMs();
        newest->appendData(t, v);
        plot->viewBox()->flushPendingUpdates();
        plot->viewport()->repaint();
        appendCpu.push_back(threadCpuMs() - cpu0);
        append.push_back(double(timer.nsecsElapsed()) / 1e6);
        // Runs after both samples are stored, so events left over from this reading are neither
        // counted here nor carried into the next sample.
        QApplication::processEvents();
    }
    print("plot_append_full_viewport_repaint_median", tag, median(append), "ms");
    print("plot_append_full_viewport_repaint_cpu_median", tag, median(appendCpu), "ms");

    // The same through the application's own path: the scene's update of what changed, painted
    // by the event loop.
    PaintCounter counter;
    plot->viewport()->installEventFilter(&counter);
    std::vector<double> update, updateCpu;
    for (int k = 0; k < repeats * 10; ++k) {
        const auto [t, v] = work.next();
        QElapsedTimer timer;
        timer.start();
        const double cpu0 = threadCpuMs();
        const int before = counter.paints;
        newest->appendData(t, v);
        plot->viewBox()->flushPendingUpdates();
        // Stops at the first paint event after the append. The limit of 20 passes keeps the loop
        // from running forever if no paint comes.
        for (int spin = 0; spin < 20 && counter.paints == before; ++spin)
            QApplication::processEvents();
        updateCpu.push_back(threadCpuMs() - cpu0);
        update.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    plot->viewport()->removeEventFilter(&counter);
    // A value of 1 means one paint per reading on average; a lower one means that some readings
    // ran out of passes without a paint.
    print("plot_append_repaint_paint_events_per_reading", tag, double(counter.paints) / double(update.size()),
          "count");
    print("plot_append_repaint_median", tag, median(update), "ms");
    print("plot_append_repaint_cpu_median", tag, median(updateCpu), "ms");
    print("plot_series_bytes_per_point", tag, double(series->memoryBytes()) / double(points), "B");
    print("plot_rss_growth_bytes_per_point", tag, double(rssAfter - rssBefore) * 1024.0 / double(points),
          "B");
    // VmHWM is the peak of the whole process since it started and does not fall when a plot is
    // freed. Sizes should therefore be run in rising order, or a small one reports the peak of a
    // larger one before it.
    print("plot_peak_rss_bytes_per_point", tag, double(statusKiB("VmHWM:")) * 1024.0 / double(points), "B");
    return {median(full), median(update)};
}

// Clearing a recording of many short status segments (a stage that flips status often), as the live
// plot does before a program plays: every segment removed, then one repaint of the emptied plot.
void runClear(std::size_t segmentCount, int repeats) {
    const QString tag = QStringLiteral("%1k_segments").arg(double(segmentCount) / 1e3);
    std::vector<double> clear, clearCpu;
    for (int k = 0; k < repeats; ++k) {
        // Clearing uses up the plot, so each round builds a new one; the fixed seed gives every
        // round the same readings.
        auto plot = makePlot();
        auto series = std::make_shared<SeriesData>();
        Workload work(7);
        std::vector<PlotCurveItem *> segments;
        segments.reserve(segmentCount);
        for (std::size_t i = 0; i < segmentCount; ++i) {
            if (!segments.empty())
                segments.back()->seal();
            auto *curve = new PlotCurveItem();
            curve->setPen(statusPen(int(i)));
            curve->setSeries(series, series->isEmpty() ? 0 : series->size() - 1);
            plot->addItem(curve);
            segments.push_back(curve);
            // Four new readings plus the joined one make five points per segment, except for the
            // first, which has four. 100,000 segments thus share 400,000 readings.
            for (int p = 0; p < 4; ++p) {
                const auto [t, v] = work.next();
                series->append(t, v);
            }
        }
        // Finishes the work left from building, including a first full paint, so that the timer
        // sees only the clearing.
        plot->viewBox()->flushPendingUpdates();
        QApplication::processEvents();
        plot->viewport()->repaint();
        QElapsedTimer timer;
        timer.start();
        const double cpu0 = threadCpuMs();
        clearSegments(*plot, segments, series.get());
        plot->viewBox()->flushPendingUpdates();
        plot->viewport()->repaint();
        clearCpu.push_back(threadCpuMs() - cpu0);
        clear.push_back(double(timer.nsecsElapsed()) / 1e6);
        // The series is emptied after the curves that show it are gone, and outside the timing.
        series->clear();
    }
    // Printed directly because `_cpu` comes after the tag in these names, while print() puts the
    // tag last.
    std::printf("plot_clear_%s %.4g ms\n", qPrintable(tag), median(clear));
    // On a shared machine the wall time follows the load; the thread's own CPU time much less.
    std::printf("plot_clear_%s_cpu %.4g ms\n", qPrintable(tag), median(clearCpu));
    std::fflush(stdout);
}

// Uses the seed of runOurs() and draws lengths and readings in the same order, so both designs are
// built from the same data with the same segment boundaries. `xs` and `ys` hold the newest segment
// only; older ones live on in their curves.
void runReference(std::size_t points, int repeats, const std::vector<double> &ours) {
    const QString tag = QStringLiteral("%1M").arg(double(points) / 1e6);
    auto plot = makePlot();
    Workload work(42);
    std::vector<NaiveCurve *> segments;
    std::vector<double> xs, ys;
    std::size_t remaining = 0;
    int status = 0;
    auto flush = [&] {
        if (!segments.empty())
            segments.back()->setData(xs, ys);
    };
    for (std::size_t i = 0; i < points; ++i) {
        if (remaining == 0) {
            remaining = work.nextSegmentLength();
            flush();
            // The last point has to be saved before the vectors are cleared, since it becomes the
            // first point of the new segment. A segment of 2,000 readings therefore holds 2,001
            // points, except the first, which has nothing to join.
            const double lx = xs.empty() ? 0 : xs.back(), ly = ys.empty() ? 0 : ys.back();
            const bool join = !xs.empty();
            xs.clear();
            ys.clear();
            if (join) {
                xs.push_back(lx);
                ys.push_back(ly);
            }
            auto *curve = new NaiveCurve();
            curve->setPen(statusPen(status++));
            plot->addItem(curve);
            segments.push_back(curve);
        }
        const auto [t, v] = work.next();
        xs.push_back(t);
        ys.push_back(v);
        --remaining;
    }
    // The loop hands over a segment only when the next one begins, so the last one is still
    // missing here.
    flush();
    plot->viewBox()->flushPendingUpdates();
    QApplication::processEvents();

    std::vector<double> full;
    for (int k = 0; k < repeats; ++k)
        full.push_back(timeFullRepaint(*plot, k));
    print("reference_full_repaint_autorange_median", tag, median(full), "ms");

    PaintCounter counter;
    plot->viewport()->installEventFilter(&counter);
    std::vector<double> append;
    for (int k = 0; k < repeats; ++k) {
        const auto [t, v] = work.next();
        QElapsedTimer timer;
        timer.start();
        const int before = counter.paints;
        xs.push_back(t);
        ys.push_back(v);
        segments.back()->setData(xs, ys);
        plot->viewBox()->flushPendingUpdates();
        for (int spin = 0; spin < 20 && counter.paints == before; ++spin)
            QApplication::processEvents();
        append.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    plot->viewport()->removeEventFilter(&counter);
    print("reference_append_repaint_median", tag, median(append), "ms");
    // Values below 1 mean that the shared series is faster: 2 ms against 10 ms prints 0.2.
    if (ours.size() == 2) {
        print("ratio_full_repaint_ours_to_reference", tag, ours[0] / median(full), "x");
        print("ratio_append_repaint_ours_to_reference", tag, ours[1] / median(append), "x");
    }
}

}  // namespace

int main(int argc, char **argv) {
    // Has to come before QApplication is constructed, which is when Qt chooses its platform
    // plugin. A platform set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<double> millions;
    double referenceUpTo = 10;
    int repeats = 15;
    bool clearOnly = false;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--reference-up-to") && i + 1 < argc)
            referenceUpTo = QString::fromLocal8Bit(argv[++i]).toDouble();
        else if (a == QLatin1String("--repeats") && i + 1 < argc)
            repeats = std::max(1, QString::fromLocal8Bit(argv[++i]).toInt());
        else if (a == QLatin1String("--clear-only"))
            clearOnly = true;
        else
            millions.push_back(a.toDouble());
    }
    // With no sizes left the loop below does nothing, and only runClear() measures.
    if (clearOnly)
        millions.clear();
    else if (millions.empty())
        millions = {1, 10, 30};
    std::printf("machine_cores %d count\n", QThread::idealThreadCount());
    for (double m : millions) {
        const std::size_t points = std::size_t(m * 1e6);
        const auto ours = runOurs(points, repeats);
        // Above the limit only runOurs() runs: with the defaults, 1 and 10 million are compared
        // and 30 million is not. The reference gets a fifth of the repeats but at least three, so
        // 15 gives 3 and 50 gives 10.
        if (m <= referenceUpTo)
            runReference(points, std::max(3, repeats / 5), ours);
    }
    runClear(100000, std::max(3, repeats / 5));
    return 0;
}
