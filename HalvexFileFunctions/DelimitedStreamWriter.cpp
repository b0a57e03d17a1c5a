#include "HalvexFileFunctions/DelimitedStreamWriter.h"

#include "Foundation/ErrorKinds.h"
#include "HalvexFileFunctions/delimited_format.h"
#include "HalvexFileFunctions/file_output.h"

#include <QSaveFile>

#include <utility>

namespace {

// Bytes gathered before each write: large enough for few system calls, small enough to stay flat.
constexpr qsizetype FLUSH_BYTES = 1 << 20;

void writeOut(QSaveFile &file, QByteArray &buffer, const QString &path) {
    qsizetype done = 0;
    while (done < buffer.size()) {
        const qint64 written = file.write(buffer.constData() + done, buffer.size() - done);
        if (written <= 0)
            throw OSError(os_error_message(file.errorString(), path));
        done += written;
    }
    buffer.resize(0);  // keeps the capacity
}

}  // namespace

DelimitedStreamWriter::DelimitedStreamWriter(QString filePath, QStringList headers, ChunkSource source)
    : m_filePath(std::move(filePath)), m_headers(std::move(headers)), m_source(std::move(source)) {}

void DelimitedStreamWriter::setProgressCallback(ProgressCallback callback, qint64 everyRows) {
    m_progress = std::move(callback);
    m_progressEvery = std::max<qint64>(1, everyRows);
}

bool DelimitedStreamWriter::run() {
    const DelimitedFormat format = delimited_format_for(m_filePath);
    const char delimiter = format == DelimitedFormat::Comma ? ',' : '\t';
    const QByteArray end = line_end(format);

    QByteArray buffer;
    buffer.reserve(FLUSH_BYTES + 4096);
    if (!m_headers.isEmpty()) {
        DataRow header;
        for (const QString &text : std::as_const(m_headers))
            header.append(text);
        append_row(buffer, header, format);  // may refuse to encode: before the file is touched
    }

    // Until commit() the old file is untouched; leaving this scope without it discards the new one.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly))
        throw OSError(os_error_message(file.errorString(), m_filePath));

    qint64 rows = 0;
    qint64 nextProgress = m_progressEvery;
    QList<std::span<const double>> columns;
    while (!isCancelled()) {
        columns.clear();
        if (!m_source(columns))
            break;
        const std::size_t length = columns.isEmpty() ? 0 : columns.front().size();
        for (const auto &column : std::as_const(columns)) {
            if (column.size() != length)
                throw InvalidArgumentError(QStringLiteral("All columns must be of equal length"));
        }
        for (std::size_t i = 0; i < length; ++i) {
            for (qsizetype c = 0; c < columns.size(); ++c) {
                if (c > 0)
                    buffer += delimiter;
                append_number(buffer, columns[c][i]);
            }
            buffer += end;
            if (buffer.size() >= FLUSH_BYTES) {
                writeOut(file, buffer, m_filePath);
                if (isCancelled())
                    break;
            }
        }
        rows += qint64(length);
        m_rowsWritten.store(rows, std::memory_order_relaxed);
        if (m_progress && rows >= nextProgress) {
            m_progress(rows);
            nextProgress = rows + m_progressEvery;
        }
    }
    if (isCancelled()) {
        file.cancelWriting();
        return false;
    }
    writeOut(file, buffer, m_filePath);
    if (!file.commit())
        throw OSError(os_error_message(file.errorString(), m_filePath));
    if (m_progress)
        m_progress(rows);
    return true;
}
