#pragma once

#include "models/ProgramPlayer.h"
#include "models/Recording.h"
#include "models/RecordingJournal.h"
#include "models/RecordingJournalStore.h"
#include "models/SetpointProgram.h"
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

class QThreadPool;
class QWidget;
class StageSession;

// Gives the recording its journal folder, so that a crash, a kill or a power cut loses at most the
// last seconds of it; at start-up offers to recover a recording that was not saved, and offers to
// resume the program a recovered recording was playing. File > Recordings lists the kept journals.
class RecordingJournalPresenter : public QObject {
    Q_OBJECT
  public:
    static constexpr qint64 MAX_AGE_SECONDS = RecordingJournalStore::MAX_AGE_SECONDS;
    static constexpr qint64 MAX_TOTAL_BYTES = RecordingJournalStore::MAX_TOTAL_BYTES;
    // Answers the recovery question without asking ("recover" or "discard"), for runs without a user.
    static constexpr const char *ANSWER_VARIABLE = "QUORVANE_JOURNAL_ANSWER";

    using Candidate = RecordingJournalStore::Candidate;

    // Journals live in `directory`; empty means the local application-data folder's "journal".
    // The journals already there are noted now, before this run writes its own. The scan runs on
    // `pool`. `recording` is journaled there from its next reading on; the questions open over
    // `window`. A stage of `session` that reads lets a recovered program resume.
    RecordingJournalPresenter(Recording *recording, StageSession *session, QWidget *window, QThreadPool *pool,
                              QObject *parent = nullptr, const QString &directory = QString());
    // Closes the recording's journal cleanly, saying whether the whole recording was saved.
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
    void setJournalOptions(RecordingJournal::Options options);

    const std::deque<Candidate> &candidates() const { return m_candidates; }
    QMessageBox *question() const { return m_question; }
    // The question whether to resume a recovered recording's program, while it is open.
    QMessageBox *resumeQuestion() const { return m_resumeQuestion; }

    // Cleans up old journals and looks for unsaved recordings on the pool, then asks about them
    // one at a time, newest first, each once: a question left unanswered when the program ends
    // leaves its journal for File > Recordings. Never blocks.
    void startScan();

    // The answers to the recovery question.
    void recover(const QString &path);
    void discard(const QString &path);

    // File > Recordings: the kept journals, to open, save as a data file or delete.
    void showRecordings(QWidget *parent);
    RecordingsDialog *recordingsDialog() const { return m_recordings; }

    // Shows the recording journaled at `path` for reading, asking first when the recording is not
    // saved (it goes on meanwhile, unseen); view_recording_signal follows.
    void openForReading(const QString &path);
    // The recording shown for reading, or null.
    Recording *viewed() const { return m_viewed.get(); }
    // The recording shown for reading goes; view_recording_signal follows with null when it was
    // shown.
    void closeViewed();

  signals:
    // The text for the status bar: why the recording is not backed up, or empty once it is again.
    void backup_status_signal(const QString &text);
    void message_signal(const QString &text);
    void scan_finished();
    // A recovered recording is on the plot.
    void recovered_signal(qint64 readings);
    // Unsaved journals alone take more room than the limit allows.
    void over_limit_signal(qint64 bytes);
    // The plot is to show `recording` for reading, titled `title`; null: the recording again.
    void view_recording_signal(Recording *recording, const QString &title);
    // The user chose to resume a recovered recording's program, and it can be played now.
    void resume_program_signal(const SetpointProgram &program, const ProgramPlayer::Resume &resume);

  private:
    void _onBackupStatus(const QString &reason);
    void _onReset();
    void _onScanFinished();
    // A recovered journal landed in the recording (null: it could not be read).
    void _recovered(const QString &path, const Recording::Reopened *reopened);
    void _opened(const QString &path, const Recording::Reopened *opened);
    void _offerResume(const RecordingJournalFile::ProgramState &state, double lastElapsed);
    void _askResume();
    void _askNext();
    void _refreshRecordings();
    void _openSelected();
    void _exportSelected();
    void _deleteSelected();

    QPointer<Recording> m_recording;
    StageSession *m_session;
    QPointer<QWidget> m_window;
    QThreadPool *m_pool;
    RecordingJournalStore *m_store;
    // A recovered recording's program, offered for resuming once the stage reads.
    struct PendingResume {
        SetpointProgram program;
        ProgramPlayer::Resume at;
    };
    std::optional<PendingResume> m_pendingResume;
    QPointer<QMessageBox> m_resumeQuestion;
    std::deque<Candidate> m_candidates;
    QPointer<QMessageBox> m_question;
    QPointer<RecordingsDialog> m_recordings;
    std::unique_ptr<Recording> m_viewed;
    // A past recording being read before it is shown; a newer open or the live recording's return
    // lets it go.
    std::unique_ptr<Recording> m_opening;
    QString m_export_dir;
};
