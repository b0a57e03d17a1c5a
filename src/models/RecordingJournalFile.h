#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// The on-disk form of a recording journal (see JOURNAL_FORMAT.md beside this file): encoding of
// the header, the blocks of readings and the marks, and the reader that recovers every intact
// block of a file whose writer may have died mid-write.
class RecordingJournalFile {
  public:
    static constexpr char MAGIC[8] = {'Q', 'V', 'J', 'O', 'U', 'R', 'N', '\n'};
    static constexpr std::uint32_t VERSION = 1;
    static constexpr std::uint32_t READINGS_BLOCK = 0x31444552;  // "RED1"
    static constexpr std::uint32_t CLOSED_MARK = 0x31534C43;     // "CLS1"
    static constexpr std::uint32_t ASKED_MARK = 0x314B5341;      // "ASK1"
    static constexpr std::size_t BLOCK_HEADER_SIZE = 16;
    static constexpr std::size_t RECORD_SIZE = 20;
    // Bounds what a damaged count can make the reader allocate.
    static constexpr std::uint32_t MAX_BLOCK_RECORDS = 8192;
    static constexpr const char *SUFFIX = ".qvjournal";

    struct Header {
        // Wall-clock seconds since the epoch of the recording's time zero.
        double start_time = 0.0;
        QString product_id;
        std::int64_t serial_no = 0;
    };

    struct Reading {
        double elapsed;  // seconds since start_time
        double temperature;
        std::int32_t status;  // driver status of the curve the reading joined
    };

    // Large columns get huge pages where the system offers them: faulting in hundreds of
    // megabytes a small page at a time costs more than reading the file.
    static void *allocateColumn(std::size_t bytes);
    static void freeColumn(void *at, std::size_t bytes);

    // A vector whose new elements are left uninitialised: a day's recording is tens of millions of
    // readings, and zeroing them before they are overwritten would double the cost of reading.
    template <typename T>
    struct UninitialisedAllocator : std::allocator<T> {
        template <typename U>
        struct rebind {
            using other = UninitialisedAllocator<U>;
        };
        UninitialisedAllocator() = default;
        template <typename U>
        UninitialisedAllocator(const UninitialisedAllocator<U> &) {}
        T *allocate(std::size_t n) { return static_cast<T *>(allocateColumn(n * sizeof(T))); }
        void deallocate(T *at, std::size_t n) { freeColumn(at, n * sizeof(T)); }
        template <typename U, typename... Args>
        void construct(U *at, Args &&...args) {
            if constexpr (sizeof...(Args) == 0)
                ::new (static_cast<void *>(at)) U;
            else
                ::new (static_cast<void *>(at)) U(std::forward<Args>(args)...);
        }
    };
    template <typename T>
    using Column = std::vector<T, UninitialisedAllocator<T>>;

    struct Contents {
        Header header;
        Column<double> elapsed;
        Column<double> temperature;
        Column<std::int32_t> status;
        std::size_t count = 0;
        // The last thing in the file is the clean-close mark.
        bool closed_cleanly = false;
        // A question about this journal was answered by closing it, after its last readings.
        bool asked = false;
        // Bytes of intact header and blocks; anything beyond is a torn or damaged tail.
        qint64 valid_size = 0;
        qint64 file_size = 0;
        std::uint32_t next_sequence = 0;
    };

    static QByteArray encodeHeader(const Header &header);
    // One block of `count` readings with sequence number `sequence`, appended to `out`.
    static void appendReadingsBlock(QByteArray &out, std::uint32_t sequence, const Reading *readings,
                                    std::size_t count);
    static void appendMark(QByteArray &out, std::uint32_t kind, std::uint32_t sequence);

    // Reads a journal. With `withReadings` false only counts them, holding none in memory.
    // Throws OSError when the file cannot be read and ValueError when it is not a journal
    // (bad magic, unknown version or a damaged header).
    static Contents read(const QString &path, bool withReadings = true);

    // Appends a mark at the end of the intact part of an existing journal, cutting off a torn
    // tail first. Throws OSError.
    static void addMark(const QString &path, std::uint32_t kind);

    // "journal-2026-12-15T13-00-22.123.qvjournal" for a recording started then (local time).
    static QString fileNameFor(double start_time);

    static std::uint32_t checksum(const void *data, std::size_t size, std::uint32_t seed = 0);
};
