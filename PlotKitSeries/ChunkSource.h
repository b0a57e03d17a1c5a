#pragma once

#include <cstddef>

namespace PlotKit {

// Where a long series keeps the points it no longer holds in memory. A series with a source drops
// old full chunks once the source can give them back, keeping only their min/max summary, and asks
// for a chunk again when a view needs its points. Both calls come on the series' thread and must
// return at once; the points arrive later, on that thread, through SeriesData::chunkLoaded (or
// chunkFailed).
class ChunkSource {
  public:
    virtual ~ChunkSource() = default;

    // Points [0, available()) of the series can be read back.
    virtual std::size_t available() const = 0;
    // Starts reading chunk `chunk` (points chunk * CHUNK_SIZE onwards, a full chunk) back.
    virtual void request(std::size_t chunk) = 0;
};

}  // namespace PlotKit
