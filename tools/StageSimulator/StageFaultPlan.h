#pragma once

#include "StageSim/StageSimulator.h"

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QCommandLineParser;
class QObject;

// Faults to inject into a simulated stage some time after it starts, as a command line asks for
// them. The simulator tool and the program's --simulate share these options and their checks.
class StageFaultPlan {
  public:
    // 1 (driver), 2 (fan), 3 (sensor) or 4 (overtemperature); 0 for none.
    int faultCode = 0;
    double faultAfter = 0.0;  // seconds
    StageSimulator::ReplyMode replyMode = StageSimulator::ReplyMode::Normal;
    double replyAfter = 0.0;
    int replyCount = -1;        // negative: every reply from then on
    double hangUpAfter = -1.0;  // negative: never
    double stallAfter = -1.0;   // negative: never

    // The options, each description followed by `note` when it is not empty.
    static QList<QCommandLineOption> commandLineOptions(const QString &note = {});
    // The fault options present on the parsed command line, spelled "--name".
    static QStringList givenOptions(const QCommandLineParser &parser);

    // Reads the fault options. A value out of range is refused, naming the option and the value:
    // the simulator would otherwise start and then never misbehave as asked.
    bool read(const QCommandLineParser &parser, QString *error);
    bool isEmpty() const;
    // What the plan does, for a log line.
    QString describe() const;

    // Schedules each fault on `context`'s thread, counted from now. The simulator must outlive
    // `context`. `hungUp` runs after the hang-up.
    void arm(StageSimulator &simulator, QObject *context, std::function<void()> hungUp = {}) const;

    // Reads number option `name` into *value when it is given; false with a message when the value
    // is not a number, not whole where a whole number is wanted, or outside [minimum, maximum].
    static bool readNumber(const QCommandLineParser &parser, const QString &name, double minimum,
                           double maximum, bool whole, double *value, QString *error);

    bool operator==(const StageFaultPlan &) const = default;
};
