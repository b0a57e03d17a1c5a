#pragma once

#include "StageSim/StageFaultPlan.h"

#include <QString>
#include <QStringList>

#include <optional>

// What quorvane-run was asked to do: the command, its options and the common options, read from
// the command line with options before or after the command.
class RunCommandLine {
  public:
    enum class Command { List, Status, Set, Record, Play };

    // The exit codes a script can rely on.
    static constexpr int EXIT_DONE = 0;
    static constexpr int EXIT_SAVE_FAILED = 1;
    static constexpr int EXIT_USAGE = 2;
    static constexpr int EXIT_NO_STAGE = 3;
    static constexpr int EXIT_FAULT = 4;
    static constexpr int EXIT_LOST = 5;
    static constexpr int EXIT_INTERRUPTED = 130;

    Command command = Command::List;
    QString port;
    bool simulate = false;
    StageFaultPlan faults;
    bool json = false;
    bool quiet = false;
    bool debug = false;

    // set
    std::optional<double> setpoint;
    std::optional<double> margin;
    std::optional<double> ramp_time;
    std::optional<double> fan;
    std::optional<bool> enable;

    // record and play
    std::optional<double> duration;  // seconds
    QString out;
    // --out -: the data file goes to standard output, comma-delimited, once the run has ended.
    bool data_to_stdout = false;
    bool overwrite = false;
    QString program;
    bool disable_at_end = false;

    // Reads `arguments` (the program's name first). Returns an exit code when the run ends here:
    // after --help or --version (0), or a bad command line (2), whose reason went to stderr.
    std::optional<int> parse(const QStringList &arguments);

    // The longest recording is a year, as the longest program; below a second a recording holds
    // hardly a reading.
    static constexpr double MIN_DURATION = 1.0;
    static constexpr double MAX_DURATION = 365.0 * 24 * 3600;

    // "90s", "20m", "2h" or a plain number of seconds; nothing when the text is none of these or
    // outside MIN_DURATION to MAX_DURATION.
    static std::optional<double> parseDuration(const QString &text);

    static QString programName(const QStringList &arguments);
};
