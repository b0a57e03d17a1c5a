#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace PlotKit {

// An append-only series of (x, y) points, stored in fixed chunks so that growth never copies what is
// held, with a min/max pyramid over both coordinates so that the extremes of any index range are found
// without scanning it. Several curves may show slices of one series (shared through std::shared_ptr).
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
    // grow during the visit.
    template <typename Visit>
    void visitChunks(Visit &&visit) const {
        std::size_t left = m_size;
        for (const auto &chunk : m_chunks) {
            if (left == 0)
                break;
            const std::size_t count = left < CHUNK_SIZE ? left : CHUNK_SIZE;
            visit(static_cast<const double *>(chunk->x), static_cast<const double *>(chunk->y), count);
            left -= count;
        }
    }
    double x(std::size_t i) const { return m_chunks[i >> CHUNK_BITS]->x[i & (CHUNK_SIZE - 1)]; }
    double y(std::size_t i) const { return m_chunks[i >> CHUNK_BITS]->y[i & (CHUNK_SIZE - 1)]; }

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
    MinMax _query(const Pyramid &pyramid, bool forX, std::size_t begin, std::size_t end) const;
    double _value(bool forX, std::size_t i) const { return forX ? x(i) : y(i); }

    std::vector<std::unique_ptr<Chunk>> m_chunks;
    Pyramid m_xPyramid;
    Pyramid m_yPyramid;
    std::size_t m_size = 0;
    bool m_sorted = true;
};

}  // namespace PlotKit
