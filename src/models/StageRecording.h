#pragma once

#include "Foundation/ErrorRecord.h"
#include "models/ProgramJournalLog.h"
#include "models/RecordingExport.h"
#include "models/RecordingJournal.h"
#include "models/RecordingJournalFile.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QThreadPool;
class RecordingJournalStore;
class StageSession;

// Records a session's readings the way the window's plot does, without a plot: seconds since the
// recording's start, each reading with the driver status of the curve it joins (the status known
// before it), kept in a journal in the store's folder and in memory for saving as a data file.
//
// Lives on the session's thread. The journal starts with the first reading.
class StageRecording : public QObject {
    Q_OBJECT
  public:
    StageRecording(StageSession *session, RecordingJournalStore *store, QObject *parent = nullptr);
    // Closes the journal cleanly; a recording that no save holds stays for File > Recordings.
    ~StageRecording() override;

    // Which stage the journal names.
    void setStage(const QString &product_id, qint64 serial_no);
    // Time zero of the recording (SteadyWallClock seconds); by default the first reading's time.
    void setStartTime(double start_time);
    // Readings from now on are not recorded.
    void stop();

    std::optional<double> startTime() const { return m_start; }
    qint64 readings() const { return qint64(m_times.size()); }
    int curveStatus() const { return m_status; }
    // The journal being written, empty before the first reading.
    QString journalPath() const;
    // Why the journal switched itself off; empty while it works.
    const QString &journalFailure() const { return m_journal_failure; }

    // Writes every reading so far to a comma (".csv") or tab (".txt") delimited file on `pool`, with
    // the window's columns; `saved` follows. False when a save is already running.
    bool save(const QString &path, QThreadPool *pool);
    bool isSaving() const { return m_export != nullptr; }
    // Cancels a save and waits for its writer; `saved` does not follow.
    void cancelSave();

    // Closes the journal, marked as saved when a save holds every reading.
    void close();

  signals:
    void reading(double elapsed, double temperature, int status);
    void saved(RecordingExport::Outcome outcome, const ErrorRecord &failure, const QString &path);
    // The journal switched itself off: the recording goes on without a backup.
    void journal_failed(const QString &reason);

  private:
    void _onTemperature(double temperature);
    void _onStatus(int status);
    void _saveEnded(RecordingExport::Outcome outcome, const ErrorRecord &failure);
    double _elapsed() const;

    RecordingJournalStore *m_store;
    RecordingJournalFile::Header m_header;
    std::optional<double> m_start;
    int m_status = 0;
    bool m_stopped = false;
    std::vector<double> m_times;
    std::vector<double> m_temperatures;
    std::unique_ptr<RecordingJournal> m_journal;
    // The playing program and where it stands, so the window can resume it after a crash.
    ProgramJournalLog m_programLog;
    QString m_journal_failure;
    qint64 m_saved = 0;
    RecordingExport *m_export = nullptr;
};
