// quorvane-stage-sim: serves a simulated Peltier stage on a new pseudo-terminal until interrupted.
// The first line of output is the port's path; open it in the program like any serial port.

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

void onSignal(int) {
    g_interrupted = true;
}

QTextStream &out() {
    static QTextStream stream(stdout);
    return stream;
}

// Reads option `name` into *value when it is given. A value that is not a number, not whole
// where a whole number is wanted, or outside [minimum, maximum] is refused with a message:
// the simulator would otherwise start and then never answer.
bool readNumber(const QCommandLineParser &parser, const QString &name, double minimum, double maximum,
                bool whole, double *value) {
    if (!parser.isSet(name))
        return true;
    const QString text = parser.value(name);
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    ok = ok && std::isfinite(number) && number >= minimum && number <= maximum &&
         (!whole || number == std::floor(number));
    if (!ok) {
        QString wanted = whole ? QStringLiteral("a whole number") : QStringLiteral("a number");
        if (std::isfinite(maximum))
            wanted += QStringLiteral(" from %1 to %2").arg(minimum).arg(maximum);
        else if (minimum > 0 && !whole)
            wanted += QStringLiteral(" above 0");
        else
            wanted += QStringLiteral(" of at least %1").arg(minimum);
        QTextStream(stderr) << "quorvane-stage-sim: --" << name << " must be " << wanted << ", not '" << text
                            << "'\n";
        return false;
    }
    *value = number;
    return true;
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
        {QStringLiteral("fault"),
         QStringLiteral("Latch fault 1 (driver), 2 (fan), 3 (sensor) or 4 (overtemperature)."),
         QStringLiteral("code")},
        {QStringLiteral("fault-after"),
         QStringLiteral("Latch the --fault after this many seconds (default 0)."), QStringLiteral("s")},
        {QStringLiteral("reply"),
         QStringLiteral("Spoil replies: silent, garbage, invalid-utf8, no-line-feed, too-few-values, "
                        "invalid-command."),
         QStringLiteral("mode")},
        {QStringLiteral("reply-after"), QStringLiteral("Start spoiling replies after this many seconds."),
         QStringLiteral("s")},
        {QStringLiteral("reply-count"), QStringLiteral("Spoil only this many replies (default all)."),
         QStringLiteral("n")},
        {QStringLiteral("hang-up-after"), QStringLiteral("Close the port after this many seconds."),
         QStringLiteral("s")},
        {QStringLiteral("stall-after"), QStringLiteral("Stop reading the line after this many seconds."),
         QStringLiteral("s")},
        {QStringLiteral("verbose"), QStringLiteral("Print each command received.")},
    };
    parser.addOptions(options);
    parser.process(app);

    StageSimulator::Options simOptions;
    double baud = simOptions.baudRate;
    double seed = 0;
    double faultCode = 0, faultAfter = 0, replyAfter = 0, replyCount = -1, hangUpAfter = -1, stallAfter = -1;
    constexpr double kAny = std::numeric_limits<double>::infinity();
    // The smallest positive double stands for "above zero".
    constexpr double kAboveZero = std::numeric_limits<double>::denorm_min();
    if (!readNumber(parser, QStringLiteral("baud"), 1, std::numeric_limits<int>::max(), true, &baud) ||
        !readNumber(parser, QStringLiteral("latency"), 0, kAny, false, &simOptions.responseLatencyMs) ||
        !readNumber(parser, QStringLiteral("time-scale"), kAboveZero, kAny, false, &simOptions.timeScale) ||
        !readNumber(parser, QStringLiteral("ambient"), -273.15, kAny, false, &simOptions.ambient) ||
        !readNumber(parser, QStringLiteral("seed"), 0, std::numeric_limits<quint32>::max(), true, &seed) ||
        !readNumber(parser, QStringLiteral("fault"), 1, 4, true, &faultCode) ||
        !readNumber(parser, QStringLiteral("fault-after"), 0, kAny, false, &faultAfter) ||
        !readNumber(parser, QStringLiteral("reply-after"), 0, kAny, false, &replyAfter) ||
        !readNumber(parser, QStringLiteral("reply-count"), 1, std::numeric_limits<int>::max(), true,
                    &replyCount) ||
        !readNumber(parser, QStringLiteral("hang-up-after"), 0, kAny, false, &hangUpAfter) ||
        !readNumber(parser, QStringLiteral("stall-after"), 0, kAny, false, &stallAfter))
        return 2;
    simOptions.baudRate = int(baud);
    simOptions.seed = quint32(seed);

    StageSimulator::ReplyMode replyMode = StageSimulator::ReplyMode::Normal;
    if (parser.isSet(QStringLiteral("reply"))) {
        bool ok = false;
        replyMode = StageSimulator::replyModeFromName(parser.value(QStringLiteral("reply")), &ok);
        if (!ok) {
            QTextStream(stderr) << "quorvane-stage-sim: unknown reply mode "
                                << parser.value(QStringLiteral("reply")) << "\n";
            return 2;
        }
    }

    StageSimulator simulator;
    QString error;
    if (!simulator.start(simOptions, &error)) {
        QTextStream(stderr) << "quorvane-stage-sim: " << error << "\n";
        return 1;
    }
    out() << simulator.portPath() << Qt::endl;

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    auto after = [&app](double seconds, auto action) {
        QTimer::singleShot(int(std::min(seconds * 1000.0, double(std::numeric_limits<int>::max()))), &app,
                           action);
    };
    if (faultCode > 0)
        after(faultAfter, [&] { simulator.latchFault(int(faultCode)); });
    if (replyMode != StageSimulator::ReplyMode::Normal)
        after(replyAfter, [&] { simulator.setReplyMode(replyMode, int(replyCount)); });
    if (stallAfter >= 0)
        after(stallAfter, [&] { simulator.setStalled(true); });
    if (hangUpAfter >= 0) {
        after(hangUpAfter, [&] {
            simulator.hangUp();
            out() << "hung up" << Qt::endl;
        });
    }

    const bool verbose = parser.isSet(QStringLiteral("verbose"));
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (verbose) {
            const QStringList commands = simulator.receivedCommands();
            simulator.clearReceivedCommands();
            for (const QString &command : commands)
                out() << command << Qt::endl;
        }
        if (g_interrupted)
            app.quit();
    });
    poll.start(100);

    const int status = app.exec();
    simulator.stop();
    return status;
}
