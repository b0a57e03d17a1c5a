#pragma once

#include "Foundation/ErrorRecord.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <span>

class QThreadPool;

// Saves a recording as a delimited data file without holding it twice and without stalling its
// owner: the writer runs on a pool thread and asks for the rows a block at a time, and the owner's
// thread copies each block out of the recording (which may keep growing meanwhile). The old file
// is kept when the save is cancelled or fails.
//
// Lives on the owner's thread. Deleting it cancels the save and waits for the writer, so it never
// outlives what the block source reads.
class RecordingExport : public QObject {
    Q_OBJECT
  public:
    enum class Outcome { Saved, Cancelled, Failed };
    static constexpr std::size_t BLOCK = 65536;

    // Copies the rows [begin, begin + times.size()) into the two spans, on the owner's thread.
    using BlockSource =
        std::function<void(std::size_t begin, std::span<double> times, std::span<double> temperatures)>;

    RecordingExport(QString path, QStringList header, qint64 rows, BlockSource source,
                    QObject *parent = nullptr);
    ~RecordingExport() override;

    // The first `rows` rows are copied by `source` on the writer's thread instead, a block at a time:
    // for rows read from a file rather than from the owner's memory. Before start().
    void setWriterSource(std::size_t rows, BlockSource source);

    void start(QThreadPool *pool);
    // Asks the writer to stop; `finished` follows with Cancelled (the old file stays).
    void cancel();
    // Cancels and waits until the writer has let go; `finished` is not emitted after this.
    void cancelAndWait();

    const QString &path() const { return m_path; }
    qint64 rows() const { return m_rows; }
    qint64 rowsWritten() const;
    bool isRunning() const { return m_running; }

  signals:
    // The writer has returned; `failure` is set only with Failed.
    void finished(RecordingExport::Outcome outcome, const ErrorRecord &failure);

  private:
    struct State;

    void _fill();
    void _writerReturned();

    QString m_path;
    qint64 m_rows;
    BlockSource m_source;
    std::size_t m_copied = 0;
    bool m_running = false;
    QThreadPool *m_pool = nullptr;
    std::shared_ptr<State> m_state;
};
