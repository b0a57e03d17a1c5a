#pragma once

#include "models/RecordingJournalFile.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Writes the readings of one recording to its journal file on a thread of its own. The
// user-interface thread only copies each reading into a fixed ring; the writer drains it in
// blocks, hands them to the operating system at every drain and forces them to the disk every
// few seconds. A write that fails switches the journal off for good: the recording goes on
// without a backup, and `failure` says why.
class RecordingJournal {
  public:
    // Where the bytes go; tests put a full disk behind it. Every operation throws OSError whose
    // message is the reason shown to the user.
    class Sink {
      public:
        virtual ~Sink() = default;
        virtual void write(const char *data, std::size_t size) = 0;
        virtual void sync() = 0;
    };
    // Opens `path`: a new file when `keep` is negative, otherwise an existing journal cut to its
    // first `keep` bytes and appended to.
    using SinkFactory = std::function<std::unique_ptr<Sink>(const QString &path, qint64 keep)>;

    struct Options {
        std::chrono::milliseconds drain_interval{200};
        std::chrono::milliseconds sync_interval{5000};
        std::size_t capacity = 1u << 16;
        // The most bytes the file may hold; the journal switches itself off rather than grow past
        // it. 0: no limit.
        qint64 max_bytes = 0;
        SinkFactory sink_factory;  // empty: the file system
        // Called once, on the writer's thread, when the journal switches itself off.
        std::function<void(const QString &reason)> on_failure;
    };

    // Starts a new journal at `path` for a recording described by `header`.
    RecordingJournal(const QString &path, const RecordingJournalFile::Header &header, Options options);
    RecordingJournal(const QString &path, const RecordingJournalFile::Header &header)
        : RecordingJournal(path, header, Options()) {}
    // Continues the journal `recovered` was read from, after its intact part, with a gap before the
    // readings that follow.
    RecordingJournal(const QString &path, const RecordingJournalFile::Contents &recovered, Options options);
    // Closes uncleanly if close() was not called: the journal stays recoverable.
    ~RecordingJournal();

    RecordingJournal(const RecordingJournal &) = delete;
    RecordingJournal &operator=(const RecordingJournal &) = delete;

    // User-interface thread: never blocks on the disk and allocates nothing.
    void append(double elapsed, double temperature, int status) noexcept;

    // Writes what is queued, then the clean-close mark when `clean`, and stops the thread.
    // Returns whether the journal was healthy.
    bool close(bool clean);

    // Everything appended so far has been saved to a file: says so in the journal right after the
    // last of them, before any reading appended later.
    void markSaved();
    // The first `readings` readings appended were saved to a file: marks the journal saved when
    // that is all of them.
    void markSavedUpTo(qint64 readings);

    // A program starts playing: its file's bytes go into the journal after the readings so far,
    // so that a recovered recording can resume it; a large one takes several blocks. Positions
    // marked after it are written after it.
    void markProgram(const QByteArray &program);
    // Where the playing program stands; only the latest one waiting to be written is kept.
    void markProgramPosition(const RecordingJournalFile::ProgramPosition &position);

    // Deletes the file now and tells the writer to stop without writing or syncing anything more;
    // the destructor then waits only for a sync already under way.
    void discard();

    const QString &path() const { return m_path; }
    // Readings handed to append() so far, including those of a continued journal.
    std::uint64_t appended() const { return m_appended; }
    bool failed() const { return m_failed.load(std::memory_order_acquire); }
    // Why the journal switched itself off; empty while it works.
    QString failure() const;

    static std::unique_ptr<Sink> openFile(const QString &path, qint64 keep);
    // Why a journal stops at `max_bytes`, as the status bar shows it.
    static QString limitReason(qint64 max_bytes);

  private:
    void _start(qint64 keep, QByteArray prefix);
    void _run(qint64 keep, QByteArray prefix);
    void _fail(const QString &reason);

    QString m_path;
    Options m_options;
    std::uint32_t m_sequence = 0;
    std::uint64_t m_appended = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<RecordingJournalFile::Reading> m_ring;
    std::size_t m_head = 0;  // next slot to read
    std::size_t m_size = 0;
    bool m_overflowed = false;
    bool m_stop = false;
    bool m_clean = false;
    bool m_remove = false;
    bool m_opened = false;
    // Readings the latest save held, for the saved mark to follow; the writer counts what it wrote.
    std::optional<std::uint64_t> m_savedAt;
    std::uint64_t m_written = 0;
    std::optional<QByteArray> m_program;
    std::optional<RecordingJournalFile::ProgramPosition> m_position;
    QString m_failure;
    std::atomic<bool> m_failed{false};
    std::thread m_thread;
};
