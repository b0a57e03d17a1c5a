#include "HalvexFileFunctions/json_files.h"

#include "Foundation/ErrorKinds.h"
#include "HalvexFileFunctions/os_error.h"
#include "HalvexFilePathChecker/path_checker.h"

#include <QFile>
#include <QFileInfo>

nlohmann::json load_json_file(const QString &file_path) {
    const QFileInfo info(file_path);
    if (file_suffix(file_path) != QLatin1String(".json"))
        throw InvalidArgumentError(QStringLiteral("%1 is not a JSON file.").arg(info.fileName()));
    if (!info.exists())
        throw FileNotFoundError(QStringLiteral("%1 does not exist.").arg(file_path));

    QFile file(file_path);
    if (!file.open(QIODevice::ReadOnly))
        throw OSError(os_error_message(file.errorString(), file_path));
    // Read one byte past the limit so a file that grew since the check is caught too.
    const QByteArray bytes = file.read(JSON_FILE_MAX_BYTES + 1);
    if (file.error() != QFileDevice::NoError)
        throw OSError(os_error_message(file.errorString(), file_path));
    if (bytes.size() > JSON_FILE_MAX_BYTES) {
        throw ValueError(
            QStringLiteral("%1 is larger than %2 MiB.").arg(file_path).arg(JSON_FILE_MAX_BYTES >> 20));
    }
    // The parser takes a NUL byte for the end of the text and would ignore whatever follows it.
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0)
        throw ValueError(QStringLiteral("%1: a NUL byte at offset %2").arg(file_path).arg(nul));
    try {
        return nlohmann::json::parse(bytes.cbegin(), bytes.cend());
    } catch (const nlohmann::json::exception &error) {
        throw ValueError(QStringLiteral("%1: %2").arg(file_path, QString::fromUtf8(error.what())));
    }
}

nlohmann::json readJsonFile(const QString &file_path) {
    qWarning("readJsonFile is deprecated, please use load_json_file instead.");
    return load_json_file(file_path);
}
