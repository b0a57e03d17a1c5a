// A week-long recording, offscreen: synthetic readings at 200 a second of recording time go through
// the live plot and the recording journal as in the program (each plotted reading is journaled, and
// the plot pages older readings back from the journal), then prints `name value unit` lines:
//   week_peak_rss                 peak resident memory of the whole process (bytes)
//   week_full_repaint_autorange   a reading arrives while the view follows the whole recording,
//                                 so everything is drawn again (ms, median)
//   week_append_repaint           a reading arrives while the view stays put (ms, median)
//   week_zoom_one_hour            from the whole recording to one hour in its middle: time to the
//                                 first paint that shows the real points, reading them back (ms)
//   week_save_csv                 save the recording as a .csv file (s)
//   week_reopen                   open the closed journal as File > Recordings does, to the first
//                                 paint (s)
// Usage: bench_week [--millions N] [--dir folder for the journal and the saved file]
//                   [--status-period readings between status changes]

#include "BenchSupport.h"
#include "HalvexPlotWidgets/SingleYPlot.h"
#include "HalvexWidgets/ColourTheme.h"
#include "PlotKit/PlotCurveItem.h"
#include "PlotKit/ViewBox.h"
#include "PlotKitSeries/SeriesData.h"
#include "models/Recording.h"
#include "models/RecordingExport.h"
#include "models/RecordingJournal.h"
#include "models/RecordingJournalFile.h"
#include "models/RecordingJournalReader.h"
#include "models/RecordingJournalStore.h"
#include "views/TemperatureGraphView.h"
#include "views/TemperaturePlotView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using bench::median;
using bench::statusKiB;

constexpr double READING_RATE = 200.0;
// A status change every ten minutes of recording.
constexpr std::size_t STATUS_PERIOD = 120000;

void print(const char *name, double value, const char *unit) {
    std::printf("%s %.6g %s\n", name, value, unit);
    std::fflush(stdout);
}

void repaint(TemperaturePlotView *view) {
    view->plot->viewBox()->flushPendingUpdates();
    view->plot->viewport()->repaint();
}

double msSince(const QElapsedTimer &timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    apply_dark_theme(app);
    double millions = 200.0;
    QString dir = QDir::tempPath();
    std::size_t statusPeriod = STATUS_PERIOD;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--millions"))
            millions = args[++i].toDouble();
        else if (args[i] == QLatin1String("--dir"))
            dir = args[++i];
        else if (args[i] == QLatin1String("--status-period"))
            statusPeriod = args[++i].toULongLong();
    }
    const std::size_t readings = std::size_t(millions * 1e6);
    QThreadPool pool;
    pool.setMaxThreadCount(8);

    auto panel = std::make_unique<TemperatureGraphView>();
    panel->setExpanded(true);
    panel->resize(1000, 600);
    panel->show();
    QApplication::processEvents();
    TemperaturePlotView *view = panel->plot_view;
    Recording recording(&pool);
    view->setRecording(&recording);

    bench::SyntheticStage stage{READING_RATE, std::max<std::size_t>(statusPeriod, 1)};
    recording.setClock([&stage] { return stage.now; });
    const QString journals = QDir(dir).filePath(QStringLiteral("bench_week_journal"));
    const QString path = QDir(journals).filePath(RecordingJournalFile::fileNameFor(stage.now));
    const QString csv = QDir(dir).filePath(QStringLiteral("bench_week.csv"));
    QFile::remove(path);
    RecordingJournalStore store(journals, &pool);
    RecordingJournal::Options options;
    // The readings come far faster than a stage gives them; the writer gets room and drains often.
    options.capacity = std::size_t(1) << 19;
    options.drain_interval = std::chrono::milliseconds(20);
    // The recording journals each reading and pages older ones back from its journal, as in the window.
    recording.setJournalStore(&store, options);
    recording.startProgramAt(stage.now);

    RecordingJournalReader *pace = nullptr;
    std::unique_ptr<RecordingJournalReader> paceReader;
    int status = 0;
    for (std::size_t i = 0; i < readings; ++i) {
        panel->updateTemperature(stage.next());
        if (stage.status() != status) {
            status = stage.status();
            view->updateCurveColour(status);
        }
        if (i % 100000 == 99999) {
            // The event loop runs now and then, and the writer is let catch up before its ring fills.
            view->plot->viewBox()->flushPendingUpdates();
            QApplication::processEvents();
            if (!pace && QFileInfo::exists(recording.journalPath())) {
                try {
                    paceReader = std::make_unique<RecordingJournalReader>(recording.journalPath());
                    pace = paceReader.get();
                } catch (const Error &) {
                    // The writer has made the file but not yet written its header.
                }
            }
            while (pace && !recording.journal()->failed() && pace->extendIndex() + 200000 < i)
                QThread::msleep(5);
        }
    }
    if (recording.journal()->failed())
        std::fprintf(stderr, "the journal switched off: %s\n", qPrintable(recording.journal()->failure()));
    // Let the last readings reach the disk and the plot let go of what they cover.
    while (pace && !recording.journal()->failed() &&
           pace->extendIndex() + 2 * PlotKit::SeriesData::CHUNK_SIZE < readings)
        QThread::msleep(5);
    paceReader.reset();
    const std::shared_ptr<PlotKit::SeriesData> series = recording.series();
    for (int k = 0; k < 20; ++k) {
        QApplication::processEvents();
        series->dropOldChunks();
        QThread::msleep(5);
    }
    std::fprintf(stderr, "readings %zu, chunks %zu, dropped %zu, series memory %zu bytes\n", series->size(),
                 series->chunkCount(), series->droppedChunks(), series->memoryBytes());

    // Following: every new reading moves the view, which draws everything again.
    view->setFollowing(true);
    repaint(view);
    std::vector<double> full, append;
    for (int k = 0; k < 15; ++k) {
        QElapsedTimer timer;
        timer.start();
        panel->updateTemperature(stage.next());
        repaint(view);
        full.push_back(msSince(timer));
    }
    print("week_full_repaint_autorange", median(full), "ms");

    // Held still over the whole recording and a little room: only the newest stretch is drawn again.
    const double end = stage.now - *recording.startTime();
    view->plot->viewBox()->setXRange(0.0, end * 1.05);
    repaint(view);
    for (int k = 0; k < 50; ++k) {
        QElapsedTimer timer;
        timer.start();
        panel->updateTemperature(stage.next());
        view->plot->viewBox()->flushPendingUpdates();
        QApplication::processEvents();
        append.push_back(msSince(timer));
    }
    print("week_append_repaint", median(append), "ms");

    {
        const double middle = end / 2.0;
        const double hourBegin = middle - 1800.0, hourEnd = middle + 1800.0;
        const std::size_t first = series->lowerBound(hourBegin, 0, series->size());
        const std::size_t last = series->upperBound(hourEnd, first, series->size());
        QElapsedTimer timer;
        timer.start();
        view->plot->viewBox()->setXRange(hourBegin, hourEnd);
        repaint(view);
        // The first paint draws the summary and asks for the points; the one after they arrive counts.
        while (!series->ensureResident(first, last)) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (timer.elapsed() > 60000)
                break;
        }
        repaint(view);
        print("week_zoom_one_hour", msSince(timer), "ms");
    }

    {
        QFile::remove(csv);
        QElapsedTimer timer;
        timer.start();
        QEventLoop loop;
        QObject::connect(&recording, &Recording::saved, &loop,
                         [&loop](RecordingExport::Outcome outcome, const ErrorRecord &, const QString &) {
                             if (outcome != RecordingExport::Outcome::Saved)
                                 std::fprintf(stderr, "the save did not complete\n");
                             loop.quit();
                         });
        if (recording.save(csv))
            loop.exec();
        print("week_save_csv", double(timer.nsecsElapsed()) / 1e9, "s");
        std::fprintf(stderr, "saved %lld bytes\n", static_cast<long long>(QFileInfo(csv).size()));
        QFile::remove(csv);
    }

    const QString journal = recording.journalPath();
    recording.closeJournal();
    recording.clear();
    pool.waitForDone();
    QApplication::processEvents();

    {
        // File > Recordings' open: the pool checks the journal whole while this thread reads it
        // into the recording a stretch at a time. The journal goes on as the window's does, with
        // the writer's usual room: only the readings above came faster than a stage gives them.
        recording.setJournalStore(&store);
        QElapsedTimer timer;
        timer.start();
        const Recording::Reopened reopened = recording.reopen(journal);
        repaint(view);
        print("week_reopen", double(timer.nsecsElapsed()) / 1e9, "s");
        std::fprintf(stderr, "reopened %zu readings of %lld\n", recording.size(),
                     static_cast<long long>(reopened.readings));
        recording.closeJournal();
    }
    print("week_peak_rss", double(statusKiB("VmHWM:")) * 1024.0, "bytes");
    recording.clear();
    pool.waitForDone();
    QFile::remove(journal);
    return 0;
}
