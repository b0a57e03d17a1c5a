/*
 * Keeps a recording's readings on disk from a thread of its own, so that the caller of append()
 * does not wait for a write. append() puts readings into a fixed ring and the mark methods leave
 * one pending request of each kind, under one mutex; _run() collects both once per drain interval,
 * encodes them as numbered blocks and hands these to a sink, by default a locked file. The first
 * error is reported from the writer's thread, and from then on no reading is written. discard()
 * only asks that thread to end; close() or the destructor joins it.
 */
#include "models/RecordingJournal.h"

#include "Foundation/ErrorKinds.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

QString reasonFor(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return QStringLiteral("the disk is full");
        case EACCES:
        case EPERM:
        case EROFS:
            return QStringLiteral("the journal folder cannot be written");
        default:
            return QString::fromLocal8Bit(std::strerror(error));
    }
}

// The journal's file; its lock tells other instances of the program that it is in use.
class FileSink : public RecordingJournal::Sink {
  public:
    // A negative `keep` creates the file and fails if the name is taken; otherwise an existing
    // file is cut to its first `keep` bytes and writing goes on from there.
    FileSink(const QString &path, qint64 keep) {
        const QByteArray name = QFile::encodeName(path);
        const int flags = keep < 0 ? O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC : O_WRONLY | O_CLOEXEC;
        m_fd = ::open(name.constData(), flags, 0644);
        if (m_fd < 0)
            throw OSError(reasonFor(errno));
        // The lock comes before the truncation, so a journal that another instance is still
        // writing is refused before a byte of it is cut.
        if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            // Saved first, since close() may overwrite errno.
            const int error = errno;
            ::close(m_fd);
            throw OSError(error == EWOULDBLOCK ? QStringLiteral("the journal is in use by another program")
                                               : reasonFor(error));
        }
        if (keep >= 0 && (::ftruncate(m_fd, keep) != 0 || ::lseek(m_fd, keep, SEEK_SET) < 0)) {
            const int error = errno;
            ::close(m_fd);
            throw OSError(reasonFor(error));
        }
        // A new file's name reaches the disk only with its folder.
        if (keep < 0) {
            const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
            const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            // A folder that cannot be opened or synced is not an error: the journal itself works
            // without it.
            if (dir >= 0) {
                ::fsync(dir);
                ::close(dir);
            }
        }
    }
    // Closing the descriptor also gives up the lock.
    ~FileSink() override { ::close(m_fd); }

    void write(const char *data, std::size_t size) override {
        while (size > 0) {
            // write() may take only part of the data, so the loop goes on behind what was taken.
            const ssize_t written = ::write(m_fd, data, size);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                throw OSError(reasonFor(errno));
            }
            data += written;
            size -= std::size_t(written);
        }
    }

    void sync() override {
        if (::fdatasync(m_fd) != 0)
            throw OSError(reasonFor(errno));
    }

  private:
    int m_fd = -1;
};

}  // namespace

std::unique_ptr<RecordingJournal::Sink> RecordingJournal::openFile(const QString &path, qint64 keep) {
    return std::make_unique<FileSink>(path, keep);
}

// Counts in decimal gigabytes: 2'500'000'000 bytes read as "2.5 GB".
QString RecordingJournal::limitReason(qint64 max_bytes) {
    return QStringLiteral("the journal reached its size limit of %1 GB")
        .arg(double(max_bytes) / 1e9, 0, 'f', 1);
}

RecordingJournal::RecordingJournal(const QString &path, const RecordingJournalFile::Header &header,
                                   Options options)
    : m_path(path), m_options(std::move(options)) {
    _start(-1, RecordingJournalFile::encodeHeader(header));
}

// Both counts start at the recovered readings, so that a saved mark is compared with the whole
// recording and not just with what is appended from here on. The gap mark takes the next sequence
// number and is written where the recovered contents end.
RecordingJournal::RecordingJournal(const QString &path, const RecordingJournalFile::Contents &recovered,
                                   Options options)
    : m_path(path),
      m_options(std::move(options)),
      m_sequence(recovered.next_sequence),
      m_appended(recovered.count),
      m_written(recovered.count) {
    QByteArray gap;
    RecordingJournalFile::appendMark(gap, RecordingJournalFile::GAP_MARK, m_sequence++);
    _start(recovered.continue_at, gap);
}

// The thread starts last because _run() uses the ring and the sink factory at once. A file that
// cannot be opened therefore does not throw from the constructor; it arrives later as a failure.
void RecordingJournal::_start(qint64 keep, QByteArray prefix) {
    if (!m_options.sink_factory)
        m_options.sink_factory = &RecordingJournal::openFile;
    m_ring.resize(std::max<std::size_t>(m_options.capacity, 1));
    m_thread =
        std::thread([this, keep, prefix = std::move(prefix)]() mutable { _run(keep, std::move(prefix)); });
}

RecordingJournal::~RecordingJournal() {
    close(false);
}

// Never waits for room and allocates nothing. The count includes readings that the ring has to
// drop.
void RecordingJournal::append(double elapsed, double temperature, int status) noexcept {
    ++m_appended;
    std::lock_guard lock(m_mutex);
    // The dropped reading leaves a hole, so the flag makes the writer's next pass fail the journal
    // instead of going on without it.
    if (m_size == m_ring.size()) {
        m_overflowed = true;
        return;
    }
    // The slot wraps at the ring's end: with 8 slots, head 6 and 3 readings held, 9 becomes 1.
    std::size_t slot = m_head + m_size;
    if (slot >= m_ring.size())
        slot -= m_ring.size();
    m_ring[slot] = {elapsed, temperature, std::int32_t(status)};
    ++m_size;
}

// Blocks until the writer has made its last pass; a later call only returns the result. The first
// request to stop decides `clean`, so closing after discard() adds no closed mark. The lock is
// released before the join, as the writer needs it to finish.
bool RecordingJournal::close(bool clean) {
    if (!m_thread.joinable())
        return !failed();
    {
        std::lock_guard lock(m_mutex);
        if (!m_stop) {
            m_stop = true;
            m_clean = clean;
        }
    }
    m_wake.notify_one();
    m_thread.join();
    return !failed();
}

void RecordingJournal::markSaved() {
    {
        // Notes how many readings the save covers, since more may be appended before the writer
        // gets to the mark. A second call before then replaces the first.
        std::lock_guard lock(m_mutex);
        m_savedAt = m_appended;
    }
    m_wake.notify_one();
}

void RecordingJournal::markSavedUpTo(qint64 readings) {
    // With 1000 readings appended, a save of 900 marks nothing and one of 1000 marks all. The sign
    // is checked first because a negative count would turn into a huge unsigned one.
    if (readings >= 0 && std::uint64_t(readings) >= m_appended)
        markSaved();
}

void RecordingJournal::markProgram(const QByteArray &program) {
    {
        std::lock_guard lock(m_mutex);
        m_program = program;
        // A position still waiting belongs to the program before this one and must not be written
        // after the new program.
        m_position.reset();
    }
    m_wake.notify_one();
}

void RecordingJournal::markProgramPosition(const RecordingJournalFile::ProgramPosition &position) {
    // Only the latest position before a pass is written; earlier ones are replaced.
    std::lock_guard lock(m_mutex);
    m_position = position;
}

// Whichever side takes the lock first settles who removes the file: if the writer has set
// m_opened, it is removed here, even while the writer still holds it open; otherwise the writer
// finds m_remove set and deletes it after opening.
void RecordingJournal::discard() {
    bool opened = false;
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_remove = true;
        opened = m_opened;
    }
    m_wake.notify_one();
    // Not opened yet: the writer removes what it creates.
    if (opened)
        QFile::remove(m_path);
}

QString RecordingJournal::failure() const {
    std::lock_guard lock(m_mutex);
    return m_failure;
}

// Runs on the writer's thread, and so does on_failure. The callback is called without the lock, so
// it may ask for failure().
void RecordingJournal::_fail(const QString &reason) {
    {
        std::lock_guard lock(m_mutex);
        m_failure = reason;
        m_size = 0;
    }
    m_failed.store(true, std::memory_order_release);
    if (m_options.on_failure)
        m_options.on_failure(reason);
}

void RecordingJournal::_run(qint64 keep, QByteArray prefix) {
    using Clock = std::chrono::steady_clock;
    std::unique_ptr<Sink> sink;
    // The size limit counts what is already in a continued file.
    qint64 size = std::max<qint64>(keep, 0);
    try {
        sink = m_options.sink_factory(m_path, keep);
        {
            std::lock_guard lock(m_mutex);
            m_opened = true;
            if (m_remove) {
                sink.reset();
                QFile::remove(m_path);
                return;
            }
        }
        if (!prefix.isEmpty()) {
            sink->write(prefix.constData(), std::size_t(prefix.size()));
            // Synced at once, so the header or gap mark is on the disk before any reading follows
            // it.
            sink->sync();
            size += prefix.size();
        }
    } catch (const OSError &error) {
        // The loop below still runs after this, emptying the ring without touching the sink until
        // a stop is asked for.
        _fail(error.message());
    }

    std::vector<RecordingJournalFile::Reading> batch;
    // Room for a full ring, so that draining allocates nothing while append() waits for the lock.
    batch.reserve(m_ring.size());
    QByteArray bytes;
    Clock::time_point lastSync = Clock::now();
    bool unsynced = false;
    bool full = false;  // at the size limit: only marks are written
    bool stop = false;
    bool clean = false;
    bool remove = false;
    while (!stop) {
        bool overflowed = false;
        std::optional<std::uint64_t> savedAt;
        std::optional<QByteArray> program;
        std::optional<RecordingJournalFile::ProgramPosition> position;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait_for(lock, m_options.drain_interval, [this] { return m_stop; });
            // The stop is taken together with the ring's contents, so the last pass still writes
            // what was appended before it.
            stop = m_stop;
            clean = m_clean;
            remove = m_remove;
            batch.clear();
            while (m_size > 0) {
                batch.push_back(m_ring[m_head]);
                m_head = m_head + 1 == m_ring.size() ? 0 : m_head + 1;
                --m_size;
            }
            overflowed = std::exchange(m_overflowed, false);
            savedAt = std::exchange(m_savedAt, std::nullopt);
            program = std::exchange(m_program, std::nullopt);
            position = std::exchange(m_position, std::nullopt);
        }
        // Discarded: the file is gone, and syncing it would only make the user wait. A journal at
        // its size limit still takes its marks, a few bytes, so that a recording saved or closed
        // after it is not offered as lost at the next start.
        if (remove || (failed() && !full))
            continue;
        try {
            if (overflowed && !full)
                throw OSError(QStringLiteral("the disk cannot keep up with the readings"));
            bytes.clear();
            // Kept so that blocks dropped at the size limit give their numbers back and the marks
            // after them continue the sequence.
            const std::uint32_t sequenceBefore = m_sequence;
            // The saved mark goes right after the last reading the save held: a reading appended
            // after the save, drained with it, comes after the mark. A mark for readings already
            // followed by others on the disk would claim too much and is left out.
            const bool markSaved = savedAt && *savedAt >= m_written;
            // With 95 readings written, 8 in the batch and a save of 100, 5 go before the mark and
            // 3 after it. The minimum matters once readings were dropped or the limit was reached,
            // when the difference can exceed the batch.
            const std::size_t savedIn =
                markSaved ? std::size_t(std::min<std::uint64_t>(*savedAt - m_written, batch.size())) : 0;
            const auto appendReadings = [&](std::size_t from, std::size_t to) {
                for (std::size_t at = from; at < to; at += RecordingJournalFile::MAX_BLOCK_RECORDS) {
                    const std::size_t count =
                        std::min<std::size_t>(RecordingJournalFile::MAX_BLOCK_RECORDS, to - at);
                    RecordingJournalFile::appendReadingsBlock(bytes, m_sequence++, batch.data() + at, count);
                }
            };
            if (!full) {
                appendReadings(0, markSaved ? savedIn : batch.size());
                if (markSaved) {
                    RecordingJournalFile::appendMark(bytes, RecordingJournalFile::SAVED_MARK, m_sequence++);
                    appendReadings(savedIn, batch.size());
                }
                // A waiting position is one set after this program, so the program goes first. It
                // can take several blocks, hence the returned count.
                if (program)
                    m_sequence += RecordingJournalFile::appendProgramBlocks(bytes, m_sequence, *program);
                if (position)
                    RecordingJournalFile::appendPositionBlock(bytes, m_sequence++, *position);
            }
            // Room for the closed mark is reckoned in beforehand on a clean stop.
            const qint64 marks = qint64(stop && clean) * RecordingJournalFile::BLOCK_HEADER_SIZE;
            // What is already written stays readable; the readings go on in memory only.
            bool limitReached = false;
            // Zero or less means no limit. The pass is dropped whole: with a limit of 1000 bytes,
            // 900 written and 120 to come, none of the 120 are kept, while 100 would still fit.
            if (!full && m_options.max_bytes > 0 && size + bytes.size() + marks > m_options.max_bytes) {
                bytes.clear();
                m_sequence = sequenceBefore;
                full = limitReached = true;
            }
            if (!full)
                m_written += batch.size();
            // At the limit no reading reaches the file any more: the save holds all that did.
            if (markSaved && full)
                RecordingJournalFile::appendMark(bytes, RecordingJournalFile::SAVED_MARK, m_sequence++);
            if (stop && clean)
                RecordingJournalFile::appendMark(bytes, RecordingJournalFile::CLOSED_MARK, m_sequence++);
            // What the file holds is synced before the owner hears of the limit. The throw leads
            // to _fail(), but `full` stays set, so later passes still write marks.
            if (limitReached) {
                if (!bytes.isEmpty()) {
                    sink->write(bytes.constData(), std::size_t(bytes.size()));
                    size += bytes.size();
                }
                sink->sync();
                unsynced = false;
                throw OSError(limitReason(m_options.max_bytes));
            }
            if (!bytes.isEmpty()) {
                sink->write(bytes.constData(), std::size_t(bytes.size()));
                size += bytes.size();
                unsynced = true;
            }
            const Clock::time_point now = Clock::now();
            // Syncing less often than writing spares the disk; a power loss can cost what was
            // written since the last sync. The last pass does not wait for the interval.
            if (unsynced && (stop || now - lastSync >= m_options.sync_interval)) {
                sink->sync();
                lastSync = now;
                unsynced = false;
            }
        } catch (const OSError &error) {
            // At its limit and unable to take a mark as well: nothing more is written, or said.
            if (failed())
                full = false;
            else
                _fail(error.message());
        }
    }
    // With the default sink this releases the file's lock before the thread ends, so the journal
    // can be opened again once close() returns.
    sink.reset();
}
