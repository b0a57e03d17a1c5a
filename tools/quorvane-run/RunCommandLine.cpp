/*
 * Turns the program's arguments into checked fields of RunCommandLine, or into an exit code when
 * there is nothing to run. The parse declares the options, answers help and version, fixes the
 * command, then checks the options against that command and against each other before it looks at
 * the output file. The first problem found ends it: the message goes to standard error and the
 * usage code comes back to the caller. An empty result means that the fields are complete and the
 * command may start. Later checks rely on earlier ones, above all on the command and the simulate
 * flag being set, so their order matters.
 */
#include "RunCommandLine.h"

#include "models/ControlRequests.h"
#include "models/SetpointProgram.h"
#include "software_metadata.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// The parse fills %1 with the company name. The commands and exit codes are plain prose here, so a
// change to the command names or the EXIT_ constants has to be repeated in this text.
const QString kDescription = QStringLiteral(
    "Runs a %1 Peltier temperature stage from the command line, with the same control loop and\n"
    "recording journal as the window.\n"
    "\n"
    "Commands:\n"
    "  list                      the stages found, one per line\n"
    "  status                    one reading of temperature, setpoint, margin, fan, driver and fault\n"
    "  set                       writes --setpoint, --margin, --ramp-time, --fan, --enable or\n"
    "                            --disable, then reads them back\n"
    "  record                    records readings (for --duration, or until interrupted), then\n"
    "                            saves them to --out\n"
    "  play PROGRAM              plays a program file as the window does, recording meanwhile\n"
    "\n"
    "Exit codes:\n"
    "  0    done\n"
    "  1    the data file, the journal or the output could not be written (the\n"
    "       recording stays in File > Recordings when its journal could)\n"
    "  2    bad command line or program file\n"
    "  3    no stage, the port cannot be opened, or nothing answers on it\n"
    "  4    the stage reported a fault, or did not take a value\n"
    "  5    communication lost\n"
    "  130  interrupted (SIGINT, SIGTERM or SIGHUP); the recording is saved");

// One row ties an option name to its limits and to the field that receives it, so a single loop in
// the parse can check and store the numeric settings.
struct Number {
    const char *name;
    double minimum;
    double maximum;
    // A pointer to member, applied with this->* in the parse. The field is an optional so that an
    // option left out stays distinct from one given as 0.
    std::optional<double> RunCommandLine::*field;
};

// The console's limits.
const Number kSettings[] = {
    {"setpoint", SetpointProgram::MIN_TEMPERATURE, SetpointProgram::MAX_TEMPERATURE,
     &RunCommandLine::setpoint},
    {"margin", 0.0, ControlRequests::MAX_MARGIN, &RunCommandLine::margin},
    {"ramp-time", 0.0, ControlRequests::MAX_RAMP_TIME, &RunCommandLine::ramp_time},
    {"fan", 0.0, ControlRequests::MAX_FAN, &RunCommandLine::fan},
};

// Returns the usage code so that a check can print and leave the parse in one return statement.
// Writing to standard error keeps the message out of data or JSON sent to standard output.
int refuse(const QStringList &arguments, const QString &text) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n",
                 qPrintable(RunCommandLine::programName(arguments)), qPrintable(text),
                 qPrintable(RunCommandLine::programName(arguments)));
    return RunCommandLine::EXIT_USAGE;
}

}  // namespace

// Keeps only the last part of the path, so "/usr/bin/tool" gives "tool". The fallback covers an
// empty list, an empty first argument and a path that ends in a slash.
QString RunCommandLine::programName(const QStringList &arguments) {
    const QString name = arguments.isEmpty() ? QString() : QFileInfo(arguments.first()).fileName();
    return name.isEmpty() ? QStringLiteral("quorvane-run") : name;
}

// Reads a number with an optional unit letter and returns seconds: "90" and "90s" give 90, "20m"
// gives 20 * 60 = 1200, "2h" gives 7200. The letters are lower case only; "2H" keeps its letter
// and fails as a number.
std::optional<double> RunCommandLine::parseDuration(const QString &text) {
    QString number = text.trimmed();
    double unit = 1.0;
    if (number.endsWith(QLatin1Char('s'))) {
        number.chop(1);
    } else if (number.endsWith(QLatin1Char('m'))) {
        unit = 60.0;
        number.chop(1);
    } else if (number.endsWith(QLatin1Char('h'))) {
        unit = 3600.0;
        number.chop(1);
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    // The conversion accepts words such as "inf" and "nan", so success alone does not prove a
    // usable number.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    const double seconds = value * unit;
    // The limits apply after the unit, so "0.5m" is judged as 30 seconds. A product that overflows
    // to infinity fails the upper limit.
    if (!(seconds >= MIN_DURATION && seconds <= MAX_DURATION))
        return std::nullopt;
    return seconds;
}

// Returns nothing when the run may go ahead, otherwise the code to exit with. Fields are filled
// along the way, so a refusal can leave some of them set, and options not given do not clear the
// optional numbers: use a fresh object for each parse.
std::optional<int> RunCommandLine::parse(const QStringList &arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(kDescription.arg(software_metadata::COMPANY));
    parser.addHelpOption();
    parser.addVersionOption();
    // Positional arguments declared here only shape the help text. The parser does not enforce
    // their number, which is checked by hand further down.
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("list, status, set, record or play"),
                                 QStringLiteral("command [PROGRAM]"));
    // The ranges in these descriptions are typed out, so they must be kept in step with kSettings
    // and the duration limits.
    parser.addOptions({
        {QStringLiteral("port"), QStringLiteral("The stage's serial port (default: the single stage found)."),
         QStringLiteral("PORT")},
        {QStringLiteral("simulate"),
         QStringLiteral("Start a simulated stage on a pseudo-terminal and list it among the serial ports, "
                        "so the program can be tried without hardware.")},
        {QStringLiteral("json"),
         QStringLiteral("Machine-readable output: JSON lines, progress once a second.")},
        {{QStringLiteral("q"), QStringLiteral("quiet")},
         QStringLiteral("No progress lines and no messages but errors.")},
        {QStringLiteral("debug"), QStringLiteral("Run with debug logging.")},
        {QStringLiteral("setpoint"), QStringLiteral("set: the setpoint, -20 to 110 °C."),
         QStringLiteral("C")},
        {QStringLiteral("margin"), QStringLiteral("set: the margin, 0 to 5 °C."), QStringLiteral("C")},
        {QStringLiteral("ramp-time"), QStringLiteral("set: the ramp time, 0 to 10000 ms."),
         QStringLiteral("MS")},
        {QStringLiteral("fan"), QStringLiteral("set: the fan speed, 0 to 100 %."), QStringLiteral("PCT")},
        {QStringLiteral("enable"), QStringLiteral("set: switch the driver on.")},
        {QStringLiteral("disable"), QStringLiteral("set: switch the driver off.")},
        {QStringLiteral("duration"),
         QStringLiteral("record: how long, 1s to 8760h, such as 90s, 20m or 2h (default: until "
                        "interrupted)."),
         QStringLiteral("TIME")},
        {QStringLiteral("out"),
         QStringLiteral("record, play: the data file, comma (.csv) or tab (.txt) delimited; - for standard "
                        "output (comma-delimited)."),
         QStringLiteral("FILE")},
        {QStringLiteral("overwrite"),
         QStringLiteral("record, play: replace the --out file when it exists (refused otherwise).")},
        {QStringLiteral("disable-at-end"),
         QStringLiteral("play: switch the driver off when the program ends or is interrupted.")},
    });
    // These have to be added before parsing, or the parser would reject them as unknown options.
    for (const QCommandLineOption &option :
         StageFaultPlan::commandLineOptions(QStringLiteral("Needs --simulate.")))
        parser.addOption(option);

    // Unlike process(), parse() neither prints nor exits by itself, which leaves the wording and
    // the exit code to this method.
    if (!parser.parse(arguments))
        return refuse(arguments, parser.errorText());
    // --help-all is what the parser's own help lists; there are no further options to show.
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        // Qt puts this placeholder in the usage line when no application object exists yet. Where
        // it is absent the replacement changes nothing.
        QString text = parser.helpText();
        text.replace(QStringLiteral("<executable_name>"), programName(arguments));
        std::fputs(qPrintable(text), stdout);
        return EXIT_DONE;
    }
    // Help and version are answered before the command is looked at, so both work without one.
    // Help wins when both are given.
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("%s %s\n", qPrintable(programName(arguments)), software_metadata::VERSION_TEXT);
        return EXIT_DONE;
    }

    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return refuse(arguments, QStringLiteral("No command given: list, status, set, record or play."));
    const QString name = positional.first();
    if (name == QLatin1String("list"))
        command = Command::List;
    else if (name == QLatin1String("status"))
        command = Command::Status;
    else if (name == QLatin1String("set"))
        command = Command::Set;
    else if (name == QLatin1String("record"))
        command = Command::Record;
    else if (name == QLatin1String("play"))
        command = Command::Play;
    else
        return refuse(arguments, QStringLiteral("Unknown command \"%1\".").arg(name));
    // Counts the command word itself. An empty list was refused above, so only play can fall
    // short, which is why the message below names it. For "record x", wanted is 1 and at(1) is the
    // surplus "x".
    const int wanted = command == Command::Play ? 2 : 1;
    if (positional.size() < wanted)
        return refuse(arguments, QStringLiteral("play needs a program file."));
    if (positional.size() > wanted)
        return refuse(arguments, QStringLiteral("Unexpected argument \"%1\".").arg(positional.at(wanted)));
    if (command == Command::Play)
        program = positional.at(1);

    port = parser.value(QStringLiteral("port"));
    simulate = parser.isSet(QStringLiteral("simulate"));
    json = parser.isSet(QStringLiteral("json"));
    quiet = parser.isSet(QStringLiteral("quiet"));
    debug = parser.isSet(QStringLiteral("debug"));
    // An empty port would look the same as no --port at all, which stands for the single stage
    // found.
    if (parser.isSet(QStringLiteral("port")) && port.isEmpty())
        return refuse(arguments, QStringLiteral("--port needs a port name."));

    // Tested before the fault values are read, so a missing --simulate is reported ahead of a bad
    // value.
    if (const QStringList given = StageFaultPlan::givenOptions(parser); !given.isEmpty() && !simulate)
        return refuse(arguments,
                      QStringLiteral("%1 %2 --simulate")
                          .arg(given.join(QStringLiteral(", ")),
                               given.size() == 1 ? QStringLiteral("needs") : QStringLiteral("need")));
    if (QString refusal; !faults.read(parser, &refusal))
        return refuse(arguments, refusal);

    // Options that belong to another command are refused rather than silently ignored.
    const auto only = [&](const char *option, std::initializer_list<Command> commands) {
        // An option that was not given suits every command. With "play --fan 50" the option is
        // set, Set is not Play, and the result is false.
        if (!parser.isSet(QString::fromLatin1(option)))
            return true;
        for (const Command allowed : commands) {
            if (allowed == command)
                return true;
        }
        return false;
    };
    for (const char *option : {"setpoint", "margin", "ramp-time", "fan", "enable", "disable"}) {
        if (!only(option, {Command::Set}))
            return refuse(arguments, QStringLiteral("--%1 works only with set.").arg(QLatin1String(option)));
    }
    if (!only("duration", {Command::Record}))
        return refuse(arguments, QStringLiteral("--duration works only with record."));
    if (!only("out", {Command::Record, Command::Play}))
        return refuse(arguments, QStringLiteral("--out works only with record and play."));
    if (!only("disable-at-end", {Command::Play}))
        return refuse(arguments, QStringLiteral("--disable-at-end works only with play."));

    // The first bad number ends the parse, in table order.
    for (const Number &setting : kSettings) {
        double value = 0.0;
        QString refusal;
        if (!StageFaultPlan::readNumber(parser, QString::fromLatin1(setting.name), setting.minimum,
                                        setting.maximum, false, &value, &refusal))
            return refuse(arguments, refusal);
        // Without this test an option left out could be stored as a number, and "not given" would
        // be lost.
        if (parser.isSet(QString::fromLatin1(setting.name)))
            this->*setting.field = value;
    }
    // Without this refusal the assignment for --disable, which comes last, would silently win.
    if (parser.isSet(QStringLiteral("enable")) && parser.isSet(QStringLiteral("disable")))
        return refuse(arguments, QStringLiteral("--enable and --disable cannot be given together."));
    if (parser.isSet(QStringLiteral("enable")))
        enable = true;
    if (parser.isSet(QStringLiteral("disable")))
        enable = false;
    // The four numbers are tested for presence, not value, so "set --fan 0" counts as a setting.
    if (command == Command::Set && !setpoint && !margin && !ramp_time && !fan && !enable)
        return refuse(arguments,
                      QStringLiteral("set needs at least one of --setpoint, --margin, --ramp-time, --fan, "
                                     "--enable and --disable."));

    if (parser.isSet(QStringLiteral("duration"))) {
        duration = parseDuration(parser.value(QStringLiteral("duration")));
        // An empty duration stands for recording until interrupted, so unreadable text must be
        // refused here rather than left to become an endless recording.
        if (!duration)
            return refuse(arguments,
                          QStringLiteral("--duration needs a time from 1s to 8760h (a year), such as "
                                         "90s, 20m or 2h, not \"%1\".")
                              .arg(parser.value(QStringLiteral("duration"))));
    }
    overwrite = parser.isSet(QStringLiteral("overwrite"));
    // Because --out was already limited to record and play, this check confines --overwrite to
    // them too.
    if (overwrite && !parser.isSet(QStringLiteral("out")))
        return refuse(arguments, QStringLiteral("--overwrite works only with --out."));
    if (parser.isSet(QStringLiteral("out"))) {
        // Everything a save would trip over is refused here, before the stage is touched, rather
        // than after a whole recording.
        out = parser.value(QStringLiteral("out"));
        if (out.isEmpty())
            return refuse(arguments, QStringLiteral("--out needs a file name."));
        data_to_stdout = out == QLatin1String("-");
        // Both formats would be mixed in one stream, and a reader could parse neither.
        if (data_to_stdout && json)
            return refuse(arguments,
                          QStringLiteral("--out - and --json both write to standard output; choose one."));
    }
    if (parser.isSet(QStringLiteral("out")) && !data_to_stdout) {
        // The slash is tested separately because a folder that does not exist is not recognised as
        // one. Otherwise "results/" would go on to become "results/.csv".
        if (out.endsWith(QLatin1Char('/')) || QFileInfo(out).isDir())
            return refuse(arguments, QStringLiteral("--out needs a file name, not the folder %1.").arg(out));
        const QFileInfo file(out);
        // As the window's save: no extension means a comma-delimited file.
        if (file.suffix().isEmpty())
            out += QStringLiteral(".csv");
        // Read again from out, which may just have gained its extension. "run.TXT" passes because
        // only the comparison is in lower case, while "run.1" has the suffix "1" and is refused.
        const QString suffix = QFileInfo(out).suffix().toLower();
        if (suffix != QLatin1String("csv") && suffix != QLatin1String("txt"))
            return refuse(arguments,
                          QStringLiteral("--out must name a .csv or .txt file, not \"%1\".").arg(out));
        // For a bare name such as "run.csv" this is the working directory. A missing folder is
        // refused, not created.
        const QFileInfo folder(QFileInfo(out).absolutePath());
        if (!folder.isDir() || !folder.isWritable())
            return refuse(arguments, QStringLiteral("Cannot write to the folder %1.").arg(folder.filePath()));
        // Looks at the final name: "run" may have passed the first folder test while "run.csv" is
        // an existing folder, or a file that needs --overwrite.
        const QFileInfo target(out);
        if (target.isDir())
            return refuse(arguments, QStringLiteral("--out needs a file name, not the folder %1.").arg(out));
        if (target.exists() && !overwrite)
            return refuse(arguments, QStringLiteral("%1 exists; give --overwrite to replace it.").arg(out));
    }
    disable_at_end = parser.isSet(QStringLiteral("disable-at-end"));
    return std::nullopt;
}
