#pragma once

// Tables of values as comma-delimited (".csv") or tab-delimited (".txt") files. Every write is
// encoded in full first and replaces the old file only once it is complete on disk.

#include "HalvexFileFunctions/DataValue.h"

#include <QString>
#include <QStringList>

#include <optional>

// Writes the rows to a ".csv" (comma, CR LF) or ".txt" (tab, platform line break) file, replacing
// it. Any other extension raises InvalidArgumentError "Invalid file type: <extension>." and
// creates nothing.
void save_to_file(const DataTable &data_list, const QString &file_path);

// As save_to_file, appending; creates the file when it does not exist.
void append_to_file(const DataTable &data_list, const QString &file_path);

// Writes a comma-delimited file: every list padded with empty fields to the longest, columns
// turned into rows in column format, the header row first when given.
void save_to_csv(const DataTable &data_list, const QString &file_path,
                 const std::optional<QStringList> &headers = std::nullopt, bool column_format = true);

// Appends comma-delimited rows without padding or header. In column format the columns must be of
// equal length (InvalidArgumentError, nothing written).
void append_to_csv(const DataTable &data_list, const QString &file_path, bool column_format = true);

[[deprecated("saveToCsv is deprecated, please use save_to_csv instead.")]] void saveToCsv(
    const DataTable &data_list, const QString &file_path,
    const std::optional<QStringList> &headers = std::nullopt, bool column_format = true);
[[deprecated("appendToCsv is deprecated, please use append_to_csv instead.")]] void appendToCsv(
    const DataTable &data_list, const QString &file_path, bool column_format = true);
[[deprecated("saveToFile is deprecated, please use save_to_file instead.")]] void saveToFile(
    const DataTable &data_list, const QString &file_path);
[[deprecated("appendToFile is deprecated, please use append_to_file instead.")]] void appendToFile(
    const DataTable &data_list, const QString &file_path);
