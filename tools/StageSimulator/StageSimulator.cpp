/*
 * Plays a temperature stage on the master side of a pseudo-terminal: an I/O thread reads framed
 * commands, answers them from a thermal model or from scripted lines, and releases the reply bytes
 * at the configured baud rate. Data runs from serve() through handleInput() and answer() to
 * schedule(), which queues bytes with due times for serve() to write. Public methods run on other
 * threads; a mutex guards model, options and scripts, while atomics and a wake-up pipe steer the
 * I/O thread. The model has no timer: it catches up when a command or a caller needs it.
 */
#include "StageSim/StageSimulator.h"

#include <QHash>
#include <QRegularExpression>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <random>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;
using Nanoseconds = std::chrono::nanoseconds;

// Plate physics, per second of model time.
constexpr double LOSS = 0.01;        // passive approach to ambient, per second
// An error of about 1.7 degrees (1 / 0.6) already asks for full drive, before the holding share is
// added.
constexpr double GAIN = 0.6;         // drive per degree of error
constexpr double MODEL_STEP = 0.05;  // seconds of model time per integration step
constexpr double FAN_MAX_RPM = 6000.0;
constexpr double FAN_TIME_CONSTANT = 1.0;
constexpr double OVERTEMPERATURE = 120.0;
// Bytes due within this window leave together, as a USB adapter sends them in one packet; the
// last byte of a reply always leaves when it is due.
constexpr Nanoseconds WRITE_BATCH = std::chrono::milliseconds(4);

// drive runs from -1, full cooling, to 1, full heating.
struct Model {
    double heatRate = 1.0;  // degrees per second at full heating power
    double coolRate = 0.6;  // degrees per second at full cooling power
    double ambient = 22.0;
    double temperature = 22.0;
    double setpoint = 25.0;
    double margin = 0.5;
    double rampTime = 2000.0;  // milliseconds
    bool enabled = false;
    int fault = 0;
    double drive = 0.0;
    double fanRpm = 0.0;
    double fanPercent = 30.0;
    double fanStart = 20.0;
    double sweepEnd = 25.0;
    double sweepDuration = 600.0;
    bool sweepEnable = false;
    bool factory = false;

    // Code 0 clears the fault but leaves enabled as it is, so after a fault the client has to send
    // enable again.
    void latch(int code) {
        fault = code;
        if (code != 0) {
            // The stage's own protection: a latched fault switches the driver off.
            enabled = false;
            drive = 0.0;
        }
    }

    // One explicit Euler step: pick a target drive, move drive towards it at a limited rate, then
    // let temperature and fan follow. dt must stay small against these rates, which is why
    // advance() cuts long spans up.
    void step(double dt) {
        double target = 0.0;
        if (enabled && fault == 0) {
            // Feed-forward the loss to ambient, so the plate settles on the setpoint itself.
            const double loss = LOSS * (temperature - ambient);
            // The drive that just balances the loss, on the side that has to work: at 72 degrees
            // with ambient 22 and heatRate 1 the loss is 0.5, so hold is 0.5. Below ambient the
            // loss is negative and coolRate yields a negative drive.
            const double hold = loss > 0 ? loss / heatRate : loss / coolRate;
            target = std::clamp(GAIN * (setpoint - temperature) + hold, -1.0, 1.0);
        }
        if (!enabled || fault != 0) {
            drive = 0.0;
        } else {
            // Full scale per ramp time: the longer the ramp, the slower a change of direction.
            const double slew = dt / std::max(rampTime / 1000.0, 0.05);
            // With a ramp of 2000 ms and a step of 0.05 s, drive moves by at most 0.025, so zero
            // to full takes 2 s. The 0.05 s floor above keeps a zero or negative ramptime from
            // dividing by zero or swapping the limits of the clamp.
            drive += std::clamp(target - drive, -slew, slew);
        }
        const double power = drive > 0 ? heatRate * drive : coolRate * drive;
        temperature += (power - LOSS * (temperature - ambient)) * dt;

        // The fan follows the driver power, never below its start-up duty while it turns.
        double duty = 0.0;
        // At 1% drive or less the duty stays zero and the fan runs down. A drive of 0.05 with
        // fanStart 20 gives a duty of 0.2, or 1200 rpm.
        if (enabled && std::abs(drive) > 0.01)
            duty = std::max(fanStart / 100.0, std::abs(drive));
        const double targetRpm = std::min(duty, 1.0) * FAN_MAX_RPM;
        fanRpm += (targetRpm - fanRpm) * std::min(1.0, dt / FAN_TIME_CONSTANT);

        // Checked after the update, so the step that passes the limit also cuts the drive. A fault
        // already latched keeps its code.
        if (temperature > OVERTEMPERATURE && fault == 0)
            latch(4);
    }

    // Runs steps of at most MODEL_STEP with a shorter last one; a zero or negative span does
    // nothing. The cap of one hour, about 72000 steps, bounds the work done under the mutex after
    // a long quiet spell, and model time beyond it is skipped.
    void advance(double seconds) {
        seconds = std::min(seconds, 3600.0);
        while (seconds > 0) {
            const double dt = std::min(seconds, MODEL_STEP);
            step(dt);
            seconds -= dt;
        }
    }

    // The edge of the margin counts as reached: with setpoint 25 and margin 0.5, 24.5 gives 1,
    // 24.4 gives 2 and 25.6 gives 3. A disabled stage reports 0 at whatever temperature.
    int status() const {
        if (!enabled)
            return 0;
        if (std::abs(temperature - setpoint) <= margin)
            return 1;
        return temperature < setpoint ? 2 : 3;
    }
};

// QByteArray::number() ignores the locale, so the decimal separator on the wire is a point.
QByteArray number(double value, int decimals = 2) {
    return QByteArray::number(value, 'f', decimals);
}

bool parseDouble(const QString &text, double *value) {
    bool ok = false;
    *value = text.toDouble(&ok);
    return ok && std::isfinite(*value);
}

// Takes decimal or 0x-prefixed hexadecimal, so 0x1F gives 31. *value is overwritten even on
// failure; test the result before using it.
bool parseInteger(const QString &text, qint64 *value) {
    bool ok = false;
    *value = text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive) ? text.mid(2).toLongLong(&ok, 16)
                                                                        : text.toLongLong(&ok, 10);
    return ok;
}

}  // namespace

class StageSimulator::Private {
  public:
    // One reply on its way out. due has one rising entry per byte, and sent counts the bytes
    // already taken for writing.
    struct Outgoing {
        QByteArray bytes;
        std::vector<TimePoint> due;  // when each byte has fully crossed the wire
        size_t sent = 0;
    };

    // The helpers of this class that touch guarded state, such as advanceModel(), reading() and
    // answer(), do not lock; their caller must hold this already. It is not recursive, so locking
    // again inside them would deadlock.
    mutable std::mutex mutex;
    Options options;
    Model model;
    TimePoint modelTime;
    std::mt19937 random;
    std::normal_distribution<double> noise{0.0, 1.0};
    ReplyMode replyMode = ReplyMode::Normal;
    // Replies left in the current mode; negative means no end.
    int replyModeCount = -1;
    QHash<QString, QByteArray> scripted;
    QStringList received;
    QString path;
    QString error;

    // Changed by start() and stop() only while no I/O thread runs, and by that thread in between,
    // so it needs no lock.
    int master = -1;
    int wake[2] = {-1, -1};
    std::thread io;
    std::atomic<bool> running{false};
    std::atomic<bool> hangUpRequested{false};
    std::atomic<bool> stalled{false};
    std::atomic<qint64> bytesIn{0};
    std::atomic<qint64> bytesOut{0};

    // I/O thread only.
    QByteArray input;
    std::deque<Outgoing> output;
    // When the wire becomes free in each direction, after the bytes already accounted for. These
    // two carry the backlog from one command to the next.
    TimePoint receiveFree;
    TimePoint transmitFree;

    // Counts ten bit times per byte, so 9600 baud gives 1041667 ns. Baud rates below 1 are taken
    // as 1.
    Nanoseconds byteTime() const {
        return Nanoseconds(int64_t(std::llround(10.0 * 1e9 / std::max(1, options.baudRate))));
    }

    // Turns the real time since the last call into model time. Call it before changing the model
    // or the time scale, so that the span already passed is computed with the old values.
    void advanceModel() {
        const TimePoint now = Clock::now();
        const double seconds = std::chrono::duration<double>(now - modelTime).count() * options.timeScale;
        modelTime = now;
        model.advance(seconds);
    }

    // Each call draws fresh noise, so the two values of a temp reply differ when options.noise is
    // not zero.
    double reading() { return model.temperature + options.noise * noise(random); }

    void wakeUp() {
        const char byte = 1;
        // A full pipe already holds a wake-up, so a failed write loses nothing. Fortified
        // headers insist the result is looked at; a (void) cast does not count for GCC.
        if (wake[1] >= 0 && ::write(wake[1], &byte, 1) < 0) {
        }
    }

    QByteArray answer(const QByteArray &framed);
    QByteArray modelAnswer(const QString &inner);
    QByteArray spoil(const QByteArray &reply, const QString &word);
    void serve();
    void handleInput(TimePoint arrival);
    void schedule(const QByteArray &reply, TimePoint commandEnd, double latencyMs);
    void closeMaster();
};

// Answers a command stripped of its brackets. A word with a question mark asks, a word with
// arguments sets, and a bare word is an action; what no branch accepts gets the invalid reply. A
// set answers with the stored value like a query, so "setpoint 30" returns <setpoint 30.00>.
QByteArray StageSimulator::Private::modelAnswer(const QString &inner) {
    static const QByteArray invalid = QByteArrayLiteral("<Invalid command>");
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    const QStringList tokens = inner.split(whitespace, Qt::SkipEmptyParts);
    if (tokens.isEmpty())
        return invalid;
    QString word = tokens.first();
    const QStringList args = tokens.mid(1);
    // With arguments the question mark stays on the word, which is how "reg? 5" reaches its own
    // branch below.
    const bool query = word.endsWith(QLatin1Char('?')) && args.isEmpty();
    if (query)
        word.chop(1);
    const bool action = !query && args.isEmpty();
    auto reply = [](const char *replyWord, const QByteArray &values) {
        return QByteArray("<") + replyWord + (values.isEmpty() ? QByteArray() : " " + values) + ">";
    };

    // Settings that are read and written the same way: a number kept in the model.
    struct Setting {
        const char *word;
        // A pointer to member lets one loop read and write each setting; decimals fixes its reply
        // format, so a ramptime of 1500 reads back as 1500.0.
        double Model::*field;
        int decimals;
    };
    static const Setting settings[] = {
        {"setpoint", &Model::setpoint, 2}, {"margin", &Model::margin, 2},
        {"ramptime", &Model::rampTime, 1}, {"fanpercent", &Model::fanPercent, 1},
        {"fanstart", &Model::fanStart, 1},
    };
    for (const Setting &setting : settings) {
        if (word != QLatin1String(setting.word))
            continue;
        if (action)
            return invalid;
        if (!query) {
            double value = 0;
            if (args.size() != 1 || !parseDouble(args.at(0), &value))
                return invalid;
            model.*setting.field = value;
        }
        return reply(setting.word, number(model.*setting.field, setting.decimals));
    }

    struct Flag {
        const char *word;
        bool Model::*field;
    };
    static const Flag flags[] = {
        {"enable", &Model::enabled}, {"sweepenable", &Model::sweepEnable}, {"factory", &Model::factory}};
    for (const Flag &flag : flags) {
        if (word != QLatin1String(flag.word))
            continue;
        if (action)
            return invalid;
        if (!query) {
            qint64 value = 0;
            if (args.size() != 1 || !parseInteger(args.at(0), &value))
                return invalid;
            // Any nonzero integer means on. The reply shows what was stored, so with a fault
            // latched "enable 1" is answered by <enable 0>.
            model.*flag.field = value != 0;
            // A latched fault keeps the driver off until it is cleared.
            if (flag.field == &Model::enabled && model.fault != 0)
                model.enabled = false;
        }
        return reply(flag.word, model.*flag.field ? "1" : "0");
    }

    if (word == QLatin1String("report") && query) {
        // Temperature, fan speed, status and fault code, in this order. status() uses the
        // temperature without noise, so a reading slightly outside the margin can come with status
        // 1.
        return reply("report", number(reading()) + ' ' + QByteArray::number(qRound(model.fanRpm)) + ' ' +
                                   QByteArray::number(model.status()) + ' ' +
                                   QByteArray::number(model.fault));
    }
    if (word == QLatin1String("temp") && query)
        return reply("temp", number(reading()) + ", " + number(reading()));
    if (word == QLatin1String("status") && query)
        return reply("status", QByteArray::number(model.status()));
    if (word == QLatin1String("fault") && query)
        return reply("fault", model.fault != 0 ? "1" : "0");
    if (word == QLatin1String("faultstatus") && query)
        return reply("faultstatus", QByteArray::number(model.fault));
    if (word == QLatin1String("driverfault") && query) {
        // Only fault code 1 shows up in this register; the others read as 0x00.
        const int reg = model.fault == 1 ? 0x1F : 0x00;
        return reply("driverfault", "0x" + QByteArray::number(reg, 16).toUpper().rightJustified(2, '0'));
    }
    if (word == QLatin1String("clearfault") && action) {
        model.latch(0);
        return reply("clearfault", QByteArray());
    }
    if (word == QLatin1String("fanrpm") && query)
        return reply("fanrpm", QByteArray::number(qRound(model.fanRpm)));
    if (word == QLatin1String("sweepparams") && !action) {
        if (!query) {
            double end = 0, duration = 0;
            // Both arguments are parsed before either is stored, so a bad second one leaves the
            // old pair intact.
            if (args.size() != 2 || !parseDouble(args.at(0), &end) || !parseDouble(args.at(1), &duration))
                return invalid;
            model.sweepEnd = end;
            model.sweepDuration = duration;
        }
        return reply("sweepparams", number(model.sweepEnd) + ' ' + number(model.sweepDuration, 1));
    }
    if (word == QLatin1String("device") && query)
        return reply("device", options.productCode.toUtf8());
    if (word == QLatin1String("serial") && !action) {
        if (!query) {
            qint64 value = 0;
            if (args.size() != 1 || !parseInteger(args.at(0), &value))
                return invalid;
            // Kept in this run's copy of the options; the next start() replaces it.
            options.serialNumber = value;
        }
        return reply("serial", QByteArray::number(options.serialNumber));
    }
    if (word == QLatin1String("firmware") && query)
        return reply("firmware", options.firmware.toUtf8());
    if (word == QLatin1String("reg?") && args.size() == 1) {
        qint64 address = 0;
        if (!parseInteger(args.at(0), &address))
            return invalid;
        // A made-up but repeatable content for each address: 2 gives 14 + 31 = 45, so the reply is
        // <reg 0x2 0x2D>.
        const qint64 content = (address * 7 + 0x1F) & 0xFF;
        return reply("reg", "0x" + QByteArray::number(address, 16).toUpper() + " 0x" +
                                QByteArray::number(content, 16).toUpper());
    }
    return invalid;
}

// Turns a finished reply without line ending into the bytes that go out, as the reply mode asks.
// It shares the random generator with the noise, so garbage lines also shift later readings.
QByteArray StageSimulator::Private::spoil(const QByteArray &reply, const QString &word) {
    switch (replyMode) {
        case ReplyMode::Normal:
            return reply + "\r\n";
        case ReplyMode::Silent:
            // schedule() queues nothing for an empty reply, so the command stays unanswered.
            return QByteArray();
        case ReplyMode::Garbage: {
            static const char alphabet[] =
                "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789#$%&*+-=@^~";
            std::uniform_int_distribution<int> length(6, 20);
            // sizeof includes the terminating zero, hence minus 2 for the last usable index. The
            // alphabet has no angle brackets, so garbage cannot pass for a framed reply.
            std::uniform_int_distribution<int> pick(0, int(sizeof alphabet) - 2);
            QByteArray line;
            for (int i = length(random); i > 0; --i)
                line += alphabet[pick(random)];
            return line + "\r\n";
        }
        case ReplyMode::InvalidUtf8:
            // 0xff and 0xfe never occur in UTF-8, and 0xc3 opens a two-byte sequence that the
            // closing bracket cannot complete.
            return "<" + word.toUtf8() + " \xff\xfe\xc3>\r\n";
        case ReplyMode::NoLineFeed:
            return reply;
        case ReplyMode::TooFewValues: {
            QList<QByteArray> parts = reply.mid(1, reply.size() - 2).split(' ');
            parts.removeAll(QByteArray());
            // Keeps the word and half of the values, rounded down: <report 25.01 0 1 0> becomes
            // <report 25.01 0>, and a single value is dropped.
            const qsizetype keep = parts.isEmpty() ? 0 : 1 + (parts.size() - 1) / 2;
            return "<" + parts.mid(0, keep).join(' ') + ">\r\n";
        }
        case ReplyMode::InvalidCommand:
            return "<Invalid command>\r\n";
    }
    return reply + "\r\n";
}

// Needs the mutex held and a command with both brackets. The model catches up before the reply is
// built, so the values are those of this moment.
QByteArray StageSimulator::Private::answer(const QByteArray &framed) {
    const QString command = QString::fromUtf8(framed);
    received << command;
    // Drops half the limit at once instead of one entry per command: with a limit of 1000, the
    // 1001st command removes the oldest 500. The minimum of 2 makes sure at least one goes.
    const qsizetype kept = std::max(options.keptCommands, 2);
    if (received.size() > kept)
        received.erase(received.begin(), received.begin() + kept / 2);
    advanceModel();

    const QString inner = command.mid(1, command.size() - 2).trimmed();
    // Only spoil() uses this word; modelAnswer() splits the command itself.
    QString word = inner.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    if (word.endsWith(QLatin1Char('?')) && word != QLatin1String("reg?"))
        word.chop(1);

    QByteArray reply;
    // A script matches the whole command exactly, brackets and spacing included. It bypasses the
    // model, so a scripted "enable 1" switches nothing on.
    if (scripted.contains(command)) {
        reply = scripted.value(command);
        // The scripted line goes out as given, so it has to bring its own line ending.
        if (replyMode == ReplyMode::Normal)
            return reply;
        // Spoil the scripted line like a model reply, without its line ending.
        while (reply.endsWith('\n') || reply.endsWith('\r'))
            reply.chop(1);
    } else {
        reply = modelAnswer(inner);
    }
    const QByteArray line = spoil(reply, word);
    // Counted after use, so the reply that brings the count to zero is still spoiled. Silent
    // replies count as well, and a negative count is never decremented.
    if (replyMode != ReplyMode::Normal && replyModeCount > 0 && --replyModeCount == 0)
        replyMode = ReplyMode::Normal;
    return line;
}

// Gives each byte the time at which it has crossed the wire. A reply starts after its command and
// the latency, but not before the previous reply has ended. At 1 ms per byte, a start at 10 ms
// makes five bytes due at 11 to 15 ms.
void StageSimulator::Private::schedule(const QByteArray &reply, TimePoint commandEnd, double latencyMs) {
    // This also keeps empty entries out of the queue, where serve() reads due.back().
    if (reply.isEmpty())
        return;
    const auto latency = std::chrono::duration_cast<Nanoseconds>(
        std::chrono::duration<double, std::milli>(std::max(0.0, latencyMs)));
    TimePoint at = std::max(commandEnd + latency, transmitFree);
    const Nanoseconds perByte = byteTime();
    Outgoing out;
    out.bytes = reply;
    out.due.reserve(size_t(reply.size()));
    for (qsizetype i = 0; i < reply.size(); ++i) {
        at += perByte;
        out.due.push_back(at);
    }
    transmitFree = at;
    output.push_back(std::move(out));
}

// Cuts complete commands out of the input and charges wire time for each byte consumed, stray ones
// included. receiveFree then marks when the closing bracket would have arrived, and the reply is
// timed from there.
void StageSimulator::Private::handleInput(TimePoint arrival) {
    // The bytes arrived at once on the pseudo-terminal; on a wire they take their time.
    const Nanoseconds perByte = byteTime();
    // An idle wire starts at the arrival, a busy one continues from its backlog, so a burst of
    // commands is not received faster than the baud rate allows.
    receiveFree = std::max(receiveFree, arrival);
    while (true) {
        const qsizetype open = input.indexOf('<');
        if (open < 0) {
            receiveFree += perByte * input.size();
            input.clear();
            return;
        }
        const qsizetype close = input.indexOf('>', open);
        if (close < 0) {
            // Keep the partial command; drop what came before it.
            receiveFree += perByte * open;
            // The partial command is not charged yet; its bytes count once the closing bracket is
            // here.
            input.remove(0, open);
            // Without this limit, an opening bracket that is never closed would let the buffer
            // grow for ever.
            if (input.size() > 4096)
                input.clear();
            return;
        }
        const QByteArray framed = input.mid(open, close - open + 1);
        receiveFree += perByte * (close + 1);
        input.remove(0, close + 1);
        QByteArray reply;
        double latencyMs = 0.0;
        {
            // The latency may be changed by another thread at any time.
            std::lock_guard lock(mutex);
            reply = answer(framed);
            latencyMs = options.responseLatencyMs;
        }
        // Outside the lock, because the output queue belongs to this thread alone.
        schedule(reply, receiveFree, latencyMs);
    }
}

// Runs on the I/O thread, or in stop() after the join, so the queues need no lock. A second call
// finds master at -1 and closes nothing.
void StageSimulator::Private::closeMaster() {
    if (master >= 0) {
        ::close(master);
        master = -1;
    }
    output.clear();
    input.clear();
}

// Each round handles a hang-up request, waits, reads, and then writes what is due. After a hang-up
// the loop goes on without a port, watching only the wake-up pipe until stop().
void StageSimulator::Private::serve() {
    receiveFree = transmitFree = Clock::now();
    while (running) {
        // Cleared only once the port is closed: hangUp() returns when it sees the flag go.
        if (hangUpRequested) {
            closeMaster();
            hangUpRequested = false;
        }

        // Sleep until the next batch of reply bytes is due, or until input or a wake-up.
        timespec timeout{};
        // Null lets ppoll() wait without limit when nothing is queued; wakeUp() ends such a wait.
        timespec *timeoutPointer = nullptr;
        const TimePoint now = Clock::now();
        if (!output.empty()) {
            const Outgoing &out = output.front();
            // For 20 bytes due at 11 to 30 ms, the first wait ends at 15 ms and releases five
            // bytes together. Finished replies are popped below, so out.sent is a valid index
            // here.
            const TimePoint next = std::min(out.due[out.sent] + WRITE_BATCH, out.due.back());
            const auto wait = std::max(Nanoseconds(0), std::chrono::duration_cast<Nanoseconds>(next - now));
            timeout.tv_sec = time_t(wait.count() / 1000000000);
            timeout.tv_nsec = long(wait.count() % 1000000000);
            timeoutPointer = &timeout;
        }
        // A stalled stage asks for no input, so commands wait unread in the terminal. POLLHUP and
        // POLLERR are reported even when not asked for.
        pollfd fds[2] = {{wake[0], POLLIN, 0}, {master, short(master >= 0 && !stalled ? POLLIN : 0), 0}};
        const int ready = ::ppoll(fds, master >= 0 ? 2 : 1, timeoutPointer, nullptr);
        if (ready < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (::read(wake[0], drain, sizeof drain) > 0) {
            }
            // Starts the round over, so that running, hangUpRequested and stalled are read afresh
            // before the next wait.
            continue;
        }
        if (master >= 0 && (fds[1].revents & POLLIN)) {
            char buffer[4096];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0) {
                bytesIn += n;
                input.append(buffer, n);
                handleInput(Clock::now());
            }
        } else if (master >= 0 && (fds[1].revents & (POLLHUP | POLLERR))) {
            // Nobody has the port open: what a closed port would have received is lost.
            output.clear();
            input.clear();
            // POLLHUP stays set while nobody has the port open, so polling the master again at
            // once would spin. This wait of 10 ms watches only the pipe, and a wake-up cuts it
            // short.
            pollfd idle{wake[0], POLLIN, 0};
            const timespec pause{0, 10000000};
            ::ppoll(&idle, 1, &pause, nullptr);
            continue;
        }

        // Send every byte that has crossed the wire by now.
        const TimePoint sendTime = Clock::now();
        QByteArray chunk;
        // Collects due bytes across several replies into one write. The first reply that is not
        // fully due stops the loop, since those behind it are due later still.
        while (!output.empty()) {
            Outgoing &out = output.front();
            const size_t begin = out.sent;
            while (out.sent < out.due.size() && out.due[out.sent] <= sendTime)
                ++out.sent;
            chunk.append(out.bytes.constData() + begin, qsizetype(out.sent - begin));
            if (out.sent < out.due.size())
                break;
            output.pop_front();
        }
        if (!chunk.isEmpty() && master >= 0) {
            qsizetype offset = 0;
            while (offset < chunk.size()) {
                const ssize_t n = ::write(master, chunk.constData() + offset, size_t(chunk.size() - offset));
                if (n <= 0)
                    break;
                offset += n;
                bytesOut += n;
            }
        }
    }
}

StageSimulator::StageSimulator() : d(std::make_unique<Private>()) {}

StageSimulator::~StageSimulator() {
    // Destroying a std::thread that is still joinable would terminate the program.
    stop();
}

bool StageSimulator::start() {
    return start(Options());
}

// Ends a previous run first, then begins with a fresh model, no scripts and normal replies. On
// failure no thread is started and the master is closed again.
bool StageSimulator::start(const Options &options, QString *errorString) {
    stop();
    auto fail = [&](const QString &what) {
        std::lock_guard lock(d->mutex);
        // Built before the close below, which may overwrite errno.
        d->error = QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
        if (errorString)
            *errorString = d->error;
        if (d->master >= 0)
            ::close(d->master);
        d->master = -1;
        return false;
    };

    // Non-blocking, so neither read nor write can hold up the I/O thread; close-on-exec keeps
    // child processes from holding the port open.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0)
        return fail(QStringLiteral("Could not open a pseudo-terminal"));
    d->master = master;
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return fail(QStringLiteral("Could not unlock the pseudo-terminal"));
    char name[128];
    if (::ptsname_r(master, name, sizeof name) != 0)
        return fail(QStringLiteral("Could not name the pseudo-terminal"));
    if (d->wake[0] < 0 && ::pipe2(d->wake, O_NONBLOCK | O_CLOEXEC) != 0)
        return fail(QStringLiteral("Could not create the wake-up pipe"));

    {
        std::lock_guard lock(d->mutex);
        d->options = options;
        d->model = Model();
        d->model.ambient = options.ambient;
        // step() divides by both rates, so they must stay above zero.
        d->model.heatRate = std::max(options.heatRate, 1e-6);
        d->model.coolRate = std::max(options.coolRate, 1e-6);
        d->model.temperature = options.ambient;
        d->modelTime = Clock::now();
        // A nonzero seed makes noise and garbage repeatable.
        d->random.seed(options.seed != 0 ? options.seed : std::random_device()());
        d->replyMode = ReplyMode::Normal;
        d->replyModeCount = -1;
        d->received.clear();
        d->scripted.clear();
        d->path = QString::fromLocal8Bit(name);
        d->error.clear();
    }
    d->hangUpRequested = false;
    d->stalled = false;
    d->bytesIn = 0;
    d->bytesOut = 0;
    // Must come before the thread starts, or serve() could see false and return at once.
    d->running = true;
    d->io = std::thread([this] { d->serve(); });
    return true;
}

// The order matters: clear the flag, wake the thread out of ppoll(), join it, and only then close
// the descriptors it was using. Without a thread it just closes what is open.
void StageSimulator::stop() {
    if (d->io.joinable()) {
        d->running = false;
        d->wakeUp();
        d->io.join();
    }
    d->closeMaster();
    for (int &fd : d->wake) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

// Stays true after a hang-up, because the thread runs on without its port.
bool StageSimulator::isRunning() const {
    return d->running && d->io.joinable();
}

// The path survives stop() and hangUp(), so a port can still be taken off a list by it.
QString StageSimulator::portPath() const {
    std::lock_guard lock(d->mutex);
    return d->path;
}

QString StageSimulator::errorString() const {
    std::lock_guard lock(d->mutex);
    return d->error;
}

void StageSimulator::latchFault(int code) {
    std::lock_guard lock(d->mutex);
    d->advanceModel();
    // Codes outside the range are clamped: 7 latches 4, and -1 clears the fault.
    d->model.latch(std::clamp(code, 0, 4));
}

void StageSimulator::setReplyMode(ReplyMode mode, int count) {
    std::lock_guard lock(d->mutex);
    // A count of zero means no spoiled replies at all, so the mode returns to normal at once.
    d->replyMode = count == 0 ? ReplyMode::Normal : mode;
    d->replyModeCount = count;
}

void StageSimulator::setStalled(bool stalled) {
    d->stalled = stalled;
    // Without the wake-up, serve() could go on sleeping with the poll set of the old state.
    d->wakeUp();
}

// Without an I/O thread the wait ends at once, and the next start() clears the request.
void StageSimulator::hangUp() {
    d->hangUpRequested = true;
    d->wakeUp();
    // Wait until the I/O thread has let go, so the caller sees the port gone on return.
    while (d->running && d->io.joinable() && d->hangUpRequested)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

void StageSimulator::setScriptedReply(const QString &command, const QByteArray &line) {
    std::lock_guard lock(d->mutex);
    d->scripted.insert(command, line);
}

void StageSimulator::clearScriptedReplies() {
    std::lock_guard lock(d->mutex);
    d->scripted.clear();
}

void StageSimulator::setResponseLatencyMs(double latencyMs) {
    std::lock_guard lock(d->mutex);
    // Applies to commands answered from now on; queued replies keep their due times.
    d->options.responseLatencyMs = latencyMs;
}

void StageSimulator::setTimeScale(double timeScale) {
    std::lock_guard lock(d->mutex);
    // Books the time so far at the old scale: ten seconds passed at scale 1 stay ten when the
    // scale becomes 60, instead of turning into 600.
    d->advanceModel();
    d->options.timeScale = timeScale;
}

void StageSimulator::setTemperature(double celsius) {
    std::lock_guard lock(d->mutex);
    // Otherwise the next catch-up would apply the time before this call to the new temperature.
    d->advanceModel();
    d->model.temperature = celsius;
}

QStringList StageSimulator::receivedCommands() const {
    std::lock_guard lock(d->mutex);
    // A copy of its own: a list shared with the serving thread would be grown there in place once
    // this copy is dropped, and Qt reads the share count without ordering.
    return QStringList(d->received.cbegin(), d->received.cend());
}

void StageSimulator::clearReceivedCommands() {
    std::lock_guard lock(d->mutex);
    d->received.clear();
}

// Counts the commands still kept, so it drops when answer() discards old ones.
int StageSimulator::receivedCount() const {
    std::lock_guard lock(d->mutex);
    return int(d->received.size());
}

qint64 StageSimulator::bytesReceived() const {
    return d->bytesIn;
}

qint64 StageSimulator::bytesSent() const {
    return d->bytesOut;
}

// A const call that still moves the model forward, as d only points to it. The values belong to
// one moment, and the temperature is free of noise.
StageSimulator::State StageSimulator::state() const {
    std::lock_guard lock(d->mutex);
    d->advanceModel();
    State s;
    s.temperature = d->model.temperature;
    s.setpoint = d->model.setpoint;
    s.margin = d->model.margin;
    s.rampTime = d->model.rampTime;
    s.enabled = d->model.enabled;
    s.status = d->model.status();
    s.fault = d->model.fault;
    s.drive = d->model.drive;
    s.fanRpm = qRound(d->model.fanRpm);
    return s;
}

StageSimulator::ReplyMode StageSimulator::replyModeFromName(const QString &name, bool *ok) {
    static const QHash<QString, ReplyMode> modes = {
        {QStringLiteral("normal"), ReplyMode::Normal},
        {QStringLiteral("silent"), ReplyMode::Silent},
        {QStringLiteral("garbage"), ReplyMode::Garbage},
        {QStringLiteral("invalid-utf8"), ReplyMode::InvalidUtf8},
        {QStringLiteral("no-line-feed"), ReplyMode::NoLineFeed},
        {QStringLiteral("too-few-values"), ReplyMode::TooFewValues},
        {QStringLiteral("invalid-command"), ReplyMode::InvalidCommand},
    };
    if (ok)
        *ok = modes.contains(name);
    // Names are case-sensitive. An unknown one also yields Normal, so only *ok tells it apart from
    // "normal".
    return modes.value(name, ReplyMode::Normal);
}
