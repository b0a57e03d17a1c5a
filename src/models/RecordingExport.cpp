/*
 * Feeds a delimited file writer on a pool thread with blocks of rows and reports the outcome on
 * the owner's thread. The writer pulls: nextBlock() first serves the rows the writer thread copies
 * itself, then posts _fill() to the owner and sleeps until the block is handed over through the
 * shared State. When the writer returns, run() posts _writerReturned(), which emits finished().
 * The mutex guards the handover fields and the flags, and the task holds its own share of State.
 */
#include "models/RecordingExport.h"

#include "HalvexFileFunctions/DelimitedStreamWriter.h"

#include <QRunnable>
#include <QThreadPool>

#include <condition_variable>
#include <mutex>
#include <vector>

// Shared by the owner and the writer task. `owner` is cleared, under the mutex, before the owner
// goes, so the task never posts to a deleted object.
struct RecordingExport::State {
    std::unique_ptr<DelimitedStreamWriter> writer;
    QRunnable *task = nullptr;

    std::mutex mutex;
    std::condition_variable changed;
    RecordingExport *owner = nullptr;
    std::vector<double> times, temperatures;
    bool ready = false;
    bool closed = false;
    bool started = false;
    bool done = false;

    // Writer thread only (set before it starts).
    BlockSource writerSource;
    std::size_t writerRows = 0;
    std::size_t writerCopied = 0;
    std::vector<double> writingTimes, writingTemperatures;
    bool saved = false;
    std::exception_ptr failure;

    // Returning false ends the rows, whether they are used up or the save was closed, so a cancel
    // has to reach the writer separately.
    bool nextBlock(QList<std::span<const double>> &columns) {
        std::unique_lock lock(mutex);
        if (closed || !owner)
            return false;
        if (writerCopied < writerRows) {
            // The fields used for this copy belong to the writer thread. Keeping the lock would
            // make cancel() wait for the source.
            lock.unlock();
            const std::size_t n = std::min(BLOCK, writerRows - writerCopied);
            writingTimes.resize(n);
            writingTemperatures.resize(n);
            writerSource(writerCopied, writingTimes, writingTemperatures);
            writerCopied += n;
            columns = {std::span<const double>(writingTimes), std::span<const double>(writingTemperatures)};
            return true;
        }
        // Reset before the request is posted, so that an earlier block cannot satisfy the wait.
        ready = false;
        QMetaObject::invokeMethod(owner, &RecordingExport::_fill, Qt::QueuedConnection);
        changed.wait(lock, [this] { return ready || closed; });
        if (!ready)
            return false;
        // The returned spans point into the writing vectors, which stay unchanged until the next
        // call.
        writingTimes.swap(times);
        writingTemperatures.swap(temperatures);
        // An empty block is the owner's sign that its rows are used up.
        if (writingTimes.empty())
            return false;
        columns = {std::span<const double>(writingTimes), std::span<const double>(writingTemperatures)};
        return true;
    }

    void run() {
        {
            std::lock_guard lock(mutex);
            started = true;
        }
        try {
            saved = writer->run();
        } catch (...) {
            failure = std::current_exception();
        }
        // Flag and post share one lock with the clearing of owner, so cancelAndWait() either finds
        // done set or has cleared owner before the post.
        std::lock_guard lock(mutex);
        done = true;
        if (owner)
            QMetaObject::invokeMethod(owner, &RecordingExport::_writerReturned, Qt::QueuedConnection);
        changed.notify_all();
    }
};

RecordingExport::RecordingExport(QString path, QStringList header, qint64 rows, BlockSource source,
                                 QObject *parent)
    : QObject(parent),
      m_path(std::move(path)),
      m_rows(rows),
      m_source(std::move(source)),
      m_state(std::make_shared<State>()) {
    m_state->owner = this;
    // The callback holds a plain pointer, because a shared one would make State own itself through
    // its writer and never be freed.
    m_state->writer = std::make_unique<DelimitedStreamWriter>(
        m_path, std::move(header), [state = m_state.get()](QList<std::span<const double>> &columns) {
            return state->nextBlock(columns);
        });
}

RecordingExport::~RecordingExport() {
    cancelAndWait();
}

void RecordingExport::setWriterSource(std::size_t rows, BlockSource source) {
    if (m_running || !source)
        return;
    // _fill() carries on where these rows end: of 100000 rows with 70000 from this source, the
    // owner supplies rows 70000 to 99999.
    rows = std::min<std::size_t>(rows, std::size_t(std::max<qint64>(m_rows, 0)));
    m_state->writerSource = std::move(source);
    m_state->writerRows = rows;
    m_copied = rows;
}

void RecordingExport::start(QThreadPool *pool) {
    // m_pool stays set after the first start, so an object runs one save only.
    if (m_running || m_pool)
        return;
    m_pool = pool;
    m_running = true;
    m_state->task = QRunnable::create([state = m_state] { state->run(); });
    pool->start(m_state->task);
}

void RecordingExport::cancel() {
    // The writer learns of the cancel before closed is set; otherwise the false from nextBlock()
    // could pass for the regular end of the rows.
    m_state->writer->cancel();
    {
        std::lock_guard lock(m_state->mutex);
        m_state->closed = true;
    }
    m_state->changed.notify_all();
}

void RecordingExport::cancelAndWait() {
    m_state->writer->cancel();
    std::unique_lock lock(m_state->mutex);
    m_state->closed = true;
    m_state->owner = nullptr;
    m_state->changed.notify_all();
    if (!m_pool || m_state->done)
        return;
    // A task the pool has not started yet is simply taken back. Until it has started it cannot have
    // been deleted, so the pointer is still its own.
    if (!m_state->started && m_pool->tryTake(m_state->task)) {
        delete m_state->task;
        m_state->done = true;
        m_running = false;
        return;
    }
    // Also reached when a pool thread has picked the task up but not yet marked it started:
    // tryTake() then fails, and run() goes on once the wait releases the mutex.
    m_state->changed.wait(lock, [this] { return m_state->done; });
    m_running = false;
}

qint64 RecordingExport::rowsWritten() const {
    return m_state->writer->rowsWritten();
}

void RecordingExport::_fill() {
    const std::size_t begin = m_copied;
    // The row count was fixed at construction, so rows recorded since are left out. 150000 rows go
    // out as 65536, 65536 and 18928, then an empty block.
    const std::size_t end = std::min<std::size_t>(begin + BLOCK, std::size_t(std::max<qint64>(m_rows, 0)));
    std::vector<double> times(end - begin);
    std::vector<double> temperatures(end - begin);
    if (end > begin)
        m_source(begin, times, temperatures);
    m_copied = end;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->times = std::move(times);
        m_state->temperatures = std::move(temperatures);
        m_state->ready = true;
    }
    m_state->changed.notify_all();
}

void RecordingExport::_writerReturned() {
    m_running = false;
    // The writer stored its results before posting this call, so they are final here.
    if (m_state->failure) {
        emit finished(Outcome::Failed, ErrorRecord(m_state->failure));
        return;
    }
    emit finished(m_state->saved ? Outcome::Saved : Outcome::Cancelled, ErrorRecord());
}
