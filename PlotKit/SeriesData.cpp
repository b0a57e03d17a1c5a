/*
 * Stores points in append order and answers range questions about them. Each append writes into
 * the current chunk, updates the sorted flag and folds the point into one block at every level of
 * two min/max pyramids, one for x and one for y. Range queries combine whole pyramid blocks with
 * the loose points at both ends, while x takes a shortcut as long as the flag holds. The binary
 * searches ignore the flag, so callers must make sure that x is sorted.
 */
#include "PlotKit/SeriesData.h"

#include <algorithm>
#include <limits>

namespace PlotKit {

namespace {
constexpr double INF = std::numeric_limits<double>::infinity();

inline void widen(SeriesData::MinMax &mm, double v) {
    // Comparisons with NaN are false, so NaN never enters a range.
    if (v < mm.min)
        mm.min = v;
    if (v > mm.max)
        mm.max = v;
}
// An empty entry, {INF, -INF}, leaves the range as it was, so blocks holding nothing but NaN need
// no special case.
inline void widen(SeriesData::MinMax &mm, const SeriesData::MinMax &other) {
    mm.min = std::min(mm.min, other.min);
    mm.max = std::max(mm.max, other.max);
}
}  // namespace

// Indices must arrive one by one from 0, because a block number equal to the entry count is what
// marks a new block. Index 4160 opens block 65 at level 0 (4160 >> 6) but only widens block 1 at
// level 1 (4160 >> 12).
void SeriesData::_updatePyramid(Pyramid &pyramid, std::size_t index, double value) {
    for (int level = 0; level < LEVELS; ++level) {
        const std::size_t block = index >> (FANOUT_BITS * (level + 1));
        auto &entries = pyramid[level];
        if (block == entries.size()) {
            // The entry is pushed even when the value is NaN, which keeps each entry's position
            // equal to its block number.
            MinMax mm{INF, -INF};
            widen(mm, value);
            entries.push_back(mm);
        } else {
            widen(entries[block], value);
        }
    }
}

void SeriesData::append(double xv, double yv) {
    const std::size_t i = m_size;
    if ((i >> CHUNK_BITS) == m_chunks.size())
        m_chunks.emplace_back(new Chunk);  // default-initialised: pages are touched only when written
    Chunk &chunk = *m_chunks[i >> CHUNK_BITS];
    chunk.x[i & (CHUNK_SIZE - 1)] = xv;
    chunk.y[i & (CHUNK_SIZE - 1)] = yv;
    // Equal neighbours keep the flag. The negated comparison also clears it when either x is NaN,
    // and later points never set it again.
    if (i > 0 && m_sorted && !(xv >= x(i - 1)))
        m_sorted = false;
    _updatePyramid(m_xPyramid, i, xv);
    _updatePyramid(m_yPyramid, i, yv);
    ++m_size;
}

void SeriesData::append(const double *xs, const double *ys, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k)
        append(xs[k], ys[k]);
}

void SeriesData::clear() {
    m_chunks.clear();
    // Swapping with a temporary releases the capacity, which vector::clear() would keep.
    for (auto &level : m_xPyramid)
        std::vector<MinMax>().swap(level);
    for (auto &level : m_yPyramid)
        std::vector<MinMax>().swap(level);
    m_size = 0;
    m_sorted = true;
}

void SeriesData::reserve(std::size_t count) {
    // Rounds up, so 8193 points need two slots. Only the pointer table grows here; append still
    // allocates the chunks.
    m_chunks.reserve((count + CHUNK_SIZE - 1) >> CHUNK_BITS);
    for (int level = 0; level < LEVELS; ++level) {
        const std::size_t blocks = (count >> (FANOUT_BITS * (level + 1))) + 1;
        m_xPyramid[level].reserve(blocks);
        m_yPyramid[level].reserve(blocks);
    }
}

// For [10, 300) the first pass reads points 10 to 63 and 256 to 299, leaving blocks 1 to 3. These
// hold no whole group of 64, so the next pass reads them directly and stops.
SeriesData::MinMax SeriesData::_query(const Pyramid &pyramid, bool forX, std::size_t begin,
                                      std::size_t end) const {
    MinMax result{INF, -INF};
    end = std::min(end, m_size);
    if (begin >= end)
        return result;
    // Level -1 is the points themselves; each level up covers FANOUT entries of the one below. Only
    // blocks lying wholly inside the range are used; the ragged ends are read one level lower.
    std::size_t lo = begin;
    std::size_t hi = end;
    for (int level = -1; level < LEVELS; ++level) {
        // The start rounds up and the end rounds down, so a block still being filled is never
        // taken for a whole one.
        const std::size_t upLo = (lo + FANOUT - 1) >> FANOUT_BITS;
        const std::size_t upHi = hi >> FANOUT_BITS;
        auto readRange = [&](std::size_t a, std::size_t b) {
            if (level < 0) {
                for (std::size_t i = a; i < b; ++i)
                    widen(result, _value(forX, i));
            } else {
                const auto &entries = pyramid[level];
                for (std::size_t i = a; i < b; ++i)
                    widen(result, entries[i]);
            }
        };
        if (level == LEVELS - 1 || upLo >= upHi) {
            readRange(lo, hi);
            break;
        }
        readRange(lo, upLo << FANOUT_BITS);
        readRange(upHi << FANOUT_BITS, hi);
        lo = upLo;
        hi = upHi;
    }
    return result;
}

SeriesData::MinMax SeriesData::xRange(std::size_t begin, std::size_t end) const {
    if (m_sorted) {
        // Sorted x: the ends are the extremes (NaN-free by construction of the sorted flag).
        end = std::min(end, m_size);
        // Must come before the reads, since end - 1 would wrap around at end 0.
        if (begin >= end)
            return {INF, -INF};
        return {x(begin), x(end - 1)};
    }
    return _query(m_xPyramid, true, begin, end);
}

SeriesData::MinMax SeriesData::yRange(std::size_t begin, std::size_t end) const {
    return _query(m_yPyramid, false, begin, end);
}

// Everything before first is below value, and the answer stays within [first, first + count]. For
// x = 1, 2, 2, 3 and value 2 this gives index 1, upperBound 3.
std::size_t SeriesData::lowerBound(double value, std::size_t begin, std::size_t end) const {
    end = std::min(end, m_size);
    std::size_t count = end > begin ? end - begin : 0;
    std::size_t first = begin;
    while (count > 0) {
        const std::size_t step = count / 2;
        const std::size_t mid = first + step;
        if (x(mid) < value) {
            first = mid + 1;
            count -= step + 1;
        } else {
            count = step;
        }
    }
    return first;
}

std::size_t SeriesData::upperBound(double value, std::size_t begin, std::size_t end) const {
    end = std::min(end, m_size);
    std::size_t count = end > begin ? end - begin : 0;
    std::size_t first = begin;
    while (count > 0) {
        const std::size_t step = count / 2;
        const std::size_t mid = first + step;
        if (!(value < x(mid))) {
            first = mid + 1;
            count -= step + 1;
        } else {
            count = step;
        }
    }
    return first;
}

std::vector<double> SeriesData::xValues(std::size_t begin, std::size_t end) const {
    std::vector<double> out;
    end = std::min(end, m_size);
    if (begin < end) {
        out.reserve(end - begin);
        for (std::size_t i = begin; i < end; ++i)
            out.push_back(x(i));
    }
    return out;
}

std::vector<double> SeriesData::yValues(std::size_t begin, std::size_t end) const {
    std::vector<double> out;
    end = std::min(end, m_size);
    if (begin < end) {
        out.reserve(end - begin);
        for (std::size_t i = begin; i < end; ++i)
            out.push_back(y(i));
    }
    return out;
}

std::size_t SeriesData::memoryBytes() const {
    // A chunk counts in full from its first point.
    std::size_t bytes = m_chunks.capacity() * sizeof(void *) + m_chunks.size() * sizeof(Chunk);
    for (int level = 0; level < LEVELS; ++level)
        bytes += (m_xPyramid[level].capacity() + m_yPyramid[level].capacity()) * sizeof(MinMax);
    return bytes;
}

}  // namespace PlotKit
