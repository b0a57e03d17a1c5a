/*
 * Turns command-line options into a plan of timed faults and carries the plan out on a simulator.
 * read() checks the options into a local plan and copies it over the object only when all of them
 * pass, so a failed read leaves the old plan untouched. arm() then starts one single-shot timer
 * per planned fault, and each timer calls the simulator later from the context's event loop. Mode
 * names are listed here but mapped to modes by the simulator's replyModeFromName(), so the two
 * lists must agree.
 */
#include "StageSim/StageFaultPlan.h"

#include <QCommandLineParser>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// As a maximum this means "no upper limit". readNumber() still refuses an infinite value typed by
// the user.
constexpr double kAny = std::numeric_limits<double>::infinity();

// "normal" is left out on purpose of the check in read(): --reply normal is refused, although
// replyModeFromName() knows the name.
const QStringList &replyModeNames() {
    static const QStringList names = {
        QStringLiteral("silent"),       QStringLiteral("garbage"),        QStringLiteral("invalid-utf8"),
        QStringLiteral("no-line-feed"), QStringLiteral("too-few-values"), QStringLiteral("invalid-command"),
    };
    return names;
}

QString seconds(double value) {
    return QStringLiteral("%1 s").arg(value);
}

}  // namespace

QList<QCommandLineOption> StageFaultPlan::commandLineOptions(const QString &note) {
    const auto described = [&note](const QString &text) {
        return note.isEmpty() ? text : text + QLatin1Char(' ') + note;
    };
    return {
        {QStringLiteral("fault"),
         described(QStringLiteral("Latch fault 1 (driver), 2 (fan), 3 (sensor) or 4 (overtemperature).")),
         QStringLiteral("code")},
        {QStringLiteral("fault-after"),
         described(QStringLiteral("Latch the --fault after this many seconds (default 0).")),
         QStringLiteral("s")},
        {QStringLiteral("reply"),
         described(QStringLiteral("Spoil replies: %1.").arg(replyModeNames().join(QStringLiteral(", ")))),
         QStringLiteral("mode")},
        {QStringLiteral("reply-after"),
         described(QStringLiteral("Start spoiling replies after this many seconds.")), QStringLiteral("s")},
        {QStringLiteral("reply-count"),
         described(QStringLiteral("Spoil only this many replies (default all).")), QStringLiteral("n")},
        {QStringLiteral("hang-up-after"),
         described(QStringLiteral("Close the port after this many seconds.")), QStringLiteral("s")},
        {QStringLiteral("stall-after"),
         described(QStringLiteral("Stop reading the line after this many seconds.")), QStringLiteral("s")},
    };
}

// Walks the option list itself, so an option added there is found here too. The result follows
// that list, not the order typed.
QStringList StageFaultPlan::givenOptions(const QCommandLineParser &parser) {
    QStringList given;
    for (const QCommandLineOption &option : commandLineOptions()) {
        const QString name = option.names().constFirst();
        if (parser.isSet(name))
            given << QStringLiteral("--") + name;
    }
    return given;
}

bool StageFaultPlan::readNumber(const QCommandLineParser &parser, const QString &name, double minimum,
                                double maximum, bool whole, double *value, QString *error) {
    // An absent option leaves *value alone, so the caller's preset acts as the default.
    if (!parser.isSet(name))
        return true;
    const QString text = parser.value(name);
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    // Both limits are inclusive and NaN fails the finite test. For a whole number "2.0" passes and
    // "2.5" does not.
    ok = ok && std::isfinite(number) && number >= minimum && number <= maximum &&
         (!whole || number == std::floor(number));
    if (ok) {
        *value = number;
        return true;
    }
    QString wanted = whole ? QStringLiteral("a whole number") : QStringLiteral("a number");
    if (std::isfinite(maximum))
        wanted += QStringLiteral(" from %1 to %2").arg(minimum).arg(maximum);
    else if (minimum > 0 && !whole)
        wanted += QStringLiteral(" above 0");
    else
        wanted += QStringLiteral(" of at least %1").arg(minimum);
    // One arg() call fills all three places in a single pass, so a "%1" inside the user's text is
    // not replaced.
    if (error)
        *error = QStringLiteral("--%1 must be %2, not '%3'").arg(name, wanted, text);
    return false;
}

bool StageFaultPlan::read(const QCommandLineParser &parser, QString *error) {
    StageFaultPlan plan;
    double code = 0, count = -1;
    // Evaluation stops at the first bad option, so the message names that one. The upper limits
    // keep the later conversions to int in range.
    if (!readNumber(parser, QStringLiteral("fault"), 1, 4, true, &code, error) ||
        !readNumber(parser, QStringLiteral("fault-after"), 0, kAny, false, &plan.faultAfter, error) ||
        !readNumber(parser, QStringLiteral("reply-after"), 0, kAny, false, &plan.replyAfter, error) ||
        !readNumber(parser, QStringLiteral("reply-count"), 1, std::numeric_limits<int>::max(), true, &count,
                    error) ||
        !readNumber(parser, QStringLiteral("hang-up-after"), 0, kAny, false, &plan.hangUpAfter, error) ||
        !readNumber(parser, QStringLiteral("stall-after"), 0, kAny, false, &plan.stallAfter, error))
        return false;
    plan.faultCode = int(code);
    plan.replyCount = int(count);
    if (parser.isSet(QStringLiteral("reply"))) {
        const QString name = parser.value(QStringLiteral("reply"));
        // Must come before the lookup, which answers Normal for an unknown name and would hide the
        // mistake.
        if (!replyModeNames().contains(name)) {
            if (error)
                *error = QStringLiteral("--reply must be one of %1, not '%2'")
                             .arg(replyModeNames().join(QStringLiteral(", ")), name);
            return false;
        }
        plan.replyMode = StageSimulator::replyModeFromName(name);
    }
    *this = plan;
    return true;
}

// Delays and counts that only qualify another option do not count: --fault-after without --fault
// leaves the plan empty. A hang-up or stall at 0 seconds does count.
bool StageFaultPlan::isEmpty() const {
    return faultCode == 0 && replyMode == StageSimulator::ReplyMode::Normal && hangUpAfter < 0 &&
           stallAfter < 0;
}

QString StageFaultPlan::describe() const {
    QStringList parts;
    if (faultCode != 0)
        parts << QStringLiteral("fault %1 after %2").arg(faultCode).arg(seconds(faultAfter));
    if (replyMode != StageSimulator::ReplyMode::Normal) {
        QString name;
        for (const QString &candidate : replyModeNames()) {
            if (StageSimulator::replyModeFromName(candidate) == replyMode)
                name = candidate;
        }
        // A limited count gives, for example, "3 garbage replies after 5 s"; a negative count
        // drops the number.
        parts << (replyCount < 0 ? QStringLiteral("%1 replies after %2").arg(name, seconds(replyAfter))
                                 : QStringLiteral("%1 %2 replies after %3")
                                       .arg(replyCount)
                                       .arg(name, seconds(replyAfter)));
    }
    if (stallAfter >= 0)
        parts << QStringLiteral("stall after %1").arg(seconds(stallAfter));
    if (hangUpAfter >= 0)
        parts << QStringLiteral("hang-up after %1").arg(seconds(hangUpAfter));
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral("; "));
}

// The timers copy what they need from the plan, so the plan may go away after this call.
// Destroying the context cancels the timers still pending.
void StageFaultPlan::arm(StageSimulator &simulator, QObject *context, std::function<void()> hungUp) const {
    const auto after = [context](double delay, auto action) {
        // Seconds become milliseconds, 1.5 to 1500. The cap, about 24.8 days, keeps a huge delay
        // from overflowing int.
        QTimer::singleShot(int(std::min(delay * 1000.0, double(std::numeric_limits<int>::max()))), context,
                           action);
    };
    if (faultCode != 0)
        after(faultAfter, [&simulator, code = faultCode] { simulator.latchFault(code); });
    if (replyMode != StageSimulator::ReplyMode::Normal)
        after(replyAfter,
              [&simulator, mode = replyMode, count = replyCount] { simulator.setReplyMode(mode, count); });
    if (stallAfter >= 0)
        after(stallAfter, [&simulator] { simulator.setStalled(true); });
    if (hangUpAfter >= 0) {
        // hangUp() returns once the port is closed, so the callback already finds it gone.
        after(hangUpAfter, [&simulator, hungUp = std::move(hungUp)] {
            simulator.hangUp();
            if (hungUp)
                hungUp();
        });
    }
}
