#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <span>

// Writes a table of numeric columns to a ".csv" or ".txt" file chunk by chunk, so a recording of
// tens of millions of rows is written in flat memory. Made for a worker thread: run() blocks,
// cancel() and rowsWritten() may be called from any thread. Nothing replaces the old file until the
// whole new one is on disk; a failure or a cancel leaves it as it was.
class DelimitedStreamWriter {
  public:
    // Fills `columns` with the next rows, one span per column, all of the same length, and returns
    // true; returns false when no rows are left. Called only on the thread running run(); the spans
    // need to stay valid until the source is called again. While readings keep arriving, a source
    // that stops at the row count taken when the save started gives a file of one consistent moment.
    using ChunkSource = std::function<bool(QList<std::span<const double>> &columns)>;
    // Told the number of rows written so far, on the thread running run(): reach widgets through a
    // queued signal.
    using ProgressCallback = std::function<void(qint64 rowsWritten)>;

    DelimitedStreamWriter(QString filePath, QStringList headers, ChunkSource source);

    // Called after about every `everyRows` rows and once at the end.
    void setProgressCallback(ProgressCallback callback, qint64 everyRows = 100000);

    // Writes the file. Returns true once it has replaced the old file, false when cancelled.
    // Throws InvalidArgumentError for an extension other than ".csv" or ".txt" or for columns of
    // unequal length, UnicodeEncodeError for a header the file encoding cannot hold, OSError when
    // writing fails.
    bool run();

    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return m_cancelled.load(std::memory_order_relaxed); }
    qint64 rowsWritten() const { return m_rowsWritten.load(std::memory_order_relaxed); }

  private:
    QString m_filePath;
    QStringList m_headers;
    ChunkSource m_source;
    ProgressCallback m_progress;
    qint64 m_progressEvery = 100000;
    std::atomic<bool> m_cancelled{false};
    std::atomic<qint64> m_rowsWritten{0};
};
