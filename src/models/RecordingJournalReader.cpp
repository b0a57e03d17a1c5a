/*
 * Reads a journal that may still be growing, through an index built as the file is scanned.
 * extendIndex checks the new blocks, notes where every stride-th reading lies and hands the new
 * readings to its visitor; read and visit then find only what it has indexed so far. Both go
 * through _walk, which starts at an index entry and steps from block to block without checking the
 * checksums again. The mutex guards the scan position and the index, while a walk runs outside it
 * on a copied entry.
 */
#include "models/RecordingJournalReader.h"

#include "Foundation/ErrorKinds.h"
#include "models/RecordingJournalFile.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

using File = RecordingJournalFile;

// Copies the bytes because a value may lie unaligned: records are 20 bytes long, so the doubles of
// two neighbouring records cannot both be on 8-byte bounds.
template <typename T>
T get(const char *at) {
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

constexpr std::size_t BUFFER_BYTES = 1 << 20;
// 16 + 8192 * 20 = 163,856 bytes, against 1,048,576 in the buffer. If a block could outgrow the
// buffer, the scan would take no step and end there as if the file had ended.
constexpr std::size_t LARGEST_BLOCK = File::BLOCK_HEADER_SIZE + File::MAX_BLOCK_RECORDS * File::RECORD_SIZE;
static_assert(BUFFER_BYTES > LARGEST_BLOCK, "a whole block fits in the buffer");

}  // namespace

// Readings gathered into columns and handed out a batch at a time.
class RecordingJournalReader::Batch {
  public:
    // Keeps a reference to the visitor, which must outlive the batch. Without a visitor no
    // readings are added, so flush finds nothing and never calls the empty function.
    Batch(const Visit &visit, std::size_t size) : m_visit(visit), m_size(std::max<std::size_t>(size, 1)) {
        if (!m_visit)
            return;
        m_elapsed.reserve(m_size);
        m_temperature.reserve(m_size);
        m_status.reserve(m_size);
    }
    void add(const char *record) {
        m_elapsed.push_back(get<double>(record));
        m_temperature.push_back(get<double>(record + 8));
        m_status.push_back(get<std::int32_t>(record + 16));
        if (m_elapsed.size() == m_size)
            flush();
    }
    // The columns are reused, so the pointers given to the visitor hold only during its call.
    void flush() {
        if (m_elapsed.empty())
            return;
        m_visit(m_elapsed.data(), m_temperature.data(), m_status.data(), m_elapsed.size());
        m_elapsed.clear();
        m_temperature.clear();
        m_status.clear();
    }

  private:
    const Visit &m_visit;
    std::size_t m_size;
    std::vector<double> m_elapsed, m_temperature;
    std::vector<std::int32_t> m_status;
};

// A stride of 0 becomes 1, as positions are divided by it. A larger stride makes a smaller index
// but a longer skip before the first reading asked for.
RecordingJournalReader::RecordingJournalReader(const QString &path, std::size_t stride)
    : m_path(path), m_stride(std::max<std::size_t>(stride, 1)) {
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        throw OSError(QStringLiteral("%1 cannot be opened: %2")
                          .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    char head[16];
    if (_readBytes(0, head, sizeof(head)) != sizeof(head) || std::memcmp(head, File::MAGIC, 8) != 0) {
        ::close(m_fd);
        throw OSError(QStringLiteral("%1 is not a recording journal").arg(path));
    }
    m_scanAt = get<std::uint32_t>(head + 12);
}

RecordingJournalReader::~RecordingJournalReader() {
    ::close(m_fd);
}

// Returns less than `size` only at the end of the file, which callers rely on to tell the end from
// a partial read. pread uses no shared file position, so a scan and a walk can use the descriptor
// at once.
std::size_t RecordingJournalReader::_readBytes(std::int64_t offset, char *into, std::size_t size) const {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(m_fd, into + done, size - done, off_t(offset + std::int64_t(done)));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw OSError(QStringLiteral("%1 cannot be read: %2")
                              .arg(m_path, QString::fromLocal8Bit(std::strerror(errno))));
        }
        if (got == 0)
            break;
        done += std::size_t(got);
    }
    return done;
}

// The blocks indexed before the one that stopped the index stay readable.
std::size_t RecordingJournalReader::_stop(Batch &out) {
    // Stopping is final: later calls of extendIndex return the same count without reading.
    m_stopped.store(true, std::memory_order_release);
    out.flush();
    m_indexed.store(m_scanned, std::memory_order_release);
    return m_scanned;
}

// Returns the total indexed so far, though the visitor gets only the readings new to this call.
// Both callbacks run with the mutex held.
std::size_t RecordingJournalReader::extendIndex(const Visit &visit, std::size_t batch,
                                                const std::function<void(std::size_t)> &gap) {
    std::lock_guard lock(m_mutex);
    if (m_stopped.load(std::memory_order_relaxed))
        return m_scanned;
    std::vector<char> buffer(BUFFER_BYTES);
    Batch out(visit, batch);
    for (;;) {
        const std::size_t got = _readBytes(m_scanAt, buffer.data(), buffer.size());
        std::size_t at = 0;
        while (at + File::BLOCK_HEADER_SIZE <= got) {
            const char *head = buffer.data() + at;
            const auto kind = get<std::uint32_t>(head);
            const auto sequence = get<std::uint32_t>(head + 4);
            const auto count = get<std::uint32_t>(head + 8);
            const auto crc = get<std::uint32_t>(head + 12);
            const bool reading = kind == File::READINGS_BLOCK;
            // Sequence numbers may jump ahead but not back: after block 4, block 7 is taken, while
            // another 4 ends the index.
            if (!File::plausibleBlock(kind, count) || sequence < m_sequence) {
                return _stop(out);
            }
            const std::size_t size = File::BLOCK_HEADER_SIZE + std::size_t(count) * File::RECORD_SIZE;
            if (at + size > got)
                break;  // not wholly written yet, or past this buffer
            // The sum covers the first 12 header bytes and then the records, leaving out the
            // stored sum between them.
            const std::uint32_t sum = File::checksum(head + 16, size - 16, File::checksum(head, 12));
            if (sum != crc) {
                return _stop(out);
            }
            // A program's blocks hold no readings.
            const std::uint32_t readings = reading ? count : 0;
            if (visit) {
                for (std::size_t k = 0; k < readings; ++k)
                    out.add(head + File::BLOCK_HEADER_SIZE + k * File::RECORD_SIZE);
            }
            // Flushed first, so the visitor has every reading before the gap when the callback
            // gets the index of the first one after it.
            if (kind == File::GAP_MARK && gap && m_scanned > 0) {
                out.flush();
                gap(m_scanned);
            }
            const std::int64_t offset = m_scanAt + std::int64_t(at);
            // An entry for every stride-th reading this block holds.
            const std::size_t next = (m_scanned + m_stride - 1) / m_stride * m_stride;
            // With a stride of 1000 and 2500 readings scanned, a block of 1200 gets one entry:
            // reading 3000, 500 records into it.
            for (std::size_t r = next; r < m_scanned + readings; r += m_stride)
                m_index.push_back(Entry{offset, std::uint32_t(r - m_scanned)});
            m_scanned += readings;
            m_sequence = sequence + 1;
            at += size;
        }
        m_scanAt += std::int64_t(at);
        out.flush();
        m_indexed.store(m_scanned, std::memory_order_release);
        // A buffer that ended inside a block is read again from that block; a short read is the end.
        if (got < buffer.size() || at == 0)
            return m_scanned;
    }
}

// `skip` counts from the entry's reading; adding entry.skip makes it count from the start of the
// entry's block.
void RecordingJournalReader::_walk(Entry entry, std::size_t skip, std::size_t count, const Visit &visit,
                                   std::size_t batch) {
    std::vector<char> buffer;
    Batch out(visit, batch);
    std::int64_t offset = entry.offset;
    skip += entry.skip;
    while (count > 0) {
        // Only about what is asked for: a chunk read back is a fraction of the buffer.
        const std::size_t want =
            std::clamp<std::size_t>((skip + count) * File::RECORD_SIZE + 4096, LARGEST_BLOCK, BUFFER_BYTES);
        // At least a whole block is read, or a large one could never be stepped over.
        buffer.resize(want);
        const std::size_t got = _readBytes(offset, buffer.data(), buffer.size());
        std::size_t at = 0;
        while (count > 0 && at + File::BLOCK_HEADER_SIZE <= got) {
            const char *head = buffer.data() + at;
            const auto kind = get<std::uint32_t>(head);
            const auto n = get<std::uint32_t>(head + 8);
            const std::size_t size = File::BLOCK_HEADER_SIZE + std::size_t(n) * File::RECORD_SIZE;
            if (n > File::MAX_BLOCK_RECORDS || at + size > got)
                break;
            if (kind == File::READINGS_BLOCK) {
                for (std::size_t k = std::min<std::size_t>(skip, n); k < n && count > 0; ++k, --count)
                    out.add(head + File::BLOCK_HEADER_SIZE + k * File::RECORD_SIZE);
                // A skip of 750 over two blocks of 600 passes the first whole, leaves 150 and
                // starts at record 150 of the second.
                skip -= std::min<std::size_t>(skip, n);
            }
            at += size;
        }
        // No whole block at this offset means no progress is possible, as when the file was cut
        // after indexing; without the throw the loop would not end.
        if (count > 0 && at == 0)
            throw OSError(QStringLiteral("%1 ends before the readings asked for").arg(m_path));
        offset += std::int64_t(at);
    }
    out.flush();
}

void RecordingJournalReader::read(std::size_t first, std::size_t count, double *elapsed, double *temperature,
                                  std::int32_t *status) {
    if (count == 0)
        return;
    Entry entry;
    {
        std::lock_guard lock(m_mutex);
        if (first + count > m_scanned)
            throw OSError(
                QStringLiteral("%1 holds no readings %2 to %3").arg(m_path).arg(first).arg(first + count));
        // Entry i stands for reading i * m_stride. It is copied under the lock because a growing
        // index may move its entries.
        entry = m_index[first / m_stride];
    }
    std::size_t done = 0;
    // A batch of `count` delivers everything in one call at the end, so the caller's arrays stay
    // untouched if the walk throws.
    _walk(
        entry, first % m_stride, count,
        [&](const double *e, const double *t, const std::int32_t *s, std::size_t n) {
            std::copy(e, e + n, elapsed + done);
            std::copy(t, t + n, temperature + done);
            std::copy(s, s + n, status + done);
            done += n;
        },
        count);
}

void RecordingJournalReader::visit(const Visit &visit, std::size_t batch) {
    std::size_t count;
    Entry first;
    {
        std::lock_guard lock(m_mutex);
        count = m_scanned;
        if (count == 0)
            return;
        // Reading 0 is a multiple of any stride, so an entry exists once anything is scanned.
        // Readings indexed after this point are not visited.
        first = m_index.front();
    }
    _walk(first, 0, count, visit, batch);
}
