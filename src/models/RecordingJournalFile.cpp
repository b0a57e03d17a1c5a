#include "models/RecordingJournalFile.h"

#include "Foundation/ErrorKinds.h"

#include <QDateTime>
#include <QFile>

#include <sys/mman.h>
#include <zlib.h>

#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>

static_assert(std::endian::native == std::endian::little, "the journal is written in the host's byte order");
static_assert(sizeof(double) == 8);

namespace {

constexpr std::size_t FIXED_HEADER = 8 + 4 + 4 + 8 + 8 + 2;

template <typename T>
void put(QByteArray &out, T value) {
    out.append(reinterpret_cast<const char *>(&value), sizeof(T));
}

template <typename T>
T get(const uchar *at) {
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

void appendBlockHeader(QByteArray &out, std::uint32_t kind, std::uint32_t sequence, std::uint32_t count,
                       const char *payload, std::size_t payloadSize) {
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
constexpr std::size_t HUGE_PAGE = std::size_t(2) << 20;
}

void *RecordingJournalFile::allocateColumn(std::size_t bytes) {
    if (bytes < HUGE_PAGE)
        return ::operator new(bytes);
    const std::size_t rounded = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    void *at = std::aligned_alloc(HUGE_PAGE, rounded);
    if (!at)
        throw std::bad_alloc();
    ::madvise(at, rounded, MADV_HUGEPAGE);
    return at;
}

void RecordingJournalFile::freeColumn(void *at, std::size_t bytes) {
    if (bytes < HUGE_PAGE)
        ::operator delete(at);
    else
        std::free(at);
}

std::uint32_t RecordingJournalFile::checksum(const void *data, std::size_t size, std::uint32_t seed) {
    uLong crc = seed;
    const auto *bytes = static_cast<const Bytef *>(data);
    while (size > 0) {
        const uInt chunk = uInt(std::min<std::size_t>(size, 1u << 30));
        crc = crc32(crc, bytes, chunk);
        bytes += chunk;
        size -= chunk;
    }
    return std::uint32_t(crc);
}

QByteArray RecordingJournalFile::encodeHeader(const Header &header) {
    const QByteArray product = header.product_id.toUtf8().left(1024);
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
    put(out, checksum(out.constData(), out.size()));
    return out;
}

void RecordingJournalFile::appendReadingsBlock(QByteArray &out, std::uint32_t sequence,
                                               const Reading *readings, std::size_t count) {
    const qsizetype start = out.size();
    out.resize(start + BLOCK_HEADER_SIZE + count * RECORD_SIZE);
    char *payload = out.data() + start + BLOCK_HEADER_SIZE;
    char *at = payload;
    for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(at, &readings[i].elapsed, 8);
        std::memcpy(at + 8, &readings[i].temperature, 8);
        std::memcpy(at + 16, &readings[i].status, 4);
        at += RECORD_SIZE;
    }
    QByteArray head;
    appendBlockHeader(head, READINGS_BLOCK, sequence, std::uint32_t(count), payload, count * RECORD_SIZE);
    std::memcpy(out.data() + start, head.constData(), BLOCK_HEADER_SIZE);
}

void RecordingJournalFile::appendMark(QByteArray &out, std::uint32_t kind, std::uint32_t sequence) {
    appendBlockHeader(out, kind, sequence, 0, nullptr, 0);
}

RecordingJournalFile::Contents RecordingJournalFile::read(const QString &path, bool withReadings) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw OSError(QStringLiteral("Cannot read journal %1: %2").arg(path, file.errorString()));
    Contents contents;
    contents.file_size = file.size();
    const qint64 size = contents.file_size;
    if (size < qint64(FIXED_HEADER + 4))
        throw ValueError(QStringLiteral("%1 is too short to be a journal").arg(path));
    // Mapped with its pages read in at once: far fewer faults than touching them one by one.
    void *mapped =
        ::mmap(nullptr, std::size_t(size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, file.handle(), 0);
    if (mapped == MAP_FAILED)
        throw OSError(QStringLiteral("Cannot read journal %1: %2")
                          .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    const std::unique_ptr<void, std::function<void(void *)>> unmap(
        mapped, [size](void *at) { ::munmap(at, std::size_t(size)); });
    const auto *data = static_cast<const uchar *>(mapped);

    if (std::memcmp(data, MAGIC, sizeof(MAGIC)) != 0)
        throw ValueError(QStringLiteral("%1 is not a journal").arg(path));
    if (get<std::uint32_t>(data + 8) != VERSION)
        throw ValueError(QStringLiteral("%1 is a journal of an unknown version").arg(path));
    const std::uint32_t headerSize = get<std::uint32_t>(data + 12);
    const std::uint16_t productSize = get<std::uint16_t>(data + 32);
    if (headerSize != FIXED_HEADER + productSize + 4 || headerSize > size ||
        checksum(data, headerSize - 4) != get<std::uint32_t>(data + headerSize - 4))
        throw ValueError(QStringLiteral("%1 has a damaged journal header").arg(path));
    contents.header.start_time = get<double>(data + 16);
    contents.header.serial_no = get<std::int64_t>(data + 24);
    contents.header.product_id =
        QString::fromUtf8(reinterpret_cast<const char *>(data + FIXED_HEADER), productSize);

    // Sized once for the most the file can hold, and cut to what it held.
    if (withReadings) {
        const std::size_t most = std::size_t(size - headerSize) / RECORD_SIZE;
        contents.elapsed.resize(most);
        contents.temperature.resize(most);
        contents.status.resize(most);
    }
    qint64 at = headerSize;
    contents.valid_size = at;
    std::uint32_t sequence = 0;
    std::uint32_t lastKind = 0;
    while (size - at >= qint64(BLOCK_HEADER_SIZE)) {
        const uchar *block = data + at;
        const auto kind = get<std::uint32_t>(block);
        const auto blockSequence = get<std::uint32_t>(block + 4);
        const auto count = get<std::uint32_t>(block + 8);
        const auto crc = get<std::uint32_t>(block + 12);
        if (kind != READINGS_BLOCK && kind != CLOSED_MARK && kind != ASKED_MARK)
            break;
        if (blockSequence != sequence || count > MAX_BLOCK_RECORDS || (kind != READINGS_BLOCK && count != 0))
            break;
        const qint64 payloadSize = qint64(count) * qint64(RECORD_SIZE);
        if (size - at - qint64(BLOCK_HEADER_SIZE) < payloadSize)
            break;
        const uchar *payload = block + BLOCK_HEADER_SIZE;
        if (checksum(payload, std::size_t(payloadSize), checksum(block, 12)) != crc)
            break;
        if (withReadings) {
            double *elapsed = contents.elapsed.data() + contents.count;
            double *temperature = contents.temperature.data() + contents.count;
            std::int32_t *status = contents.status.data() + contents.count;
            for (std::uint32_t i = 0; i < count; ++i) {
                const uchar *record = payload + std::size_t(i) * RECORD_SIZE;
                std::memcpy(elapsed + i, record, 8);
                std::memcpy(temperature + i, record + 8, 8);
                std::memcpy(status + i, record + 16, 4);
            }
        }
        contents.count += count;
        if (kind == READINGS_BLOCK && count > 0)
            contents.asked = false;
        else if (kind == ASKED_MARK)
            contents.asked = true;
        lastKind = kind;
        ++sequence;
        at += qint64(BLOCK_HEADER_SIZE) + payloadSize;
        contents.valid_size = at;
    }
    if (withReadings) {
        contents.elapsed.resize(contents.count);
        contents.temperature.resize(contents.count);
        contents.status.resize(contents.count);
    }
    contents.closed_cleanly = lastKind == CLOSED_MARK;
    contents.next_sequence = sequence;
    return contents;
}

void RecordingJournalFile::addMark(const QString &path, std::uint32_t kind) {
    const Contents contents = read(path, false);
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.resize(contents.valid_size) ||
        !file.seek(contents.valid_size))
        throw OSError(QStringLiteral("Cannot write journal %1: %2").arg(path, file.errorString()));
    QByteArray mark;
    appendMark(mark, kind, contents.next_sequence);
    if (file.write(mark) != mark.size() || !file.flush())
        throw OSError(QStringLiteral("Cannot write journal %1: %2").arg(path, file.errorString()));
}

QString RecordingJournalFile::fileNameFor(double start_time) {
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(start_time * 1000.0));
    return QStringLiteral("journal-") + when.toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss.zzz")) +
           QLatin1String(SUFFIX);
}
