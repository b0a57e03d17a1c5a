#include "models/Recording.h"

#include "Foundation/ErrorKinds.h"
#include "PlotKitSeries/SeriesData.h"
#include "models/JournalChunkSource.h"
#include "models/RecordingJournalReader.h"
#include "models/RecordingJournalStore.h"
#include "util/LoggingFunctions.h"
#include "util/SteadyWallClock.h"

#include <QLoggingCategory>
#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <future>
#include <limits>

Q_LOGGING_CATEGORY(lcRecording, "src.models.Recording")

namespace {

constexpr int BEGIN_BITS = 47;
constexpr std::uint64_t BEGIN_MASK = (std::uint64_t(1) << BEGIN_BITS) - 1;
constexpr std::uint64_t JOINED_BIT = std::uint64_t(1) << BEGIN_BITS;

// A status beyond 16 bits draws as any unknown status does; the journal keeps the code itself.
std::uint64_t packStretch(std::size_t begin, bool joined, int status) {
    const auto code = std::int16_t(std::clamp(status, int(std::numeric_limits<std::int16_t>::min()),
                                              int(std::numeric_limits<std::int16_t>::max())));
    return (std::uint64_t(begin) & BEGIN_MASK) | (joined ? JOINED_BIT : 0) |
           (std::uint64_t(std::uint16_t(code)) << 48);
}

std::size_t stretchBegin(std::uint64_t packed) {
    return std::size_t(packed & BEGIN_MASK);
}

int stretchStatus(std::uint64_t packed) {
    return std::int16_t(std::uint16_t(packed >> 48));
}

// Appends stored readings to `series`, a stretch of one status at a time, in bulk: a day's
// recording is tens of millions of readings. `gaps` are indices of readings nothing leads to.
void appendStoredTo(PlotKit::SeriesData &series, std::vector<std::uint64_t> &stretches, int &status,
                    bool &breakPending, std::span<const double> elapsed, std::span<const double> temperatures,
                    std::span<const std::int32_t> statuses, std::span<const std::size_t> gaps) {
    const std::size_t count = std::min({elapsed.size(), temperatures.size(), statuses.size()});
    auto gap = gaps.begin();
    for (std::size_t begin = 0, end = 0; begin < count; begin = end) {
        while (gap != gaps.end() && *gap <= begin) {
            if (*gap == begin)
                breakPending = true;
            ++gap;
        }
        const std::size_t limit = gap != gaps.end() ? std::min(*gap, count) : count;
        end = begin + 1;
        while (end < limit && statuses[end] == statuses[begin])
            ++end;
        if (statuses[begin] != -1)
            status = statuses[begin];
        const std::size_t index = series.size();
        if (stretches.empty() || breakPending || stretchStatus(stretches.back()) != status) {
            stretches.push_back(packStretch(index, !breakPending && !stretches.empty(), status));
            breakPending = false;
        }
        series.append(elapsed.data() + begin, temperatures.data() + begin, end - begin);
    }
}

}  // namespace

// What the pool read of a journal, handed over whole.
struct Recording::Loaded {
    std::shared_ptr<PlotKit::SeriesData> series = std::make_shared<PlotKit::SeriesData>();
    std::shared_ptr<JournalChunkSource> paging;
    std::vector<std::uint64_t> stretches;
    int status = 0;
    bool breakPending = false;
    // Without its readings, which are in the series.
    RecordingJournalFile::Contents contents;
    std::exception_ptr failure;
};

// A journal being read on the pool, and what came meanwhile.
struct Recording::Loading {
    struct Held {
        double elapsed = 0.0;
        double temperature = 0.0;
        std::optional<int> status;
        bool breakBefore = false;
    };
    QString path;
    // Shown for reading: nothing is added to it and it writes no journal.
    bool readOnly = false;
    quint64 generation = 0;
    std::future<std::shared_ptr<Loaded>> loaded;
    Landed done;
    std::vector<Held> held;
    std::optional<int> status;
    bool breakPending = false;
};

Recording::Recording(QThreadPool *pool, QObject *parent)
    : QObject(parent),
      paging_resident_chunks(PlotKit::SeriesData::RESIDENT_CHUNKS),
      paging_cached_chunks(PlotKit::SeriesData::CACHED_CHUNKS),
      m_pool(pool),
      m_series(std::make_shared<PlotKit::SeriesData>()) {}

Recording::~Recording() {
    // No one is left to be told, and the views may be going too; the journal read lands so that it
    // is closed as it should be.
    if (m_loading) {
        m_loading->done = nullptr;
        blockSignals(true);
        finishLoading();
    }
    if (m_export) {
        m_export->cancelAndWait();
        delete std::exchange(m_export, nullptr);
    }
    closeJournal(true);
}

double Recording::now() const {
    return m_clock ? m_clock() : SteadyWallClock::now();
}

// ---- time zero ----

void Recording::startProgramAt(double start_time) {
    finishLoading();
    m_start = start_time;
    emit startTimeChanged();
}

double Recording::startClock(double now) {
    if (!m_start)
        m_start = now;
    return *m_start;
}

double Recording::elapsed() const {
    return m_start ? now() - *m_start : 0.0;
}

// ---- taking readings ----

void Recording::setEnabled(bool enabled) {
    m_enabled = enabled;
    if (enabled && !hasData() && !m_loading)
        m_start.reset();
}

void Recording::stop() {
    finishLoading();
    m_stopped = true;
}

void Recording::addTemperature(double temperature) {
    if (m_stopped)
        return;
    const double time = now();
    const double start = startClock(time);
    if (!m_enabled)
        return;
    _append(time - start, temperature);
    emit readingsAdded();
}

void Recording::addReading(double elapsed, double temperature) {
    if (m_stopped || !m_enabled)
        return;
    _append(elapsed, temperature);
    emit readingsAdded();
}

void Recording::_openStretch(std::size_t begin) {
    const bool joined = !m_breakPending && !m_stretches.empty();
    m_stretches.push_back(packStretch(begin, joined, m_status));
    m_breakPending = false;
}

void Recording::_append(double elapsed, double temperature) {
    if (m_loading) {
        m_loading->held.push_back({elapsed, temperature, m_loading->status, m_loading->breakPending});
        m_loading->breakPending = false;
        return;
    }
    const std::size_t index = m_series->size();
    if (m_stretches.empty() || m_breakPending || stretchStatus(m_stretches.back()) != m_status)
        _openStretch(index);
    m_series->append(elapsed, temperature);
    if (!m_store)
        return;
    if (!m_journal) {
        const double start = m_start.value_or(now() - elapsed);
        RecordingJournalFile::Header header = m_stage;
        header.start_time = start;
        _startJournal(
            std::make_unique<RecordingJournal>(m_store->newJournalPath(start), header, _journalOptions()),
            true);
    }
    m_journal->append(elapsed, temperature, m_status);
}

void Recording::breakLine() {
    if (m_loading)
        m_loading->breakPending = true;
    else
        m_breakPending = true;
}

void Recording::setStatus(int status) {
    if (status == -1)
        return;
    if (m_loading)
        m_loading->status = status;
    else
        m_status = status;
}

void Recording::appendStored(std::span<const double> elapsed, std::span<const double> temperatures,
                             std::span<const std::int32_t> statuses, std::span<const std::size_t> gaps) {
    if (std::min({elapsed.size(), temperatures.size(), statuses.size()}) == 0)
        return;
    finishLoading();
    appendStoredTo(*m_series, m_stretches, m_status, m_breakPending, elapsed, temperatures, statuses, gaps);
    emit readingsAdded();
}

// ---- what is recorded ----

std::size_t Recording::size() const {
    return m_series->size();
}

Recording::Reading Recording::reading(std::size_t index) const {
    // The last stretch that begins at or before it.
    const auto it =
        std::upper_bound(m_stretches.begin(), m_stretches.end(), index,
                         [](std::size_t i, std::uint64_t packed) { return i < stretchBegin(packed); });
    const int status = it == m_stretches.begin() ? 0 : stretchStatus(*std::prev(it));
    return {m_series->x(index), m_series->y(index), status};
}

std::pair<std::vector<double>, std::vector<double>> Recording::data() const {
    const std::size_t n = m_series->size();
    return {m_series->xValues(0, n), m_series->yValues(0, n)};
}

Recording::Stretch Recording::stretch(std::size_t index) const {
    const std::uint64_t packed = m_stretches[index];
    const std::size_t end = index + 1 < m_stretches.size() ? stretchBegin(m_stretches[index + 1]) : size();
    return {stretchBegin(packed), end, stretchStatus(packed), (packed & JOINED_BIT) != 0};
}

bool Recording::hasDroppedReadings() const {
    return m_series->hasDroppedChunks();
}

void Recording::_replaceSeries() {
    m_paging.reset();
    // Handing back hundreds of megabytes of a day's recording takes a while; the thread that
    // records need not wait for it. Views let go of the old series when they hear of the reset.
    std::shared_ptr<PlotKit::SeriesData> old =
        std::exchange(m_series, std::make_shared<PlotKit::SeriesData>());
    m_stretches.clear();
    m_stretches.shrink_to_fit();
    m_status = 0;
    m_breakPending = false;
    m_start.reset();
    emit reset();
    if (m_pool && old.use_count() == 1 && old->size() > RELEASE_ELSEWHERE_READINGS)
        m_pool->start([old = std::move(old)]() mutable { old.reset(); });
}

void Recording::clear() {
    finishLoading();
    // The user let this recording go: its journal has nothing left to protect.
    discardJournal();
    _replaceSeries();
}

// ---- the journal ----

void Recording::setJournalStore(RecordingJournalStore *store, RecordingJournal::Options options) {
    m_store = store;
    m_journalOptions = std::move(options);
}

void Recording::setStage(const QString &product_id, qint64 serial_no) {
    m_stage.product_id = product_id;
    m_stage.serial_no = serial_no;
}

QString Recording::journalPath() const {
    return m_journal ? m_journal->path() : QString();
}

RecordingJournal::Options Recording::_journalOptions() {
    RecordingJournal::Options options = m_journalOptions;
    const quint64 generation = ++m_journalGeneration;
    // The writer's thread reports; the report is acted on here, unless this journal is gone by then.
    options.on_failure = [this, generation](const QString &reason) {
        QMetaObject::invokeMethod(
            this, [this, generation, reason] { _onJournalFailure(generation, reason); },
            Qt::QueuedConnection);
    };
    return options;
}

void Recording::_startJournal(std::unique_ptr<RecordingJournal> journal, bool page) {
    m_journal = std::move(journal);
    m_programLog.attach(m_journal.get());
    if (page)
        _pageFrom(m_journal->path(), {});
    m_saved = 0;
    if (!m_journalFailure.isEmpty()) {
        m_journalFailure.clear();
        emit backupStatusChanged(QString());
    }
}

void Recording::_onJournalFailure(quint64 generation, const QString &reason) {
    if (!m_journal || generation != m_journalGeneration)
        return;
    qCCritical(lcRecording).noquote()
        << QStringLiteral("Recording journal %1 switched off: %2").arg(m_journal->path(), reason);
    m_journalFailure = reason;
    // What the journal holds still comes back; what follows stays in memory.
    if (m_paging)
        m_paging->freeze();
    emit backupStatusChanged(reason);
}

void Recording::_pageFrom(const QString &path, std::shared_ptr<RecordingJournalReader> reader) {
    if (!m_pool)
        return;
    m_paging = std::make_shared<JournalChunkSource>(path, m_series, m_pool, std::move(reader));
    m_series->setChunkSource(m_paging, paging_resident_chunks, paging_cached_chunks);
}

qint64 Recording::unsavedReadings() const {
    if (!m_journal || m_saved >= qint64(m_journal->appended()))
        return 0;
    return qint64(m_journal->appended());
}

void Recording::markSavedUpTo(qint64 readings) {
    finishLoading();
    m_saved = std::max(m_saved, readings);
    if (m_journal)
        m_journal->markSavedUpTo(m_saved);
}

void Recording::acceptSaved() {
    finishLoading();
    if (m_journal)
        markSavedUpTo(qint64(m_journal->appended()));
}

void Recording::closeJournal(bool clean) {
    finishLoading();
    if (!m_journal)
        return;
    m_journal->markSavedUpTo(m_saved);
    m_programLog.attach(nullptr);
    m_journal->close(clean);
    m_journal.reset();
}

// The file goes at once; the writer ends on the pool, so a sync under way keeps no one waiting.
void Recording::discardJournal() {
    finishLoading();
    if (!m_journal)
        return;
    m_programLog.attach(nullptr);
    m_journal->discard();
    auto journal = std::shared_ptr<RecordingJournal>(std::move(m_journal));
    if (m_pool)
        m_pool->start(QRunnable::create([journal = std::move(journal)] {}));
}

void Recording::programStarted(const SetpointProgram &program, double position) {
    finishLoading();
    m_programLog.started(program, elapsed(), position);
}

void Recording::programProgressed(const ProgramPlayer::Progress &progress) {
    finishLoading();
    m_programLog.progressed(progress, elapsed());
}

void Recording::programEnded() {
    finishLoading();
    m_programLog.ended(elapsed());
}

void Recording::markProgramDropped(double position) {
    finishLoading();
    if (m_journal)
        m_journal->markProgramPosition({elapsed(), position, RecordingJournalFile::PROGRAM_ENDED});
}

// ---- reopening ----

std::size_t Recording::_streamFrom(const QString &path, double start_time) {
    std::size_t done = 0;
    try {
        // The paging reader indexes on the pool as it likes; sharing one would let that index run
        // ahead of this read, which would then see nothing.
        RecordingJournalReader reader(path);
        _replaceSeries();
        m_start = start_time;
        _pageFrom(path, std::make_shared<RecordingJournalReader>(path));
        reader.extendIndex(
            [&](const double *elapsed, const double *temperature, const std::int32_t *status,
                std::size_t count) {
                appendStored({elapsed, count}, {temperature, count}, {status, count});
                done += count;
            },
            RecordingJournalReader::DEFAULT_STRIDE, [this](std::size_t) { breakLine(); });
    } catch (const Error &) {
        log_traceback(lcRecording(), ErrorRecord::fromCurrentException());
        done = 0;
    }
    return done;
}

// Reads the journal at `path` into this recording, a stretch at a time and paging from it, or whole
// past damage. Throws Error when it cannot be read; the recording is then empty.
RecordingJournalFile::Contents Recording::_load(const QString &path) {
    // An intact journal is read in a stretch at a time, never held whole, while the pool checks it
    // whole for how it goes on: one pass over the disk for both.
    const RecordingJournalFile::Tail tail = RecordingJournalFile::readTail(path);
    std::future<RecordingJournalFile::Contents> counted;
    if (m_pool) {
        auto checked = std::make_shared<std::promise<RecordingJournalFile::Contents>>();
        counted = checked->get_future();
        m_pool->start([path, checked] {
            try {
                checked->set_value(RecordingJournalFile::read(path, false));
            } catch (...) {
                checked->set_exception(std::current_exception());
            }
        });
    } else {
        std::promise<RecordingJournalFile::Contents> checked;
        counted = checked.get_future();
        checked.set_value(RecordingJournalFile::read(path, false));
    }
    const std::size_t streamed = _streamFrom(path, tail.header.start_time);
    RecordingJournalFile::Contents contents;
    try {
        contents = counted.get();
        const bool whole = contents.skipped_readings == 0 && streamed == contents.count && contents.count > 0;
        if (!whole) {
            // Damaged somewhere: read whole, past what could not be read.
            contents = m_store ? m_store->read(path) : RecordingJournalFile::read(path);
            _replaceSeries();
            m_start = contents.header.start_time;
            appendStored(contents.elapsed, contents.temperature, contents.status, contents.gaps);
        }
    } catch (...) {
        _replaceSeries();
        throw;
    }
    return contents;
}

namespace {

Recording::Reopened reopenedFrom(RecordingJournalFile::Contents &contents) {
    Recording::Reopened result;
    result.header = contents.header;
    result.readings = qint64(contents.count);
    result.skipped = contents.skipped_readings;
    result.last_elapsed = contents.last_elapsed;
    result.program = std::move(contents.program);
    return result;
}

}  // namespace

Recording::Reopened Recording::reopen(const QString &path) {
    finishLoading();
    // The recording here gives way; unless it was saved, its journal stays for the next start.
    closeJournal(false);
    RecordingJournalFile::Contents contents = _load(path);
    // Nothing was recorded between the last reading kept and the next.
    breakLine();
    Reopened result = reopenedFrom(contents);
    // The reopened journal goes on with the readings that follow.
    contents.elapsed = {};
    contents.temperature = {};
    contents.status = {};
    _startJournal(std::make_unique<RecordingJournal>(path, contents, _journalOptions()), false);
    return result;
}

Recording::Reopened Recording::openForReading(const QString &path) {
    finishLoading();
    closeJournal(false);
    // Nothing reaches it, and it writes to no journal.
    m_store = nullptr;
    RecordingJournalFile::Contents contents = _load(path);
    stop();
    return reopenedFrom(contents);
}

void Recording::reopenInBackground(const QString &path, Landed done) {
    _loadInBackground(path, std::move(done), false);
}

void Recording::openForReadingInBackground(const QString &path, Landed done) {
    _loadInBackground(path, std::move(done), true);
}

void Recording::_loadInBackground(const QString &path, Landed done, bool readOnly) {
    finishLoading();
    if (!m_pool) {
        try {
            const Reopened reopened = readOnly ? openForReading(path) : reopen(path);
            if (done)
                done(&reopened);
        } catch (const Error &) {
            log_traceback(lcRecording(), ErrorRecord::fromCurrentException());
            if (done)
                done(nullptr);
        }
        return;
    }
    // The recording here gives way; unless it was saved, its journal stays for the next start.
    closeJournal(false);
    if (readOnly)
        m_store = nullptr;
    _replaceSeries();
    double start_time = 0.0;
    try {
        start_time = RecordingJournalFile::readTail(path).header.start_time;
    } catch (const Error &) {
        log_traceback(lcRecording(), ErrorRecord::fromCurrentException());
        if (done)
            done(nullptr);
        return;
    }
    // Readings that come meanwhile count from the recovered time zero.
    m_start = start_time;
    auto loading = std::make_unique<Loading>();
    loading->path = path;
    loading->readOnly = readOnly;
    loading->generation = ++m_loadGeneration;
    loading->done = std::move(done);
    auto promise = std::make_shared<std::promise<std::shared_ptr<Loaded>>>();
    loading->loaded = promise->get_future();
    m_loading = std::move(loading);
    m_pool->start([this, promise, path, generation = m_loadGeneration, pool = m_pool,
                   resident = paging_resident_chunks, cached = paging_cached_chunks] {
        std::shared_ptr<Loaded> loaded = _readJournal(path, pool, resident, cached);
        // Posted before the value is set: this recording waits for the value before it can go.
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (m_loading && m_loading->generation == generation)
                    _land();
            },
            Qt::QueuedConnection);
        promise->set_value(std::move(loaded));
    });
}

void Recording::finishLoading() {
    _land();
}

void Recording::_land() {
    if (!m_loading)
        return;
    std::unique_ptr<Loading> loading = std::move(m_loading);
    const std::shared_ptr<Loaded> loaded = loading->loaded.get();
    std::optional<Reopened> reopened;
    if (loaded->failure) {
        try {
            std::rethrow_exception(loaded->failure);
        } catch (const Error &) {
            log_traceback(lcRecording(), ErrorRecord::fromCurrentException());
        } catch (const std::exception &e) {
            qCCritical(lcRecording).noquote() << QStringLiteral("Reading journal %1 failed: %2")
                                                     .arg(loading->path, QString::fromLocal8Bit(e.what()));
        }
    } else {
        m_series = loaded->series;
        m_paging = loaded->paging;
        // The series pages from here on: the pool tells it what became readable.
        if (m_paging) {
            m_paging->setSeries(m_series);
            m_series->dropOldChunks();
        }
        m_stretches = std::move(loaded->stretches);
        m_status = loaded->status;
        m_start = loaded->contents.header.start_time;
        emit reset();
        // Nothing was recorded between the last reading kept and the next.
        m_breakPending = true;
        reopened = reopenedFrom(loaded->contents);
        if (!loading->readOnly)
            _startJournal(
                std::make_unique<RecordingJournal>(loading->path, loaded->contents, _journalOptions()),
                false);
    }
    // What came meanwhile follows, in order, as it would have.
    for (const Loading::Held &held : loading->held) {
        if (held.status)
            m_status = *held.status;
        if (held.breakBefore)
            m_breakPending = true;
        _append(held.elapsed, held.temperature);
    }
    if (loading->status)
        m_status = *loading->status;
    if (loading->breakPending)
        m_breakPending = true;
    if (loading->readOnly)
        m_stopped = true;
    if (hasData())
        emit readingsAdded();
    if (loading->done)
        loading->done(reopened ? &*reopened : nullptr);
}

// Reads the journal at `path` on a thread of `pool` into a series of its own, paging from the
// journal as the recording's series does, and checks it whole for how it goes on on another thread
// when one is free: one pass over the disk for both. Lets no failure out.
std::shared_ptr<Recording::Loaded> Recording::_readJournal(const QString &path, QThreadPool *pool,
                                                           std::size_t resident, std::size_t cached) {
    auto out = std::make_shared<Loaded>();
    try {
        std::future<RecordingJournalFile::Contents> counted;
        auto checked = std::make_shared<std::promise<RecordingJournalFile::Contents>>();
        counted = checked->get_future();
        const auto check = [path, checked] {
            try {
                checked->set_value(RecordingJournalFile::read(path, false));
            } catch (...) {
                checked->set_exception(std::current_exception());
            }
        };
        // Never waits for a thread of its own pool: with none free, it checks afterwards.
        const bool parallel = pool->tryStart(check);
        std::size_t streamed = 0;
        try {
            // The paging reader indexes on the pool as it likes; sharing one would let that index
            // run ahead of this read, which would then see nothing.
            RecordingJournalReader reader(path);
            out->paging =
                std::make_shared<JournalChunkSource>(path, std::weak_ptr<PlotKit::SeriesData>(), pool,
                                                     std::make_shared<RecordingJournalReader>(path));
            out->series->setChunkSource(out->paging, resident, cached);
            reader.extendIndex(
                [&](const double *elapsed, const double *temperature, const std::int32_t *status,
                    std::size_t count) {
                    appendStoredTo(*out->series, out->stretches, out->status, out->breakPending,
                                   {elapsed, count}, {temperature, count}, {status, count}, {});
                    streamed += count;
                },
                RecordingJournalReader::DEFAULT_STRIDE, [&out](std::size_t) { out->breakPending = true; });
        } catch (const Error &) {
            log_traceback(lcRecording(), ErrorRecord::fromCurrentException());
            streamed = 0;
        }
        if (!parallel)
            check();
        RecordingJournalFile::Contents contents = counted.get();
        const bool whole = contents.skipped_readings == 0 && streamed == contents.count && contents.count > 0;
        if (!whole) {
            // Damaged somewhere: read whole, past what could not be read, and kept in memory.
            contents = RecordingJournalFile::read(path);
            if (contents.skipped_readings > 0)
                qCWarning(lcRecording).noquote()
                    << QStringLiteral("Skipped %1 damaged readings in recording journal %2")
                           .arg(contents.skipped_readings)
                           .arg(path);
            auto again = std::make_shared<Loaded>();
            appendStoredTo(*again->series, again->stretches, again->status, again->breakPending,
                           contents.elapsed, contents.temperature, contents.status, contents.gaps);
            out = std::move(again);
        }
        contents.elapsed = {};
        contents.temperature = {};
        contents.status = {};
        out->contents = std::move(contents);
    } catch (...) {
        out = std::make_shared<Loaded>();
        out->failure = std::current_exception();
    }
    return out;
}

// ---- saving ----

QStringList Recording::exportHeader() {
    return {QStringLiteral("Time (s)"), QStringLiteral("Temperature (°C)")};
}

RecordingExport *Recording::save(const QString &path) {
    finishLoading();
    if (m_export || !m_pool || !hasData())
        return nullptr;
    const qint64 total = qint64(size());
    // The series is append-only and the save keeps it, should the recording be cleared meanwhile,
    // so the rows asked for stay as they are; readings that arrive meanwhile come after them.
    m_export = new RecordingExport(
        path, exportHeader(), total,
        [series = m_series](std::size_t begin, std::span<double> times, std::span<double> temperatures) {
            for (std::size_t i = 0; i < times.size(); ++i) {
                times[i] = series->x(begin + i);
                temperatures[i] = series->y(begin + i);
            }
        },
        this);
    // Readings no longer in memory are streamed from the journal on the writer's thread; the hold
    // keeps the rest in memory until the save has ended.
    if (m_paging && m_series->hasDroppedChunks()) {
        if (const std::shared_ptr<RecordingJournalReader> reader = m_paging->reader()) {
            m_export->setWriterSource(reader->indexed(), [reader, hold = m_paging->hold()](
                                                             std::size_t begin, std::span<double> times,
                                                             std::span<double> temperatures) {
                std::vector<std::int32_t> statuses(times.size());
                reader->read(begin, times.size(), times.data(), temperatures.data(), statuses.data());
            });
        }
    }
    connect(m_export, &RecordingExport::finished, this, &Recording::_saveEnded);
    m_export->start(m_pool);
    return m_export;
}

void Recording::cancelSave() {
    if (!m_export)
        return;
    m_export->cancelAndWait();
    RecordingExport *exporter = std::exchange(m_export, nullptr);
    const QString path = exporter->path();
    delete exporter;
    emit saved(RecordingExport::Outcome::Cancelled, ErrorRecord(), path);
}

void Recording::_saveEnded(RecordingExport::Outcome outcome, const ErrorRecord &failure) {
    RecordingExport *exporter = std::exchange(m_export, nullptr);
    if (!exporter)
        return;
    const QString path = exporter->path();
    if (outcome == RecordingExport::Outcome::Saved)
        markSavedUpTo(exporter->rows());
    exporter->deleteLater();
    emit saved(outcome, failure, path);
}
