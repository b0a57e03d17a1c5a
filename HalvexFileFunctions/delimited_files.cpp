/*
 * Writes tables of values as delimited text, either replacing a file or adding to it. The public
 * functions pick format, mode and padding and hand over to writeFile(), which checks that each
 * text can be encoded, opens the sink, and lets writeRows() turn rows into bytes. One buffer
 * passes through these steps and is drained to the sink whenever it reaches the chunk size. The
 * sink is finished last, so an exception before that leaves the rollback to its destructor.
 */
#include "HalvexFileFunctions/delimited_files.h"

#include "Foundation/ErrorKinds.h"
#include "HalvexFileFunctions/FileSink.h"
#include "HalvexFileFunctions/delimited_format.h"
#include "HalvexFileFunctions/file_output.h"

#include <algorithm>

namespace {

qsizetype longest(const DataTable &lists) {
    // Starts at 0, so an empty table gives zero rows in column format and no padding.
    qsizetype length = 0;
    for (const DataRow &list : lists)
        length = std::max(length, list.size());
    return length;
}

// Every text is encoded once up front, so an unencodable one stops the write before the file is
// touched.
void checkEncodable(const DataTable &lists) {
    for (const DataRow &list : lists) {
        for (const DataValue &value : list) {
            if (const auto *text = std::get_if<QString>(&value))
                encode_file_text(*text);
        }
    }
}

// Writes the rows (or, in column format, row i made of the i-th value of every column), each padded
// with empty fields to `padTo`, through the sink in chunks.
void writeRows(FileSink &sink, const DataTable &lists, DelimitedFormat format, bool columnFormat,
               qsizetype padTo, QByteArray &buffer) {
    DataRow scratch;
    // In column format the longest column sets the number of rows: columns of 3 values and 1 value
    // give three rows, the last two with an empty second field.
    const qsizetype rowCount = columnFormat ? longest(lists) : lists.size();
    for (qsizetype i = 0; i < rowCount; ++i) {
        if (columnFormat) {
            scratch.clear();
            for (const DataRow &column : lists)
                scratch.append(i < column.size() ? column.at(i) : DataValue());
            append_row(buffer, scratch, format);
        } else if (lists.at(i).size() < padTo) {
            // Pads a copy, as the caller's table is const; resize() fills with the same default
            // values that column format uses for gaps.
            scratch = lists.at(i);
            scratch.resize(padTo);
            append_row(buffer, scratch, format);
        } else {
            append_row(buffer, lists.at(i), format);
        }
        // Checked after a whole row, so the buffer can pass the chunk size by up to a row before
        // it is drained.
        if (buffer.size() >= FileSink::CHUNK_BYTES)
            sink.drain(buffer);
    }
    sink.drain(buffer);
}

void writeFile(const DataTable &lists, const QString &file_path, FileSink::Mode mode, DelimitedFormat format,
               bool columnFormat, qsizetype padTo, const std::optional<QStringList> &headers = std::nullopt) {
    DataRow header;
    if (headers) {
        for (const QString &text : *headers)
            header.append(text);
    }
    // Without headers this row is empty and the check passes over it.
    checkEncodable({header});
    checkEncodable(lists);
    QByteArray buffer;
    buffer.reserve(FileSink::CHUNK_BYTES + 4096);
    // Opened only after both checks, because append mode creates a missing file on opening.
    FileSink sink(file_path, mode);
    if (headers)
        append_row(buffer, header, format);
    writeRows(sink, lists, format, columnFormat, padTo, buffer);
    sink.finish();
}

}  // namespace

void save_to_file(const DataTable &data_list, const QString &file_path) {
    const DelimitedFormat format = delimited_format_for(file_path);
    if (format == DelimitedFormat::Comma) {
        save_to_csv(data_list, file_path, std::nullopt, false);
        return;
    }
    // Padding to 0 leaves tab-delimited rows at their own lengths, while the comma branch above
    // pads to the longest.
    writeFile(data_list, file_path, FileSink::Mode::Replace, format, false, 0);
}

void append_to_file(const DataTable &data_list, const QString &file_path) {
    const DelimitedFormat format = delimited_format_for(file_path);
    if (format == DelimitedFormat::Comma) {
        append_to_csv(data_list, file_path, false);
        return;
    }
    writeFile(data_list, file_path, FileSink::Mode::Append, format, false, 0);
}

void save_to_csv(const DataTable &data_list, const QString &file_path,
                 const std::optional<QStringList> &headers, bool column_format) {
    writeFile(data_list, file_path, FileSink::Mode::Replace, DelimitedFormat::Comma, column_format,
              longest(data_list), headers);
}

void append_to_csv(const DataTable &data_list, const QString &file_path, bool column_format) {
    if (column_format) {
        // An empty table skips the loop, so constFirst() is not reached without a first column.
        for (const DataRow &column : data_list) {
            if (column.size() != data_list.constFirst().size())
                throw InvalidArgumentError(QStringLiteral("All columns must be of equal length"));
        }
    }
    writeFile(data_list, file_path, FileSink::Mode::Append, DelimitedFormat::Comma, column_format, 0);
}

void saveToCsv(const DataTable &data_list, const QString &file_path,
               const std::optional<QStringList> &headers, bool column_format) {
    qWarning("saveToCsv is deprecated, please use save_to_csv instead.");
    save_to_csv(data_list, file_path, headers, column_format);
}

void appendToCsv(const DataTable &data_list, const QString &file_path, bool column_format) {
    qWarning("appendToCsv is deprecated, please use append_to_csv instead.");
    append_to_csv(data_list, file_path, column_format);
}

void saveToFile(const DataTable &data_list, const QString &file_path) {
    qWarning("saveToFile is deprecated, please use save_to_file instead.");
    save_to_file(data_list, file_path);
}

void appendToFile(const DataTable &data_list, const QString &file_path) {
    qWarning("appendToFile is deprecated, please use append_to_file instead.");
    append_to_file(data_list, file_path);
}
