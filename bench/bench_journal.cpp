// Recording journal: how fast the writer stores readings, what each reading costs the
// user-interface thread, and how long recovering a day-long recording takes.
// Prints `name value unit` lines.
#include "models/Recording.h"
#include "models/RecordingJournal.h"
#include "models/RecordingJournalFile.h"
#include "models/RecordingJournalStore.h"
#include "presenters/ControlPresenter.h"
#include "presenters/RecordingJournalPresenter.h"
#include "views/CentralWidget.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

RecordingJournalFile::Header header() {
    RecordingJournalFile::Header h;
    h.start_time = 1765803622.0;
    h.product_id = QStringLiteral("HX-PS-100");
    h.serial_no = 21034;
    return h;
}

// Readings per second from the first append until the journal is on the disk and closed.
double writeRate(const QString &dir, std::size_t readings) {
    RecordingJournal::Options options;
    options.capacity = readings;
    QElapsedTimer timer;
    timer.start();
    RecordingJournal journal(dir + QStringLiteral("/rate.qvjournal"), header(), options);
    for (std::size_t i = 0; i < readings; ++i)
        journal.append(double(i) * 0.01, 25.0 + double(i % 1000) * 0.001, int(i % 4));
    if (!journal.close(true)) {
        std::fprintf(stderr, "journal failed: %s\n", qPrintable(journal.failure()));
        return 0.0;
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (RecordingJournalFile::read(dir + QStringLiteral("/rate.qvjournal"), false).count != readings)
        std::fprintf(stderr, "journal lost readings\n");
    return double(readings) / seconds;
}

// The whole road of a reading on the user-interface thread past the plot: the plot's signal,
// the presenter and the enqueue. Bursts stay below the ring's size; the writer drains between them.
double uiCostPerReading(const QString &dir) {
    QThreadPool pool;
    CentralWidget view;
    ControlPresenter control(&view, &pool);
    RecordingJournalPresenter journals(control.recording(), control.session(), nullptr, &pool, nullptr, dir);
    // The recording alone, as the plot's repaint is not part of this road.
    Recording recording(&pool);
    recording.setJournalStore(journals.store());
    recording.startProgramAt(0.0);
    recording.addReading(0.0, 25.0);  // opens the journal
    constexpr int BURSTS = 20;
    constexpr int BURST = 50000;
    qint64 nanoseconds = 0;
    QElapsedTimer timer;
    for (int burst = 0; burst < BURSTS; ++burst) {
        timer.start();
        for (int i = 0; i < BURST; ++i)
            recording.addReading(double(i) * 0.01, 25.0);
        nanoseconds += timer.nsecsElapsed();
        QThread::msleep(400);
    }
    if (recording.journal()->failed())
        std::fprintf(stderr, "journal failed: %s\n", qPrintable(recording.journal()->failure()));
    recording.closeJournal();
    return double(nanoseconds) / 1000.0 / double(BURSTS * BURST);
}

// This process's processor time, which other work on a shared machine does not inflate.
double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Seconds to read a journal of `readings` readings back into memory.
double recoverSeconds(const QString &dir, std::size_t readings, double *cpu) {
    const QString path = dir + QStringLiteral("/large.qvjournal");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 0.0;
        file.write(RecordingJournalFile::encodeHeader(header()));
        std::vector<RecordingJournalFile::Reading> block(RecordingJournalFile::MAX_BLOCK_RECORDS);
        QByteArray bytes;
        std::uint32_t sequence = 0;
        for (std::size_t at = 0; at < readings; at += block.size()) {
            const std::size_t count = std::min(block.size(), readings - at);
            for (std::size_t i = 0; i < count; ++i)
                block[i] = {double(at + i) * 0.25, 20.0 + double((at + i) % 700) * 0.01,
                            std::int32_t((at + i) / 5000 % 4)};
            bytes.clear();
            RecordingJournalFile::appendReadingsBlock(bytes, sequence++, block.data(), count);
            file.write(bytes);
        }
    }
    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = cpuSeconds();
    const RecordingJournalFile::Contents contents = RecordingJournalFile::read(path);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    *cpu = cpuSeconds() - cpuBefore;
    if (contents.count != readings)
        std::fprintf(stderr, "recovered %zu of %zu readings\n", contents.count, readings);
    return seconds;
}

// Writes a journal of `readings` readings in full blocks, closed cleanly and saved when `closed`.
bool writeJournal(const QString &path, std::size_t readings, bool closed) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(RecordingJournalFile::encodeHeader(header()));
    std::vector<RecordingJournalFile::Reading> block(RecordingJournalFile::MAX_BLOCK_RECORDS);
    QByteArray bytes;
    std::uint32_t sequence = 0;
    for (std::size_t at = 0; at < readings; at += block.size()) {
        const std::size_t count = std::min(block.size(), readings - at);
        for (std::size_t i = 0; i < count; ++i)
            block[i] = {double(at + i) * 0.25, 20.0 + double((at + i) % 700) * 0.01,
                        std::int32_t((at + i) / 5000 % 4)};
        bytes.clear();
        RecordingJournalFile::appendReadingsBlock(bytes, sequence++, block.data(), count);
        if (file.write(bytes) != bytes.size())
            return false;
    }
    if (closed) {
        bytes.clear();
        RecordingJournalFile::appendMark(bytes, RecordingJournalFile::SAVED_MARK, sequence++);
        RecordingJournalFile::appendMark(bytes, RecordingJournalFile::CLOSED_MARK, sequence++);
        file.write(bytes);
    }
    return file.flush();
}

// Kilobytes of the process's memory: resident now, or at most so far.
long statusKilobytes(const char *field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Megabytes the process grows by while File > Recordings saves a journal of `readings` readings as
// a data file, measured in a child of its own so that nothing measured before counts.
double exportPeakMegabytes(const QString &dir, std::size_t readings) {
    const QString path = dir + QStringLiteral("/export.qvjournal");
    if (!writeJournal(path, readings, true))
        return 0.0;
    int fds[2];
    if (::pipe(fds) != 0)
        return 0.0;
    const pid_t child = ::fork();
    if (child == 0) {
        const long before = statusKilobytes("VmRSS:");
        double grown = -1.0;
        try {
            RecordingJournalStore::exportTo(path, dir + QStringLiteral("/export.csv"));
            grown = double(statusKilobytes("VmHWM:") - before) / 1024.0;
        } catch (...) {
        }
        (void)!::write(fds[1], &grown, sizeof(grown));
        ::_exit(0);
    }
    double grown = 0.0;
    if (::read(fds[0], &grown, sizeof(grown)) != sizeof(grown))
        grown = 0.0;
    ::waitpid(child, nullptr, 0);
    ::close(fds[0]);
    ::close(fds[1]);
    QFile::remove(path);
    QFile::remove(dir + QStringLiteral("/export.csv"));
    return grown;
}

// Seconds for two start-up scans of a saved journal that a power cut left with 1 GiB of zeros at its
// end: the first reads through them (and cuts them off), the second reads the marks at the end.
std::pair<double, double> zeroTailScanSeconds(const QString &dir) {
    const QString folder = dir + QStringLiteral("/zeros");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/journal-zero.qvjournal");
    if (!writeJournal(path, 100'000, true) ||
        !RecordingJournalFile::addMark(path, RecordingJournalFile::SAVED_MARK))
        return {0.0, 0.0};
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite) || !file.seek(file.size()))
            return {0.0, 0.0};
        const QByteArray zeros(1 << 20, '\0');
        for (int i = 0; i < 1024; ++i)
            file.write(zeros);
    }
    double seconds[2] = {0.0, 0.0};
    for (double &run : seconds) {
        QElapsedTimer timer;
        timer.start();
        RecordingJournalStore::scan(folder, {path}, RecordingJournalStore::MAX_AGE_SECONDS, qint64(4) << 30);
        run = double(timer.nsecsElapsed()) / 1e9;
    }
    QDir(folder).removeRecursively();
    return {seconds[0], seconds[1]};
}

// Seconds for the start-up scan over 100 closed journals of 2 GiB in all (the second of two runs,
// so that the files are in the page cache as they are at a start soon after the last).
double scanSeconds(const QString &dir) {
    const QString folder = dir + QStringLiteral("/scan");
    QDir().mkpath(folder);
    constexpr std::size_t PER_FILE = (std::size_t(2) << 30) / 100 / RecordingJournalFile::RECORD_SIZE;
    QStringList paths;
    for (int i = 0; i < 100; ++i) {
        const QString path = folder + QStringLiteral("/journal-%1.qvjournal").arg(i, 3, 10, QLatin1Char('0'));
        if (!writeJournal(path, PER_FILE, true))
            return 0.0;
        paths << path;
    }
    double seconds = 0.0;
    for (int run = 0; run < 2; ++run) {
        QElapsedTimer timer;
        timer.start();
        const RecordingJournalStore::ScanResult result = RecordingJournalStore::scan(
            folder, paths, RecordingJournalStore::MAX_AGE_SECONDS, qint64(4) << 30);
        seconds = double(timer.nsecsElapsed()) / 1e9;
        if (!result.candidates.empty() || result.removed != 0)
            std::fprintf(stderr, "the scan offered %zu and removed %d\n", result.candidates.size(),
                         result.removed);
    }
    QDir(folder).removeRecursively();
    return seconds;
}

// Seconds to read a journal of `readings` readings with one damaged block in the middle; the
// share of readings back goes to `share`.
double resyncSeconds(const QString &dir, std::size_t readings, double *share, double *cpu) {
    const QString path = dir + QStringLiteral("/damaged.qvjournal");
    if (!writeJournal(path, readings, false))
        return 0.0;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite))
            return 0.0;
        // A flipped byte in the payload of the block in the middle.
        const qint64 blockBytes =
            qint64(RecordingJournalFile::BLOCK_HEADER_SIZE +
                   RecordingJournalFile::MAX_BLOCK_RECORDS * RecordingJournalFile::RECORD_SIZE);
        const qint64 headerBytes = RecordingJournalFile::encodeHeader(header()).size();
        const qint64 middle =
            headerBytes + qint64(readings / RecordingJournalFile::MAX_BLOCK_RECORDS / 2) * blockBytes + 100;
        file.seek(middle);
        char byte = 0;
        file.getChar(&byte);
        file.seek(middle);
        file.putChar(char(byte ^ 0x10));
    }
    QElapsedTimer timer;
    timer.start();
    const double cpuBefore = cpuSeconds();
    const RecordingJournalFile::Contents contents = RecordingJournalFile::read(path);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    *cpu = cpuSeconds() - cpuBefore;
    *share = 100.0 * double(contents.count) / double(readings);
    if (contents.skipped_readings != RecordingJournalFile::MAX_BLOCK_RECORDS)
        std::fprintf(stderr, "said %zu readings were skipped\n", contents.skipped_readings);
    QFile::remove(path);
    return seconds;
}

// Seconds from the user's "Recover" until the recording is on the plot, for the journal above.
// Until the recovered recording is on the plot; `blocked` is the longest the user-interface thread
// went without answering (ms), the call that starts the recovery included.
double recoverIntoPlotSeconds(const QString &dir, double *cpu, double *blocked) {
    const QString path = dir + QStringLiteral("/large.qvjournal");
    QThreadPool pool;
    CentralWidget view;
    ControlPresenter control(&view, &pool);
    RecordingJournalPresenter journals(control.recording(), control.session(), nullptr, &pool, nullptr, dir);
    QEventLoop loop;
    QObject::connect(&journals, &RecordingJournalPresenter::recovered_signal, &loop, &QEventLoop::quit);
    QElapsedTimer sinceAnswer;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceAnswer.nsecsElapsed());
        sinceAnswer.restart();
    });
    tick.start();
    QElapsedTimer timer;
    timer.start();
    sinceAnswer.start();
    const double cpuBefore = cpuSeconds();
    journals.recover(path);
    if (control.recording()->isLoading())
        loop.exec();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    longest = std::max(longest, sinceAnswer.nsecsElapsed());
    *cpu = cpuSeconds() - cpuBefore;
    *blocked = double(longest) / 1e6;
    if (control.recording()->size() != 27'000'000)
        std::fprintf(stderr, "the plot holds %zu readings\n", control.recording()->size());
    return seconds;
}

}  // namespace

// With names on the command line, only the figures so named (and those they need) are measured.
int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QStringList only = app.arguments().mid(1);
    const auto wanted = [&only](const char *name) {
        return only.isEmpty() || only.contains(QLatin1String(name));
    };
    if (wanted("journal_write_rate"))
        std::printf("journal_write_rate %.0f readings/s\n", writeRate(dir.path(), 2'000'000));
    if (wanted("journal_ui_cost_per_reading"))
        std::printf("journal_ui_cost_per_reading %.3f us\n", uiCostPerReading(dir.path()));
    double cpu = 0.0;
    const bool intoPlot = wanted("journal_recover_into_plot_27M") || wanted("journal_recover_ui_blocked_27M");
    if (wanted("journal_recover_27M") || intoPlot) {
        std::printf("journal_recover_27M %.2f s\n", recoverSeconds(dir.path(), 27'000'000, &cpu));
        std::printf("journal_recover_27M_cpu %.2f s\n", cpu);
    }
    if (intoPlot) {
        double blocked = 0.0;
        std::printf("journal_recover_into_plot_27M %.2f s\n",
                    recoverIntoPlotSeconds(dir.path(), &cpu, &blocked));
        std::printf("journal_recover_into_plot_27M_cpu %.2f s\n", cpu);
        std::printf("journal_recover_ui_blocked_27M %.0f ms\n", blocked);
    }
    QFile::remove(dir.filePath(QStringLiteral("large.qvjournal")));
    if (wanted("journal_export_27M_peak"))
        std::printf("journal_export_27M_peak %.1f MB\n", exportPeakMegabytes(dir.path(), 27'000'000));
    if (wanted("journal_scan_zero_tail_1GiB")) {
        const auto [first, second] = zeroTailScanSeconds(dir.path());
        std::printf("journal_scan_zero_tail_1GiB %.3f s\n", first);
        std::printf("journal_scan_zero_tail_1GiB_next_start %.4f s\n", second);
    }
    if (wanted("journal_scan_100_files_2GiB"))
        std::printf("journal_scan_100_files_2GiB %.3f s\n", scanSeconds(dir.path()));
    if (wanted("journal_resync_damaged_middle_27M")) {
        double share = 0.0;
        std::printf("journal_resync_damaged_middle_27M %.2f s\n",
                    resyncSeconds(dir.path(), 27'000'000, &share, &cpu));
        std::printf("journal_resync_damaged_middle_27M_cpu %.2f s\n", cpu);
        std::printf("journal_resync_damaged_middle_27M_readings_back %.3f %%\n", share);
    }
    return 0;
}
