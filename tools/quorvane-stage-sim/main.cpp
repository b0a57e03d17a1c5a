// quorvane-stage-sim: serves a simulated Peltier stage on a new pseudo-terminal until interrupted.
// The first line of output is the port's path; open it in the program like any serial port.

#include "StageSim/StageFaultPlan.h"
#include "StageSim/StageSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <limits>

namespace {

std::atomic<bool> g_interrupted{false};

// Does no more than store the flag, because Qt calls such as quit() are not safe inside a signal
// handler. The poll timer in main() reads the flag and does the quitting.
void onSignal(int) {
    g_interrupted = true;
}

// One stream shared by all output to stdout, built on first use. Its text is buffered, so callers
// end their lines with Qt::endl, which also flushes; a program reading through a pipe then gets
// each line at once.
QTextStream &out() {
    static QTextStream stream(stdout);
    return stream;
}

}  // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvane-stage-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Serves a simulated Peltier stage on a new pseudo-terminal and prints its path."));
    parser.addHelpOption();
    const QList<QCommandLineOption> options = {
        {QStringLiteral("baud"), QStringLiteral("Line speed for the timing of each byte (default 115200)."),
         QStringLiteral("rate")},
        {QStringLiteral("latency"), QStringLiteral("Response latency in milliseconds (default 1)."),
         QStringLiteral("ms")},
        {QStringLiteral("time-scale"), QStringLiteral("Model seconds per real second (default 1)."),
         QStringLiteral("factor")},
        {QStringLiteral("ambient"), QStringLiteral("Ambient temperature in degrees Celsius (default 22)."),
         QStringLiteral("celsius")},
        {QStringLiteral("seed"), QStringLiteral("Seed of the reading noise."), QStringLiteral("n")},
        {QStringLiteral("verbose"), QStringLiteral("Print each command received.")},
    };
    parser.addOptions(options);
    parser.addOptions(StageFaultPlan::commandLineOptions());
    // Ends the process itself on --help or an unknown option, so the code below sees only options
    // declared above.
    parser.process(app);

    StageSimulator::Options simOptions;
    // Baud and seed pass through doubles because readNumber() writes its result to a double; they
    // are converted to their integer types once every option has been accepted.
    double baud = simOptions.baudRate;
    double seed = 0;
    constexpr double kAny = std::numeric_limits<double>::infinity();
    // The smallest positive double stands for "above zero".
    constexpr double kAboveZero = std::numeric_limits<double>::denorm_min();
    StageFaultPlan faults;
    QString refusal;
    // The chain stops at the first option refused, so the message printed is about that one and
    // the later options are not read. Exit code 2 marks a bad option, while a failed start below
    // gives 1.
    if (!StageFaultPlan::readNumber(parser, QStringLiteral("baud"), 1, std::numeric_limits<int>::max(), true,
                                    &baud, &refusal) ||
        !StageFaultPlan::readNumber(parser, QStringLiteral("latency"), 0, kAny, false,
                                    &simOptions.responseLatencyMs, &refusal) ||
        !StageFaultPlan::readNumber(parser, QStringLiteral("time-scale"), kAboveZero, kAny, false,
                                    &simOptions.timeScale, &refusal) ||
        !StageFaultPlan::readNumber(parser, QStringLiteral("ambient"), -273.15, kAny, false,
                                    &simOptions.ambient, &refusal) ||
        !StageFaultPlan::readNumber(parser, QStringLiteral("seed"), 0, std::numeric_limits<quint32>::max(),
                                    true, &seed, &refusal) ||
        !faults.read(parser, &refusal)) {
        QTextStream(stderr) << "quorvane-stage-sim: " << refusal << "\n";
        return 2;
    }
    // A double holds both upper limits given above, 2147483647 for baud and 4294967295 for seed,
    // exactly, so a value within them fits its integer type.
    simOptions.baudRate = int(baud);
    simOptions.seed = quint32(seed);

    StageSimulator simulator;
    QString error;
    if (!simulator.start(simOptions, &error)) {
        QTextStream(stderr) << "quorvane-stage-sim: " << error << "\n";
        return 1;
    }
    // Must stay ahead of arm() and the poll timer, which print to the same stream, or the path
    // might not be the first line.
    out() << simulator.portPath() << Qt::endl;

    // From here on an interrupt sets the flag instead of killing the process, so exec() can return
    // and stop() gets its turn.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    faults.arm(simulator, &app, [] { out() << "hung up" << Qt::endl; });

    const bool verbose = parser.isSet(QStringLiteral("verbose"));
    QTimer poll;
    // The lambda captures by reference, which holds because everything it uses lives in main()
    // until after exec() returns.
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (verbose) {
            const QStringList commands = simulator.receivedCommands();
            simulator.clearReceivedCommands();
            for (const QString &command : commands)
                out() << command << Qt::endl;
        }
        // Tested after the printing, so commands collected before this tick still appear before
        // the loop ends.
        if (g_interrupted)
            app.quit();
    });
    // At 100 ms, an interrupt takes up to about a tenth of a second to be noticed, and verbose
    // output comes in batches of the same interval.
    poll.start(100);

    const int status = app.exec();
    simulator.stop();
    return status;
}
