#pragma once

#include "Foundation/ErrorRecord.h"
#include "models/ProgramJournalLog.h"
#include "models/ProgramPlayer.h"
#include "models/RecordingExport.h"
#include "models/RecordingJournal.h"
#include "models/RecordingJournalFile.h"
#include "models/SetpointProgram.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

class JournalChunkSource;
class QThreadPool;
class RecordingJournalReader;
class RecordingJournalStore;

namespace PlotKit {
class SeriesData;
}

// The one recording of a session: every reading since time zero (seconds since the start, °C and
// the driver status it was drawn in), the stretches of one status, where nothing was recorded, which
// readings a save holds, and the journal that keeps it across a crash. The window's plot shows it,
// quorvane-run keeps it without a plot; RecordingFeed feeds both.
//
// A reading joins the stretch of the status known before it (the loop sends a report's temperature
// before its status), and a new stretch begins at the last reading of the one before, so the
// stretches meet without a gap; after a gap a stretch begins on its own.
//
// The readings are held once, in a series the plot draws from. A long recording with a journal
// keeps only a summary of its older readings in memory and reads them back from the journal when
// they are needed. Lives on one thread (the user interface's, or the runner's main thread); the
// journal writer, the paging and the data save work on the pool and report back to that thread.
class Recording : public QObject {
    Q_OBJECT
  public:
    // One reading as it is read back; later columns (setpoint, fan, program position) join it here.
    struct Reading {
        double elapsed = 0.0;
        double temperature = 0.0;
        int status = 0;
    };

    // Readings [begin, end) recorded in one driver status. A joined stretch is drawn from the last
    // reading of the one before; one that is not begins after nothing was recorded, or begins the
    // recording.
    struct Stretch {
        std::size_t begin = 0;
        std::size_t end = 0;
        int status = 0;
        bool joined = false;
    };

    // What reopen() found in the journal.
    struct Reopened {
        RecordingJournalFile::Header header;
        qint64 readings = 0;
        // Readings lost to damaged blocks.
        std::size_t skipped = 0;
        double last_elapsed = 0.0;
        // The program that played last, when the journal recorded one.
        std::optional<RecordingJournalFile::ProgramState> program;
    };

    // A cleared recording of more readings than this is handed back on the pool.
    static constexpr std::size_t RELEASE_ELSEWHERE_READINGS = 1'000'000;

    // `pool` runs the paging, the data saves and the release of a cleared recording; without one,
    // nothing is paged and a save cannot start. The pool must outlive the recording.
    explicit Recording(QThreadPool *pool = nullptr, QObject *parent = nullptr);
    // Cancels a save and closes the journal cleanly; a recording that no save holds stays in the
    // journal folder for File > Recordings.
    ~Recording() override;

    QThreadPool *pool() const { return m_pool; }

    // The clock behind reading times, wall-clock seconds (SteadyWallClock); tests replace it.
    using Clock = std::function<double()>;
    void setClock(Clock clock) { m_clock = std::move(clock); }
    double now() const;

    // ---- time zero ----

    // Wall-clock seconds of time zero; absent until the first reading (which sets it also while
    // recording is paused) or a program's start.
    std::optional<double> startTime() const { return m_start; }
    // A program starts at `start_time`, which becomes time zero: the plot and the program count
    // from the same instant. Said by startTimeChanged.
    void startProgramAt(double start_time);
    // Time zero, which becomes `now` when it is not set yet.
    double startClock(double now);
    // Seconds since time zero now; 0 before it is set.
    double elapsed() const;

    // ---- taking readings ----

    // Paused, readings are dropped, not kept for later. Resumed with nothing recorded, the next
    // reading becomes time zero.
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    // The window closes, or the runner stops: nothing more is recorded or journaled.
    void stop();
    bool isStopped() const { return m_stopped; }

    // A reading taken now.
    void addTemperature(double temperature);
    // A reading taken `elapsed` seconds after time zero, which must be set: for readings that stand
    // for an interval, stamped with its mean time.
    void addReading(double elapsed, double temperature);
    // The driver status of the readings that follow; -1 (no status) changes nothing.
    void setStatus(int status);
    int status() const { return m_status; }
    // No line joins the next reading to the last: nothing was recorded between them.
    void breakLine();
    // Stored readings, appended in bulk as a journal gives them, each with its own status; `gaps`
    // are indices into these spans of readings that nothing leads to. Not journaled again.
    void appendStored(std::span<const double> elapsed, std::span<const double> temperatures,
                      std::span<const std::int32_t> statuses, std::span<const std::size_t> gaps = {});

    // ---- what is recorded ----

    std::size_t size() const;
    // Also while a journal is read in the background, which it will have.
    bool hasData() const { return size() != 0 || m_loading; }
    Reading reading(std::size_t index) const;
    // Copies of the times (s) and temperatures (°C), in order; estimates for readings not in memory.
    std::pair<std::vector<double>, std::vector<double>> data() const;
    std::size_t stretchCount() const { return m_stretches.size(); }
    Stretch stretch(std::size_t index) const;
    // The series the plot draws; replaced (with `reset`) when the recording is cleared or reopened.
    const std::shared_ptr<PlotKit::SeriesData> &series() const { return m_series; }
    // Some readings are now only in the journal.
    bool hasDroppedReadings() const;
    bool isPaging() const { return m_paging != nullptr; }
    // Chunks a paged recording keeps in memory, newest and read back; tests make them small.
    std::size_t paging_resident_chunks;
    std::size_t paging_cached_chunks;

    // Forgets every reading, time zero and the status; the journal is deleted (the user let the
    // recording go), and a long recording is handed back on the pool.
    void clear();

    // ---- the journal ----

    // Journals go to `store`'s folder from the next reading on, written with `options` (a full
    // disk behind them in tests). Without a store nothing is journaled.
    void setJournalStore(RecordingJournalStore *store, RecordingJournal::Options options = {});
    RecordingJournalStore *journalStore() const { return m_store; }
    // Which stage the next journal names.
    void setStage(const QString &product_id, qint64 serial_no);
    const QString &stageProductId() const { return m_stage.product_id; }
    qint64 stageSerialNo() const { return m_stage.serial_no; }
    RecordingJournal *journal() const { return m_journal.get(); }
    // The journal being written; empty before the first reading and once it is closed.
    QString journalPath() const;
    // Why the journal switched itself off; empty while it works.
    const QString &journalFailure() const { return m_journalFailure; }
    // Readings that no save holds; 0 when every one is saved or there is no journal.
    qint64 unsavedReadings() const;
    // Readings the latest save holds.
    qint64 savedReadings() const { return m_saved; }
    // The first `readings` readings are in a data file: the journal says so now, so that a crash
    // after the save offers nothing.
    void markSavedUpTo(qint64 readings);
    // The user closes after a save: readings that came after it go with the recording.
    void acceptSaved();
    // Closes the journal, marked as saved when a save holds every reading; `clean` marks it closed.
    void closeJournal(bool clean = true);
    // The user let the recording go: its journal is deleted (the writer ends on the pool).
    void discardJournal();

    // The playing program and where it stands, so that a recovered recording can resume it.
    void programStarted(const SetpointProgram &program, double position);
    void programProgressed(const ProgramPlayer::Progress &progress);
    void programEnded();
    // A recovered recording's program will not be resumed: it is not offered again.
    void markProgramDropped(double position);

    // Replaces the recording with the one journaled at `path`, which goes on from there (after a gap)
    // with the readings that follow. The recording it replaces keeps its journal for File >
    // Recordings unless it was saved. Throws Error when the journal cannot be read; the recording
    // is then empty.
    Reopened reopen(const QString &path);
    // Replaces the recording as reopen() does, reading the journal on the pool: the recording is
    // empty meanwhile, and what was read lands here in one step, after which `done` is told what
    // was found, or null when it could not be read (the recording then stays empty). Readings that
    // arrive meanwhile are held and follow the recovered ones after a gap. Whatever else changes the
    // recording meanwhile (clearing, saving, closing or marking the journal, a program, stopping,
    // another reopen, the recording's end) first waits for the read and lands it, so nothing is lost
    // or marked wrongly. Without a pool it is read at once.
    using Landed = std::function<void(const Reopened *reopened)>;
    void reopenInBackground(const QString &path, Landed done);
    // Shows the journal at `path` for reading only, as openForReading() does, read as
    // reopenInBackground() reads.
    void openForReadingInBackground(const QString &path, Landed done);
    bool isLoading() const { return m_loading != nullptr; }
    // Waits for a journal being read in the background and lands it.
    void finishLoading();
    // Shows the recording journaled at `path` for reading only: no reading is added to it and it
    // writes no journal; the journal stays as it is. Throws Error as reopen does.
    Reopened openForReading(const QString &path);

    // ---- saving ----

    // The columns of a data file.
    static QStringList exportHeader();
    // Writes every reading so far to a comma (".csv") or tab (".txt") delimited file on the pool;
    // `saved` follows, and a complete save marks the journal. Null when a save is running already,
    // there is nothing recorded, or no pool. The export stays the recording's.
    RecordingExport *save(const QString &path);
    bool isSaving() const { return m_export != nullptr; }
    // Cancels a save and waits for its writer (the old file stays); `saved` follows at once.
    void cancelSave();

  signals:
    // Readings were appended (the stretches may have grown by new ones).
    void readingsAdded();
    // Every reading is gone and the series replaced: cleared, or replaced by a reopened journal.
    void reset();
    // A program's start moved time zero.
    void startTimeChanged();
    // Why the recording is not backed up, or empty once a new journal is written.
    void backupStatusChanged(const QString &reason);
    void saved(RecordingExport::Outcome outcome, const ErrorRecord &failure, const QString &path);

  private:
    void _append(double elapsed, double temperature);
    void _openStretch(std::size_t begin);
    void _replaceSeries();
    void _startJournal(std::unique_ptr<RecordingJournal> journal, bool page);
    RecordingJournal::Options _journalOptions();
    void _onJournalFailure(quint64 generation, const QString &reason);
    void _pageFrom(const QString &path, std::shared_ptr<RecordingJournalReader> reader);
    std::size_t _streamFrom(const QString &path, double start_time);
    RecordingJournalFile::Contents _load(const QString &path);
    void _saveEnded(RecordingExport::Outcome outcome, const ErrorRecord &failure);
    struct Loaded;
    struct Loading;
    void _land();
    void _loadInBackground(const QString &path, Landed done, bool readOnly);
    static std::shared_ptr<Loaded> _readJournal(const QString &path, QThreadPool *pool, std::size_t resident,
                                                std::size_t cached);

    QThreadPool *m_pool;
    Clock m_clock;
    std::optional<double> m_start;
    bool m_enabled = true;
    bool m_stopped = false;
    bool m_breakPending = false;
    int m_status = 0;
    std::shared_ptr<PlotKit::SeriesData> m_series;
    std::shared_ptr<JournalChunkSource> m_paging;
    // One word a stretch, however often the status changes over weeks: its first reading, whether
    // it is joined, and its status.
    std::vector<std::uint64_t> m_stretches;

    RecordingJournalStore *m_store = nullptr;
    RecordingJournal::Options m_journalOptions;
    RecordingJournalFile::Header m_stage;
    std::unique_ptr<RecordingJournal> m_journal;
    ProgramJournalLog m_programLog;
    quint64 m_journalGeneration = 0;
    QString m_journalFailure;
    qint64 m_saved = 0;

    RecordingExport *m_export = nullptr;

    std::unique_ptr<Loading> m_loading;
    quint64 m_loadGeneration = 0;
};
