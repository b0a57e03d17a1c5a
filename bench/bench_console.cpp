// The whole central widget and its control presenter on the simulated stage at full poll rate,
// with a recording already millions of readings long, and prints `name value unit` lines:
//   console_live_readings_per_second          readings that reached the plot per second
//   console_ui_thread_cpu_share               CPU time of the user-interface thread per wall time (%)
//   console_reading_to_series_p99             from the loop's emission to the reading in the plot (ms),
//                                             also its median and maximum
//   console_max_event_loop_stall_during_save  longest the event loop went unserved while the
//                                             recording was saved, readings still arriving; the
//                                             median of three saves (ms), and the worst of them
//   console_max_ui_thread_busy_during_save    the most CPU time the user-interface thread spent
//                                             between two turns of the event loop in those saves:
//                                             the program's own part of a stall (ms)
//   console_max_event_loop_stall_live, console_max_ui_thread_busy_live
//                                             the same without a save, over the live time (ms)
//   console_save_<N>M                         how long that save took (s)
//   console_save_ms_<n>                       a save of n readings, from the request to its end (ms)
//   console_save_readings_in_300ms            readings a save writes in 0.3 s, at the rate of the
//                                             largest save above
// Usage: bench_console [millions of readings, default 27] [--live-seconds S, default 10]

#include "HalvexWidgets/ColourTheme.h"
#include "PlotKit/PlotCurveItem.h"
#include "PlotKitSeries/SeriesData.h"
#include "StageSim/StageSimulator.h"
#include "models/ControlSignals.h"
#include "models/ControlThread.h"
#include "models/Recording.h"
#include "presenters/ControlPresenter.h"
#include "views/CentralWidget.h"
#include "views/DialogRunner.h"
#include "views/TemperatureConsoleView.h"
#include "views/TemperatureGraphView.h"
#include "views/TemperaturePlotView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Readings a second of the recording made before the benchmark, about the full poll rate.
constexpr double RECORDED_RATE = 300.0;

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(fraction * double(values.size())))];
}

void print(const QString &name, double value, const char *unit) {
    std::printf("%s %.4g %s\n", qPrintable(name), value, unit);
    std::fflush(stdout);
}

// Watches the event loop through a 1 ms timer: the longest wall time between two of its turns,
// and the most CPU time the user-interface thread spent between two turns. On a loaded machine the
// first also counts waiting for a core; the second is the program's own share of a stall.
class EventLoopProbe {
  public:
    EventLoopProbe() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const double cpu = threadCpuMs();
            m_longestGap = std::max(m_longestGap, double(m_sinceTurn.nsecsElapsed()) / 1e6);
            m_longestBusy = std::max(m_longestBusy, cpu - m_cpuAtTurn);
            m_sinceTurn.restart();
            m_cpuAtTurn = cpu;
        });
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.start(1);
        restart();
    }
    // Forgets what was seen so far.
    void restart() {
        m_longestGap = m_longestBusy = 0.0;
        m_sinceTurn.start();
        m_cpuAtTurn = threadCpuMs();
    }
    double longestGapMs() const { return std::max(m_longestGap, double(m_sinceTurn.nsecsElapsed()) / 1e6); }
    double longestBusyMs() const { return m_longestBusy; }

  private:
    QTimer m_timer;
    QElapsedTimer m_sinceTurn;
    double m_cpuAtTurn = 0.0;
    double m_longestGap = 0.0;
    double m_longestBusy = 0.0;
};

// Runs the event loop for `ms` milliseconds.
void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Puts `count` readings into the recording as if they had been recorded over the past hours: the
// readings go in in bulk, and the recording's clock counts on from their end.
void fillRecording(Recording *recording, std::size_t count) {
    const double start = ControlThread::wallClockSeconds() - double(count) / RECORDED_RATE;
    recording->startProgramAt(start);
    recording->setStatus(1);
    constexpr std::size_t BLOCK = 1 << 20;
    std::vector<double> xs(BLOCK), ys(BLOCK);
    const std::vector<std::int32_t> statuses(BLOCK, 1);
    std::size_t done = recording->size();
    while (done < count) {
        const std::size_t n = std::min(BLOCK, count - done);
        for (std::size_t i = 0; i < n; ++i) {
            const double k = double(done + i);
            xs[i] = k / RECORDED_RATE;
            ys[i] = 25.0 + 40.0 * std::sin(k * 1e-6) + 0.05 * std::sin(k * 0.37);
        }
        recording->appendStored({xs.data(), n}, {ys.data(), n}, {statuses.data(), n});
        done += n;
    }
}

// Answers the file dialog with `path`, then calls `answered`, and declines every question (the
// recording stays).
void answerDialogs(const QString *path, const std::function<void()> *answered) {
    DialogRunner::setRunner([path, answered](QDialog &dialog) {
        if (auto *files = qobject_cast<QFileDialog *>(&dialog)) {
            files->selectFile(*path);
            if (*answered)
                (*answered)();
            return int(QDialog::Accepted);
        }
        if (auto *box = qobject_cast<QMessageBox *>(&dialog)) {
            box->button(QMessageBox::No)->click();
            return box->result();
        }
        return int(QDialog::Rejected);
    });
}

// Saves the presenter's plot to `path` and returns how long it took, from the request to its end.
double timedSave(ControlPresenter &presenter, QString *path, const QString &to) {
    *path = to;
    bool finished = false;
    QEventLoop loop;
    const auto connection = QObject::connect(&presenter, &ControlPresenter::save_finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    presenter.savePlot();
    if (!finished && presenter.isSaving())
        loop.exec();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    QObject::disconnect(connection);
    return ms;
}

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    apply_dark_theme(app);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\nsrc.*.info=false"));
    double millions = 27.0;
    int liveSeconds = 10;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--live-seconds") && i + 1 < args.size())
            liveSeconds = std::max(1, args[++i].toInt());
        else
            millions = args[i].toDouble();
    }
    const std::size_t readings = std::size_t(millions * 1e6);
    const QString tag = QStringLiteral("_%1M").arg(millions);
    QTemporaryDir dir;
    QString savePath;
    std::function<void()> fileChosen;
    answerDialogs(&savePath, &fileChosen);

    StageSimulator stage;
    if (!stage.start()) {
        std::fprintf(stderr, "bench_console: %s\n", qPrintable(stage.errorString()));
        return 1;
    }
    QThreadPool pool;
    CentralWidget view;
    ControlPresenter presenter(&view, &pool);
    view.show();
    view.console_view->graph_toggle_button->setChecked(true);
    QApplication::processEvents();
    fillRecording(presenter.recording(), readings);
    QApplication::processEvents();

    // Connected, with a program playing: the loop then polls back to back.
    presenter.deviceChanged(HalvexDeviceDetails(stage.portPath(), "HX-PS-100", 21034));
    StageSession *session = presenter.session();
    ControlSignals *loopSignals = session->loopSignals();
    if (!loopSignals) {
        std::fprintf(stderr, "bench_console: the control loop did not start\n");
        return 1;
    }
    std::vector<double> latencies;
    QObject receiver;
    QObject::connect(
        loopSignals, &ControlSignals::temperature, loopSignals,
        [&receiver, &latencies](double) {
            // Queued behind the presenter's own delivery of this reading, so it runs just after the
            // reading has gone into the plot.
            const double emitted = ControlThread::wallClockSeconds();
            QMetaObject::invokeMethod(
                &receiver,
                [&latencies, emitted] {
                    latencies.push_back((ControlThread::wallClockSeconds() - emitted) * 1e3);
                },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    session->playProgram(std::vector<StageSession::Setpoint>{{0.0, 30.0}, {1e7, 31.0}},
                         ControlThread::wallClockSeconds());
    runFor(2000);  // settle

    latencies.clear();
    const Recording *recording = presenter.recording();
    const std::size_t before = recording->size();
    QElapsedTimer wall;
    wall.start();
    const double cpu = threadCpuMs();
    runFor(liveSeconds * 1000);
    const double cpuMs = threadCpuMs() - cpu;
    const double wallMs = double(wall.nsecsElapsed()) / 1e6;
    print(QStringLiteral("console_live_readings_per_second"),
          double(recording->size() - before) / wallMs * 1e3, "1/s");
    print(QStringLiteral("console_ui_thread_cpu_share"), 100.0 * cpuMs / wallMs, "%");
    print(QStringLiteral("console_reading_to_series_p99"), percentile(latencies, 0.99), "ms");
    print(QStringLiteral("console_reading_to_series_p50"), percentile(latencies, 0.5), "ms");
    print(QStringLiteral("console_reading_to_series_max"), percentile(latencies, 1.0), "ms");

    // The same probe without a save, for comparison: what the live readings and this machine's
    // load cost the event loop by themselves.
    {
        EventLoopProbe probe;
        runFor(liveSeconds * 1000);
        print(QStringLiteral("console_max_event_loop_stall_live"), probe.longestGapMs(), "ms");
        print(QStringLiteral("console_max_ui_thread_busy_live"), probe.longestBusyMs(), "ms");
    }

    // The whole recording saved while readings keep arriving, three times: one scheduler hiccup
    // of this shared machine should not stand for the save.
    {
        std::vector<double> stalls, busy, seconds;
        for (int k = 0; k < 3; ++k) {
            EventLoopProbe probe;
            // The file dialog is the user's time, not the save's.
            fileChosen = [&probe] { probe.restart(); };
            const double ms = timedSave(presenter, &savePath, dir.filePath(QStringLiteral("recording.csv")));
            fileChosen = {};
            stalls.push_back(probe.longestGapMs());
            busy.push_back(probe.longestBusyMs());
            seconds.push_back(ms / 1e3);
            QFile::remove(savePath);
        }
        print(QStringLiteral("console_max_event_loop_stall_during_save"), percentile(stalls, 0.5), "ms");
        print(QStringLiteral("console_max_event_loop_stall_during_save_worst"), percentile(stalls, 1.0),
              "ms");
        print(QStringLiteral("console_max_ui_thread_busy_during_save"), percentile(busy, 1.0), "ms");
        print(QStringLiteral("console_save") + tag, percentile(seconds, 0.5), "s");
    }
    presenter.disconnectDevice();
    pool.waitForDone();
    stage.stop();

    // How long shorter saves take, for the size below which no progress dialog is worth showing.
    double rate = 0.0;
    for (const std::size_t n : {25000, 50000, 100000, 200000, 400000, 800000, 1600000}) {
        CentralWidget small;
        ControlPresenter smallPresenter(&small, &pool);
        fillRecording(smallPresenter.recording(), n);
        std::vector<double> times;
        for (int k = 0; k < 3; ++k)
            times.push_back(
                timedSave(smallPresenter, &savePath, dir.filePath(QStringLiteral("short-%1.csv").arg(k))));
        const double ms = percentile(times, 0.5);
        print(QStringLiteral("console_save_ms_%1").arg(n), ms, "ms");
        rate = double(n) / ms * 1e3;
    }
    print(QStringLiteral("console_save_readings_in_300ms"), rate * 0.3, "readings");
    return 0;
}
