#pragma once

// Whole-file writes that never leave a half-written file behind, in the platform's file encoding.

#include <QByteArray>
#include <QString>

// `text` in the platform's file encoding (UTF-8 on Linux and macOS), without a byte-order mark.
// Throws UnicodeEncodeError naming the first character the encoding cannot hold; the encoder's
// silent "?" never gets through.
QByteArray encode_file_text(const QString &text);

// The platform's text-file line break: "\r\n" on Windows, "\n" elsewhere.
QByteArray platform_line_break();

// Replaces the file with `bytes` through a temporary file in the same folder, renamed over the
// old one only once everything is on disk. On any failure the old file stays as it was and
// OSError names the path and the system's reason.
void save_bytes_to_file(const QByteArray &bytes, const QString &file_path);

// encode_file_text, then save_bytes_to_file: nothing is written when the text cannot be encoded.
void save_text_file(const QString &text, const QString &file_path);

// Appends `bytes`, creating the file when needed. A failure part-way cuts the file back to its old
// length (or removes a file it created) and raises OSError.
void append_bytes_to_file(const QByteArray &bytes, const QString &file_path);

// The reason alone, for a message that names the path itself: `message` without a trailing
// ": '<path>'" that os_error_message added; any other message unchanged.
QString failure_reason(const QString &message);
