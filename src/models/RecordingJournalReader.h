#pragma once

#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// Random access to the readings of one journal by their place in the recording, for a plot that
// keeps only a summary of a long recording in memory and reads a stretch back when it is needed.
// Readings are counted over the reading blocks in file order. An index of where every `stride`-th
// reading lies grows as the file does (extendIndex); it stops for good at the first block that is
// not intact, so only readings before any damage are ever offered. Works on a journal that is
// being written: a block not yet wholly on disk is left for the next extension.
//
// Every call may come from any thread, also while another runs.
class RecordingJournalReader {
  public:
    static constexpr std::size_t DEFAULT_STRIDE = 8192;

    // Opens `path` for reading (no lock: its writer may be at work). Throws OSError when it cannot
    // be opened or its header cannot be read.
    explicit RecordingJournalReader(const QString &path, std::size_t stride = DEFAULT_STRIDE);
    ~RecordingJournalReader();
    RecordingJournalReader(const RecordingJournalReader &) = delete;
    RecordingJournalReader &operator=(const RecordingJournalReader &) = delete;

    const QString &path() const { return m_path; }

    using Visit = std::function<void(const double *elapsed, const double *temperature,
                                     const std::int32_t *status, std::size_t count)>;

    // Indexes the blocks written since the last call; returns the readings indexed so far. With
    // `visit`, also hands out the readings it indexes, in batches of at most `batch`, and calls
    // `gap` with the index of the next reading where nothing was recorded before it: a journal is
    // opened and read in one pass. Throws OSError when the file cannot be read.
    std::size_t extendIndex(const Visit &visit = {}, std::size_t batch = DEFAULT_STRIDE,
                            const std::function<void(std::size_t reading)> &gap = {});
    // Readings [0, indexed()) can be read.
    std::size_t indexed() const { return m_indexed.load(std::memory_order_acquire); }
    // The index stopped at a block that is not intact.
    bool stopped() const { return m_stopped.load(std::memory_order_acquire); }

    // Readings [first, first + count), which must be indexed. Throws OSError.
    void read(std::size_t first, std::size_t count, double *elapsed, double *temperature,
              std::int32_t *status);

    // Every indexed reading in order, in batches of at most `batch`, each as three arrays. Throws
    // OSError.
    void visit(const Visit &visit, std::size_t batch = DEFAULT_STRIDE);

  private:
    class Batch;
    struct Entry {
        std::int64_t offset;  // of the block holding the reading
        std::uint32_t skip;   // readings of that block before it
    };
    std::size_t _stop(Batch &out);
    std::size_t _readBytes(std::int64_t offset, char *into, std::size_t size) const;
    // Walks the blocks from `entry`, skipping `skip` more readings, and hands out `count`.
    void _walk(Entry entry, std::size_t skip, std::size_t count, const Visit &visit, std::size_t batch);

    QString m_path;
    std::size_t m_stride;
    int m_fd = -1;
    std::mutex m_mutex;
    std::vector<Entry> m_index;
    std::int64_t m_scanAt = 0;     // next block to index
    std::size_t m_scanned = 0;     // readings before it
    std::uint32_t m_sequence = 0;  // lowest sequence number the next block may carry
    std::atomic<std::size_t> m_indexed{0};
    std::atomic<bool> m_stopped{false};
};
