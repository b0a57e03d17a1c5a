#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

// A simulated Peltier stage behind a pseudo-terminal. The program opens portPath() like any
// serial port; the simulator answers the stage's command protocol with the timing of a real
// wire and a simple thermal model of the plate. Tests and demonstrations inject faults through
// the methods below. All methods are thread-safe.
class StageSimulator {
  public:
    struct Options {
        // Each byte costs 10 bit times in either direction.
        int baudRate = 115200;
        // Delay between the end of a command and the first byte of its reply.
        double responseLatencyMs = 1.0;
        // Model seconds per real second; raise it to see heating and cooling in little time.
        double timeScale = 1.0;
        double ambient = 22.0;
        // °C per model second at full heating and cooling power: lower them for a plate that
        // cannot keep up with a program.
        double heatRate = 1.0;
        double coolRate = 0.6;
        // Standard deviation of the temperature reading noise.
        double noise = 0.02;
        // Seed of the reading noise and of garbage replies; 0 draws one at random.
        quint32 seed = 0;
        QString productCode = QStringLiteral("HX-PS-100");
        qint64 serialNumber = 21034;
        QString firmware = QStringLiteral("2.3.1");
        // How many of the latest commands receivedCommands() keeps: tests look at what they sent,
        // a simulated stage run for days must not hold every command. Half of them go at once
        // when the list passes this size.
        int keptCommands = 200000;
    };

    // How the next replies go wrong.
    enum class ReplyMode {
        Normal,
        Silent,          // the command is read, no reply is sent
        Garbage,         // a line of random printable characters
        InvalidUtf8,     // a line with bytes that are not UTF-8
        NoLineFeed,      // the usual reply without its line ending
        TooFewValues,    // the reply word with fewer values than usual
        InvalidCommand,  // every command is refused
    };

    // A snapshot of the plate for tests and the tool's read-out.
    struct State {
        double temperature = 0.0;
        double setpoint = 0.0;
        double margin = 0.0;
        double rampTime = 0.0;
        bool enabled = false;
        int status = 0;
        int fault = 0;
        double drive = 0.0;  // signed driver power, -1 (full cooling) to 1 (full heating)
        int fanRpm = 0;
    };

    StageSimulator();
    ~StageSimulator();
    StageSimulator(const StageSimulator &) = delete;
    StageSimulator &operator=(const StageSimulator &) = delete;

    // Opens a new pseudo-terminal and starts serving it. False (see errorString()) on failure.
    bool start();
    bool start(const Options &options, QString *errorString = nullptr);
    // Stops serving and closes the pseudo-terminal; the port path disappears.
    void stop();
    bool isRunning() const;
    // The path of the pseudo-terminal's device, e.g. "/dev/pts/4"; empty before start().
    QString portPath() const;
    QString errorString() const;

    // Fault injection.
    // Latches fault 1 (driver), 2 (fan), 3 (sensor) or 4 (overtemperature); the driver switches
    // off as on the real stage. 0 clears, like the "clearfault" command.
    void latchFault(int code);
    // The next `count` replies (or all of them while count is negative) go wrong as `mode` says.
    void setReplyMode(ReplyMode mode, int count = -1);
    // Stops taking bytes off the line (a hung device holding its flow control): once the
    // line's buffer is full, the program's writes cannot complete.
    void setStalled(bool stalled);
    // Closes the pseudo-terminal under the program's feet, like a cable pulled mid-run.
    void hangUp();
    // Answers every command of this exact text (e.g. "<temp?>") with `line`, sent as given
    // (add the line ending yourself). Takes precedence over the model.
    void setScriptedReply(const QString &command, const QByteArray &line);
    void clearScriptedReplies();
    void setResponseLatencyMs(double latencyMs);
    void setTimeScale(double timeScale);
    // Puts the plate at a temperature at once.
    void setTemperature(double celsius);

    // The commands received so far (at most Options::keptCommands of the latest), framed as they
    // arrived ("<report?>").
    QStringList receivedCommands() const;
    void clearReceivedCommands();
    int receivedCount() const;
    // Bytes taken from and written to the line since start().
    qint64 bytesReceived() const;
    qint64 bytesSent() const;
    State state() const;

    static ReplyMode replyModeFromName(const QString &name, bool *ok = nullptr);

  private:
    class Private;
    std::unique_ptr<Private> d;
};
