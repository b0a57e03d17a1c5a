#pragma once

#include "Foundation/ErrorKinds.h"
#include "VersionString/Version.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <QUrl>

// Raised when the version file cannot be fetched; the cause says why.
class UpdateError : public Error {
  public:
    explicit UpdateError(std::exception_ptr cause = nullptr);
    QString kind() const override { return QStringLiteral("UpdateError"); }
};

// An address the program refuses to fetch (anything but HTTPS).
QUORVANE_DECLARE_ERROR(InvalidUrlError, ValueError);

// The web side of the update check. Every request goes over HTTPS only, through the system
// proxy, never follows a redirect, asks for the body uncompressed and gives up when the whole
// download has not ended within `timeout` seconds.
namespace UrlHandler {

// Bodies above this are refused: a version file is a few bytes.
inline constexpr qint64 MAX_BODY_BYTES = 64 * 1024;

// The body of a GET of `url`. Blocks the calling thread (meant for a pool thread). Any failure
// (status outside 200-299, redirect, network error even after a success status, a body shorter
// than its Content-Length, time-out, oversized body, abort) is logged and raised as UpdateError
// with the failure as its cause.
QByteArray download_file_data(const QString &url, int timeout);
QByteArray _download_file_data(const QString &url, int timeout);

// The version in a version file: a byte-order mark decides the encoding; without one UTF-16
// little-endian and then UTF-8 are tried, keeping the one that reads as a version. Raises
// InvalidVersion when neither does.
Version decode_version(const QByteArray &data);

// What a version file means for the running version.
struct UpdateVerdict {
    enum class Kind { Error, NoUpdate, Available };
    Kind kind = Kind::Error;
    // The offered version's canonical text, for Available.
    QString version;
};

// Available for a greater version without "b" in its canonical text (betas are never
// offered); NoUpdate otherwise; Error when the file holds no version.
UpdateVerdict judge_version_file(const QByteArray &data, const Version &running);

// True for an address the request path would fetch at all: HTTPS with a host.
bool is_fetchable(const QString &url);

// True when the address answers 200. Refuses "file:" and non-HTTPS addresses before any request.
bool validate_url(const QString &url);

// Aborts every running request and refuses new ones until allow_downloads(): called when the
// program closes, so the pool is not held up by a slow server.
void abort_downloads();
void allow_downloads();

// Opens `url` in the default browser; a failure is logged at INFO on `logger` and returns false.
bool open_in_browser(const QUrl &url, const QLoggingCategory &logger);

}  // namespace UrlHandler
