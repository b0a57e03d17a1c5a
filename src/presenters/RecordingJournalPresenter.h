#pragma once

#include "HalvexDeviceFinder/HalvexDeviceDetails.h"
#include "models/RecordingJournal.h"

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
class QThread;
class TemperaturePlotView;

// Keeps a journal of the recording on the plot, so that a crash, a kill or a power cut loses at
// most the last seconds of it; at start-up offers to recover a recording that was not saved.
class RecordingJournalPresenter : public QObject {
    Q_OBJECT
  public:
    static constexpr qint64 MAX_AGE_SECONDS = 14 * 24 * 3600;
    static constexpr qint64 MAX_TOTAL_BYTES = qint64(2) << 30;
    // Answers the recovery question without asking ("recover" or "discard"), for runs without a user.
    static constexpr const char *ANSWER_VARIABLE = "QUORVANE_JOURNAL_ANSWER";

    struct Candidate {
        QString path;
        double start_time = 0.0;
        qint64 readings = 0;
    };

    // Journals live in `directory`; empty means the local application-data folder's "journal".
    // The journals already there are noted now, before this run writes its own.
    RecordingJournalPresenter(ControlPresenter *control, QObject *parent = nullptr,
                              const QString &directory = QString());
    // Closes the current journal cleanly; deletes it when the whole recording was saved.
    ~RecordingJournalPresenter() override;

    static QString defaultDirectory();

    const QString &directory() const { return m_directory; }
    // For tests: a full disk or faster timing behind the journals started from now on.
    RecordingJournal::Options journal_options;
    qint64 max_age_seconds = MAX_AGE_SECONDS;
    qint64 max_total_bytes = MAX_TOTAL_BYTES;

    RecordingJournal *journal() const { return m_journal.get(); }
    const std::deque<Candidate> &candidates() const { return m_candidates; }
    QMessageBox *question() const { return m_question; }

    void setDevice(const std::optional<HalvexDeviceDetails> &details);

    // Cleans up old journals and looks for unsaved recordings on a thread of its own, then asks
    // about them one at a time, newest first, each once: a question left unanswered when the
    // program ends leaves its journal to the age limit. Never blocks.
    void startScan();

    // The answers to the recovery question.
    void recover(const QString &path);
    void discard(const QString &path);

    // Removes journals among `paths` last written before `now` - `max_age_seconds`, then the
    // oldest until the rest total at most `max_total_bytes`. Journals in use are kept (their size still
    // counts). Returns the removed paths.
    static QStringList cleanUp(const QStringList &paths, const QDateTime &now, qint64 max_age_seconds,
                               qint64 max_total_bytes);

  signals:
    // The text for the status bar: why the recording is not backed up, or empty once it is again.
    void backup_status_signal(const QString &text);
    void message_signal(const QString &text);
    void scan_finished();
    // A recovered recording is on the plot.
    void recovered_signal(qint64 readings);

  private:
    void _onReading(double elapsed, double temperature, int status);
    void _onCleared();
    void _onSaved(qint64 readings);
    void _onFailure(quint64 generation, const QString &reason);
    RecordingJournal::Options _options();
    void _startJournal(std::unique_ptr<RecordingJournal> journal);
    void _closeJournal(bool clean);
    void _askNext();
    RecordingJournalFile::Header _header(double start_time) const;

    ControlPresenter *m_control;
    TemperaturePlotView *m_plot;
    QString m_directory;
    QStringList m_found;
    std::optional<HalvexDeviceDetails> m_device;
    std::unique_ptr<RecordingJournal> m_journal;
    quint64 m_generation = 0;
    qint64 m_saved = 0;
    bool m_reported_failure = false;
    std::deque<Candidate> m_candidates;
    QPointer<QMessageBox> m_question;
    QThread *m_scan = nullptr;
};
