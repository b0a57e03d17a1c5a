#pragma once

#include <QString>

#include <nlohmann/json.hpp>

// Largest JSON file read; anything bigger is refused before it is read.
inline constexpr qint64 JSON_FILE_MAX_BYTES = 16 * 1024 * 1024;

// Reads a ".json" file (extension compared exactly) strictly: UTF-8, no NaN or Infinity, no numbers
// beyond a double's range, no raw control characters in strings; a repeated key keeps its last
// value. Throws InvalidArgumentError "<name> is not a JSON file.", FileNotFoundError
// "<path> does not exist.", OSError for a read failure, ValueError for a file over
// JSON_FILE_MAX_BYTES, a file holding a NUL byte anywhere, or text that is not valid JSON (naming
// the position).
nlohmann::json load_json_file(const QString &file_path);

[[deprecated("readJsonFile is deprecated, please use load_json_file instead.")]] nlohmann::json readJsonFile(
    const QString &file_path);
