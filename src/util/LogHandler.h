#pragma once

#include <QString>

// The process's one log sink: every record of the program's own loggers ("root" and the module
// paths under "src") goes whole into the log file; everything else keeps Qt's default output.
class LogHandler {
  public:
    // Opens (replaces) the log file and installs the handler and the level filter. False when the
    // file cannot be opened: the handler is installed all the same and the records are dropped.
    static bool install(const QString &path, bool debug);
    // Why the last install could not open its file.
    static QString errorString();
    // Switches the root level between DEBUG and INFO for every logger at once.
    static void setDebugEnabled(bool enabled);
    static bool isDebugEnabled();
    // Closes the file and restores Qt's default handler (for tests).
    static void uninstall();
    static QString path();
};
