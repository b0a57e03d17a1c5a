/*
 * Streams columns of numbers from a callback into a delimited text file that replaces the old one
 * only on success. run() encodes the header, then repeatedly pulls a chunk of columns, formats it
 * row by row into a buffer and passes the buffer to the FileSink whenever it is full enough.
 * Cancelling is checked between chunks and after each drain, and makes run() discard the new file
 * and return false.
 */
#include "HalvexFileFunctions/DelimitedStreamWriter.h"

#include "Foundation/ErrorKinds.h"
#include "Foundation/NumberText.h"
#include "HalvexFileFunctions/FileSink.h"
#include "HalvexFileFunctions/delimited_format.h"
#include "HalvexFileFunctions/file_output.h"

#include <utility>

DelimitedStreamWriter::DelimitedStreamWriter(QString filePath, QStringList headers, ChunkSource source)
    : m_filePath(std::move(filePath)), m_headers(std::move(headers)), m_source(std::move(source)) {}

void DelimitedStreamWriter::setProgressCallback(ProgressCallback callback, qint64 everyRows) {
    m_progress = std::move(callback);
    // Zero or a negative interval becomes 1, which reports after each chunk that has rows.
    m_progressEvery = std::max<qint64>(1, everyRows);
}

bool DelimitedStreamWriter::run() {
    const DelimitedFormat format = delimited_format_for(m_filePath);
    const char delimiter = format == DelimitedFormat::Comma ? ',' : '\t';
    const QByteArray end = line_end(format);

    QByteArray buffer;
    buffer.reserve(FileSink::CHUNK_BYTES + 4096);
    if (!m_headers.isEmpty()) {
        DataRow header;
        for (const QString &text : std::as_const(m_headers))
            header.append(text);
        append_row(buffer, header, format);  // may refuse to encode: before the file is touched
    }

    // Until finish() the old file is untouched; leaving this scope without it discards the new one.
    FileSink sink(m_filePath, FileSink::Mode::Replace);

    qint64 rows = 0;
    qint64 nextProgress = m_progressEvery;
    QList<std::span<const double>> columns;
    while (!isCancelled()) {
        columns.clear();
        // Only a false return ends the data; a chunk without columns or rows writes nothing and
        // the loop goes on. The spans are views, so their numbers must stay valid until the source
        // is called again.
        if (!m_source(columns))
            break;
        const std::size_t length = columns.isEmpty() ? 0 : columns.front().size();
        for (const auto &column : std::as_const(columns)) {
            if (column.size() != length)
                throw InvalidArgumentError(QStringLiteral("All columns must be of equal length"));
        }
        char line[512];
        // Each column needs room for its longest text and a delimiter. If NUMBER_TEXT_MAX were 31,
        // 512 / 32 - 1 would allow 15 columns, at most 480 characters; wider tables append
        // straight to the buffer.
        const bool narrow = columns.size() <= qsizetype(sizeof line / (NUMBER_TEXT_MAX + 1)) - 1;
        for (std::size_t i = 0; i < length; ++i) {
            if (narrow) {
                // Each row is formatted on the stack and appended in one go.
                int used = 0;
                for (qsizetype c = 0; c < columns.size(); ++c) {
                    if (c > 0)
                        line[used++] = delimiter;
                    used += number_text_chars(columns[c][i], line + used);
                }
                buffer.append(line, used);
            } else {
                for (qsizetype c = 0; c < columns.size(); ++c) {
                    if (c > 0)
                        buffer += delimiter;
                    append_number(buffer, columns[c][i]);
                }
            }
            buffer += end;
            if (buffer.size() >= FileSink::CHUNK_BYTES) {
                sink.drain(buffer);
                if (isCancelled())
                    break;
            }
        }
        rows += qint64(length);
        // Relaxed order is enough for a plain counter, through which no other data is handed over.
        m_rowsWritten.store(rows, std::memory_order_relaxed);
        // With an interval of 1000 and chunks of 300 rows, reports come at 1200 and 2400, since
        // the next mark counts from the last report.
        if (m_progress && rows >= nextProgress) {
            m_progress(rows);
            nextProgress = rows + m_progressEvery;
        }
    }
    // Asked again because a cancel can also arrive while the source is reporting its end.
    if (isCancelled()) {
        sink.cancel();
        return false;
    }
    sink.drain(buffer);
    sink.finish();
    // The final total is reported even if the last chunk already gave the same number.
    if (m_progress)
        m_progress(rows);
    return true;
}
