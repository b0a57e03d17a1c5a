#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace PlotKit {

class ChunkSource;

// An append-only series of (x, y) points, stored in fixed chunks so that growth never copies what is
// held, with a min/max pyramid over both coordinates so that the extremes of any index range are found
// without scanning it. Several curves may show slices of one series (shared through std::shared_ptr).
//
// With a chunk source the series keeps in memory only its summary, the most recent chunks and a few
// chunks read back; a point of a dropped chunk reads as an estimate from its 64-point summary block
// (x interpolated across the block, y its middle) until the chunk is back.
class SeriesData {
  public:
    struct MinMax {
        double min;
        double max;
        bool isEmpty() const { return min > max; }
    };

    static constexpr int CHUNK_BITS = 13;
    static constexpr std::size_t CHUNK_SIZE = std::size_t(1) << CHUNK_BITS;
    static constexpr int FANOUT_BITS = 6;
    static constexpr std::size_t FANOUT = std::size_t(1) << FANOUT_BITS;
    static constexpr int LEVELS = 5;
    static constexpr std::size_t RESIDENT_CHUNKS = 32;
    static constexpr std::size_t CACHED_CHUNKS = 128;

    SeriesData() = default;
    SeriesData(const SeriesData &) = delete;
    SeriesData &operator=(const SeriesData &) = delete;

    void append(double x, double y);
    void append(const double *xs, const double *ys, std::size_t count);
    void clear();
    void reserve(std::size_t count);

    std::size_t size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    std::size_t pointCount() const { return m_size; }
    bool hasData() const { return m_size != 0; }

    // Calls visit(xs, ys, count) for each chunk in order, handing out the stored arrays themselves, so a
    // recording of tens of millions of points can be written out without a copy. The series must not
    // grow during the visit. A dropped chunk is handed out as its estimates (see hasDroppedChunks).
    template <typename Visit>
    void visitChunks(Visit &&visit) const {
        std::size_t left = m_size;
        std::vector<double> xs, ys;
        for (std::size_t k = 0; k < m_chunks.size() && left > 0; ++k) {
            const std::size_t count = left < CHUNK_SIZE ? left : CHUNK_SIZE;
            if (const Chunk *chunk = m_chunks[k].get()) {
                visit(static_cast<const double *>(chunk->x), static_cast<const double *>(chunk->y), count);
            } else {
                xs = xValues(k * CHUNK_SIZE, k * CHUNK_SIZE + count);
                ys = yValues(k * CHUNK_SIZE, k * CHUNK_SIZE + count);
                visit(static_cast<const double *>(xs.data()), static_cast<const double *>(ys.data()), count);
            }
            left -= count;
        }
    }
    double x(std::size_t i) const {
        const Chunk *chunk = m_chunks[i >> CHUNK_BITS].get();
        if (chunk) [[likely]]
            return chunk->x[i & (CHUNK_SIZE - 1)];
        return _estimateX(i);
    }
    double y(std::size_t i) const {
        const Chunk *chunk = m_chunks[i >> CHUNK_BITS].get();
        if (chunk) [[likely]]
            return chunk->y[i & (CHUNK_SIZE - 1)];
        return _estimateY(i);
    }

    // Paging. Without a source every point stays in memory. With one, full chunks older than the
    // `resident` most recent are dropped once the source can give them back (only while x is
    // sorted), and at most `cached` chunks read back are kept, least recently used going first.
    void setChunkSource(std::shared_ptr<ChunkSource> source, std::size_t resident = RESIDENT_CHUNKS,
                        std::size_t cached = CACHED_CHUNKS);
    const std::shared_ptr<ChunkSource> &chunkSource() const { return m_source; }
    std::size_t chunkCount() const { return m_chunks.size(); }
    bool isChunkResident(std::size_t chunk) const { return chunk < m_chunks.size() && m_chunks[chunk]; }
    bool hasDroppedChunks() const { return m_dropped != 0; }
    std::size_t droppedChunks() const { return m_dropped; }
    // Drops what the source can now give back; appending does it at every chunk boundary.
    void dropOldChunks();
    // Whether every point of [begin, end) is in memory. If not, and the range spans no more chunks
    // than the cache holds, asks the source for the missing ones and calls `arrived` once none is
    // awaited any more; a wider range is left to the summary. Chunks of the range in the cache are
    // marked as recently used.
    bool ensureResident(std::size_t begin, std::size_t end, std::function<void()> arrived = {});
    // For the source: the points of a chunk it was asked for. Points that do not match the
    // summary are refused (false), and the chunk is not asked for again.
    bool chunkLoaded(std::size_t chunk, const double *xs, const double *ys, std::size_t count);
    void chunkFailed(std::size_t chunk);
    bool isChunkPending(std::size_t chunk) const;
    // Changes whenever a chunk comes back, so that pictures drawn from the summary are redrawn.
    std::uint64_t pageGeneration() const { return m_pageGeneration; }

    // True while every x is at least the one before it (time series); clipping by binary search and
    // per-column reduction rely on it.
    bool xSorted() const { return m_sorted; }

    // Extremes over the index range [begin, end); empty (min > max) for an empty range or NaN-only data.
    MinMax xRange(std::size_t begin, std::size_t end) const;
    MinMax yRange(std::size_t begin, std::size_t end) const;

    // For sorted x: the first index in [begin, end) whose x is >= value (lowerBound) or > value
    // (upperBound); end when there is none.
    std::size_t lowerBound(double value, std::size_t begin, std::size_t end) const;
    std::size_t upperBound(double value, std::size_t begin, std::size_t end) const;

    std::vector<double> xValues(std::size_t begin, std::size_t end) const;
    std::vector<double> yValues(std::size_t begin, std::size_t end) const;

    // Bytes held for points and pyramid (capacity, not just use).
    std::size_t memoryBytes() const;

  private:
    struct Chunk {
        double x[CHUNK_SIZE];
        double y[CHUNK_SIZE];
    };
    using Pyramid = std::array<std::vector<MinMax>, LEVELS>;

    static void _updatePyramid(Pyramid &pyramid, std::size_t index, double value);
    double _estimateX(std::size_t i) const;
    double _estimateY(std::size_t i) const;
    void _evictCached();
    void _settle();
    MinMax _query(const Pyramid &pyramid, bool forX, std::size_t begin, std::size_t end) const;
    double _value(bool forX, std::size_t i) const { return forX ? x(i) : y(i); }

    std::vector<std::unique_ptr<Chunk>> m_chunks;
    Pyramid m_xPyramid;
    Pyramid m_yPyramid;
    std::size_t m_size = 0;
    bool m_sorted = true;

    std::shared_ptr<ChunkSource> m_source;
    std::size_t m_resident = RESIDENT_CHUNKS;
    std::size_t m_cached = CACHED_CHUNKS;
    std::size_t m_dropFrontier = 0;   // chunks below it were dropped or read back
    std::size_t m_dropped = 0;        // chunks not in memory now
    std::deque<std::size_t> m_cache;  // chunks read back, least recently used first
    std::vector<std::size_t> m_pending;
    std::vector<std::size_t> m_refused;
    std::vector<std::function<void()>> m_waiting;
    std::vector<std::unique_ptr<Chunk>> m_spare;
    std::uint64_t m_pageGeneration = 0;
};

}  // namespace PlotKit
