/*
 * Turns a recording's readings, marks and playing program into journal bytes, and reads such files
 * back past damage. A journal is a checksummed header followed by blocks that each carry a kind, a
 * sequence number, a record count and a CRC; the append functions build these in memory. Reading
 * opens the file, usually under a flock, views it through a Window, checks the header with
 * parseHeader and lets a BlockWalker step from one intact block to the next. readBlocks sums that
 * walk up in a Contents, whose offsets and next sequence number addMark, cutZeroTail and rebuild
 * work from. Stream makes the same walk piece by piece, while readTail looks only at the header
 * and the last marks.
 */
#include "models/RecordingJournalFile.h"

#include "Foundation/ErrorKinds.h"

#include <QDateTime>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <optional>

// put() and get() copy values exactly as they lie in memory, with no conversion, so a build with
// another byte order could not exchange files with this one.
static_assert(std::endian::native == std::endian::little, "the journal is written in the host's byte order");
static_assert(sizeof(double) == 8);

namespace {

// Bytes before the product id: magic, version, total size, start time, serial number and id
// length, 34 in all. parseHeader repeats this sum and reads the fields at fixed offsets, so a
// change here has to be made there as well.
constexpr std::size_t FIXED_HEADER = 8 + 4 + 4 + 8 + 8 + 2;

template <typename T>
void put(QByteArray &out, T value) {
    // The type of the argument decides how many bytes go out, which is why encodeHeader casts the
    // product length to 16 bits first.
    out.append(reinterpret_cast<const char *>(&value), sizeof(T));
}

template <typename T>
T get(const uchar *at) {
    T value;
    // Copied rather than read through a cast pointer, because blocks begin at any offset and a
    // double in them is often misaligned. The caller must already have made sure that sizeof(T)
    // bytes are there.
    std::memcpy(&value, at, sizeof(T));
    return value;
}

// Appends the header only; the payload is the caller's to place right behind it. The checksum runs
// over kind, sequence and count and then on over the payload, so a block with a changed number or
// count fails just as one with changed readings does.
void appendBlockHeader(QByteArray &out, std::uint32_t kind, std::uint32_t sequence, std::uint32_t count,
                       const char *payload, std::size_t payloadSize) {
    // The order here must match the order of the put() calls below, since blockAt checksums these
    // 12 bytes as they lie in the file.
    std::uint32_t head[3] = {kind, sequence, count};
    std::uint32_t crc = RecordingJournalFile::checksum(head, sizeof(head));
    crc = RecordingJournalFile::checksum(payload, payloadSize, crc);
    put(out, kind);
    put(out, sequence);
    put(out, count);
    put(out, crc);
}

}  // namespace

namespace {
// Both the alignment of large columns and the size from which a column counts as large;
// allocateColumn and freeColumn have to agree on it.
constexpr std::size_t HUGE_PAGE = std::size_t(2) << 20;
}

// Small columns come from operator new, those of 2 MiB or more from aligned_alloc with a request
// for huge pages. That request is only a hint, so its result is ignored: the memory works without
// it. Either way a failure arrives as std::bad_alloc.
void *RecordingJournalFile::allocateColumn(std::size_t bytes) {
    if (bytes < HUGE_PAGE)
        return ::operator new(bytes);
    // Rounded up to whole huge pages, as aligned_alloc expects a multiple of the alignment:
    // 5,000,000 bytes become 3 pages, 6,291,456 bytes.
    const std::size_t rounded = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    void *at = std::aligned_alloc(HUGE_PAGE, rounded);
    if (!at)
        throw std::bad_alloc();
    ::madvise(at, rounded, MADV_HUGEPAGE);
    return at;
}

// `bytes` must be the size that was given to allocateColumn: it alone tells which allocator the
// memory came from, and releasing it through the other one is undefined behaviour.
void RecordingJournalFile::freeColumn(void *at, std::size_t bytes) {
    if (bytes < HUGE_PAGE)
        ::operator delete(at);
    else
        std::free(at);
}

// CRC-32 from zlib. Passing the result for one piece as the seed for the next gives the checksum
// of both joined, so a header and its payload need not be copied together. With a size of 0 the
// seed comes back unchanged and `data` may be null, as it is for marks.
std::uint32_t RecordingJournalFile::checksum(const void *data, std::size_t size, std::uint32_t seed) {
    uLong crc = seed;
    const auto *bytes = static_cast<const Bytef *>(data);
    while (size > 0) {
        // zlib takes a 32-bit length, so a larger size would be cut off by the cast; pieces of at
        // most 1 GiB avoid that.
        const uInt chunk = uInt(std::min<std::size_t>(size, 1u << 30));
        crc = crc32(crc, bytes, chunk);
        bytes += chunk;
        size -= chunk;
    }
    return std::uint32_t(crc);
}

QByteArray RecordingJournalFile::encodeHeader(const Header &header) {
    // The limit counts UTF-8 bytes, not characters, because parseHeader refuses a header whose id
    // takes more bytes than this.
    const QByteArray product = header.product_id.toUtf8().left(qsizetype(MAX_PRODUCT_BYTES));
    // The stored size includes the four checksum bytes at the end: an id of 10 bytes gives 34 + 10
    // + 4 = 48. parseHeader insists on exactly this sum.
    const std::uint32_t size = std::uint32_t(FIXED_HEADER + product.size() + 4);
    QByteArray out;
    out.reserve(size);
    out.append(MAGIC, sizeof(MAGIC));
    put(out, VERSION);
    put(out, size);
    put(out, header.start_time);
    put(out, header.serial_no);
    put(out, std::uint16_t(product.size()));
    out.append(product);
    // The checksum is worked out before put() appends it, so it covers everything in front of
    // itself and must stay the last field.
    put(out, checksum(out.constData(), out.size()));
    return out;
}

// Adds one block behind whatever `out` already holds, so several can be gathered for a single
// write. `count` must not exceed MAX_BLOCK_RECORDS, or blockAt will take the block for damage.
void RecordingJournalFile::appendReadingsBlock(QByteArray &out, std::uint32_t sequence,
                                               const Reading *readings, std::size_t count) {
    const qsizetype start = out.size();
    out.resize(start + BLOCK_HEADER_SIZE + count * RECORD_SIZE);
    // Taken only after the resize, which may move the buffer.
    char *payload = out.data() + start + BLOCK_HEADER_SIZE;
    char *at = payload;
    for (std::size_t i = 0; i < count; ++i) {
        // Field by field, so that any padding in the struct stays out of the file: 8 + 8 + 4 bytes
        // for each record.
        std::memcpy(at, &readings[i].elapsed, 8);
        std::memcpy(at + 8, &readings[i].temperature, 8);
        std::memcpy(at + 16, &readings[i].status, 4);
        at += RECORD_SIZE;
    }
    // Built last and in a buffer of its own: the checksum needs the finished payload, and
    // appendBlockHeader can only append, while the space for the header lies in front of the
    // records.
    QByteArray head;
    appendBlockHeader(head, READINGS_BLOCK, sequence, std::uint32_t(count), payload, count * RECORD_SIZE);
    std::memcpy(out.data() + start, head.constData(), BLOCK_HEADER_SIZE);
}

// A mark is a block header with a count of 0 and no payload. It uses up a sequence number like any
// other block.
void RecordingJournalFile::appendMark(QByteArray &out, std::uint32_t kind, std::uint32_t sequence) {
    appendBlockHeader(out, kind, sequence, 0, nullptr, 0);
}

namespace {

// A block of whole records holding `payload`, zero-padded.
void appendPaddedBlock(QByteArray &out, std::uint32_t kind, std::uint32_t sequence,
                       const QByteArray &payload) {
    using File = RecordingJournalFile;
    // Rounded up to whole records, because a reader works out a block's size from its count alone.
    // With 20-byte records, 25 bytes take 2 records and 15 zeros. The padding is not recorded
    // anywhere, so the payload itself must tell where it ends.
    const std::size_t count = (std::size_t(payload.size()) + File::RECORD_SIZE - 1) / File::RECORD_SIZE;
    QByteArray padded = payload;
    padded.append(qsizetype(count * File::RECORD_SIZE) - payload.size(), '\0');
    appendBlockHeader(out, kind, sequence, std::uint32_t(count), padded.constData(),
                      std::size_t(padded.size()));
    out.append(padded);
}

}  // namespace

// For callers that do not need to know how many sequence numbers were used. A program longer than
// MAX_PROGRAM_BYTES uses more than one, and only appendProgramBlocks reports that.
void RecordingJournalFile::appendProgramBlock(QByteArray &out, std::uint32_t sequence,
                                              const QByteArray &program) {
    appendProgramBlocks(out, sequence, program);
}

// Splits the program into parts of at most MAX_PROGRAM_BYTES, each behind a 32-bit word, and
// returns how many blocks that took; the caller must advance its sequence by that number. A
// program of two and a half times the maximum gives three blocks, whose words hold the full size,
// then the flag with one maximum, then the flag with two.
std::uint32_t RecordingJournalFile::appendProgramBlocks(QByteArray &out, std::uint32_t sequence,
                                                        const QByteArray &program) {
    const std::size_t size = std::size_t(program.size());
    // Sizes and offsets share their word with the flag, so they must stay below it. The check
    // comes before anything is appended, which leaves `out` untouched when it throws.
    if (size >= PROGRAM_PART_FLAG)
        throw ValueError(QStringLiteral("A program of %1 bytes is too large for the journal").arg(size));
    // The first block says how long the whole program is; each further one where its part begins.
    std::uint32_t blocks = 0;
    std::size_t offset = 0;
    // The body runs at least once, so an empty program still gets a block, with a size of 0, and
    // is read back as an empty program instead of being missed.
    do {
        const std::size_t part = std::min(size - offset, MAX_PROGRAM_BYTES);
        QByteArray payload;
        put(payload, offset == 0 ? std::uint32_t(size) : std::uint32_t(PROGRAM_PART_FLAG | offset));
        payload.append(program.constData() + offset, qsizetype(part));
        appendPaddedBlock(out, PROGRAM_BLOCK, sequence + blocks, payload);
        ++blocks;
        offset += part;
    } while (offset < size);
    return blocks;
}

void RecordingJournalFile::appendPositionBlock(QByteArray &out, std::uint32_t sequence,
                                               const ProgramPosition &position) {
    // Two doubles and the flags fill 20 bytes and must fit one record, as validCount accepts a
    // position block only with a count of 1. readBlocks takes the fields from offsets 0, 8 and 16.
    QByteArray payload;
    put(payload, position.at);
    put(payload, position.position);
    put(payload, position.flags);
    appendPaddedBlock(out, POSITION_BLOCK, sequence, payload);
}

// A waiting, paused or ended program stands still; a running one advances one for one with `at`.
// From position 40 marked at 100, asking for 130 gives 70, while asking for 90 gives 40, since
// time before the mark does not move it back.
double RecordingJournalFile::ProgramState::positionAt(double at) const {
    if (last.flags & (PROGRAM_WAITING | PROGRAM_PAUSED | PROGRAM_ENDED))
        return last.position;
    return last.position + std::max(0.0, at - last.at);
}

namespace {

// Big enough for the largest block, small enough that no journal costs more memory to read.
constexpr std::size_t WINDOW = std::size_t(4) << 20;
// The largest block validCount lets through. It is also how far resync asks to see at once, and
// the longest tail that still counts as a single unfinished write.
constexpr std::size_t MAX_BLOCK_BYTES =
    RecordingJournalFile::BLOCK_HEADER_SIZE +
    std::size_t(RecordingJournalFile::MAX_BLOCK_RECORDS) * RecordingJournalFile::RECORD_SIZE;
static_assert(WINDOW >= MAX_BLOCK_BYTES);

// Returns a descriptor that the caller must close, which also gives up the lock. A `lock` of 0
// takes none. The attempt never waits: a lock held elsewhere comes back at once as
// JournalInUseError, apart from the OSError for other failures.
int openLocked(const QString &path, int flags, int lock) {
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        throw OSError(QStringLiteral("Cannot read journal %1: %2")
                          .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    if (lock != 0 && ::flock(fd, lock | LOCK_NB) != 0) {
        // Kept aside because close() may overwrite errno before the message is made.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            throw JournalInUseError(QStringLiteral("Journal %1 is in use by another program").arg(path));
        throw OSError(QStringLiteral("Cannot lock journal %1: %2")
                          .arg(path, QString::fromLocal8Bit(std::strerror(error))));
    }
    return fd;
}

// Owns one open file and, through it, the flock taken on it. It must not be copied, as each copy
// would close the same descriptor.
struct Descriptor {
    int fd;
    ~Descriptor() { ::close(fd); }
};

// Reads a file through one window with pread: a file cut while it is read only ends sooner.
class Window {
  public:
    // Each read fetches at least `read_ahead` bytes: a whole window for reading on, little for a
    // look at the header and the tail.
    Window(int fd, const QString &path, std::size_t read_ahead = WINDOW)
        : m_fd(fd), m_path(path), m_read_ahead(std::max<std::size_t>(read_ahead, 4096)) {
        struct stat info {};
        if (::fstat(fd, &info) != 0)
            throw OSError(QStringLiteral("Cannot read journal %1: %2")
                              .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        // Taken once: bytes added to the file later are not seen, and only a read that meets an
        // earlier end changes it.
        m_size = qint64(info.st_size);
    }

    qint64 size() const { return m_size; }

    // The `n` bytes at `at`, or null when the file ends before them.
    const uchar *at(qint64 at, std::size_t n) {
        // The pointer returned from here leads into m_buffer and is good only until a later at()
        // or span() refills the window.
        if (at < 0 || at + qint64(n) > m_size)
            return nullptr;
        if (at < m_start || at + qint64(n) > m_start + qint64(m_length)) {
            _fill(at, n);
            // Looked at again after the read, because the file may have become shorter since its
            // size was taken.
            if (at + qint64(n) > m_start + qint64(m_length))
                return nullptr;
        }
        return m_buffer.data() + (at - m_start);
    }

    // As many bytes from `at` as the window holds (at least `n` unless the file ends).
    std::pair<const uchar *, std::size_t> span(qint64 at, std::size_t n) {
        if (at >= m_size)
            return {nullptr, 0};
        if (at < m_start || at + qint64(n) > m_start + qint64(m_length))
            _fill(at, n);
        // A read cut short can leave nothing at `at`; the empty result ends the caller's loop.
        if (at >= m_start + qint64(m_length))
            return {nullptr, 0};
        return {m_buffer.data() + (at - m_start), std::size_t(m_start + qint64(m_length) - at)};
    }

  private:
    // Moves the window so that it begins exactly at `at` and drops what it held. The buffer only
    // ever grows, so m_length, not its size, says how many bytes are valid.
    void _fill(qint64 at, std::size_t need) {
        // Never more than the file holds: a small journal costs a small buffer.
        const std::size_t want = std::size_t(
            std::min<qint64>(qint64(std::max(m_read_ahead, need)), std::max<qint64>(m_size - at, 0)));
        if (m_buffer.size() < want)
            m_buffer.resize(want);
        std::size_t got = 0;
        while (got < want) {
            const ssize_t n = ::pread(m_fd, m_buffer.data() + got, want - got, off_t(at + qint64(got)));
            if (n < 0) {
                // A signal interrupted the read before any byte arrived; the same read is tried
                // again.
                if (errno == EINTR)
                    continue;
                throw OSError(QStringLiteral("Cannot read journal %1: %2")
                                  .arg(m_path, QString::fromLocal8Bit(std::strerror(errno))));
            }
            // Lowering m_size makes later calls treat this offset as the end of the file.
            if (n == 0) {
                // Cut while being read: it ends here now.
                m_size = at + qint64(got);
                break;
            }
            got += std::size_t(n);
        }
        m_start = at;
        m_length = got;
    }

    int m_fd;
    QString m_path;
    std::size_t m_read_ahead;
    qint64 m_size = 0;
    std::vector<uchar> m_buffer;
    // File offset of the first byte in m_buffer; the m_length bytes from there on are valid.
    qint64 m_start = 0;
    std::size_t m_length = 0;
};

// resync and blockAt both filter on this list, so a kind missing from it reads as damage. A new
// kind that carries records needs a case in validCount as well, whose default allows none.
bool knownKind(std::uint32_t kind) {
    return kind == RecordingJournalFile::READINGS_BLOCK || kind == RecordingJournalFile::CLOSED_MARK ||
           kind == RecordingJournalFile::ASKED_MARK || kind == RecordingJournalFile::SAVED_MARK ||
           kind == RecordingJournalFile::GAP_MARK || kind == RecordingJournalFile::PROGRAM_BLOCK ||
           kind == RecordingJournalFile::POSITION_BLOCK;
}

// Blocks that carry something other than readings, and how many records they take.
bool validCount(std::uint32_t kind, std::uint32_t count) {
    using File = RecordingJournalFile;
    // Checked before a size is worked out from the count, so a garbled count cannot ask for a huge
    // block. A program block needs at least one record because readBlocks takes its first word
    // without a further check.
    switch (kind) {
        case File::READINGS_BLOCK:
            return count <= File::MAX_BLOCK_RECORDS;
        case File::PROGRAM_BLOCK:
            return count >= 1 && count <= File::MAX_BLOCK_RECORDS;
        case File::POSITION_BLOCK:
            return count == 1;
        default:
            return count == 0;
    }
}

struct Block {
    std::uint32_t kind = 0;
    std::uint32_t sequence = 0;
    std::uint32_t count = 0;
    // Points into the Window the block was read from, so it has to be used or copied before that
    // window moves.
    const uchar *payload = nullptr;
    qint64 size = 0;
};

// The block at `at` when its kind, count and checksum hold.
std::optional<Block> blockAt(Window &window, qint64 at) {
    // Only the header is asked for at first, since its count is what tells the size of the whole
    // block.
    const uchar *head = window.at(at, RecordingJournalFile::BLOCK_HEADER_SIZE);
    if (!head)
        return std::nullopt;
    Block block;
    block.kind = get<std::uint32_t>(head);
    block.sequence = get<std::uint32_t>(head + 4);
    block.count = get<std::uint32_t>(head + 8);
    if (!knownKind(block.kind) || !validCount(block.kind, block.count))
        return std::nullopt;
    // Read now, because the next window.at() may refill the buffer and leave `head` pointing at
    // other bytes.
    const std::uint32_t crc = get<std::uint32_t>(head + 12);
    block.size = qint64(RecordingJournalFile::BLOCK_HEADER_SIZE) +
                 qint64(block.count) * qint64(RecordingJournalFile::RECORD_SIZE);
    const uchar *whole = window.at(at, std::size_t(block.size));
    if (!whole)
        return std::nullopt;
    block.payload = whole + RecordingJournalFile::BLOCK_HEADER_SIZE;
    const std::size_t payloadSize = std::size_t(block.size) - RecordingJournalFile::BLOCK_HEADER_SIZE;
    // Repeats the order of appendBlockHeader: first the 12 bytes before the stored checksum, then
    // the payload with that result as its seed.
    if (RecordingJournalFile::checksum(block.payload, payloadSize,
                                       RecordingJournalFile::checksum(whole, 12)) != crc)
        return std::nullopt;
    return block;
}

// The first offset after `from` where an intact block numbered `minSequence` or later begins.
// With `nonZero`, also says whether any byte from `from` on that it looked at was not zero.
std::optional<qint64> resync(Window &window, qint64 from, std::uint32_t minSequence,
                             bool *nonZero = nullptr) {
    // Damage may have added or removed bytes, so each offset is tried. The kind word is a cheap
    // first filter; only blockAt, with its checksum, decides whether a block really begins there.
    qint64 at = from;
    while (true) {
        const auto [bytes, length] = window.span(at, MAX_BLOCK_BYTES);
        // Covers the whole span in view, including bytes past a block that may be found in it, so
        // the answer is of use only when the search finds none.
        if (nonZero && !*nonZero)
            *nonZero = std::any_of(bytes, bytes + length, [](uchar byte) { return byte != 0; });
        if (length < RecordingJournalFile::BLOCK_HEADER_SIZE)
            return std::nullopt;
        const std::size_t last = length - RecordingJournalFile::BLOCK_HEADER_SIZE;
        std::size_t i = 0;
        while (i <= last && !knownKind(get<std::uint32_t>(bytes + i)))
            ++i;
        if (i > last) {
            // Steps just past the last offset that had room for a header, so a header across the
            // edge of the span is still found: with 100 bytes in view, offsets 0 to 84 were tried
            // and the search goes on at 85.
            at += qint64(last) + 1;
            continue;
        }
        // Checking it may move the window; the search goes on from the next byte either way.
        const qint64 candidate = at + qint64(i);
        const std::optional<Block> block = blockAt(window, candidate);
        // An intact block with a lower number would be out of order, so the search passes over it.
        if (block && block->sequence >= minSequence)
            return candidate;
        at = candidate + 1;
    }
}

// The order of the checks decides the error: no magic means no journal, a different version behind
// a good checksum means another release, and the rest is damage. `headerSize`, where the blocks
// begin, is set only once everything has held.
RecordingJournalFile::Header parseHeader(Window &window, const QString &path, qint64 *headerSize) {
    constexpr std::size_t fixed = 8 + 4 + 4 + 8 + 8 + 2;
    const uchar *data = window.at(0, fixed);
    if (!data || std::memcmp(data, RecordingJournalFile::MAGIC, sizeof(RecordingJournalFile::MAGIC)) != 0)
        throw JournalHeaderError(QStringLiteral("%1 has no journal header").arg(path));
    const auto version = get<std::uint32_t>(data + 8);
    const auto size = get<std::uint32_t>(data + 12);
    const auto productSize = get<std::uint16_t>(data + 32);
    if (version != RecordingJournalFile::VERSION) {
        // Another release may lay out its header otherwise, but keeps the size and the checksum at
        // its end; without them, a flipped byte in the version reads as damage.
        const uchar *other = size >= fixed + 4 && size <= 65536 ? window.at(0, size) : nullptr;
        // This size comes from a header not yet verified, so it was bounded above: large enough
        // that size - 4 cannot wrap around, and at most 64 KiB to read.
        if (other && RecordingJournalFile::checksum(other, size - 4) == get<std::uint32_t>(other + size - 4))
            throw JournalVersionError(
                QStringLiteral("%1 is a journal of version %2, which this release does not know")
                    .arg(path)
                    .arg(version));
        throw JournalHeaderError(QStringLiteral("%1 has a damaged journal header").arg(path));
    }
    // The two lengths must agree, which keeps the id inside the bytes that the checksum covers.
    if (productSize > RecordingJournalFile::MAX_PRODUCT_BYTES || size != fixed + productSize + 4)
        throw JournalHeaderError(QStringLiteral("%1 has a damaged journal header").arg(path));
    const uchar *whole = window.at(0, size);
    if (!whole || RecordingJournalFile::checksum(whole, size - 4) != get<std::uint32_t>(whole + size - 4))
        throw JournalHeaderError(QStringLiteral("%1 has a damaged journal header").arg(path));
    RecordingJournalFile::Header header;
    header.start_time = get<double>(whole + 16);
    header.serial_no = get<std::int64_t>(whole + 24);
    header.product_id = QString::fromUtf8(reinterpret_cast<const char *>(whole + fixed), productSize);
    // A matching checksum only shows that the bytes are as they were written, so the value itself
    // is tested too.
    if (!RecordingJournalFile::plausibleStartTime(header.start_time))
        throw JournalHeaderError(
            QStringLiteral("%1 has a journal header with an implausible start time").arg(path));
    *headerSize = size;
    return header;
}

// The intact blocks of a journal in order from `from`, past any damage between them.
class BlockWalker {
  public:
    // The valid size starts at `from`, so a journal without any block ends right behind its
    // header.
    BlockWalker(Window &window, qint64 from) : m_window(window), m_at(from), m_validSize(from) {}

    // The next intact block, or none at the end.
    std::optional<Block> next() {
        using File = RecordingJournalFile;
        // Looks where the last block ended and searches on only if nothing intact is there or its
        // number is too low. A higher number in the right place is accepted: when 5 is expected
        // and 7 stands there, 7 is returned and nothing counts as lost.
        std::optional<Block> block = blockAt(m_window, m_at);
        m_jumped = !block || block->sequence < m_expected;
        if (m_jumped) {
            bool nonZero = false;
            const std::optional<qint64> next = resync(m_window, m_at + 1, m_expected, &nonZero);
            if (!next) {
                // The search began one byte further on, so the byte at m_at has to be looked at
                // separately.
                const auto [first, length] = m_window.span(m_at, 1);
                m_tailNonZero = nonZero || (length > 0 && first[0] != 0);
                return std::nullopt;
            }
            block = blockAt(m_window, *next);
            // Sequence numbers count the blocks lost between: their headers take 16 bytes each,
            // the rest is readings. Without a gap in them, the bytes between held no block.
            const qint64 lost = *next - m_at;
            const qint64 blocks = qint64(block->sequence) - qint64(m_expected);
            const qint64 records = lost - blocks * qint64(File::BLOCK_HEADER_SIZE);
            // With 5 expected and 7 found 1,632 bytes on, two headers take 32 bytes and the other
            // 1,600 make 80 records of 20 bytes. If the bytes do not divide evenly, as with 1,640,
            // the count is an estimate: 1,640 / 20 = 82, capped at what the lost blocks could have
            // held.
            if (blocks > 0 && records >= 0 && records % qint64(File::RECORD_SIZE) == 0)
                m_lost += std::size_t(records / qint64(File::RECORD_SIZE));
            else if (blocks > 0)
                m_lost += std::size_t(
                    std::min(lost / qint64(File::RECORD_SIZE), blocks * qint64(File::MAX_BLOCK_RECORDS)));
            m_at = *next;
        }
        m_blockAt = m_at;
        m_expected = block->sequence + 1;
        m_at += block->size;
        // Moves only past an intact block, so when the walk ends in damage this still marks the
        // end of the last good one.
        m_validSize = m_at;
        return block;
    }

    // Where the block next() returned last begins.
    qint64 blockStart() const { return m_blockAt; }
    qint64 validSize() const { return m_validSize; }
    // The number for the next block to be written: one past the last intact block, or 0 when there
    // was none.
    std::uint32_t expected() const { return m_expected; }
    // Readings lost to damage between intact blocks so far.
    std::size_t lost() const { return m_lost; }
    // At the end: a byte past the last intact block was not zero.
    bool tailNonZero() const { return m_tailNonZero; }
    // The block next() returned last came after damage.
    bool jumped() const { return m_jumped; }

  private:
    Window &m_window;
    qint64 m_at;
    qint64 m_blockAt = 0;
    qint64 m_validSize;
    std::uint32_t m_expected = 0;
    std::size_t m_lost = 0;
    bool m_tailNonZero = false;
    bool m_jumped = false;
};

// Walks the blocks from `from`; the readings go into `contents` when `withReadings`.
void readBlocks(Window &window, qint64 from, bool withReadings, RecordingJournalFile::Contents &contents) {
    using File = RecordingJournalFile;
    if (withReadings) {
        // Sized once for the most the file can hold, and cut to what it held.
        const std::size_t most = std::size_t(std::max<qint64>(window.size() - from, 0)) / File::RECORD_SIZE;
        // The bound leaves out the block headers, so it cannot be too small: 1,000 bytes give 50
        // slots, though a single block in them has room for only 49 records.
        contents.elapsed.resize(most);
        contents.temperature.resize(most);
        contents.status.resize(most);
    }
    contents.valid_size = from;
    std::uint32_t lastKind = 0;
    // The first of the offer marks that end the blocks so far; -1 when a block of another kind does.
    qint64 offeredAt = -1;
    // A program written in several blocks, until its last part is read.
    struct PartialProgram {
        File::ProgramState state;
        // The length announced by the first block; the program is complete once state.program has
        // grown to it.
        std::size_t size = 0;
    };
    std::optional<PartialProgram> part;
    BlockWalker walker(window, from);
    while (const std::optional<Block> block = walker.next()) {
        const qint64 at = walker.blockStart();
        if (walker.jumped()) {
            // What stood in the damage may have been another program: positions after it cannot
            // be told from its own.
            contents.program.reset();
            part.reset();
        }
        // A program's parts come one right after another.
        if (part && block->kind != File::PROGRAM_BLOCK)
            part.reset();
        // Only a readings block has its records taken as readings; for other kinds the loop below
        // does not run.
        const std::uint32_t count = block->kind == File::READINGS_BLOCK ? block->count : 0;
        // contents.count + kept is the next free slot, so a refused reading leaves no hole in the
        // columns.
        std::size_t kept = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            const uchar *record = block->payload + std::size_t(i) * File::RECORD_SIZE;
            const double elapsed = get<double>(record);
            const double temperature = get<double>(record + 8);
            if (!std::isfinite(elapsed) || !std::isfinite(temperature)) {
                ++contents.skipped_readings;
                continue;
            }
            if (contents.count + kept == 0)
                contents.first_elapsed = elapsed;
            contents.last_elapsed = elapsed;
            if (withReadings) {
                const std::size_t to = contents.count + kept;
                contents.elapsed[to] = elapsed;
                contents.temperature[to] = temperature;
                contents.status[to] = get<std::int32_t>(record + 16);
            }
            ++kept;
        }
        contents.count += kept;
        // New readings outdate what was asked or saved before them. A block whose readings were
        // all refused changes neither.
        if (block->kind == File::READINGS_BLOCK && kept > 0) {
            contents.asked = false;
            contents.saved = false;
        } else if (block->kind == File::ASKED_MARK) {
            contents.asked = true;
            if (offeredAt < 0)
                offeredAt = at;
        } else if (block->kind == File::SAVED_MARK) {
            contents.saved = true;
        } else if (block->kind == File::PROGRAM_BLOCK) {
            // validCount has made sure of at least one record, so this word is there. `room` also
            // counts the zero padding, which is why the sizes below are needed to cut it off.
            const auto word = get<std::uint32_t>(block->payload);
            const std::size_t room = std::size_t(block->count) * File::RECORD_SIZE - 4;
            const char *data = reinterpret_cast<const char *>(block->payload + 4);
            if (!(word & File::PROGRAM_PART_FLAG)) {
                // A new program: positions that follow are its own, whether it can be read or not.
                contents.program.reset();
                part.reset();
                File::ProgramState state;
                // Until a position block follows, the program counts from the time of the last
                // reading before it.
                state.last.at = contents.last_elapsed;
                // A program that fits is complete at once. A longer one is only begun here, and
                // only if its block is full; a longer one in a block with room to spare does not
                // match how programs are split, and is left out.
                if (word <= room) {
                    state.program = QByteArray(data, qsizetype(word));
                    contents.program = std::move(state);
                } else if (room == File::MAX_PROGRAM_BYTES) {
                    state.program.reserve(qsizetype(word));
                    state.program.append(data, qsizetype(room));
                    part = PartialProgram{std::move(state), word};
                }
            } else if (part &&
                       (word & ~File::PROGRAM_PART_FLAG) == std::uint32_t(part->state.program.size())) {
                // The part's offset equals what has been gathered, so nothing is missing or
                // repeated. The smaller of the two sizes drops the padding: with 30 bytes wanted
                // and room for 36, only 30 are taken.
                const std::size_t wanted = part->size - std::size_t(part->state.program.size());
                part->state.program.append(data, qsizetype(std::min(wanted, room)));
                if (std::size_t(part->state.program.size()) == part->size) {
                    contents.program = std::move(part->state);
                    part.reset();
                }
            } else {
                // A part that does not follow on ends the gathering, so a program with a piece
                // missing is not reported.
                part.reset();
            }
        } else if (block->kind == File::POSITION_BLOCK && contents.program) {
            // Positions without a readable program before them are ignored, and one that is not
            // finite leaves the earlier one in place.
            File::ProgramPosition position;
            position.at = get<double>(block->payload);
            position.position = get<double>(block->payload + 8);
            position.flags = get<std::int32_t>(block->payload + 16);
            if (std::isfinite(position.at) && std::isfinite(position.position))
                contents.program->last = position;
        } else if (block->kind == File::GAP_MARK) {
            // A recovered recording went on: it is on a plot again, and unsaved until a save says so.
            contents.asked = false;
            // A gap is stored as the index of the first reading after it. Two gap marks after 120
            // readings give a single entry, 120, and one before any reading gives none.
            if (contents.count > 0 && (contents.gaps.empty() || contents.gaps.back() != contents.count))
                contents.gaps.push_back(contents.count);
        }
        // Runs after every block, so successive asked marks keep the offset of the first, while a
        // block of any other kind, even a saved mark, clears it.
        if (block->kind != File::ASKED_MARK)
            offeredAt = -1;
        lastKind = block->kind;
    }
    contents.valid_size = walker.validSize();
    // Readings lost to damage join those refused for not being finite, so the sum covers both.
    contents.skipped_readings += walker.lost();
    const bool tailNonZero = walker.tailNonZero();
    const std::uint32_t expected = walker.expected();
    if (withReadings) {
        contents.elapsed.resize(contents.count);
        contents.temperature.resize(contents.count);
        contents.status.resize(contents.count);
    }
    // Asked for again after the walk, as the window may have found the file shorter than at first.
    contents.file_size = window.size();
    contents.closed_cleanly = lastKind == File::CLOSED_MARK;
    contents.next_sequence = expected;
    // A tail no longer than one block is a write cut short; anything longer is left for a later
    // reader, unless it is all zeros.
    const qint64 tail = contents.file_size - contents.valid_size;
    contents.zero_tail = tail > qint64(MAX_BLOCK_BYTES) && !tailNonZero;
    // A short or all-zero tail may be overwritten; a long one with data in it is kept and written
    // after, and a later walk resynchronises past it. If the last block ends at 10,000 with 10
    // stray bytes behind it, the next write goes to 10,000.
    contents.append_at =
        tail <= qint64(MAX_BLOCK_BYTES) || contents.zero_tail ? contents.valid_size : contents.file_size;
    // Where a continued recording may begin: over the asked marks that end the journal, provided
    // the tail behind them can go too. next_sequence still counts those marks; the jump this
    // leaves in the numbers is accepted by the walker.
    contents.continue_at =
        offeredAt >= 0 && contents.append_at == contents.valid_size ? offeredAt : contents.append_at;
}

}  // namespace

// Tests a header's kind and count without its checksum, so passing does not mean that the block is
// intact.
bool RecordingJournalFile::plausibleBlock(std::uint32_t kind, std::uint32_t count) {
    return knownKind(kind) && validCount(kind, count);
}

bool RecordingJournalFile::plausibleStartTime(double start_time) {
    // 2000-01-01 to 2200-01-01.
    return std::isfinite(start_time) && start_time >= 946684800.0 && start_time <= 7258118400.0;
}

// Without the shared lock the file may change during the read; a cut then only ends it sooner, and
// a half-written block fails its checksum. What is returned is copied out and does not depend on
// the file staying open.
RecordingJournalFile::Contents RecordingJournalFile::read(const QString &path, bool withReadings, Lock lock) {
    const Descriptor file{openLocked(path, O_RDONLY, lock == Lock::Shared ? LOCK_SH : 0)};
    Window window(file.fd, path);
    Contents contents;
    qint64 headerSize = 0;
    contents.header = parseHeader(window, path, &headerSize);
    readBlocks(window, headerSize, withReadings, contents);
    return contents;
}

// Keeps the file open and under its shared lock for as long as the Stream lives.
struct RecordingJournalFile::Stream::State {
    explicit State(const QString &path)
        : file{openLocked(path, O_RDONLY, LOCK_SH)},
          window(file.fd, path),
          header(parseHeader(window, path, &headerSize)),
          walker(window, headerSize) {}
    Descriptor file;
    Window window;
    // Members are set up in the order they are declared: this must stand before `header`, whose
    // setup fills it in, and before `walker`, which starts from it.
    qint64 headerSize = 0;
    Header header;
    BlockWalker walker;
    // Hold the values behind the spans that next() hands out, and are reused from call to call.
    std::vector<double> elapsed;
    std::vector<double> temperature;
    bool ended = false;
};

RecordingJournalFile::Stream::Stream(const QString &path) : m_state(std::make_unique<State>(path)) {}

RecordingJournalFile::Stream::~Stream() = default;

const RecordingJournalFile::Header &RecordingJournalFile::Stream::header() const {
    return m_state->header;
}

// Gathers whole blocks until at least `most` readings are there, so it may give more: asked for
// 1,000 with blocks of 300, it returns 1,200. The spans point into the state and last only until
// the next call. False means that no reading is left.
bool RecordingJournalFile::Stream::next(std::span<const double> &elapsed,
                                        std::span<const double> &temperature, std::size_t most) {
    State &state = *m_state;
    state.elapsed.clear();
    state.temperature.clear();
    // At least one reading is asked for, because an empty result would look like the end of the
    // journal.
    while (!state.ended && state.elapsed.size() < std::max<std::size_t>(most, 1)) {
        const std::optional<Block> block = state.walker.next();
        if (!block) {
            // Remembered so that further calls do not search the tail again.
            state.ended = true;
            break;
        }
        if (block->kind != READINGS_BLOCK)
            continue;
        for (std::uint32_t i = 0; i < block->count; ++i) {
            const uchar *record = block->payload + std::size_t(i) * RECORD_SIZE;
            const double at = get<double>(record);
            const double temperatureAt = get<double>(record + 8);
            // Refused as read() refuses them.
            if (!std::isfinite(at) || !std::isfinite(temperatureAt))
                continue;
            state.elapsed.push_back(at);
            state.temperature.push_back(temperatureAt);
        }
    }
    elapsed = state.elapsed;
    temperature = state.temperature;
    return !state.elapsed.empty();
}

// Tells how a journal ended without walking it. Marks have a fixed size, so the last two can be
// found from the end: in a file of 1,000 bytes at 984 and 968. If no mark stands there, the flags
// keep their defaults.
RecordingJournalFile::Tail RecordingJournalFile::readTail(const QString &path) {
    const Descriptor file{openLocked(path, O_RDONLY, LOCK_SH)};
    // With no read-ahead wanted, Window falls back to its minimum of 4,096 bytes a read.
    Window window(file.fd, path, 0);
    Tail tail;
    qint64 headerSize = 0;
    tail.header = parseHeader(window, path, &headerSize);
    tail.file_size = window.size();
    // Takes only blocks without records, and none that would begin inside the file header.
    const auto markAt = [&window, headerSize](qint64 at) -> std::optional<Block> {
        if (at < headerSize)
            return std::nullopt;
        std::optional<Block> block = blockAt(window, at);
        if (block && block->count != 0)
            return std::nullopt;
        return block;
    };
    const qint64 end = window.size();
    const std::optional<Block> last = markAt(end - qint64(BLOCK_HEADER_SIZE));
    if (!last)
        return tail;
    std::optional<Block> before;
    if (last->kind == CLOSED_MARK) {
        tail.closed = true;
        before = markAt(end - 2 * qint64(BLOCK_HEADER_SIZE));
        // Neighbouring marks have consecutive numbers; anything else found there is not the block
        // written just before the closing mark.
        if (before && before->sequence + 1 != last->sequence)
            before.reset();
    } else {
        before = last;
    }
    if (before) {
        tail.asked = before->kind == ASKED_MARK;
        tail.saved = before->kind == SAVED_MARK;
    }
    return tail;
}

// Adds one mark behind the intact blocks while holding the exclusive lock, so no other holder of a
// lock is at work. When `readings` is given and the journal holds another number, it returns false
// and leaves the file as it was.
bool RecordingJournalFile::addMark(const QString &path, std::uint32_t kind,
                                   std::optional<std::size_t> readings) {
    const Descriptor file{openLocked(path, O_RDWR, LOCK_EX)};
    Contents contents;
    {
        Window window(file.fd, path);
        qint64 headerSize = 0;
        contents.header = parseHeader(window, path, &headerSize);
        readBlocks(window, headerSize, false, contents);
    }
    if (readings && *readings != contents.count)
        return false;
    QByteArray mark;
    appendMark(mark, kind, contents.next_sequence);
    // Reads errno, so it must be called directly after the system call that failed.
    const auto fail = [&path] {
        throw OSError(QStringLiteral("Cannot write journal %1: %2")
                          .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    };
    // Whatever lies past the place for the mark goes first; otherwise leftovers longer than the
    // mark would remain behind it.
    if (contents.append_at < contents.file_size && ::ftruncate(file.fd, contents.append_at) != 0)
        fail();
    if (::pwrite(file.fd, mark.constData(), std::size_t(mark.size()), off_t(contents.append_at)) !=
        mark.size())
        fail();
    return true;
}

// Makes one attempt and reports any obstacle, a lock held elsewhere included, as false instead of
// throwing. `contents` must come from an earlier read of the same file.
bool RecordingJournalFile::cutZeroTail(const QString &path, const Contents &contents) {
    if (!contents.zero_tail)
        return false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    const Descriptor file{fd};
    if (::flock(file.fd, LOCK_EX | LOCK_NB) != 0)
        return false;
    struct stat status {};
    // Anything written since, by another copy that took it up, is left to that copy.
    if (::fstat(file.fd, &status) != 0 || qint64(status.st_size) != contents.file_size)
        return false;
    if (::ftruncate(file.fd, off_t(contents.valid_size)) != 0)
        return false;
    // Puts back the modification time that fstat saw before the cut and leaves the access time
    // alone, so the file does not look newer than its last write.
    const struct timespec times[2] = {{0, UTIME_OMIT}, status.st_mtim};
    ::futimens(file.fd, times);
    ::fdatasync(file.fd);
    return true;
}

// Copies the blocks of a journal whose header cannot be used behind a new one. headerFor receives
// what was counted, without the readings themselves, and supplies the header. Returns the number
// of readings, or 0, with no file created, when there are none.
std::size_t RecordingJournalFile::rebuild(const QString &from, const QString &to,
                                          const std::function<Header(const Contents &counted)> &headerFor) {
    const Descriptor source{openLocked(from, O_RDONLY, LOCK_SH)};
    Window window(source.fd, from);
    // Past where the magic would end: the first intact block anywhere after it.
    const std::optional<qint64> first = resync(window, 0, 0);
    if (!first)
        return 0;
    Contents counted;
    readBlocks(window, *first, false, counted);
    if (counted.count == 0)
        return 0;
    const auto fail = [&to] {
        throw OSError(QStringLiteral("Cannot write journal %1: %2")
                          .arg(to, QString::fromLocal8Bit(std::strerror(errno))));
    };
    // O_EXCL makes this fail if `to` already exists, so no other file is overwritten.
    const int created =
        ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (created < 0)
        fail();
    const Descriptor target{created};
    // write() may take only part of the data, so this goes on until everything is out; an
    // interrupted call is repeated and any other failure throws.
    const auto put = [&](const void *data, std::size_t size) {
        const auto *bytes = static_cast<const char *>(data);
        while (size > 0) {
            const ssize_t n = ::write(target.fd, bytes, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                fail();
            bytes += n;
            size -= std::size_t(n);
        }
    };
    // The copied blocks keep their numbers. If the first is 7 where a reader expects 0, it is
    // accepted, as it stands directly behind the header.
    const QByteArray head = encodeHeader(headerFor(counted));
    put(head.constData(), std::size_t(head.size()));
    // The blocks as they were; the reader resynchronises past whatever damage lies between them.
    for (qint64 at = *first; at < counted.valid_size;) {
        // Asking for one byte returns everything the window holds from there, so the copy moves a
        // window at a time. An empty result means that the source has become shorter.
        const auto [bytes, length] = window.span(at, 1);
        if (length == 0)
            break;
        // Stops at the end of the last intact block, so a damaged tail is not carried over.
        const std::size_t n = std::size_t(std::min<qint64>(qint64(length), counted.valid_size - at));
        put(bytes, n);
        at += qint64(n);
    }
    // A failed sync throws like a failed write, so a returned count means that the data was handed
    // to the disk.
    if (::fsync(target.fd) != 0)
        fail();
    return counted.count;
}

// Reads back the time that fileNameFor puts in a name, or gives NaN when the name does not fit.
// The pattern is 23 characters long, and whatever follows, such as the suffix, is ignored. Both
// functions use local time, so they agree only within one time zone.
double RecordingJournalFile::startTimeFromName(const QString &fileName) {
    static const QLatin1String prefix("journal-");
    if (!fileName.startsWith(prefix))
        return std::numeric_limits<double>::quiet_NaN();
    const QDateTime when =
        QDateTime::fromString(fileName.mid(prefix.size(), 23), QStringLiteral("yyyy-MM-ddTHH-mm-ss.zzz"));
    return when.isValid() ? double(when.toMSecsSinceEpoch()) / 1000.0
                          : std::numeric_limits<double>::quiet_NaN();
}

// Fractions of a millisecond are cut off, so 1000.0015 becomes 1,000,001 ms, and two starts within
// the same millisecond get the same name.
QString RecordingJournalFile::fileNameFor(double start_time) {
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(start_time * 1000.0));
    return QStringLiteral("journal-") + when.toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss.zzz")) +
           QLatin1String(SUFFIX);
}
