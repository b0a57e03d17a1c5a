#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QFile;
class QFileDevice;
class QSaveFile;

// Where a writer's bytes go, such that a failure never leaves a damaged file. Replace writes to a
// temporary file beside the target that is renamed over it only by finish(); Append remembers the
// old length and cuts the file back to it unless finish() succeeds. Every failure raises OSError
// naming the path and the system's reason.
class FileSink {
  public:
    enum class Mode { Replace, Append };

    // Bytes gathered by writers before each write(): few system calls, flat memory.
    static constexpr qsizetype CHUNK_BYTES = 1 << 20;

    FileSink(const QString &path, Mode mode);
    ~FileSink();
    FileSink(const FileSink &) = delete;
    FileSink &operator=(const FileSink &) = delete;

    void write(const QByteArray &bytes);
    // Writes `buffer` and empties it, keeping its capacity.
    void drain(QByteArray &buffer);
    // Makes the new content final: renames over the old file, or keeps the appended bytes.
    void finish();
    // Gives up: the old file stays as it was.
    void cancel();

  private:
    void rollBack();
    // Rolls back and raises OSError with the reason `file` gives.
    [[noreturn]] void fail(QFileDevice &file);

    QString m_path;
    Mode m_mode;
    std::unique_ptr<QSaveFile> m_saveFile;
    std::unique_ptr<QFile> m_appendFile;
    bool m_existed = false;
    qint64 m_oldSize = 0;
    bool m_done = false;
};
