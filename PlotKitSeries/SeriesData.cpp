/*
 * Stores points in fixed chunks and answers range, search and paging requests on them. Appending
 * writes to the newest chunk and updates one summary block per pyramid level, and range queries
 * read those blocks in place of most points. With a source set, old full chunks are dropped and
 * leave null slots in m_chunks, which reads bridge with estimates from the summary. ensureResident
 * asks for a range's null slots, chunkLoaded or chunkFailed takes the answer, and _settle then
 * calls the waiters. m_dropped must equal the number of null slots, so a step that empties or
 * refills one adjusts it.
 */
#include "PlotKitSeries/SeriesData.h"

#include <algorithm>
#include <limits>

#include "PlotKitSeries/ChunkSource.h"

namespace PlotKit {

namespace {
// {INF, -INF} is the empty range: min > max makes isEmpty() true, and merging it into another
// range changes nothing.
constexpr double INF = std::numeric_limits<double>::infinity();

inline void widen(SeriesData::MinMax &mm, double v) {
    // Comparisons with NaN are false, so NaN never enters a range.
    if (v < mm.min)
        mm.min = v;
    // Not an else branch: the first value put into an empty range has to set both ends.
    if (v > mm.max)
        mm.max = v;
}
inline void widen(SeriesData::MinMax &mm, const SeriesData::MinMax &other) {
    mm.min = std::min(mm.min, other.min);
    mm.max = std::max(mm.max, other.max);
}
}  // namespace

// Relies on indexes arriving in order without gaps, so a block is either the last entry or exactly
// one past it. Index 64 opens block 1 at level 0 (64 >> 6) but widens block 0 at level 1 (64 >>
// 12).
void SeriesData::_updatePyramid(Pyramid &pyramid, std::size_t index, double value) {
    for (int level = 0; level < LEVELS; ++level) {
        const std::size_t block = index >> (FANOUT_BITS * (level + 1));
        auto &entries = pyramid[level];
        if (block == entries.size()) {
            // Pushed even when value is NaN; the entry then stays empty but keeps later block
            // numbers aligned with their indexes.
            MinMax mm{INF, -INF};
            widen(mm, value);
            entries.push_back(mm);
        } else {
            widen(entries[block], value);
        }
    }
}

// m_size grows last, so until then i is both the new point's index and the count of points already
// stored.
void SeriesData::append(double xv, double yv) {
    const std::size_t i = m_size;
    // True only when i is the first index of a chunk not yet allocated, such as 8192 with one
    // chunk present.
    if ((i >> CHUNK_BITS) == m_chunks.size()) {
        if (!m_spare.empty()) {
            m_chunks.push_back(std::move(m_spare.back()));
            m_spare.pop_back();
        } else {
            m_chunks.emplace_back(new Chunk);  // default-initialised: pages are touched only when written
        }
        if (m_source)
            dropOldChunks();
    }
    Chunk &chunk = *m_chunks[i >> CHUNK_BITS];
    chunk.x[i & (CHUNK_SIZE - 1)] = xv;
    chunk.y[i & (CHUNK_SIZE - 1)] = yv;
    // Written as a negated >= so that a NaN on either side also clears the flag. Only clear() sets
    // it again.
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
    m_spare.clear();
    // Paging ends here too: a cleared series keeps all its points in memory until setChunkSource
    // is called again.
    m_source.reset();
    m_dropFrontier = 0;
    m_dropped = 0;
    m_cache.clear();
    // Forgetting the requests makes chunkLoaded turn away answers meant for the old points. The
    // waiters are discarded without being called.
    m_pending.clear();
    m_refused.clear();
    m_waiting.clear();
    ++m_pageGeneration;
    // Swapping with an empty vector releases the memory, which vector::clear() would keep as
    // capacity.
    for (auto &level : m_xPyramid)
        std::vector<MinMax>().swap(level);
    for (auto &level : m_yPyramid)
        std::vector<MinMax>().swap(level);
    m_size = 0;
    m_sorted = true;
}

// Reserves chunk pointers and summary entries only; the chunks themselves are still allocated as
// points arrive. For 10000 points that is 2 pointers and, at level 0, 157 entries, the last for
// the partial block.
void SeriesData::reserve(std::size_t count) {
    m_chunks.reserve((count + CHUNK_SIZE - 1) >> CHUNK_BITS);
    for (int level = 0; level < LEVELS; ++level) {
        const std::size_t blocks = (count >> (FANOUT_BITS * (level + 1))) + 1;
        m_xPyramid[level].reserve(blocks);
        m_yPyramid[level].reserve(blocks);
    }
}

// Climbs the pyramid while whole blocks fit. For [10, 200), points 10 to 63 and 192 to 199 are
// read singly, and level 0 entries 1 and 2 cover the 128 points between them.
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
        // The start rounds up and the end rounds down, so a block that sticks out of the range, or
        // is still filling, is not used whole.
        const std::size_t upLo = (lo + FANOUT - 1) >> FANOUT_BITS;
        const std::size_t upHi = hi >> FANOUT_BITS;
        auto readRange = [&](std::size_t a, std::size_t b) {
            if (level < 0) {
                // A dropped chunk's ragged end widens to its whole summary block.
                for (std::size_t i = a; i < b;) {
                    const Chunk *chunk = m_chunks[i >> CHUNK_BITS].get();
                    if (!chunk) {
                        widen(result, pyramid[0][i >> FANOUT_BITS]);
                        i = ((i >> FANOUT_BITS) + 1) << FANOUT_BITS;
                        continue;
                    }
                    // Stops at the chunk's end, because the next chunk is a separate allocation
                    // and may be dropped.
                    const std::size_t stop = std::min(b, ((i >> CHUNK_BITS) + 1) << CHUNK_BITS);
                    const double *values = forX ? chunk->x : chunk->y;
                    for (; i < stop; ++i)
                        widen(result, values[i & (CHUNK_SIZE - 1)]);
                }
            } else {
                const auto &entries = pyramid[level];
                for (std::size_t i = a; i < b; ++i)
                    widen(result, entries[i]);
            }
        };
        // No whole block fits one level up, or there is no level above, so what remains is read
        // here.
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
        if (begin >= end)
            return {INF, -INF};
        return {x(begin), x(end - 1)};
    }
    return _query(m_xPyramid, true, begin, end);
}

SeriesData::MinMax SeriesData::yRange(std::size_t begin, std::size_t end) const {
    return _query(m_yPyramid, false, begin, end);
}

// Indexes before first hold x < value, and those from first + count on hold x >= value. For x = 1,
// 2, 2, 5 and value 2 this returns 1, and upperBound returns 3. Points in dropped chunks are
// compared by their estimates, so a result there is approximate.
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
        // Equal values move the search right, the one difference from lowerBound.
        if (!(value < x(mid))) {
            first = mid + 1;
            count -= step + 1;
        } else {
            count = step;
        }
    }
    return first;
}

// Shorter than asked when end passes the last point, and empty when begin does. Dropped chunks
// yield estimates, which is what visitChunks hands out for them.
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

// Null slots still cost a pointer but no chunk, while spares are counted although they hold no
// points of the series.
std::size_t SeriesData::memoryBytes() const {
    std::size_t bytes =
        m_chunks.capacity() * sizeof(void *) + (m_chunks.size() - m_dropped + m_spare.size()) * sizeof(Chunk);
    for (int level = 0; level < LEVELS; ++level)
        bytes += (m_xPyramid[level].capacity() + m_yPyramid[level].capacity()) * sizeof(MinMax);
    return bytes;
}

// ---- paging ----

double SeriesData::_estimateX(std::size_t i) const {
    // Holds even if x became unsorted later: chunks are dropped only while the series is sorted,
    // so their points are in order. Dividing by 63 puts offset 0 at the block's min and offset 63
    // at its max.
    const MinMax &block = m_xPyramid[0][i >> FANOUT_BITS];
    if (block.isEmpty())
        return std::numeric_limits<double>::quiet_NaN();
    // Sorted x: the block's extremes are its first and last points.
    return block.min + (block.max - block.min) * double(i & (FANOUT - 1)) / double(FANOUT - 1);
}

double SeriesData::_estimateY(std::size_t i) const {
    const MinMax &block = m_yPyramid[0][i >> FANOUT_BITS];
    if (block.isEmpty())
        return std::numeric_limits<double>::quiet_NaN();
    return block.min + (block.max - block.min) / 2.0;
}

void SeriesData::setChunkSource(std::shared_ptr<ChunkSource> source, std::size_t resident,
                                std::size_t cached) {
    m_source = std::move(source);
    // At least one resident chunk keeps the chunk being appended to from being dropped; at least
    // one cached chunk lets a chunk just read back survive _evictCached.
    m_resident = std::max<std::size_t>(resident, 1);
    m_cached = std::max<std::size_t>(cached, 1);
    _evictCached();
    dropOldChunks();
}

void SeriesData::dropOldChunks() {
    if (!m_source || !m_sorted)
        return;
    // The series may hold fewer points than the source reports, so the smaller count decides.
    const std::size_t available = std::min(m_source->available(), m_size);
    // Goes strictly oldest first and stops at the first chunk that must stay. With 40 chunks and
    // 32 resident, chunks 0 to 7 go if 65536 points are available; with 20000 available, only 0
    // and 1 do.
    while (m_dropFrontier + m_resident < m_chunks.size() && (m_dropFrontier + 1) * CHUNK_SIZE <= available) {
        std::unique_ptr<Chunk> &chunk = m_chunks[m_dropFrontier];
        if (chunk) {
            // Kept for the next chunk rather than handed back and asked for again.
            if (m_spare.empty())
                m_spare.push_back(std::move(chunk));
            else
                chunk.reset();
            ++m_dropped;
        }
        ++m_dropFrontier;
    }
}

// Chunks below m_dropFrontier are not visited by dropOldChunks again, so those read back leave
// memory here, from the front of m_cache.
void SeriesData::_evictCached() {
    while (m_cache.size() > m_cached) {
        const std::size_t k = m_cache.front();
        m_cache.pop_front();
        if (m_spare.size() < 2)
            m_spare.push_back(std::move(m_chunks[k]));
        else
            m_chunks[k].reset();
        ++m_dropped;
    }
}

bool SeriesData::isChunkPending(std::size_t chunk) const {
    return std::find(m_pending.begin(), m_pending.end(), chunk) != m_pending.end();
}

bool SeriesData::ensureResident(std::size_t begin, std::size_t end, std::function<void()> arrived) {
    end = std::min(end, m_size);
    // With nothing dropped this returns before any search, so a series without paging pays almost
    // nothing.
    if (m_dropped == 0 || begin >= end)
        return true;
    const std::size_t first = begin >> CHUNK_BITS, last = (end - 1) >> CHUNK_BITS;
    // Chunks of the range that were read back are the ones to keep longest.
    for (std::size_t k = first; k <= last && k < m_dropFrontier; ++k) {
        if (!m_chunks[k])
            continue;
        const auto at = std::find(m_cache.begin(), m_cache.end(), k);
        if (at != m_cache.end()) {
            m_cache.erase(at);
            m_cache.push_back(k);
        }
    }
    std::vector<std::size_t> missing;
    for (std::size_t k = first; k <= last; ++k) {
        if (!m_chunks[k])
            missing.push_back(k);
    }
    if (missing.empty())
        return true;
    // Loading more chunks than the cache holds would evict part of the same range. The default 128
    // chunks cover 1048576 points. No waiter is kept in this case.
    if (last - first + 1 > m_cached || !m_source)
        return false;
    std::vector<std::size_t> ask;
    bool awaited = false;
    for (std::size_t k : missing) {
        // A refused or failed chunk is not coming back, so it neither triggers a request nor
        // counts as something to wait for.
        if (std::find(m_refused.begin(), m_refused.end(), k) != m_refused.end())
            continue;
        awaited = true;
        if (!isChunkPending(k))
            ask.push_back(k);
    }
    // Bounded: a source that never answers must not make every repaint add a waiter.
    if (awaited && arrived && m_waiting.size() < 16)
        m_waiting.push_back(std::move(arrived));
    for (std::size_t k : ask) {
        // Marked pending before the request, since chunkLoaded and chunkFailed ignore chunks that
        // are not in this list.
        m_pending.push_back(k);
        m_source->request(k);
    }
    return false;
}

bool SeriesData::chunkLoaded(std::size_t chunk, const double *xs, const double *ys, std::size_t count) {
    const auto at = std::find(m_pending.begin(), m_pending.end(), chunk);
    if (at == m_pending.end())
        return false;  // asked for before a clear
    m_pending.erase(at);
    // Checked before the loop reads the arrays, which must hold a full chunk of points.
    bool matches = chunk < m_chunks.size() && !m_chunks[chunk] && count == CHUNK_SIZE;
    // The points must be the ones the summary was built from.
    for (std::size_t b = 0; matches && b < CHUNK_SIZE / FANOUT; ++b) {
        MinMax mx{INF, -INF}, my{INF, -INF};
        for (std::size_t k = b * FANOUT; k < (b + 1) * FANOUT; ++k) {
            widen(mx, xs[k]);
            widen(my, ys[k]);
        }
        // Each chunk owns 128 consecutive level 0 blocks; block 5 of chunk 3 is entry 3 * 128 + 5
        // = 389.
        const std::size_t block = (chunk << (CHUNK_BITS - FANOUT_BITS)) + b;
        const MinMax &sx = m_xPyramid[0][block], &sy = m_yPyramid[0][block];
        // An empty block is {inf, -inf} on both sides, so equality covers NaN-only blocks too.
        matches = mx.min == sx.min && mx.max == sx.max && my.min == sy.min && my.max == sy.max;
    }
    if (matches) {
        std::unique_ptr<Chunk> stored;
        if (!m_spare.empty()) {
            stored = std::move(m_spare.back());
            m_spare.pop_back();
        } else {
            stored.reset(new Chunk);
        }
        std::copy(xs, xs + CHUNK_SIZE, stored->x);
        std::copy(ys, ys + CHUNK_SIZE, stored->y);
        m_chunks[chunk] = std::move(stored);
        --m_dropped;
        // Added at the back before evicting, so the newest arrival is the last to go.
        m_cache.push_back(chunk);
        ++m_pageGeneration;
        _evictCached();
    } else {
        // Its points stay estimates, and clear() is what empties this list.
        m_refused.push_back(chunk);
    }
    _settle();
    return matches;
}

void SeriesData::chunkFailed(std::size_t chunk) {
    const auto at = std::find(m_pending.begin(), m_pending.end(), chunk);
    if (at == m_pending.end())
        return;
    m_pending.erase(at);
    m_refused.push_back(chunk);
    _settle();
}

// Waits for every pending chunk, not just those of one caller's range. If chunks 4 and 5 are
// pending, the arrival of 4 calls nobody and that of 5 calls all waiters once.
void SeriesData::_settle() {
    if (!m_pending.empty())
        return;
    std::vector<std::function<void()>> waiting;
    // The list is moved out first because a callback may call ensureResident, which can add to
    // m_waiting during the loop.
    waiting.swap(m_waiting);
    for (const auto &call : waiting)
        call();
}

}  // namespace PlotKit
