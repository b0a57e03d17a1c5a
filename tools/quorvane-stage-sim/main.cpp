// quorvane-stage-sim: serves a simulated Peltier stage on a new pseudo-terminal until interrupted.
// The first line of output is the port's path; open it in the program like any serial port.

#include "StageSim/StageSimulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

std::atomic<bool> g_interrupted{false};

void onSignal(int) {
    g_interrupted = true;
}

QTextStream &out() {
    static QTextStream stream(stdout);
    return stream;
}

bool readDouble(const QCommandLineParser &parser, const QString &name, double *value) {
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    *value = parser.value(name).toDouble(&ok);
    if (!ok)
        QTextStream(stderr) << "quorvane-stage-sim: --" << name << " needs a number\n";
    return ok;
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
    if (!readDouble(parser, QStringLiteral("baud"), &baud) ||
        !readDouble(parser, QStringLiteral("latency"), &simOptions.responseLatencyMs) ||
        !readDouble(parser, QStringLiteral("time-scale"), &simOptions.timeScale) ||
        !readDouble(parser, QStringLiteral("ambient"), &simOptions.ambient) ||
        !readDouble(parser, QStringLiteral("seed"), &seed) ||
        !readDouble(parser, QStringLiteral("fault"), &faultCode) ||
        !readDouble(parser, QStringLiteral("fault-after"), &faultAfter) ||
        !readDouble(parser, QStringLiteral("reply-after"), &replyAfter) ||
        !readDouble(parser, QStringLiteral("reply-count"), &replyCount) ||
        !readDouble(parser, QStringLiteral("hang-up-after"), &hangUpAfter) ||
        !readDouble(parser, QStringLiteral("stall-after"), &stallAfter))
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
        QTimer::singleShot(int(seconds * 1000), &app, action);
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
