/*
 * Moves recorded readings from a journal back to a plot series without blocking the caller on
 * disk. Calls to available() and request() leave work in a shared state under its mutex and start
 * a pool task if none runs. That task opens the journal when needed, extends its index or reads
 * one chunk per turn, and posts results to the application's thread. Freezing or holding stops the
 * published count from growing, while chunk requests are still served.
 */
#include "models/JournalChunkSource.h"

#include "Foundation/ErrorKinds.h"
#include "PlotKitSeries/SeriesData.h"
#include "models/RecordingJournalReader.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

namespace {
constexpr std::size_t CHUNK = PlotKit::SeriesData::CHUNK_SIZE;
}

// Shared with the pool's task, which may outlive the source by a read.
struct JournalChunkSource::Shared {
    QString path;
    std::weak_ptr<PlotKit::SeriesData> series;
    QThreadPool *pool = nullptr;

    std::mutex mutex;
    std::shared_ptr<RecordingJournalReader> reader;
    std::deque<std::size_t> queue;
    bool indexWanted = false;
    bool running = false;
    std::atomic<bool> frozen{false};
    std::atomic<int> holds{0};

    // Posted to the application object: it outlives every recording, and the series may be gone by then.
    template <typename Call>
    void post(Call call) {
        // Takes the mutex itself, so it must not be called with the mutex held. A result that
        // finds no series set is dropped, not kept for a later one.
        std::weak_ptr<PlotKit::SeriesData> target_series;
        {
            std::lock_guard lock(mutex);
            target_series = series;
        }
        if (target_series.expired())
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [series = std::move(target_series), call = std::move(call)] {
                if (auto target = series.lock())
                    call(*target);
            },
            Qt::QueuedConnection);
    }

    void run() {
        for (;;) {
            bool index = false;
            std::size_t chunk = 0;
            std::shared_ptr<RecordingJournalReader> file;
            {
                std::lock_guard lock(mutex);
                if (queue.empty() && !indexWanted) {
                    // Cleared under the same lock as the empty check: a request arriving now is
                    // either seen here or finds no task running and starts one.
                    running = false;
                    return;
                }
                // Indexing goes first when both are pending; the chunk stays queued for the next
                // turn.
                index = indexWanted;
                indexWanted = false;
                if (!index) {
                    chunk = queue.front();
                    queue.pop_front();
                }
                file = reader;
            }
            try {
                // A failed open leaves the reader null, so the next turn tries again.
                if (!file) {
                    file = std::make_shared<RecordingJournalReader>(path);
                    std::lock_guard lock(mutex);
                    reader = file;
                }
                if (index) {
                    const std::size_t before = file->indexed();
                    const std::size_t after = file->extendIndex();
                    // The series lets go of what became readable at its next chunk anyway; tell it
                    // now, for a recording loaded at once.
                    if (after / CHUNK > before / CHUNK)
                        post([](PlotKit::SeriesData &s) { s.dropOldChunks(); });
                    continue;
                }
                // Shared so that the buffers live until the queued call has run, after this turn
                // has ended.
                auto xs = std::make_shared<std::vector<double>>(CHUNK);
                auto ys = std::make_shared<std::vector<double>>(CHUNK);
                std::vector<std::int32_t> statuses(CHUNK);
                file->read(chunk * CHUNK, CHUNK, xs->data(), ys->data(), statuses.data());
                post([chunk, xs, ys](PlotKit::SeriesData &s) {
                    s.chunkLoaded(chunk, xs->data(), ys->data(), CHUNK);
                });
            } catch (...) {
                // Not yet on disk, or gone, or no memory for it: a chunk asked for stays a summary;
                // the index tries again. Nothing may leave a task on the pool.
                if (!index)
                    post([chunk](PlotKit::SeriesData &s) { s.chunkFailed(chunk); });
            }
        }
    }
};

JournalChunkSource::JournalChunkSource(const QString &path, std::weak_ptr<PlotKit::SeriesData> series,
                                       QThreadPool *pool, std::shared_ptr<RecordingJournalReader> reader)
    : m_shared(std::make_shared<Shared>()) {
    m_shared->reader = std::move(reader);
    m_shared->path = path;
    m_shared->series = std::move(series);
    m_shared->pool = pool;
}

// Does not wait for the pool: a running task holds the shared state and finishes what is queued.
JournalChunkSource::~JournalChunkSource() = default;

// Keeps at most one task running. Without a pool, requests stay queued and nothing is read.
void JournalChunkSource::_schedule() const {
    // Caller holds the mutex.
    if (m_shared->running || !m_shared->pool)
        return;
    m_shared->running = true;
    m_shared->pool->start([shared = m_shared] { shared->run(); });
}

// Answers with what is indexed so far and asks for more, so new readings show up in a later call;
// 0 until a reader is open.
std::size_t JournalChunkSource::available() const {
    // Returns the last published count, even if the index has since grown, and asks for no
    // indexing.
    if (m_shared->frozen.load() || m_shared->holds.load() > 0)
        return m_published;
    std::lock_guard lock(m_shared->mutex);
    if (m_shared->reader)
        m_published = m_shared->reader->indexed();
    m_shared->indexWanted = true;
    _schedule();
    return m_published;
}

// Duplicates are not merged: a chunk asked for twice is read twice.
void JournalChunkSource::request(std::size_t chunk) {
    std::lock_guard lock(m_shared->mutex);
    m_shared->queue.push_back(chunk);
    _schedule();
}

void JournalChunkSource::freeze() {
    m_shared->frozen.store(true);
}

bool JournalChunkSource::isFrozen() const {
    return m_shared->frozen.load();
}

std::shared_ptr<void> JournalChunkSource::hold() {
    m_shared->holds.fetch_add(1);
    // The pointer is null, so the token tests false, yet its deleter still runs when the last copy
    // goes. It may outlive the source, and holds add up.
    return std::shared_ptr<void>(nullptr, [shared = m_shared](void *) { shared->holds.fetch_sub(1); });
}

void JournalChunkSource::setSeries(std::weak_ptr<PlotKit::SeriesData> series) {
    std::lock_guard lock(m_shared->mutex);
    m_shared->series = std::move(series);
}

std::shared_ptr<RecordingJournalReader> JournalChunkSource::reader() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->reader;
}
