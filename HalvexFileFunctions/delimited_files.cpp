#include "HalvexFileFunctions/delimited_files.h"

#include "Foundation/ErrorKinds.h"
#include "HalvexFileFunctions/delimited_format.h"
#include "HalvexFileFunctions/file_output.h"

#include <algorithm>

namespace {

qsizetype longest(const DataTable &lists) {
    qsizetype length = 0;
    for (const DataRow &list : lists)
        length = std::max(length, list.size());
    return length;
}

// Row i holds the i-th value of every column; short columns give empty fields.
DataTable transposed(const DataTable &columns) {
    DataTable rows(longest(columns));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        DataRow &row = rows[i];
        row.reserve(columns.size());
        for (const DataRow &column : columns)
            row.append(i < column.size() ? column.at(i) : DataValue());
    }
    return rows;
}

QByteArray encodeRows(const DataTable &rows, DelimitedFormat format, qsizetype padTo = 0) {
    QByteArray out;
    for (const DataRow &row : rows) {
        if (row.size() < padTo) {
            DataRow padded = row;
            padded.resize(padTo);
            append_row(out, padded, format);
        } else {
            append_row(out, row, format);
        }
    }
    return out;
}

QByteArray csvBytes(const DataTable &data_list, bool column_format, bool pad) {
    if (column_format)
        return encodeRows(transposed(data_list), DelimitedFormat::Comma);
    return encodeRows(data_list, DelimitedFormat::Comma, pad ? longest(data_list) : 0);
}

}  // namespace

void save_to_file(const DataTable &data_list, const QString &file_path) {
    const DelimitedFormat format = delimited_format_for(file_path);
    if (format == DelimitedFormat::Comma) {
        save_to_csv(data_list, file_path, std::nullopt, false);
        return;
    }
    save_bytes_to_file(encodeRows(data_list, format), file_path);
}

void append_to_file(const DataTable &data_list, const QString &file_path) {
    const DelimitedFormat format = delimited_format_for(file_path);
    if (format == DelimitedFormat::Comma) {
        append_to_csv(data_list, file_path, false);
        return;
    }
    append_bytes_to_file(encodeRows(data_list, format), file_path);
}

void save_to_csv(const DataTable &data_list, const QString &file_path,
                 const std::optional<QStringList> &headers, bool column_format) {
    QByteArray out;
    if (headers) {
        DataRow header;
        for (const QString &text : *headers)
            header.append(text);
        append_row(out, header, DelimitedFormat::Comma);
    }
    out += csvBytes(data_list, column_format, true);
    save_bytes_to_file(out, file_path);
}

void append_to_csv(const DataTable &data_list, const QString &file_path, bool column_format) {
    if (column_format) {
        for (const DataRow &column : data_list) {
            if (column.size() != data_list.front().size())
                throw InvalidArgumentError(QStringLiteral("All columns must be of equal length"));
        }
    }
    append_bytes_to_file(csvBytes(data_list, column_format, false), file_path);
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
