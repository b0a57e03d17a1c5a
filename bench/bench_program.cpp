// How closely the control loop follows a ramp, and how often it writes while doing so. The stage is
// simulated at a high time scale and the program is timed on a clock running as fast, so a
// ten-minute ramp takes half a minute. Then a crash half way up a second run of it: how far from
// where the program stood the journal says to resume it. Last, a program faster than the loop's
// exchanges, on the real clock: how late it ends and how far its "remaining" strays. Then an hour's
// ramp given by its rate, on a clock 120 times as fast: how far from the rate's time it ends. Last,
// a hold that ends when the noisy plate is stable: how long after the condition first held.

#include "StageSim/StageSimulator.h"
#include "models/ControlSignals.h"
#include "models/ControlThread.h"
#include "models/ProgramJournalLog.h"
#include "models/RecordingJournal.h"
#include "models/RecordingJournalFile.h"
#include "models/hardware_models/PeltierStage.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr double TIME_SCALE = 20.0;
// 2 °C/min, as protocols write it: 25 to 45 °C in ten minutes.
constexpr double RAMP_FROM = 25.0;
constexpr double RAMP_TO = 45.0;
constexpr double RAMP_SECONDS = 600.0;
// Program seconds at which the simulated crash comes.
constexpr double RESUME_AT = 300.0;

void spin(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

double planned(double programSeconds) {
    const double fraction = std::clamp(programSeconds / RAMP_SECONDS, 0.0, 1.0);
    return RAMP_FROM + fraction * (RAMP_TO - RAMP_FROM);
}

}  // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("src.*.debug=false"));

    StageSimulator sim;
    StageSimulator::Options options;
    options.timeScale = TIME_SCALE;
    if (!sim.start(options)) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(sim.errorString()));
        return 1;
    }
    auto stage = std::make_shared<PeltierStage>(sim.portPath());
    ControlThread loop(stage);
    const double origin = ControlThread::wallClockSeconds();
    const auto programClock = [origin] {
        return origin + TIME_SCALE * (ControlThread::wallClockSeconds() - origin);
    };
    loop.setProgramClock(programClock);
    bool finished = false;
    QObject::connect(loop.controlSignals(), &ControlSignals::setpoints_finished,
                     [&finished] { finished = true; });
    QThreadPool pool;
    pool.start(&loop);
    spin(500);

    // Watches the line for setpoint commands and notes, for each, the program's time when it was
    // seen: at or after the moment it was sent, so the error found is if anything too large.
    std::atomic<bool> watching{true};
    std::mutex mutex;
    std::vector<std::pair<double, double>> sent;  // (program seconds, value)
    const double start = programClock();
    std::thread watcher([&] {
        int seen = sim.receivedCount();
        while (watching) {
            const int count = sim.receivedCount();
            if (count != seen) {
                const double at = programClock() - start;
                const QStringList commands = sim.receivedCommands();
                for (int i = seen; i < count && i < commands.size(); ++i) {
                    const QString &command = commands.at(i);
                    if (command.startsWith(QLatin1String("<setpoint ")) &&
                        !command.contains(QLatin1Char('?'))) {
                        const double value = command.mid(10, command.size() - 11).toDouble();
                        std::lock_guard lock(mutex);
                        sent.emplace_back(at, value);
                    }
                }
                seen = count;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });

    SetpointProgram program;
    program.points = {SetpointProgram::Point{0.0, RAMP_FROM, true},
                      SetpointProgram::Point{RAMP_SECONDS, RAMP_TO}};
    loop.playProgram(program, start);
    while (!finished)
        spin(50);
    spin(200);
    watching = false;
    watcher.join();
    loop.setStop();
    pool.waitForDone();

    double maxError = 0.0;
    int rampWrites = 0;
    for (const auto &[at, value] : sent) {
        if (at > RAMP_SECONDS)
            continue;  // the end point, sent at its time
        maxError = std::max(maxError, std::abs(value - planned(at)));
        ++rampWrites;
    }
    std::printf("program_ramp_max_setpoint_error %.4f C\n", maxError);
    std::printf("program_ramp_writes_per_minute %.1f writes/min\n", rampWrites / (RAMP_SECONDS / 60.0));
    if (sent.empty())
        return 1;

    // A crash half way up the ramp: the loop stops without a word to the journal, which closes
    // uncleanly; the position read back from it is compared with where the program really stood.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("crash.qvjournal"));
    double truePosition = 0.0;
    {
        RecordingJournalFile::Header header;
        header.start_time = ControlThread::wallClockSeconds();
        RecordingJournal::Options journalOptions;
        journalOptions.drain_interval = std::chrono::milliseconds(50);
        RecordingJournal journal(path, header, journalOptions);
        ProgramJournalLog log;
        log.attach(&journal);
        ControlThread crashing(std::make_shared<PeltierStage>(sim.portPath()));
        crashing.setProgramClock(programClock);
        pool.start(&crashing);
        spin(500);
        const double begin = programClock();
        QObject::connect(crashing.controlSignals(), &ControlSignals::temperature, &app,
                         [&](double value) { journal.append(programClock() - begin, value, 1); });
        QObject::connect(crashing.controlSignals(), &ControlSignals::program_progress, &app,
                         [&](const ProgramPlayer::Progress &progress) {
                             log.progressed(progress, programClock() - begin);
                         });
        crashing.playProgram(program, begin);
        log.started(program, 0.0);
        while (programClock() - begin < RESUME_AT)
            spin(10);
        truePosition = programClock() - begin;
        QObject::disconnect(crashing.controlSignals(), nullptr, &app, nullptr);
        crashing.setStop();
        pool.waitForDone();
    }
    const RecordingJournalFile::Contents contents = RecordingJournalFile::read(path);
    if (!contents.program || contents.program->ended()) {
        std::fprintf(stderr, "the journal holds no program to resume\n");
        return 1;
    }
    const double resumedPosition = contents.program->positionAt(contents.last_elapsed);
    std::printf("program_resume_offset %.3f s\n", std::abs(truePosition - resumedPosition));

    // 1,000 cycles of two points 5 ms apart: 10 s planned, points due faster than a pass.
    constexpr int FAST_CYCLES = 1000;
    constexpr double FAST_STEP = 0.005;
    SetpointProgram fast;
    SetpointProgram::Point opener{0.0, 30.0};
    opener.cycle_end = 2;
    opener.cycle_count = FAST_CYCLES;
    fast.points = {opener, SetpointProgram::Point{FAST_STEP, 31.0},
                   SetpointProgram::Point{2 * FAST_STEP, 30.0}};
    ControlThread quick(std::make_shared<PeltierStage>(sim.portPath()));
    bool quickFinished = false;
    double worstRemaining = 0.0;
    double fastStart = 0.0;
    QObject::connect(quick.controlSignals(), &ControlSignals::setpoints_finished,
                     [&quickFinished] { quickFinished = true; });
    QObject::connect(quick.controlSignals(), &ControlSignals::program_progress,
                     [&](const ProgramPlayer::Progress &progress) {
                         if (progress.finished || progress.point < 0)
                             return;
                         // What is truly left: the cycles not yet played, from the point reached.
                         const double truth =
                             (FAST_CYCLES - progress.cycle) * 2 * FAST_STEP +
                             (progress.cycles > 0 ? (progress.point == 0 ? 2 : 1) * FAST_STEP : 0.0);
                         worstRemaining = std::max(worstRemaining, std::abs(progress.remaining - truth));
                     });
    pool.start(&quick);
    spin(500);
    fastStart = ControlThread::wallClockSeconds();
    quick.playProgram(fast, fastStart);
    while (!quickFinished && ControlThread::wallClockSeconds() - fastStart < 120.0)
        spin(20);
    const double took = ControlThread::wallClockSeconds() - fastStart;
    quick.setStop();
    pool.waitForDone();
    std::printf("program_fast_cycles_late %.2f s (of %.0f s planned)\n", took - FAST_CYCLES * 2 * FAST_STEP,
                FAST_CYCLES * 2 * FAST_STEP);
    std::printf("program_fast_cycles_remaining_error %.2f s\n", worstRemaining);
    if (!quickFinished)
        return 1;

    // 25 to 55 °C at 0.5 °C/min: an hour, whatever the next point's time says.
    {
        constexpr double RATE_SCALE = 120.0;
        const double rateOrigin = ControlThread::wallClockSeconds();
        const auto rateClock = [rateOrigin] {
            return rateOrigin + RATE_SCALE * (ControlThread::wallClockSeconds() - rateOrigin);
        };
        ControlThread rated(std::make_shared<PeltierStage>(sim.portPath()));
        rated.setProgramClock(rateClock);
        bool rateFinished = false;
        double reachedAt = -1.0;
        double rateStart = 0.0;
        QObject::connect(rated.controlSignals(), &ControlSignals::setpoints_finished,
                         [&rateFinished] { rateFinished = true; });
        QObject::connect(rated.controlSignals(), &ControlSignals::setpoint, [&](double value) {
            if (value == 55.0 && reachedAt < 0.0)
                reachedAt = rateClock() - rateStart;
        });
        pool.start(&rated);
        spin(500);
        SetpointProgram rateProgram;
        SetpointProgram::Point ramp{0.0, 25.0, true};
        ramp.rate = 0.5;
        rateProgram.points = {ramp, SetpointProgram::Point{3000.0, 55.0}};
        rateStart = rateClock();
        rated.playProgram(rateProgram, rateStart);
        while (!rateFinished && ControlThread::wallClockSeconds() - rateOrigin < 120.0)
            spin(20);
        rated.setStop();
        pool.waitForDone();
        if (reachedAt < 0.0)
            return 1;
        std::printf("program_rate_ramp_end_error %.2f s (of 3600 s)\n", std::abs(reachedAt - 3600.0));
    }

    // A stable hold at 35 °C: within 0.2 °C for 20 s and a slope below 0.5 °C/min, on a plate
    // read with 0.03 °C of noise, on the bench's time scale.
    {
        StageSimulator noisy;
        StageSimulator::Options noisyOptions;
        noisyOptions.timeScale = TIME_SCALE;
        noisyOptions.noise = 0.03;
        noisyOptions.seed = 11;
        if (!noisy.start(noisyOptions))
            return 1;
        noisy.setTemperature(25.0);
        ControlThread settling(std::make_shared<PeltierStage>(noisy.portPath()));
        settling.setProgramClock(programClock);
        bool settled = false;
        std::vector<std::pair<double, double>> readings;  // (program s, °C)
        std::vector<std::pair<double, double>> sentPoints;
        QObject::connect(settling.controlSignals(), &ControlSignals::setpoints_finished,
                         [&settled] { settled = true; });
        QObject::connect(settling.controlSignals(), &ControlSignals::temperature,
                         [&](double value) { readings.emplace_back(programClock(), value); });
        QObject::connect(settling.controlSignals(), &ControlSignals::setpoint,
                         [&](double value) { sentPoints.emplace_back(programClock(), value); });
        pool.start(&settling);
        spin(500);
        settling.setEnable(true);
        SetpointProgram stableProgram;
        SetpointProgram::Point hold{0.0, 35.0, false, true};
        hold.stable = SetpointProgram::Stable{0.2, 0.5, 20.0};
        stableProgram.points = {hold, SetpointProgram::Point{10.0, 25.0}};
        sentPoints.clear();
        const double holdStart = programClock();
        settling.playProgram(stableProgram, holdStart);
        while (!settled && programClock() - holdStart < 1200.0)
            spin(20);
        settling.setStop();
        pool.waitForDone();
        noisy.stop();
        if (!settled || sentPoints.size() < 2)
            return 1;
        const double takenAt = sentPoints.front().first;
        const double releasedAt = sentPoints.back().first - 10.0;
        double conditionAt = -1.0;
        for (std::size_t i = 0; i < readings.size() && conditionAt < 0.0; ++i) {
            const double now = readings[i].first;
            std::size_t first = i + 1;
            while (first > 0 && readings[first - 1].first >= takenAt &&
                   std::abs(readings[first - 1].second - 35.0) <= 0.2)
                --first;
            if (now < takenAt || first > i || now - readings[first].first < 20.0)
                continue;
            double n = 0, st = 0, sy = 0, stt = 0, sty = 0;
            for (std::size_t k = first; k <= i; ++k) {
                if (readings[k].first < now - 20.0)
                    continue;
                const double t = readings[k].first - now;
                n += 1;
                st += t;
                sy += readings[k].second;
                stt += t * t;
                sty += t * readings[k].second;
            }
            if (std::abs((n * sty - st * sy) / (n * stt - st * st)) * 60.0 < 0.5)
                conditionAt = now;
        }
        if (conditionAt < 0.0)
            return 1;
        std::printf("program_stable_hold_end_delay %.2f s\n", releasedAt - conditionAt);
    }
    return 0;
}
