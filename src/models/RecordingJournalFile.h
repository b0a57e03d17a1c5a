#pragma once

#include "Foundation/ErrorKinds.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

// Another copy of the program holds the journal.
QUORVANE_DECLARE_ERROR(JournalInUseError, OSError);
// A journal written by a release that knows another version of the format.
QUORVANE_DECLARE_ERROR(JournalVersionError, ValueError);
// The header cannot be trusted; the blocks after it may still be.
QUORVANE_DECLARE_ERROR(JournalHeaderError, ValueError);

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
    static constexpr std::uint32_t SAVED_MARK = 0x31564153;      // "SAV1"
    static constexpr std::uint32_t GAP_MARK = 0x31504147;        // "GAP1"
    static constexpr std::uint32_t PROGRAM_BLOCK = 0x31475250;   // "PRG1"
    static constexpr std::uint32_t POSITION_BLOCK = 0x31534F50;  // "POS1"
    static constexpr std::size_t MAX_PRODUCT_BYTES = 1024;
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

    // Where a program played during the recording stood.
    enum PositionFlag : std::int32_t {
        PROGRAM_WAITING = 1,  // a hold waited for the temperature: the program's clock stood still
        PROGRAM_PAUSED = 2,
        PROGRAM_ENDED = 4,  // finished or stopped: nothing to resume
    };
    struct ProgramPosition {
        double at = 0.0;        // recording seconds (those of the readings)
        double position = 0.0;  // the program's own seconds then
        std::int32_t flags = 0;
    };
    // The last program played in a recording and its last known position.
    struct ProgramState {
        QByteArray program;  // the program file's bytes
        ProgramPosition last;
        // The program's position at recording second `at`: it went on with the recording's clock
        // unless it waited or was paused.
        double positionAt(double at) const;
        bool ended() const { return (last.flags & PROGRAM_ENDED) != 0; }
    };
    // The most of a program's bytes one block holds; a larger program takes several blocks.
    static constexpr std::size_t MAX_PROGRAM_BYTES = MAX_BLOCK_RECORDS * RECORD_SIZE - 4;
    // Marks a program block that goes on with a program begun in the blocks before it.
    static constexpr std::uint32_t PROGRAM_PART_FLAG = 0x80000000u;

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
        // Everything in it before its last readings was saved to a file.
        bool saved = false;
        // Readings lost to damaged blocks before the last intact one, and non-finite readings refused.
        std::size_t skipped_readings = 0;
        // Where a mark or further blocks go: past a torn last block, which may be cut, but never
        // before bytes that could not be read and are longer than a block, unless they are all zero.
        qint64 append_at = 0;
        // Where a recovered recording's journal goes on: at append_at, or before the offer marks
        // that end it, so that a continuation that writes nothing (a full disk) leaves the
        // recording as unsaved as it was before it was offered.
        qint64 continue_at = 0;
        // Everything past the intact blocks is zero bytes, more than a torn block: what a power cut
        // leaves of a file's unwritten end. It holds nothing and may be cut.
        bool zero_tail = false;
        // Indices of readings that begin again after time with no readings (a recovered recording
        // that went on): no line joins them to the reading before.
        std::vector<std::size_t> gaps;
        // Seconds of the first and the last reading kept, also when only counting.
        double first_elapsed = 0.0;
        double last_elapsed = 0.0;
        // The program that played last, when one was recorded.
        std::optional<ProgramState> program;
    };

    // What the last bytes of a journal say, read without reading the rest.
    struct Tail {
        Header header;
        bool closed = false;
        bool asked = false;
        bool saved = false;
        qint64 file_size = 0;
    };

    enum class Lock {
        Shared,  // throws JournalInUseError while a writer holds the file
        None,    // for looking at a journal that is being written
    };

    // Whether a block header's kind is one this release writes, and its record count one that kind
    // can have: the first test of a block before its checksum.
    static bool plausibleBlock(std::uint32_t kind, std::uint32_t count);

    static QByteArray encodeHeader(const Header &header);
    // One block of `count` readings with sequence number `sequence`, appended to `out`.
    static void appendReadingsBlock(QByteArray &out, std::uint32_t sequence, const Reading *readings,
                                    std::size_t count);
    static void appendMark(QByteArray &out, std::uint32_t kind, std::uint32_t sequence);
    // A program that starts playing: its file's bytes, padded to whole records, in as many blocks
    // as it takes (MAX_PROGRAM_BYTES a block), numbered from `sequence`. Returns how many.
    static std::uint32_t appendProgramBlocks(QByteArray &out, std::uint32_t sequence,
                                             const QByteArray &program);
    // The same for a program known to fit one block.
    static void appendProgramBlock(QByteArray &out, std::uint32_t sequence, const QByteArray &program);
    static void appendPositionBlock(QByteArray &out, std::uint32_t sequence, const ProgramPosition &position);

    // Reads a journal through a bounded buffer, resynchronising past damaged blocks. With
    // `withReadings` false only counts them, holding none in memory. Throws OSError when the file
    // cannot be read, JournalInUseError when it is locked, JournalVersionError for another
    // version and JournalHeaderError when the header is damaged or implausible.
    static Contents read(const QString &path, bool withReadings = true, Lock lock = Lock::Shared);

    // The readings of a journal a stretch at a time, in file order and past damage as read() gives
    // them, holding only a window of the file and one stretch in memory: for writing a recording of
    // any length to a data file.
    class Stream {
      public:
        // Opens the journal under a shared lock and reads its header. Throws as read() does.
        explicit Stream(const QString &path);
        ~Stream();
        Stream(const Stream &) = delete;
        Stream &operator=(const Stream &) = delete;
        // The next readings, about `most` of them (whole blocks); false at the end. The spans stay
        // valid until the next call. Throws OSError when the file cannot be read.
        bool next(std::span<const double> &elapsed, std::span<const double> &temperature,
                  std::size_t most = 65536);
        const Header &header() const;

      private:
        struct State;
        std::unique_ptr<State> m_state;
    };

    // Reads the header and the last marks only. Throws as read() does.
    static Tail readTail(const QString &path);

    // Appends a mark after the intact part of an existing journal, under an exclusive lock. Only a
    // torn last block or a zero tail is cut off first. Throws OSError (JournalInUseError while it is
    // written). With `readings`, only when the journal holds that many readings; returns whether it
    // marked.
    static bool addMark(const QString &path, std::uint32_t kind, std::optional<std::size_t> readings = {});

    // Cuts the zero tail that read() found, `contents` being what it read, so that the next start
    // reads the journal's marks at its end instead of the zeros again. Leaves the file as it is when
    // it changed since, or is in use; keeps its modification time, which the age limit goes by.
    // Returns whether it cut.
    static bool cutZeroTail(const QString &path, const Contents &contents);

    // Writes to `to` a journal with the header `headerFor` gives (told what the blocks hold) and
    // every block of `from` that can still be read, for a journal whose own header is damaged.
    // Returns the readings it holds; writes nothing and returns 0 when there are none. Throws
    // OSError.
    static std::size_t rebuild(const QString &from, const QString &to,
                               const std::function<Header(const Contents &counted)> &headerFor);

    // The start time a journal's file name tells, or NaN.
    static double startTimeFromName(const QString &fileName);

    // Whether a header's start time is a date this program could have written.
    static bool plausibleStartTime(double start_time);

    // "journal-2026-12-15T13-00-22.123.qvjournal" for a recording started then (local time).
    static QString fileNameFor(double start_time);

    static std::uint32_t checksum(const void *data, std::size_t size, std::uint32_t seed = 0);
};
