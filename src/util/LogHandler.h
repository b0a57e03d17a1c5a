#pragma once

#include <QString>
#include <QtGlobal>

// The process's one log sink: every record of the program's own loggers ("root" and the module
// paths under "src") goes whole into the log file; everything else keeps Qt's default output.
class LogHandler {
  public:
    // Past this size the log moves to "<path>.1" (replacing the one there) and a new file starts,
    // so a long run with debug logging keeps at most about twice this much.
    static constexpr qint64 MAX_LOG_BYTES = 50 * 1024 * 1024;

    // Opens (replaces) the log file, removes the previous run's "<path>.1", and installs the
    // handler and the level filter. False when the file cannot be opened: the handler is
    // installed all the same and the records are dropped.
    static bool install(const QString &path, bool debug, qint64 maxBytes = MAX_LOG_BYTES);
    // The file the log moves to when it grows past its limit.
    static QString rotatedPath(const QString &path);
    // Why the last install could not open its file.
    static QString errorString();
    // Switches the root level between DEBUG and INFO for every logger at once.
    static void setDebugEnabled(bool enabled);
    static bool isDebugEnabled();
    // Closes the file and restores Qt's default handler (for tests).
    static void uninstall();
    static QString path();
};
