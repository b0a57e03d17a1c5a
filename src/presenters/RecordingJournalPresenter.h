#pragma once

#include "HalvexDeviceFinder/HalvexDeviceDetails.h"
#include "models/ProgramJournalLog.h"
#include "models/RecordingJournal.h"
#include "models/RecordingJournalStore.h"
#include "views/RecordingsDialog.h"

#include <QDateTime>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

class ControlPresenter;
class QThreadPool;
class QWidget;

class TemperaturePlotView;

// Keeps a journal of the recording on the plot, so that a crash, a kill or a power cut loses at
// most the last seconds of it; at start-up offers to recover a recording that was not saved.
class RecordingJournalPresenter : public QObject {
    Q_OBJECT
  public:
    static constexpr qint64 MAX_AGE_SECONDS = RecordingJournalStore::MAX_AGE_SECONDS;
    static constexpr qint64 MAX_TOTAL_BYTES = RecordingJournalStore::MAX_TOTAL_BYTES;
    // Answers the recovery question without asking ("recover" or "discard"), for runs without a user.
    static constexpr const char *ANSWER_VARIABLE = "QUORVANE_JOURNAL_ANSWER";

    using Candidate = RecordingJournalStore::Candidate;

    // Journals live in `directory`; empty means the local application-data folder's "journal".
    // The journals already there are noted now, before this run writes its own. The scan, and
    // the end of a discarded journal, run on `pool`.
    RecordingJournalPresenter(ControlPresenter *control, QThreadPool *pool, QObject *parent = nullptr,
                              const QString &directory = QString());
    // Closes the current journal cleanly, saying whether the whole recording was saved.
    ~RecordingJournalPresenter() override;

    static QString defaultDirectory() { return RecordingJournalStore::defaultDirectory(); }
    // The room the user gave the journals, in bytes (settings key `journal_limit_bytes`), or 0 when
    // unset: the default then follows the disk's free space at each start. The limit is read at
    // construction; it bounds the folder at the start-up scan and each journal as it is written.
    static qint64 limitSetting();
    static void setLimitSetting(qint64 bytes);

    RecordingJournalStore *store() const { return m_store; }
    const QString &directory() const { return m_store->directory(); }
    // For tests: a full disk or faster timing behind the journals started from now on.
    RecordingJournal::Options journal_options;

    RecordingJournal *journal() const { return m_journal.get(); }
    const std::deque<Candidate> &candidates() const { return m_candidates; }
    QMessageBox *question() const { return m_question; }
    // The question whether to resume a recovered recording's program, while it is open.
    QMessageBox *resumeQuestion() const { return m_resumeQuestion; }

    void setDevice(const std::optional<HalvexDeviceDetails> &details);

    // Cleans up old journals and looks for unsaved recordings on the pool, then asks about them
    // one at a time, newest first, each once: a question left unanswered when the program ends
    // leaves its journal for File > Recordings. Never blocks.
    void startScan();

    // The answers to the recovery question.
    void recover(const QString &path);
    void discard(const QString &path);

    // Readings of the recording on the plot that no save holds; 0 when there is none.
    qint64 unsavedReadings() const;
    // Readings of the recording that the latest save holds.
    qint64 savedReadings() const { return m_saved; }
    // The user closes after a save: readings that came after it go with the recording.
    void acceptSaved();
    // File > Recordings: the kept journals, to open, save as a data file or delete.
    void showRecordings(QWidget *parent);
    RecordingsDialog *recordingsDialog() const { return m_recordings; }

    // The user let the recording on the plot go (closing without saving): its journal is deleted.
    void discardRecording();
    // The window closes: readings the loop sent before it stopped, arriving late, go to no journal
    // (they would otherwise undo the saved mark, or start a new journal after a discard).
    void stopJournaling() { m_stopped = true; }

  signals:
    // The text for the status bar: why the recording is not backed up, or empty once it is again.
    void backup_status_signal(const QString &text);
    void message_signal(const QString &text);
    void scan_finished();
    // A recovered recording is on the plot.
    void recovered_signal(qint64 readings);
    // Unsaved journals alone take more room than the limit allows.
    void over_limit_signal(qint64 bytes);

  private:
    void _onReading(double elapsed, double temperature, int status);
    void _onCleared();
    void _onSaved(qint64 readings);
    void _onFailure(quint64 generation, const QString &reason);
    void _onScanFinished();
    double _recordingSeconds() const;
    void _offerResume(const RecordingJournalFile::ProgramState &state, double lastElapsed);
    void _askResume();
    RecordingJournal::Options _options();
    // With `page`, the plot's recording from now on reads older readings back from this journal.
    void _startJournal(std::unique_ptr<RecordingJournal> journal, bool page = true);
    // Reads the journal at `path` onto the plot a stretch at a time, paging from it as it goes;
    // returns the readings read.
    std::size_t _streamRecording(const QString &path, double start_time);
    void _closeJournal(bool clean);
    void _dropJournal();
    void _askNext();
    void _refreshRecordings();
    void _openSelected();
    void _exportSelected();
    void _deleteSelected();
    RecordingJournalFile::Header _header(double start_time) const;

    ControlPresenter *m_control;
    TemperaturePlotView *m_plot;
    QThreadPool *m_pool;
    RecordingJournalStore *m_store;
    std::optional<HalvexDeviceDetails> m_device;
    std::unique_ptr<RecordingJournal> m_journal;
    bool m_stopped = false;
    ProgramJournalLog m_programLog;
    // A recovered recording's program, offered for resuming once the stage reads.
    struct PendingResume {
        SetpointProgram program;
        ProgramPlayer::Resume at;
    };
    std::optional<PendingResume> m_pendingResume;
    QPointer<QMessageBox> m_resumeQuestion;
    quint64 m_generation = 0;
    qint64 m_saved = 0;
    // Seconds of the latest reading journaled, for the recording on the plot in File > Recordings.
    double m_lastElapsed = 0.0;
    bool m_reported_failure = false;
    std::deque<Candidate> m_candidates;
    QPointer<QMessageBox> m_question;
    QPointer<RecordingsDialog> m_recordings;
    QString m_export_dir;
};
