#pragma once

#include "models/RecordingJournalFile.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QThreadPool;

// The folder of recording journals: finds the recordings that were neither saved nor discarded,
// keeps the folder within its age and size limits without ever deleting one of those, sets
// damaged journals aside, and reads, marks, lists and deletes journals for the presenter.
class RecordingJournalStore : public QObject {
    Q_OBJECT
  public:
    static constexpr qint64 MAX_AGE_SECONDS = 14 * 24 * 3600;
    // The least room the journals are given by default, whatever the free space.
    static constexpr qint64 MAX_TOTAL_BYTES = qint64(2) << 30;

    struct Candidate {
        QString path;
        double start_time = 0.0;
        qint64 readings = 0;
    };

    // What the limits see of one journal.
    struct Entry {
        QString path;
        QDateTime modified;
        qint64 size = 0;
        // Neither saved nor offered: never removed by a limit.
        bool unsaved = false;
    };

    // One journal as File > Recordings lists it.
    struct Summary {
        QString path;
        double start_time = 0.0;
        QString product_id;
        std::int64_t serial_no = 0;
        qint64 readings = 0;
        double duration = 0.0;
        bool saved = false;
    };

    // A file in journal/damaged/: a journal set aside whole because it could not be read.
    struct Damaged {
        QString path;
        QDateTime modified;
        qint64 size = 0;
    };

    struct ScanResult {
        // Newest first.
        std::vector<Candidate> candidates;
        int removed = 0;
        // Bytes of the journals that count toward the limit, when more than it allows.
        qint64 over_limit_bytes = 0;
    };

    // Journals live in `directory`; the ones already there are noted now, before this run
    // writes its own. Background work runs on `pool`.
    RecordingJournalStore(const QString &directory, QThreadPool *pool, QObject *parent = nullptr);
    // Waits for a scan still running.
    ~RecordingJournalStore() override;

    static QString defaultDirectory();
    // The room the journals get unless the user sets it: half of what they could have, the free
    // space of their disk and what they take already, and never less than MAX_TOTAL_BYTES. On a
    // disk with 20 GB free that is 10 GB, a recording of 500 M readings. A free space that is not
    // known (negative) gives the least.
    static qint64 defaultMaxTotalBytes(qint64 free_bytes, qint64 journal_bytes);
    // Free bytes for the user on the disk of `directory` (or of its nearest existing parent); -1
    // when not known.
    static qint64 freeBytes(const QString &directory);
    // Bytes of the journals found at construction.
    qint64 foundBytes() const;
    const QString &directory() const { return m_directory; }
    QString damagedDirectory() const;

    qint64 max_age_seconds = MAX_AGE_SECONDS;
    qint64 max_total_bytes = MAX_TOTAL_BYTES;

    // Sorts the journals found at construction on the pool, once; scanFinished follows.
    void startScan();
    const ScanResult &scanResult() const { return m_result; }

    // A free name in the folder for a recording started at `start_time`; creates the folder.
    QString newJournalPath(double start_time) const;

    // Marks a journal as offered, so that it is not offered again.
    void markAsked(const QString &path) const;
    // Reads a journal whole (or, without `withReadings`, only counts its readings), saying what was
    // skipped. Throws as RecordingJournalFile::read.
    RecordingJournalFile::Contents read(const QString &path, bool withReadings = true) const;
    // Deletes a journal the user let go.
    bool remove(const QString &path) const;

    // Every readable journal in the folder, newest first; journals in use are left out.
    std::vector<Summary> summaries() const;
    // The files set aside in journal/damaged/, newest first. Nothing removes them but the user.
    std::vector<Damaged> damaged() const;

    // Writes the readings of a journal to a comma (".csv") or tab (".txt") delimited data file on
    // the pool, without reading them into the plot, and marks the journal saved once the file holds
    // them; exportFinished follows.
    void exportRecording(const QString &journal, const QString &file);
    // The same on the calling thread, reading the journal a stretch at a time. Throws OSError,
    // ValueError.
    // Returns the readings written.
    static std::size_t exportTo(const QString &journal, const QString &file);
    // For tests: what exportRecording runs instead of exportTo.
    std::function<std::size_t(const QString &journal, const QString &file)> exporter;

    // Which of `entries` the limits remove: saved or offered journals last written before
    // `now` - `max_age_seconds`, then the oldest of them until the rest total at most
    // `max_total_bytes`. Unsaved journals count but stay.
    static QStringList overLimits(std::vector<Entry> entries, const QDateTime &now, qint64 max_age_seconds,
                                  qint64 max_total_bytes, qint64 *left_bytes = nullptr);

    // The whole scan, on the calling thread.
    static ScanResult scan(const QString &directory, const QStringList &paths, qint64 max_age_seconds,
                           qint64 max_total_bytes);

  signals:
    void scanFinished();
    // `error` is empty when the file was written.
    void exportFinished(const QString &file, const QString &error);

  private:
    // Tasks on the pool that report back to this store: it waits for them when it goes.
    struct Running {
        std::mutex mutex;
        std::condition_variable done;
        int active = 0;
    };
    void _start(std::function<void()> task);

    QString m_directory;
    QThreadPool *m_pool;
    QStringList m_found;
    ScanResult m_result;
    std::shared_ptr<Running> m_running = std::make_shared<Running>();
    bool m_scanStarted = false;
};
