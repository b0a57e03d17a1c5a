#pragma once

#include "PlotKitSeries/ChunkSource.h"

#include <QString>

#include <cstddef>
#include <memory>

class QThreadPool;
class RecordingJournalReader;

namespace PlotKit {
class SeriesData;
}

// Gives a recording back the readings its series let go, from the recording's journal. The
// journal is indexed and read on the pool; what is read reaches the series through queued calls on
// the user-interface thread. A series lets a chunk go only once the journal holds it whole on disk.
class JournalChunkSource : public PlotKit::ChunkSource {
  public:
    // The recording's series reads back from the journal at `path` (its readings in the series' order),
    // through `reader` when one is open already.
    JournalChunkSource(const QString &path, std::weak_ptr<PlotKit::SeriesData> series, QThreadPool *pool,
                       std::shared_ptr<RecordingJournalReader> reader = {});
    ~JournalChunkSource() override;

    std::size_t available() const override;
    void request(std::size_t chunk) override;

    // The journal stopped: nothing more is let go, and what was let go still comes back.
    void freeze();
    bool isFrozen() const;
    // While the returned token lives, nothing more is let go (a save copies the rest from memory).
    // Any thread may let go of the token.
    std::shared_ptr<void> hold();
    // A series built elsewhere is told nothing until it is handed over here, on its own thread.
    void setSeries(std::weak_ptr<PlotKit::SeriesData> series);
    // The journal's reader once it has been opened, for streaming what it holds; null before.
    std::shared_ptr<RecordingJournalReader> reader() const;

  private:
    struct Shared;
    void _schedule() const;

    std::shared_ptr<Shared> m_shared;
    mutable std::size_t m_published = 0;
};
